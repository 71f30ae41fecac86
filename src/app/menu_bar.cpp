// The menu bar across the top of the main window and the open menu's
// drop-down below its title.
#include <algorithm>
#include <cmath>

#include "app/menus.h"
#include "app/overlay_panel.h"
#include "app/state.h"
#include "app/widgets.h"
#include "draw/cairo_util.h"
#include "i18n/i18n.h"
#include "store/paths.h"

namespace app {

namespace {

using cairo_util::white;

// The titles as drawn this frame; a drop-down hangs below its title.
std::vector<Box> g_menu_titles;

// Draws the speaker icon into a w x h cairo surface with every coordinate a fraction of that size:
// a filled cone, then two sound arcs around the cone's tip when on, or a cross when off. Both are
// stroked with round caps at 7% of the width.
void paint_speaker(cairo_t* cr, int w, int h, bool on) {
    const double fw = w, fh = h;
    cairo_move_to(cr, 0.14 * fw, 0.38 * fh);
    cairo_line_to(cr, 0.32 * fw, 0.38 * fh);
    cairo_line_to(cr, 0.54 * fw, 0.18 * fh);
    cairo_line_to(cr, 0.54 * fw, 0.82 * fh);
    cairo_line_to(cr, 0.32 * fw, 0.62 * fh);
    cairo_line_to(cr, 0.14 * fw, 0.62 * fh);
    cairo_close_path(cr);
    cairo_util::set_color(cr, {0.93f, 0.94f, 0.98f, 0.85f});
    cairo_fill(cr);
    cairo_set_line_width(cr, 0.07 * fw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (on) {
        for (const double r : {0.18, 0.32}) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0.54 * fw, 0.5 * fh, r * fw, -0.8, 0.8);
            cairo_stroke(cr);
        }
    } else {
        cairo_move_to(cr, 0.66 * fw, 0.36 * fh);
        cairo_line_to(cr, 0.9 * fw, 0.64 * fh);
        cairo_move_to(cr, 0.9 * fw, 0.36 * fh);
        cairo_line_to(cr, 0.66 * fw, 0.64 * fh);
        cairo_stroke(cr);
    }
}

// Above a text scale of 1 the bar grows by only 60% of the extra size: a scale of 1.5 gives 0.6 *
// 1.5 + 0.4 = 1.3. At or below 1 the bar keeps its base height.
float bar_factor() {
    const float s = gpu::text_scale();
    return s > 1.f ? 0.6f * s + 0.4f : 1.f;
}

}  // namespace

// Draws the bar and registers each title and the speaker in V->buttons. It also refills
// g_menu_titles, which draw_menu_dropdown reads later in the same frame, so a drop-down always
// hangs below this frame's titles.
void draw_menu_bar() {
    const float u = V->ui;
    const float ow = static_cast<float>(V->out_w);
    // Bar height: at u = 1 and a text scale of 1.5 this is 38 * 1.3 = 49.4 px.
    const float B = 38.f * u * bar_factor();
    gpu::rect(0.f, 0.f, ow, B, {0.f, 0.f, 0.f, 0.22f});
    gpu::rect(0.f, B - 1.f, ow, 1.f, white(0.07f));
    gpu::push_box(0.f, 0.f, ow, B);

    const float spk = 26.f * u;
    // The speaker is a square spk wide, 18u in from the right edge and centred in the bar's
    // height.
    const float spk_x = ow - 18.f * u - spk;
    const float spk_y = (B - spk) / 2.f;
    const float px = 14.5f * u;
    g_menu_titles.clear();
    float x = 12.f * u;
    const std::vector<MenuDef> all = menus();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::int32_t id = nth(Id::MenuTitle, static_cast<std::int32_t>(i));
        // A title never runs into the speaker, however long its translation,
        // nor out of the bar, however high its script reaches.
        const float room = std::max(0.f, spk_x - 8.f * u - x - 24.f * u);
        // fit shortens the translation to the room that is left, and px_for_height then lowers the
        // size until the drawn text is at most B - 2 high.
        const std::string title = fit(i18n::T(all[i].title), px, room, false);
        const float tpx = px_for_height(title, px, false, B - 2.f);
        // The clickable box is the text's width plus 24u of padding, inset 4u from the top and
        // bottom of the bar.
        const Box r{x, 4.f * u, static_cast<float>(gpu::text_w(title, tpx, false)) + 24.f * u, B - 8.f * u};
        g_menu_titles.push_back(r);
        V->buttons.push_back({r.x, r.y, r.w, r.h, id});
        // The open menu's title gets the stronger shade, and it keeps that shade even while
        // hovered.
        if (S->menu_open == static_cast<int>(i))
            gpu::rect(r.x, r.y, r.w, r.h, white(0.12f));
        else if (V->hover == id)
            gpu::rect(r.x, r.y, r.w, r.h, white(0.06f));
        if (!title.empty()) {
            // Centred on its ink, but a script that reaches far up or down
            // keeps its whole picture inside the bar.
            const float th = text_box_h(title, tpx, false);
            const float ty =
                std::clamp(gpu::text_centre_y(title, tpx, false, B / 2.f), 1.f, std::max(1.f, B - 1.f - th));
            gpu::text(title, tpx, false, r.x + r.w / 2.f, ty, kText, 1);
        }
        // Titles run left to right with 2u between them; x also marks where the version text may
        // begin.
        x += r.w + 2.f * u;
    }

    // Registered after every title, the speaker is the last of the bar's buttons.
    V->buttons.push_back({spk_x, spk_y, spk, spk, raw(Id::Speaker)});
    if (V->hover == raw(Id::Speaker)) gpu::dot(spk_x + spk / 2.f, spk_y + spk / 2.f, 0.9f * spk, white(0.08f));
    const bool on = S->settings.sound;
    // Painted by paint_speaker into a shape keyed only by its on or off state.
    gpu::shape(on ? "spk-on" : "spk-off", static_cast<int>(spk), static_cast<int>(spk),
               [on](cairo_t* cr, int w, int h) { paint_speaker(cr, w, h, on); }, spk_x, spk_y, 1.f, 0.f);

    const std::string version = std::string(i18n::T("about.maker")) + "  ·  v" + HOKI_VERSION + " Build " + HOKI_BUILD;
    // The version takes whatever room is left between the last title plus 16u and 12u short of the
    // speaker; when fit leaves nothing of it, nothing is drawn.
    const std::string shown = fit(version, 12.5f * u, std::max(0.f, spk_x - 12.f * u - (x + 16.f * u)), false);
    const float vpx = px_for_height(shown, 12.5f * u, false, B - 2.f);
    if (!shown.empty())
        gpu::text(shown, vpx, false, spk_x - 12.f * u, (B - text_box_h(shown, vpx, false)) / 2.f, kMuted, 2);
    gpu::pop_box();
}

