// The experience bar along the main window's bottom edge: its drawing (xp_bar.cpp) and
// its text (overlay_text.cpp). UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// Draws the bar with its eased fill, the last award and a level-up.
void draw_xp_bar(float dt);
// 1234567 as "1 234 567".
std::string group_digits(std::uint64_t n);
// The experience bar's text for a total.
std::string xp_text(std::uint64_t xp);

}  // namespace app
