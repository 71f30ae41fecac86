// The file list of the side panel: striped rows with check boxes, icons,
// fitted names and sizes, and the scrollbar whose geometry the run loop
// uses for dragging and paging.
#include <algorithm>
#include <cmath>

#include "app/panel.h"
#include "app/side_internal.h"
#include "app/state.h"

namespace app::side {

namespace {

constexpr std::int32_t kScrollbar = raw(Id::Scrollbar);

void check_box(float bx, float by, bool selected) {
    const float u = V->ui;
    const float s = 14.f * u;
    if (selected) {
        gpu::rect(bx, by, s, s, {0.2f, 0.88f, 0.82f, 0.9f});
        const float tick[] = {bx + 2.f * u, by + 8.f * u, bx + 5.8f * u, by + 11.5f * u, bx + 12.f * u, by + 4.f * u};
        gpu::polyline(tick, 3, 1.6f * u, {0.06f, 0.08f, 0.14f, 1.f});
        return;
    }
    // On whole pixels and at least one wide: a thinner edge between two
    // pixel rows would vanish in some rows of a small window.
    bx = std::round(bx);
    by = std::round(by);
    gpu::rect(bx, by, s, s, {1.f, 1.f, 1.f, 0.08f});
    const gpu::RGBA edge{0.93f, 0.94f, 0.98f, 0.45f};
    const float t = std::max(1.f, std::round(1.2f * u));
    gpu::rect(bx, by, s, t, edge);
    gpu::rect(bx, by + s - t, s, t, edge);
    gpu::rect(bx, by, t, s, edge);
    gpu::rect(bx + s - t, by, t, s, edge);
}

void draw_row(const Row& row, int k, float x, float y, float w, bool bar) {
    const float u = V->ui;
    const float R = row_h();
    if (k % 2 == 0) gpu::rect(x, y, w, R, {1.f, 1.f, 1.f, 0.025f});
    float ix = x;
    if (row.id != 0) {
        V->buttons.push_back({x, y, w - (bar ? 16.f : 8.f) * u, R, row.id});
        if (row.selected)
            gpu::rect(x, y, w, R, {0.58f, 0.4f, 1.f, 0.22f});
        else if (V->hover == row.id)
            gpu::rect(x, y, w, R, {1.f, 1.f, 1.f, 0.05f});
        check_box(x + 10.f * u, y + R / 2.f - 7.f * u, row.selected);
        ix = x + 24.f * u;
    }
    if (row.folder) {
        const gpu::RGBA teal{0.2f, 0.88f, 0.82f, 0.85f};
        gpu::rect(ix + 10.f * u, y + 0.32f * R, 16.f * u, 0.42f * R, teal);
        gpu::rect(ix + 10.f * u, y + 0.26f * R, 7.f * u, 0.1f * R, teal);
    } else {
        bunny::draw_doc(ix + 18.f * u, y + R / 2.f, 18.f * u, 0.f, 0.9f);
    }
    const float px = 13.5f * u;
    const float ty = y + R / 2.f - static_cast<float>(gpu::text_h(px)) / 2.f;
    // The remove mark stands at the row's end, left of the scrollbar.
    float right = x + w;
    if (row.remove_id != 0) {
        const float bw = R;
        const float bx = x + w - (bar ? 14.f : 4.f) * u - bw;
        V->buttons.push_back({bx, y, bw, R, row.remove_id});
        const bool hot = V->hover == row.remove_id;
        if (hot) gpu::dot(bx + bw / 2.f, y + R / 2.f, 0.38f * R, {1.f, 0.36f, 0.42f, 0.25f});
        gpu::text("✕", px, true, bx + bw / 2.f, ty, hot ? kText : gpu::RGBA{0.8f, 0.82f, 0.92f, 0.7f}, 1);
        right = bx + (bar ? 14.f : 4.f) * u;
    }
    const float sw = row.size.empty() ? 0.f : static_cast<float>(gpu::text_w(row.size, px, false)) + 14.f * u;
    const std::string name = fit(row.name, px, right - x - 46.f * u - sw - (ix - x), false);
    gpu::text(name, px, false, ix + 34.f * u, ty, {0.93f, 0.94f, 0.98f, row.folder ? 1.f : 0.88f}, 0);
    if (!row.size.empty()) gpu::text(row.size, px, false, right - 10.f * u, ty, kMuted, 2);
}

}  // namespace

float row_h() { return scaled(28.f); }

void list(int n, const std::function<Row(int)>& row, float x, float y, float w, float h) {
    const float u = V->ui;
    const panel::ListView lv = panel::list_view(n, h, row_h(), S->browse.list.pos, 30.f * u);
    S->browse.list.pos = lv.scroll;
    S->browse.list.max = lv.scroll_max;
    S->browse.list.rows_visible = lv.rows_visible;
    S->card.list_y = y;
    S->card.list_h = h;
    // A list squeezed below one row shows nothing rather than rows that
    // cover what follows it.
    const int shown = h < row_h() ? 0 : lv.rows_visible;
    for (int i = 0; i < shown && lv.first + i < n; ++i)
        draw_row(row(lv.first + i), lv.first + i, x, y + static_cast<float>(i) * row_h(), w, lv.bar);
    if (!lv.bar || shown == 0) {
        S->browse.bar.track_y = S->browse.bar.track_h = S->browse.bar.thumb_y = S->browse.bar.thumb_h = 0.f;
        return;
    }
    V->buttons.push_back({x + w - 12.f * u, y, 12.f * u, h, kScrollbar});
    S->browse.bar.track_y = y;
    S->browse.bar.track_h = h;
    S->browse.bar.thumb_y = y + lv.thumb_y;
    S->browse.bar.thumb_h = lv.thumb_h;
    const bool active = S->browse.bar.drag || V->hover == kScrollbar;
    gpu::rect(x + w - 8.f * u, y, 6.f * u, h, {1.f, 1.f, 1.f, active ? 0.07f : 0.04f});
    gpu::rect(x + w - 8.f * u, S->browse.bar.thumb_y, 6.f * u, lv.thumb_h, {0.93f, 0.94f, 0.98f, active ? 0.65f : 0.35f});
}

}  // namespace app::side
