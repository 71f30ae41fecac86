// Reading order and arrow neighbours of the registered hit regions.
#include "app/focus_order.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::focus {

namespace {

// Every id from first_row_id upward is a row; a first_row_id of 0 or less means there are no rows.
bool is_row(std::int32_t id, std::int32_t first_row_id) { return first_row_id > 0 && id >= first_row_id; }

float mid_x(const Button& b) { return b.x + b.w / 2.f; }
float mid_y(const Button& b) { return b.y + b.h / 2.f; }

// The distance between the extents [a, a + al) and [b, b + bl); 0 when they overlap.
float gap(float a, float al, float b, float bl) { return std::max(0.f, std::max(b - (a + al), a - (b + bl))); }

}  // namespace

// The search runs from the back, so the last registration of an id is the region returned.
const Button* region_of(const std::vector<Button>& buttons, std::int32_t id) {
    if (id <= 0) return nullptr;
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

// Ids of 0 or less, the scrollbar and empty regions are no stops. Rows give a single stop: the
// focused row if it is registered, else the first row met.
std::vector<std::int32_t> tab_stops(const std::vector<Button>& buttons, bool rtl, std::int32_t scrollbar_id,
                                    std::int32_t first_row_id, std::int32_t row_focus) {
    const bool focus_drawn = is_row(row_focus, first_row_id) && region_of(buttons, row_focus) != nullptr;
    std::vector<Button> stops;
    bool row_taken = false;
    for (const Button& b : buttons) {
        if (b.id <= 0 || b.id == scrollbar_id || b.w <= 0.f || b.h <= 0.f) continue;
        if (is_row(b.id, first_row_id)) {
            if (row_taken || (focus_drawn && b.id != row_focus)) continue;
            row_taken = true;
        }
        // A later registration of the same id is where it is hit.
        auto same = std::find_if(stops.begin(), stops.end(), [&](const Button& s) { return s.id == b.id; });
        if (same != stops.end())
            *same = b;
        else
            stops.push_back(b);
    }
    // Sorting by top is stable, so regions with equal tops keep their registration order.
    std::stable_sort(stops.begin(), stops.end(), [](const Button& a, const Button& b) { return a.y < b.y; });
    // Lines: a region whose middle lies within the current line's band joins it.
    std::vector<std::int32_t> order;
    std::size_t start = 0;
    // A at y 0, h 20 opens the band [0, 20). B at y 5, h 10 has its middle at 10, so it joins. C
    // at y 25 has its middle past 20, so it starts a new line.
    while (start < stops.size()) {
        float top = stops[start].y, bottom = stops[start].y + stops[start].h;
        std::size_t end = start + 1;
        while (end < stops.size()) {
            const float mid = stops[end].y + stops[end].h / 2.f;
            if (mid < top || mid >= bottom) break;
            bottom = std::max(bottom, stops[end].y + stops[end].h);
            ++end;
        }
        // Within a line, stops run by left edge, or by right edge from the right when rtl is set.
        std::stable_sort(stops.begin() + static_cast<std::ptrdiff_t>(start),
                         stops.begin() + static_cast<std::ptrdiff_t>(end), [rtl](const Button& a, const Button& b) {
                             return rtl ? a.x + a.w > b.x + b.w : a.x < b.x;
                         });
        for (std::size_t i = start; i < end; ++i) order.push_back(stops[i].id);
        start = end;
    }
    return order;
}

// Stepping wraps at both ends. An unknown current gives the first stop going forward and the last
// going back; an empty order gives 0.
std::int32_t step(const std::vector<std::int32_t>& order, std::int32_t current, bool forward) {
    if (order.empty()) return 0;
    const auto it = std::find(order.begin(), order.end(), current);
    if (it == order.end()) return forward ? order.front() : order.back();
    const std::size_t n = order.size();
    const std::size_t i = static_cast<std::size_t>(it - order.begin());
    return order[forward ? (i + 1) % n : (i + n - 1) % n];
}

std::int32_t neighbour(const std::vector<Button>& buttons, const std::vector<std::int32_t>& candidates,
                       std::int32_t current, Dir dir) {
    const Button* from = region_of(buttons, current);
    // The result is 0 when the current id has no region or no candidate lies beyond it.
    if (!from) return 0;
    std::int32_t best = 0;
    float best_cost = std::numeric_limits<float>::max();
    const bool across = dir == Dir::left || dir == Dir::right;
    for (const std::int32_t id : candidates) {
        if (id == current) continue;
        const Button* to = region_of(buttons, id);
        if (!to) continue;
        // Along the direction: from the focused region's edge; it must lie
        // beyond that edge with its middle.
        float along = 0.f;
        switch (dir) {
            case Dir::left: along = from->x - (to->x + to->w); break;
            case Dir::right: along = to->x - (from->x + from->w); break;
            case Dir::up: along = from->y - (to->y + to->h); break;
            case Dir::down: along = to->y - (from->y + from->h); break;
        }
        const bool beyond = across ? (dir == Dir::right ? mid_x(*to) > from->x + from->w : mid_x(*to) < from->x)
                                   : (dir == Dir::down ? mid_y(*to) > from->y + from->h : mid_y(*to) < from->y);
        if (!beyond) continue;
        // Sideways: the gap between the two extents (none when they
        // overlap), then how far the middles are apart.
        const float side = across ? gap(from->y, from->h, to->y, to->h) : gap(from->x, from->w, to->x, to->w);
        const float off = across ? std::fabs(mid_y(*to) - mid_y(*from)) : std::fabs(mid_x(*to) - mid_x(*from));
        // A negative along, for overlapping regions, counts as 0. Aligned regions win over nearer
        // offset ones: along 10, side 0, off 30 costs 13, while along 5, side 10, off 0 costs 25.
        const float cost = std::max(0.f, along) + 2.f * side + 0.1f * off;
        if (cost < best_cost) {
            best_cost = cost;
            best = id;
        }
    }
    return best;
}

}  // namespace app::focus
