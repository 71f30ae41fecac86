// Inside the keyboard handling: the focus stops of the main window, the
// browse list's cursor and the menu keys. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <SDL3/SDL.h>

namespace app::keys {

// The main window's Tab stops as drawn in the last frame, in reading order.
std::vector<std::int32_t> stops();
// Puts the browse list's cursor on entry `index` (clamped to the listing),
// scrolls it into view and focuses it. False when the list is empty.
bool move_cursor(std::int32_t index);

// Opens menu `index` from the keyboard with its first usable item focused.
void open_menu(int index);
// F10, Alt+letter and every key while a menu is open; true when taken.
bool menu_key(const SDL_KeyboardEvent& e);

}  // namespace app::keys
