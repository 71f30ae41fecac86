// The side panel's arithmetic as pure functions, so that it can be checked
// without a window: the two cards, the list window with its scrollbar, the
// chip grid, the footer row, and the folder link of "Show in folder".
#pragma once

#include <string>
#include <vector>

#include "app/widgets.h"

namespace app::panel {

// The two cards of the main window for an output of out_w x out_h pixels at
// layout unit ui and text scale s: the narrow left card with the figure and
// the wide right card with the panel.
struct Cards {
    Box left;
    Box right;
};
Cards side_cards(float out_w, float out_h, float ui, float s);

// What of a list of n rows of height row_h shows in list_h pixels at the
// (unclamped) scroll offset, and where the scrollbar's thumb sits.
struct ListView {
    int rows_visible = 1;
    float scroll_max = 0.f;
    float scroll = 0.f;   // clamped into [0, scroll_max]
    int first = 0;        // index of the first drawn row
    bool bar = false;     // a scrollbar is needed
    float thumb_h = 0.f;  // relative to the list's top
    float thumb_y = 0.f;
};
ListView list_view(int n, float list_h, float row_h, float scroll, float min_thumb);

// Equal-width chips in lines: each chip w wide, per_line of them on a line.
struct ChipGrid {
    float w = 0.f;
    int per_line = 1;
    int lines = 0;
};
// widest: the widest label's width; min_w: the smallest chip width (already
// scaled); gap: the space between chips. A chip never gets wider than the
// whole line.
ChipGrid chip_grid(int count, float widest, float pad, float min_w, float avail, float gap);

// Footer buttons laid out from `right` towards the left, `gap` apart, given
// their natural widths (right-most first). When they do not fit between
// `left` and `right` they shrink in proportion. Returns the boxes' x and w.
struct Slot {
    float x = 0.f;
    float w = 0.f;
};
std::vector<Slot> footer_row(const std::vector<float>& widths, float left, float right, float gap);

// "file://" + the path, every byte percent-encoded except ASCII letters,
// digits and "-._~/".
std::string file_url(const std::string& path);

}  // namespace app::panel
