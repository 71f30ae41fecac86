/*
 * Computes the main window's layout numbers as pure functions: the two side cards between the menu
 * bar and the experience bar, the visible slice of a list with its scrollbar thumb, the size of a
 * chip grid, a right-aligned footer row that shrinks to fit, and a percent-encoded file URL. No
 * function keeps state, so each result follows from its arguments alone and can be checked without
 * a window.
 */
#include "app/panel.h"

#include <algorithm>
#include <cmath>

namespace app::panel {

Cards side_cards(float out_w, float out_h, float ui, float s) {
    // The menu bar above and the experience bar below grow with the text.
    const float f = s > 1.f ? 0.6f * s + 0.4f : 1.f;
    const float y0 = 16.f * ui + 38.f * ui * f;
    const float y1 = out_h - 14.f * ui - 34.f * ui * f;
    const float h = std::max(0.f, y1 - y0);
    const float m = 20.f * ui;
    // At 1280 px wide and ui 1 the left card is min(345.6, 300) = 300, which leaves the right card
    // 1280 − 40 − 300 − 14 = 926.
    const float l = std::min(0.27f * out_w, 300.f * ui);
    Cards c;
    c.left = {m, y0, l, h};
    const float rx = m + l + 14.f * ui;
    c.right = {rx, y0, std::max(0.f, out_w - 2.f * m - l - 14.f * ui), h};
    return c;
}

ListView list_view(int n, float list_h, float row_h, float scroll, float min_thumb) {
    ListView v;
    n = std::max(0, n);
    v.rows_visible = row_h > 0.f ? std::max(1, static_cast<int>(list_h / row_h)) : 1;
    v.scroll_max = static_cast<float>(std::max(0, n - v.rows_visible));
    // A NaN offset falls back to the top; any other value is clamped into [0, scroll_max].
    v.scroll = std::isnan(scroll) ? 0.f : std::clamp(scroll, 0.f, v.scroll_max);
    v.first = static_cast<int>(v.scroll);
    v.bar = v.scroll_max > 0.f;
    if (v.bar) {
        // 50 rows, 10 of them visible in 300 px, give a 60 px thumb; at scroll 20 of 40 it sits at
        // 20 / 40 · 240 = 120.
        v.thumb_h = std::max(list_h * static_cast<float>(v.rows_visible) / static_cast<float>(n), min_thumb);
        v.thumb_h = std::min(v.thumb_h, list_h);
        v.thumb_y = v.scroll / v.scroll_max * (list_h - v.thumb_h);
    }
    return v;
}

ChipGrid chip_grid(int count, float widest, float pad, float min_w, float avail, float gap) {
    ChipGrid g;
    g.w = std::max(min_w, widest + pad);
    if (avail > 0.f) g.w = std::min(g.w, avail);
    // n chips take n·w + (n − 1)·gap, hence (avail + gap) / (w + gap): 500 px of room, 120 px
    // chips and a 10 px gap give 3 per line.
    g.per_line = std::max(1, static_cast<int>((avail + gap) / (g.w + gap)));
    g.lines = count <= 0 ? 0 : (count + g.per_line - 1) / g.per_line;
    return g;
}

std::vector<Slot> footer_row(const std::vector<float>& widths, float left, float right, float gap) {
    std::vector<Slot> out;
    if (widths.empty()) return out;
    float total = 0.f;
    for (float w : widths) total += w;
    const float gaps = gap * static_cast<float>(widths.size() - 1);
    const float room = std::max(0.f, right - left - gaps);
    // Widths {100, 80} between 0 and 150 with a gap of 10 leave a room of 140, so k = 140 / 180;
    // the first slot ends at 150 and the second starts at 0.
    const float k = total > room && total > 0.f ? room / total : 1.f;
    float x = right;
    for (float w : widths) {
        const float wk = w * k;
        x -= wk;
        out.push_back({x, wk});
        x -= gap;
    }
    return out;
}

std::string file_url(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '/' || c == '_' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // Each byte becomes "%" and two upper-case hex digits, so a space turns into "%20" and
            // a multi-byte UTF-8 letter into several escapes.
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

}  // namespace app::panel
