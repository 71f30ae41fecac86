// Input of both windows: SDL's events, the keys, the keyboard focus of the
// main window, the tickled figure and the way out (events.cpp, keys.cpp,
// keys_menu.cpp, focus.cpp, quit.cpp). UI thread only.
#pragma once

#include <cstdint>

#include <SDL3/SDL.h>

namespace app {

struct View;

void handle_event(const SDL_Event& e);
void handle_key(const SDL_KeyboardEvent& e);
void giggle();
// Moves the keyboard focus of the main window to a button id (0: none);
// the password field takes the text input with it.
void set_focus(std::int32_t id, bool ring);
// After a main-window frame: drops a focus whose button is gone and draws
// the focus ring.
void draw_focus(View& v);
// Quit, or when a job runs: cancel it and quit once it has stopped;
// quit_if_due runs once per loop iteration.
void request_quit();
void quit_if_due();

}  // namespace app
