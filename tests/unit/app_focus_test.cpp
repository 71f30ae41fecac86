// Keyboard focus over registered hit regions: Tab order, list rows as one
// stop, wrapping, and arrow neighbours.
#include <gtest/gtest.h>

#include <vector>

#include "app/focus_order.h"

namespace {

using app::Button;
using app::focus::Dir;

constexpr std::int32_t kScroll = 17;
constexpr std::int32_t kRow = 200000;

// A stage view as it registers while drawn: the side panel's chips and
// footer first, the menu bar last (it is drawn over the panel).
std::vector<Button> stage_view() {
    return {
        {300, 200, 60, 30, 101}, {230, 200, 60, 30, 100},           // format chips, registered out of order
        {230, 240, 80, 30, 200}, {320, 240, 80, 30, 201},           // strength chips
        {230, 290, 360, 38, 8},                                      // password field
        {700, 600, 120, 36, 7},  {560, 600, 120, 36, 16},            // Pack, Save as
        {420, 600, 120, 36, 6},                                      // Close
        {12, 4, 60, 30, 40},     {74, 4, 60, 30, 41}, {880, 6, 26, 26, 11},  // titles and speaker
    };
}

// The same view mirrored for a right-to-left language, in a 920-wide window.
std::vector<Button> mirrored(std::vector<Button> v) {
    for (Button& b : v) b.x = 920.f - b.x - b.w;
    return v;
}

TEST(AppFocus, TabFollowsReadingOrderInBothDirections) {
    const std::vector<std::int32_t> ltr = {40, 41, 11, 100, 101, 200, 201, 8, 6, 16, 7};
    EXPECT_EQ(app::focus::tab_stops(stage_view(), false, kScroll, kRow, 0), ltr);
    // Mirrored and read from the right, the order of the elements is the same.
    EXPECT_EQ(app::focus::tab_stops(mirrored(stage_view()), true, kScroll, kRow, 0), ltr);
    // Read from the right without mirroring, each line turns round.
    const std::vector<std::int32_t> turned = {11, 41, 40, 101, 100, 201, 200, 8, 7, 16, 6};
    EXPECT_EQ(app::focus::tab_stops(stage_view(), true, kScroll, kRow, 0), turned);
}

TEST(AppFocus, ListIsOneStopAndScrollbarNone) {
    std::vector<Button> v = {{230, 60, 300, 22, 13}};  // MD5 line
    for (int i = 0; i < 6; ++i) v.push_back({230, 100.f + 28.f * i, 500, 28, kRow + 10 + i});
    v.push_back({740, 100, 12, 168, kScroll});
    v.push_back({700, 600, 120, 36, 4});
    v.push_back({230, 60, 300, 22, 13});  // registered twice: one stop
    v.push_back({0, 0, 0, 0, 5});         // empty region: no stop
    struct Case {
        std::int32_t row_focus;
        std::vector<std::int32_t> order;
    } const cases[] = {
        {0, {13, kRow + 10, 4}},            // nothing focused: the first row drawn
        {kRow + 13, {13, kRow + 13, 4}},    // the focused row stands for the list
        {kRow + 40, {13, kRow + 10, 4}},    // a focused row scrolled away: the first drawn
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::focus::tab_stops(v, false, kScroll, kRow, c.row_focus), c.order) << c.row_focus;
}

TEST(AppFocus, StepWrapsAndStartsAtTheEnds) {
    const std::vector<std::int32_t> order = {40, 41, 7};
    EXPECT_EQ(app::focus::step(order, 41, true), 7);
    EXPECT_EQ(app::focus::step(order, 7, true), 40);
    EXPECT_EQ(app::focus::step(order, 40, false), 7);
    EXPECT_EQ(app::focus::step(order, 0, true), 40);
    EXPECT_EQ(app::focus::step(order, 99, false), 7);
    EXPECT_EQ(app::focus::step({}, 40, true), 0);
}

TEST(AppFocus, ArrowsGoToTheNearestRegionThatWay) {
    // Chips in two lines of different widths, a field below, a button far right.
    const std::vector<Button> v = {
        {0, 0, 50, 20, 1},   {70, 0, 50, 20, 2},  {120, 0, 50, 20, 3},
        {0, 40, 80, 20, 4},  {90, 40, 80, 20, 5},
        {0, 80, 150, 30, 6}, {400, 5, 60, 20, 7},
    };
    std::vector<std::int32_t> all;
    for (const Button& b : v) all.push_back(b.id);
    struct Case {
        std::int32_t from;
        Dir dir;
        std::int32_t to;
    } const cases[] = {
        {1, Dir::right, 2}, {2, Dir::left, 1}, {1, Dir::left, 0},  {3, Dir::right, 7},
        {2, Dir::down, 5},  {3, Dir::down, 5}, {1, Dir::down, 4},  {4, Dir::down, 6},
        {6, Dir::up, 4},    {5, Dir::up, 3},   {1, Dir::up, 0},    {6, Dir::down, 0},
        {99, Dir::down, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::focus::neighbour(v, all, c.from, c.dir), c.to) << c.from << " dir " << static_cast<int>(c.dir);
    // Only candidates count: without 5, down from 2 lands on 4.
    EXPECT_EQ(app::focus::neighbour(v, {1, 2, 3, 4, 6}, 2, Dir::down), 4);
}

}  // namespace
