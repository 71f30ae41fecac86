// The main window's keyboard focus: moving it (the password field takes the
// text input along), keeping it on buttons that still exist, the browse
// list's cursor, and the ring drawn around the focused button.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/files.h"
#include "app/focus_order.h"
#include "app/ids.h"
#include "app/input.h"
#include "app/keys.h"
#include "app/state.h"
#include "app/widgets.h"
#include "draw/cairo_util.h"
#include "i18n/i18n.h"

namespace app {

namespace keys {

std::vector<std::int32_t> stops() {
    return focus::tab_stops(S->main.buttons, i18n::rtl(), raw(Id::Scrollbar), raw(Id::Row), S->main.focus);
}

bool move_cursor(std::int32_t index) {
    const Browse& b = S->browse;
    if (S->mode != Mode::Browse || !b.loaded || !b.listing.ok) return false;
    const auto n = static_cast<std::int32_t>(b.listing.entries.size());
    if (n == 0) return false;
    index = std::clamp(index, 0, n - 1);
    Scroller& list = S->browse.list;
    const int visible = std::max(1, list.rows_visible);
    if (static_cast<float>(index) < list.pos) list.pos = static_cast<float>(index);
    if (static_cast<float>(index) >= std::trunc(list.pos) + static_cast<float>(visible))
        list.pos = static_cast<float>(index - visible + 1);
    set_focus(nth(Id::Row, index), true);
    return true;
}

}  // namespace keys

void set_focus(std::int32_t id, bool ring) {
    View& m = S->main;
    m.focus = id;
    m.focus_ring = ring && id > 0;
    if (is_row(id)) S->browse.cursor = index_in(Id::Row, id);
    focus_password(id == raw(Id::Password));
}

namespace {

void paint_ring(cairo_t* cr, int w, int h, double line, double radius) {
    cairo_util::round_rect(cr, line / 2.0, line / 2.0, w - line, h - line, radius);
    cairo_util::set_color(cr, kTeal);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

}  // namespace

void draw_focus(View& v) {
    if (&v != &S->main) return;
    // The password field keeps the focus it was given elsewhere (a wrong
    // password sends the user back to it).
    if (S->password.focus) v.focus = raw(Id::Password);
    const Button* b = focus::region_of(v.buttons, v.focus);
    if (!b) {
        // A row scrolled out of view keeps the list's place; anything else
        // that went away takes the focus with it.
        if (!is_row(v.focus) || S->mode != Mode::Browse) {
            v.focus = 0;
            v.focus_ring = false;
        }
        return;
    }
    if (!v.focus_ring) return;
    const float u = v.ui;
    const float pad = 3.f * u, line = std::max(2.f, 2.f * u);
    const float x = b->x - pad, y = b->y - pad, w = b->w + 2.f * pad, h = b->h + 2.f * pad;
    const double radius = std::min(12.f * u, h / 2.f);
    gpu::shape(
        "focus-ring|" + std::to_string(static_cast<int>(radius)), static_cast<int>(w), static_cast<int>(h),
        [line, radius](cairo_t* cr, int pw, int ph) { paint_ring(cr, pw, ph, line, radius); }, x, y, 1.f, 0.f);
}

}  // namespace app
