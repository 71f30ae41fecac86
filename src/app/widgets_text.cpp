// Text that must fit: the middle ellipsis and the chip rows, whose height is
// predicted before they are drawn so that the list above takes the rest.
#include <algorithm>

#include "app/panel.h"
#include "app/state.h"
#include "app/widgets.h"
#include "i18n/i18n.h"

namespace app {

namespace {

// UI scale of the view being drawn, or 1 when no view is set.
float unit() { return V ? V->ui : 1.f; }

// True for every byte that is not a UTF-8 continuation byte (10xxxxxx), so counting these counts
// code points.
bool lead_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Byte offset of the character with index `chars` (the size when past the end).
std::size_t offset_of(const std::string& s, int chars) {
    int seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!lead_byte(s[i])) continue;
        if (seen == chars) return i;
        ++seen;
    }
    return s.size();
}

// Chips are sized to the widest label in bold at 14 units; the minimum width grows with a text
// scale above 1, as in scaled.
panel::ChipGrid grid_for(int count, const std::vector<std::string>& labels, float min_w, float avail_w) {
    const float u = unit();
    const float s = gpu::text_scale();
    float widest = 0.f;
    for (const std::string& l : labels) widest = std::max(widest, static_cast<float>(gpu::text_w(l, 14.f * u, true)));
    return panel::chip_grid(count, widest, 26.f * u, min_w * (s > 1.f ? s : 1.f), avail_w, 7.f * u);
}

}  // namespace

// The middle is cut away step by step: one character per round below 20 characters, else a tenth.
// The tail gets the odd character: 30 characters give keep 27, head 13, tail 14. At 4 or fewer,
// only the ellipsis remains.
std::string fit(const std::string& text, float size, float max_w, bool bold) {
    if (static_cast<float>(gpu::text_w(text, size, bold)) <= max_w) return text;
    static const std::string kEllipsis = "…";
    // Not even the ellipsis fits: nothing is better than a text that spills.
    if (static_cast<float>(gpu::text_w(kEllipsis, size, bold)) > max_w) return "";
    int n = static_cast<int>(std::count_if(text.begin(), text.end(), lead_byte));
    const int total = n;
    while (n > 4) {
        const int cut = n < 20 ? 1 : n / 10;
        const int keep = n - cut;
        const int head = keep / 2, tail = keep - head;
        std::string candidate = text.substr(0, offset_of(text, head)) + kEllipsis + text.substr(offset_of(text, total - tail));
        if (static_cast<float>(gpu::text_w(candidate, size, bold)) <= max_w) return candidate;
        n = keep;
    }
    return kEllipsis;
}

// Mirrors chip_row's layout: label line, 4 units, rows of scaled(32) with 7-unit gaps between
// them. The two must change together, or the list above gets the wrong share. Even with no labels,
// one row is counted.
float chip_block_h(const std::vector<std::string>& labels, float min_w, float avail_w) {
    const float u = unit();
    const panel::ChipGrid g = grid_for(static_cast<int>(labels.size()), labels, min_w, avail_w);
    const int lines = std::max(1, g.lines);
    return 4.f * u + static_cast<float>(gpu::text_h(12.5f * u)) + static_cast<float>(lines) * scaled(32.f) +
           static_cast<float>(lines - 1) * 7.f * u;
}

ChipEnd chip_row(const char* label_key, int count, const std::vector<std::string>& labels, int selected,
                 std::int32_t first_id, float x, float y, float min_w, float avail_w) {
    const float u = unit();
    const float hc = scaled(32.f), gap = 7.f * u;
    const panel::ChipGrid g = grid_for(count, labels, min_w, avail_w);
    gpu::text(fit(i18n::T(label_key), 12.5f * u, avail_w - 4.f * u, false), 12.5f * u, false, x + 4.f * u, y, kMuted,
              0);
    const float top = y + static_cast<float>(gpu::text_h(12.5f * u)) + 4.f * u;
    // With count 0 the end is one row below the label and x is unchanged.
    ChipEnd end{top + hc, x};
    for (int i = 0; i < count; ++i) {
        const int line = i / g.per_line, col = i % g.per_line;
        const float cx = x + static_cast<float>(col) * (g.w + gap);
        const float cy = top + static_cast<float>(line) * (hc + gap);
        // Chips past the end of labels are drawn empty.
        const std::string& text = i < static_cast<int>(labels.size()) ? labels[static_cast<std::size_t>(i)] : "";
        pill({cx, cy, g.w, hc}, text, i == selected, first_id + i, 14.f * u, true);
        end.bottom = cy + hc;
        end.x = cx + g.w + gap;
    }
    return end;
}

}  // namespace app
