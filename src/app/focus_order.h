// Keyboard focus over the hit regions a view registered while it was drawn,
// as pure functions so that they can be checked without a display: which
// regions are stops for Tab, in which order they are read, and which region
// lies next to the focused one in an arrow's direction. Every button that
// registers a region is reachable without further work.
#pragma once

#include <cstdint>
#include <vector>

#include "app/button.h"

namespace app::focus {

// The ids that Tab visits, in reading order: line by line from the top, and
// within a line from the left (from the right in a right-to-left language).
// Regions that are no stop of their own are left out: the scrollbar
// (`scrollbar_id`), and every list row but one, since a list is one stop
// whose rows the arrows move through. The row kept is `row_focus` when it is
// registered, else the first row drawn. An id registered twice is one stop.
std::vector<std::int32_t> tab_stops(const std::vector<Button>& buttons, bool rtl, std::int32_t scrollbar_id,
                                    std::int32_t first_row_id, std::int32_t row_focus);

// The stop after (forward) or before `current` in `order`, wrapping around;
// from an id that is not in the order, the first or the last stop. 0 when
// there is none.
std::int32_t step(const std::vector<std::int32_t>& order, std::int32_t current, bool forward);

enum class Dir { left, right, up, down };

// The nearest of `candidates` from the focused region in direction `dir`:
// its middle must lie beyond the focused region's edge on that side; the gap
// along the direction counts once, a sideways gap twice, and the sideways
// distance of the middles a little. 0 when none lies that way or `current`
// is not registered.
std::int32_t neighbour(const std::vector<Button>& buttons, const std::vector<std::int32_t>& candidates,
                       std::int32_t current, Dir dir);

// The last region registered under `id` (the one a click would hit), or null.
const Button* region_of(const std::vector<Button>& buttons, std::int32_t id);

}  // namespace app::focus