// Draws nothing while an overlay is shown or no menu is open. It relies on draw_menu_bar having
// filled g_menu_titles earlier in this frame.
void draw_menu_dropdown() {
    // Under an overlay the menus are out of reach.
    if (S->overlay.shown != Overlay::None) return;
    const std::vector<MenuDef> all = menus();
    const int open = S->menu_open;
    // Covers menu_open = -1 and any index beyond either the menu table or this frame's title list.
    if (open < 0 || open >= static_cast<int>(all.size()) || open >= static_cast<int>(g_menu_titles.size())) return;
    const float u = V->ui;
    const float ow = static_cast<float>(V->out_w);
    const float px = 14.f * u;
    const MenuDef& m = all[static_cast<std::size_t>(open)];
    const Box& title = g_menu_titles[static_cast<std::size_t>(open)];

    // The first pass counts rows and separators and measures the widest and the tallest item text.
    float widest = 0.f, tallest = 0.f;
    int rows = 0, seps = 0;
    for (const auto& [id, key] : m.items) {
        if (id == 0) {
            ++seps;
            continue;
        }
        ++rows;
        widest = std::max(widest, static_cast<float>(gpu::text_w(i18n::T(key), px, false)));
        tallest = std::max(tallest, text_box_h(i18n::T(key), px, false));
    }
    // Rows grow with a large text so that lines never touch.
    const float rh = std::max(34.f * u, tallest + 4.f * u);
    // The check mark and the text's indent grow a little with a large text.
    const float k = std::clamp(gpu::text_scale(), 1.f, 1.5f);
    const float indent = 38.f * u * k;
    // Width is at least 200u and never more than the window less 8u on each side. For example, at
    // u = 1, k = 1 and a widest text of 150: 150 + 38 + 32 = 220. Height: the File menu, with 5
    // rows and 2 separators at rh = 34, is 10 + 170 + 22 = 202.
    const float W = std::min(std::max(200.f * u, widest + indent + 32.f * u), ow - 16.f * u);
    const float H = 10.f * u + rh * static_cast<float>(rows) + 11.f * u * static_cast<float>(seps);
    // A menu near the right edge opens towards the left rather than leave the window.
    const float x = std::max(8.f * u, std::min(title.x, ow - 8.f * u - W));
    const float y = title.y + title.h + 4.f * u;

    // A wide translucent dot behind the panel serves as its shadow.
    gpu::dot(x + W / 2.f, y + H / 2.f, 0.8f * std::max(W, H), {0.f, 0.f, 0.f, 0.35f});
    panel_painting("menu-box", {x, y, W, H}, 10.f * u, {0.1f, 0.1f, 0.18f, 0.98f});
    gpu::push_box(x, y, W, H);
    // Read once per drop-down; a disabled item gets no button, so it can take neither hover nor
    // click, and it is drawn at 40% opacity.
    const bool sandboxed = paths::is_sandboxed();
    float ry = y + 5.f * u;
    for (const auto& [id, key] : m.items) {
        if (id == 0) {
            gpu::rect(x + 10.f * u, ry + 5.f * u, W - 20.f * u, 1.f, white(0.1f));
            ry += 11.f * u;
            continue;
        }
        const bool disabled = menu_item_disabled(id, sandboxed);
        const Box row{x + 4.f * u, ry, W - 8.f * u, rh};
        if (!disabled) {
            V->buttons.push_back({row.x, row.y, row.w, row.h, menu_item_id(id)});
            // The row is shaded under the mouse or under the keyboard focus alike.
            if (V->hover == menu_item_id(id) || V->focus == menu_item_id(id)) gpu::rect(row.x, row.y, row.w, row.h, {0.58f, 0.4f, 1.f, 0.35f});
        }
        // The check mark is three points scaled by u * k, so it grows with a large text together
        // with the indent.
        if (menu_item_toggle(id) && menu_checked(id)) {
            const float m = u * k;
            const float cy = ry + rh / 2.f - 6.2f * m;
            const float rx = row.x;
            const float pts[6] = {rx + 10.f * m, cy + 6.5f * m, rx + 14.94f * m, cy + 11.05f * m,
                                  rx + 23.f * m, cy + 1.3f * m};
            gpu::polyline(pts, 3, 2.08f * m, kTeal);
        }
        gpu::RGBA c = kText;
        c.a = disabled ? 0.4f : 1.f;
        // Item text is cut to the width right of the indent, less 10u.
        const std::string text = fit(i18n::T(key), px, W - indent - 10.f * u, false);
        gpu::text(text, px, false, x + indent, gpu::text_centre_y(text, px, false, ry + rh / 2.f), c, 0);
        ry += rh;
    }
    gpu::pop_box();
}

}  // namespace app
