// The drawn overlays: About, the licence text, the language picker and the
// question what to do with a dropped archive. They are modal: whatever the
// frame registered before them is dropped, so only their own buttons take
// clicks. Their texts wrap or shorten to stay inside the panel at every text
// size.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/menus.h"
#include "app/overlay_panel.h"
#include "app/scene.h"
#include "app/state.h"
#include "app/tasks.h"
#include "app/widgets.h"
#include "draw/embedded.h"
#include "i18n/i18n.h"
#include "packer/common/sysinfo.h"
#include "store/paths.h"

namespace app {

namespace {

constexpr gpu::RGBA kPanelFill{0.09f, 0.09f, 0.17f, 0.98f};
constexpr gpu::RGBA kLineColour{0.93f, 0.94f, 0.98f, 0.85f};

// The line height of text at px, as a float; taller scripts are measured against it below.
float th(float px) { return static_cast<float>(gpu::text_h(px)); }

// Height of a pill for these labels at px: never less than `min_h`, and
// enough for scripts that reach beyond the line (a pill centres its label
// by the line height).
float button_h(float min_h, float px, std::initializer_list<const char*> labels) {
    // Plain labels need the line height plus 10u. A label whose box overhangs the line needs that
    // overhang on both sides of the centred line: with a line height of 20 and a box of 26 the
    // pill grows to 2·26 − 20 + 4 = 36.
    float h = std::max(min_h, th(px) + 10.f * V->ui);
    for (const char* l : labels) h = std::max(h, 2.f * text_box_h(l, px, true) - th(px) + 4.f * V->ui);
    return h;
}

float menu_factor() {
    const float s = gpu::text_scale();
    // The bars grow with the text scale: 1 up to scale 1, then for example 0.6·1.5 + 0.4 = 1.3 at
    // scale 1.5, meeting 1 at scale 1 without a jump.
    return s > 1.f ? 0.6f * s + 0.4f : 1.f;
}

// A thin bar at the right of a list that shows where the view stands.
void scroll_hint(float x, float y, float h, float pos, float max, int visible, int n) {
    // Nothing is drawn when the list fits or is empty, which also keeps pos / max from dividing by
    // zero.
    if (max <= 0.f || n <= 0) return;
    // The thumb's length is the visible share of h, but at least 30u so that it stays visible on
    // long lists; its top travels over h − t as pos goes from 0 to max.
    const float t = std::max(visible * h / static_cast<float>(n), 30.f * V->ui);
    gpu::rect(x, y + pos / max * (h - t), 3.f * V->ui, t, {0.93f, 0.94f, 0.98f, 0.35f});
}

// Clamps the overlay's scroll position and remembers the list's extent for
// the paging keys.
int clamp_scroll(float max, int visible) {
    // The negated test also catches NaN, which compares false to everything, so a NaN position
    // falls back to 0.
    if (!(S->overlay.list.pos >= 0.f)) S->overlay.list.pos = 0.f;
    if (S->overlay.list.pos > max) S->overlay.list.pos = max;
    S->overlay.list.max = max;
    S->overlay.list.rows_visible = visible;
    // The caller takes this as the index of the first drawn row: a position of 3.7 shows from row
    // 3.
    return static_cast<int>(S->overlay.list.pos);
}

// One line of the About column.
struct Line {
    std::string text;
    float size = 0.f;
    bool bold = false;
    gpu::RGBA colour;
    float top = 0.f;  // relative to the column's start
};

// The About texts laid out in a column of width w; returns the height used.
float about_column(float w, std::vector<Line>* out) {
    const float u = V->ui;
    float y = 0.f, prev_h = 0.f;
    // `gap` is the usual distance from the line above; a large text gets more.
    auto add = [&](const std::string& text, float size, bool bold, gpu::RGBA c, float gap, float line_gap,
                   bool wrapped) {
        std::vector<std::string> lines;
        // Wrapped entries may span several lines; the others are shortened to one line by fit, and
        // one that shortens to nothing adds no line at all.
        if (wrapped) {
            lines = wrap_to_fit(text, size, w, bold);
        } else {
            const std::string one = fit(text, size, w, bold);
            if (!one.empty()) lines.push_back(one);
        }
        bool first = true;
        for (const std::string& l : lines) {
            // y is the next line's top. The first line of an entry keeps at least `gap`, later
            // wrapped lines at least `line_gap`, and either way a tall line above pushes it down
            // to 6u (or 1u) below that line's box.
            y += first ? std::max(gap, prev_h + 6.f * u) : std::max(line_gap, prev_h + 1.f * u);
            prev_h = text_box_h(l, size, bold);
            out->push_back({l, size, bold, c, y});
            first = false;
        }
    };
    // Starting at −6u makes the first line's offset max(0, −6u + 6u) = 0, so the title sits
    // exactly at the column's top.
    prev_h = -6.f * u;
    add("Hoppelkiste", 26.f * u, true, kText, 0.f, 0.f, false);
    add(std::string(i18n::T("about.version")) + " " + HOKI_VERSION + " (Build " + HOKI_BUILD + ")", 14.5f * u, false,
        kMuted, 40.f * u, 19.f * u, true);
    add(i18n::T("about.tagline"), 14.5f * u, false, kText, 26.f * u, 19.f * u, true);
    add(i18n::fmt("about.cores", std::to_string(sysinfo::cores())), 13.5f * u, false, kMuted, 34.f * u, 19.f * u, true);
    add(std::string("© 2026 ") + i18n::T("about.maker"), 13.5f * u, false, kText, 30.f * u, 19.f * u, true);
    add(kMail, 13.5f * u, false, kTeal, 22.f * u, 19.f * u, false);
    add(kHomepage, 13.5f * u, false, kTeal, 22.f * u, 19.f * u, false);
    const bool deb = std::strcmp(paths::package_kind(), "deb") == 0;  // updates come through apt
    add(i18n::T(deb ? "about.deb" : "about.channels"), 13.f * u, false, kMuted, 34.f * u, 19.f * u, true);
    add(i18n::T("about.libs"), 12.5f * u, false, {0.8f, 0.82f, 0.92f, 0.8f}, 31.f * u, 18.f * u, true);
    // The height is the last line's top plus its own box height, or 0 when every text shortened to
    // nothing.
    return out->empty() ? 0.f : out->back().top + text_box_h(out->back().text, out->back().size, out->back().bold);
}

// The Close pill of a panel; returns its rectangle.
Box close_pill(float x, float y, float W, float top, bool selected) {
    const float u = V->ui;
    const float px = 14.5f * u;
    // The width is the label plus 40u, at least 120u, and never more than half the panel.
    const float bw = std::min(std::max(static_cast<float>(gpu::text_w(i18n::T("btn.close"), px, true)) + 40.f * u,
                                       120.f * u),
                              W / 2.f);
    // Both labels are measured, so the two pills of About's bottom row share a height, and the
    // Licences panel uses the same one.
    const float bh = button_h(34.f * u, px, {i18n::T("btn.close"), i18n::T("menu.licenses")});
    // A negative top anchors the pill by its lower edge at y + (−top): a top of −(H − 18u) puts
    // that edge 18u above the panel's. A top of 0 or more is the pill's own y.
    const Box r{x + W - bw - 18.f * u, top < 0.f ? y + (-top) - bh : top, bw, bh};
    pill(r, i18n::T("btn.close"), selected, raw(Id::Close), px, true);
    return r;
}

void draw_about_or_licences(bool about) {
    const float u = V->ui;
    const float ow = static_cast<float>(V->out_w), oh = static_cast<float>(V->out_h);
    // The panel is at most 720u × 560u and otherwise leaves 40u at each side and 50u above and
    // below.
    const float W = std::min(720.f * u, ow - 80.f * u);
    float H = std::min(560.f * u, oh - 100.f * u);
    const float x = static_cast<float>(V->out_w / 2) - W / 2.f;
    const float bh = button_h(34.f * u, 14.5f * u, {i18n::T("btn.close"), i18n::T("menu.licenses")});

    // About: the figure's column goes when the texts need the room, and with
    // a large text the panel grows into the space between the bars.
    std::vector<Line> lines;
    bool figure = true;
    float tx = x + 230.f * u;
    if (about) {
        // `rest` is what the column cannot use: 34u above the text, 10u between text and buttons,
        // the button row and the 18u under it.
        const float rest = 34.f * u + 10.f * u + bh + 18.f * u;
        // First try: the column starts 230u into the panel, right of the figure, and ends 24u
        // before the panel's right edge.
        float need = rest + about_column(x + W - tx - 24.f * u, &lines);
        if (need > H) {
            lines.clear();
            figure = false;
            tx = x + 24.f * u;
            need = rest + about_column(W - 48.f * u, &lines);
            const float f = menu_factor();
            // The grown panel never drops below its usual height and stops at oh − 72u·f − 24u, so
            // the bars stay uncovered.
            H = std::max(H, std::min(need, oh - 72.f * u * f - 24.f * u));
        }
    }
    float y = static_cast<float>(V->out_h / 2) - H / 2.f + 16.f * u;
    // The panel is centred and moved down 16u, but pulled up again when its lower edge would come
    // within 34u·f + 8u of the window's bottom.
    y = std::min(y, oh - 34.f * u * menu_factor() - 8.f * u - H);
    // The shadow is drawn first, offset 6u down and right, so the panel covers all of it but the
    // lower and right fringe.
    gpu::rect(x + 6.f * u, y + 6.f * u, W, H, {0.f, 0.f, 0.f, 0.25f});
    panel_painting(about ? "ov-about" : "ov-lic", {x, y, W, H}, 18.f * u, kPanelFill);
    // Drawing is clipped to the panel until pop_box; both branches below pop before they return.
    gpu::push_box(x, y, W, H);
    // Bottom row: 18u from the panel's lower edge.
    const Box close = close_pill(x, y, W, -(H - 18.f * u), true);
    const float bottom = close.y - 10.f * u;

    if (about) {
        const float px = 14.5f * u;
        // The Licences pill sits 10u left of Close and is capped so that both, with 46u for gaps
        // and margins, stay inside the panel.
        const float lw = std::min(button_w(i18n::T("menu.licenses"), px, 120.f * u), W - close.w - 46.f * u);
        pill({close.x - 10.f * u - lw, close.y, lw, close.h}, i18n::T("menu.licenses"), false,
             menu_item_id(raw(Action::Licences)), px, true);
        if (figure) bunny::draw(base_bunny(x + 110.f * u, y + 250.f * u, 150.f * u));
        for (const Line& l : lines) {
            const float ly = y + 34.f * u + l.top;
            // A line that would reach into the 10u above the buttons ends the column; it and every
            // line after it stay undrawn.
            if (ly + text_box_h(l.text, l.size, l.bold) > bottom) break;
            gpu::text(l.text, l.size, l.bold, tx, ly, l.colour, 0);
        }
        gpu::pop_box();
        return;
    }

    // The licence text is split into lines once and kept in the state; without the embedded file
    // the list stays empty and the lookup runs again on the next frame.
    if (S->overlay.licence_lines.empty()) {
        const embedded::Blob b = embedded::get("THIRD_PARTY_LICENSES.txt");
        if (b.data) S->overlay.licence_lines = licence_lines_of(std::string(reinterpret_cast<const char*>(b.data), b.size));
    }
    const float tpx = 22.f * u;
    const std::string title = fit(i18n::T("menu.licenses"), tpx, W - 48.f * u, true);
    gpu::text(title, tpx, true, x + 24.f * u, y + 22.f * u, kText, 0);
    const float lx = x + 24.f * u;
    // The list starts at least 64u below the panel's top, further down when the title's script is
    // taller.
    const float ly = y + std::max(64.f * u, 22.f * u + text_box_h(title, tpx, true) + 10.f * u);
    const float lw = W - 48.f * u;
    const float LH = bottom - ly;
    const float px = 12.5f * u;
    const float lh = std::max(18.f * u, th(px) + 1.f * u);
    // Only whole rows count: 300 px of list at 18 px per row show 16 rows; a list with no height
    // shows none.
    const int visible = LH > 0.f ? static_cast<int>(LH / lh) : 0;
    const int n = static_cast<int>(S->overlay.licence_lines.size());
    // Scrolling stops once the last line reaches the bottom: 100 lines with 16 visible give a
    // maximum of 84.
    const int max = std::max(n - visible, 0);
    const int first = clamp_scroll(static_cast<float>(max), visible);
    for (int i = 0; i < visible && first + i < n; ++i) {
        const std::string& line = S->overlay.licence_lines[static_cast<std::size_t>(first + i)];
        // An empty line draws nothing but still takes its row, so blank lines keep separating the
        // text.
        if (line.empty()) continue;
        const std::string shown = fit(line, px, lw, false);
        if (!shown.empty()) gpu::text(shown, px, false, lx, ly + static_cast<float>(i) * lh, kLineColour, 0);
    }
    scroll_hint(lx + lw + 6.f * u, ly, LH, S->overlay.list.pos, static_cast<float>(max), visible, n);
    gpu::pop_box();
}

void draw_language_picker() {
    const float u = V->ui;
    const float s = gpu::text_scale();
    const float f = menu_factor();
    const float ow = static_cast<float>(V->out_w), oh = static_cast<float>(V->out_h);
    const float W = std::min(980.f * u, ow - 60.f * u);
    // The panel's top sits under the menu bar, whose height grows by menu_factor.
    const float y = 20.f * u + 38.f * u * f;
    // The panel ends 10u above the experience bar rather than cover its numbers.
    const float H = oh - y - 34.f * u * f - 10.f * u;
    const float x = static_cast<float>(V->out_w / 2) - W / 2.f;
    panel_painting("ov-lang", {x, y, W, H}, 18.f * u, kPanelFill);
    gpu::push_box(x, y, W, H);

    // Here Close is placed by its top, 16u below the panel's, and the title is fitted into the
    // room left of it.
    const Box close = close_pill(x, y, W, y + 16.f * u, false);
    const float tpx = 22.f * u;
    const std::string title = fit(i18n::T("lang.title"), tpx, close.x - x - 24.f * u - 12.f * u, true);
    gpu::text(title, tpx, true, x + 24.f * u, y + 20.f * u, kText, 0);

    // One entry more than there are languages: entry 0 is the system language, entry e is language
    // e − 1.
    const int N = i18n::count() + 1;
    // Cells widen with the text only above scale 4/3, where 0.75·s passes 1; the grid keeps at
    // least two columns even when they come out narrower than cell_min.
    const float cell_min = 180.f * u * std::max(1.f, 0.75f * s);
    const int cols = std::max(2, static_cast<int>((W - 40.f * u) / cell_min));
    const float cw = (W - 40.f * u) / static_cast<float>(cols);
    const float px = 14.f * u;
    // Rows fit the tallest script among the names.
    float tallest = th(px);
    for (int e = 0; e < N; ++e)
        tallest = std::max(tallest, text_box_h(e == 0 ? i18n::T("lang.system") : i18n::native_at(e - 1), px, false));
    const float rh = std::max(34.f * u, tallest + 10.f * u);
    // This equals ceil(N / cols) because N = count + 1: 9 languages in 4 columns give (9 + 4) / 4
    // = 3 rows for the 10 entries.
    const int rows = (i18n::count() + cols) / cols;
    const float gx = x + 20.f * u;
    // The grid starts under the lowest of three marks: 66u below the panel's top, 12u under Close,
    // or 10u under the title.
    const float gy = std::max({y + 66.f * u, close.y + close.h + 12.f * u, y + 20.f * u + text_box_h(title, tpx, true) + 10.f * u});
    // At least one row is kept even when the room is smaller, so the grid never vanishes;
    // scrolling moves by whole rows.
    const int vr = std::max(1, static_cast<int>((y + H - 14.f * u - gy) / rh));
    const int max = std::max(rows - vr, 0);
    const int first = clamp_scroll(static_cast<float>(max), vr);
    const std::string& current = S->settings.language;
    for (int r = 0; first + r < std::min(first + vr, rows); ++r) {
        for (int j = 0; j < cols; ++j) {
            // Entries run left to right, row by row; the last row stops after entry N − 1.
            const int e = (first + r) * cols + j;
            if (e >= N) break;
            const Box cell{gx + static_cast<float>(j) * cw + 3.f * u, gy + static_cast<float>(r) * rh + 3.f * u,
                           cw - 6.f * u, rh - 6.f * u};
            const std::string label = e == 0 ? i18n::T("lang.system") : i18n::native_at(e - 1);
            // The system entry is selected while no language is set, any other when its code
            // equals the setting.
            const bool selected = e == 0 ? current.empty() : current == i18n::code_at(e - 1);
            pill(cell, fit(label, px, cw - 22.f * u, false), selected, nth(Id::Language, e), px, true);
        }
    }
    scroll_hint(x + W - 14.f * u, gy, static_cast<float>(vr) * rh, S->overlay.list.pos, static_cast<float>(max), vr, rows);
    gpu::pop_box();
}

void draw_ask_archive() {
    const float u = V->ui;
    const float ow = static_cast<float>(V->out_w), oh = static_cast<float>(V->out_h);
    const float px = 14.5f * u;
    // Look inside (the suggestion), extract it next to itself, or pack it.
    struct Answer {
        const char* key;
        Id id;
        bool selected;
        float w;
    };
    Answer answers[] = {{"btn.view", Id::AskView, true, 0.f},
                        {"btn.extract_here", Id::AskExtract, false, 0.f},
                        {"btn.pack", Id::AskPack, false, 0.f}};
    const float gap = 16.f * u;
    float sum = 0.f;
    for (Answer& a : answers) {
        // Each answer's natural width is its label plus 40u, at least 130u.
        a.w = std::max(static_cast<float>(gpu::text_w(i18n::T(a.key), px, true)) + 40.f * u, 130.f * u);
        sum += a.w;
    }
    const float bh = button_h(38.f * u, px, {i18n::T("btn.view"), i18n::T("btn.extract_here"), i18n::T("btn.pack")});
    // The panel fits the buttons, their two gaps and 40u on each side, is at least 460u wide and
    // keeps 30u from each window side.
    const float W = std::min(std::max(sum + 2.f * gap + 80.f * u, 460.f * u), ow - 60.f * u);
    // Long labels share what the panel has rather than leave it.
    const float room = W - 48.f * u - 2.f * gap;
    if (sum > room) {
        // Shrinking keeps proportions: a room of 400u and widths summing to 500u give k = 0.8,
        // after which the row fills the room exactly.
        const float k = room / sum;
        for (Answer& a : answers) a.w *= k;
        sum = room;
    }
    const float qpx = 20.f * u, npx = 13.5f * u;
    std::vector<std::string> question = wrap_to_fit(i18n::T("ask.archive"), qpx, W - 48.f * u, true);
    // Only the first three lines of the question are kept.
    if (question.size() > 3) question.resize(3);
    float tallest = th(qpx);
    for (const std::string& q : question) tallest = std::max(tallest, text_box_h(q, qpx, true));
    const float qh = std::max(26.f * u, tallest + 2.f * u);
    const std::string name = fit(base_name(S->overlay.ask_path), npx, W - 48.f * u, false);
    const float name_gap = std::max(36.f * u, tallest + 8.f * u);
    // The height adds 26u above the question, one pitch per question line after the first, the gap
    // to the file name, the name's height, 24u, the buttons and 30u under them; an empty question
    // adds no pitch instead of subtracting one from a size of 0.
    const float content = 26.f * u + qh * static_cast<float>(question.size() - (question.empty() ? 0 : 1)) + name_gap +
                          std::max(th(npx), text_box_h(name, npx, false)) + 24.f * u + bh + 30.f * u;
    const float H = std::min(std::max(210.f * u, content), oh - 40.f * u);
    const float x = static_cast<float>(V->out_w / 2) - W / 2.f;
    const float y = static_cast<float>(V->out_h / 2) - H / 2.f;
    const float cx = static_cast<float>(V->out_w / 2);
    panel_painting("ov-ask", {x, y, W, H}, 18.f * u, kPanelFill);
    gpu::push_box(x, y, W, H);
    float ty = y + 26.f * u;
    for (std::size_t i = 0; i < question.size(); ++i) {
        gpu::text(question[i], qpx, true, cx, ty, kText, 1);
        // ty stops at the last question line's top, from which name_gap is measured.
        if (i + 1 < question.size()) ty += qh;
    }
    gpu::text(name, npx, false, cx, ty + name_gap, kMuted, 1);
    // The row is centred on the window; its width is the three buttons plus the two gaps between
    // them.
    float bx = cx - (sum + 2.f * gap) / 2.f;
    const float by = y + H - 30.f * u - bh;
    for (const Answer& a : answers) {
        pill({bx, by, a.w, bh}, i18n::T(a.key), a.selected, raw(a.id), px, true);
        bx += a.w + gap;
    }
    gpu::pop_box();
}

}  // namespace

bool overlay_owns(std::int32_t id) {
    // The Question overlay has no Close pill, so there only its three answers count; with no
    // overlay shown no id belongs to it.
    const bool close = id == raw(Id::Close);
    switch (S->overlay.shown) {
        case Overlay::About:
            return close || id == menu_item_id(raw(Action::Licences));
        case Overlay::Licences:
            return close;
        case Overlay::Language:
            return close || is_language(id, i18n::count());
        case Overlay::Question:
            return id == raw(Id::AskView) || id == raw(Id::AskPack) || id == raw(Id::AskExtract);
        case Overlay::None:
            break;
    }
    return false;
}

void draw_overlay() {
    if (S->overlay.shown == Overlay::None) return;
    // Modal: the content beneath keeps its looks but loses its buttons.
    V->buttons.clear();
    // The 55% black veil comes after the clearing and before the panel, so the frame beneath is
    // dimmed under it.
    gpu::rect(0.f, 0.f, static_cast<float>(V->out_w), static_cast<float>(V->out_h), {0.f, 0.f, 0.f, 0.55f});
    switch (S->overlay.shown) {
        case Overlay::About:
            draw_about_or_licences(true);
            break;
        case Overlay::Licences:
            draw_about_or_licences(false);
            break;
        case Overlay::Language:
            draw_language_picker();
            break;
        case Overlay::Question:
            draw_ask_archive();
            break;
        case Overlay::None:
            break;
    }
}

}  // namespace app
