// The two windows and their places on the desktop: the renderer of a view,
// showing and hiding the main window and putting it back where it was left,
// the pet's size per display, and the saved geometry. UI thread only.
#pragma once

#include <SDL3/SDL.h>

namespace app {

struct View;

// The pet figure's size in pixels; the pet window is 1.2 x 1.37 times it.
extern float g_pet_s;

// The view of a window id; null for a window that is not ours.
View* view_of(SDL_WindowID id);
bool make_renderer(View& v);
void show_main();
void hide_main();
void note_geometry();
void save_geometry_if_due(bool force);
float pet_size_for(SDL_DisplayID display);
void apply_pet_size();
// Once the window manager has placed a main window shown again, moves it
// to exactly where it was left.
void settle_main_position();
// Usable bounds of a display (the primary one for id 0) or the fallback.
SDL_Rect usable_bounds(SDL_DisplayID display, SDL_Rect fallback);

}  // namespace app
