// Window geometry rules of the run loop as pure functions, so they can be
// checked without a display: pet size and placement, the main window's size
// and position, the frame-offset plausibility check, and hit-region lookup.
#pragma once

#include <string>
#include <vector>

#include "app/button.h"

namespace app::layout {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Rect&) const = default;
};

// The pet window is always trunc(1.2 s) wide and trunc(1.37 s) high.
int pet_w(float s);
int pet_h(float s);

// Figure size for a display whose usable area is usable_h pixels high, at size
// step `step` (clamped to 1..10).
float pet_size(int usable_h, int step);

// The first-start pet position: bottom-right of the usable area, 40 px in.
Rect pet_corner(const Rect& usable, float s);

// Where the pet window goes when the figure changes from old_s to new_s while
// the window stands at (x, y): the bottom centre (the feet) stays put.
Rect pet_resized(int x, int y, float old_s, float new_s);

// Main window rectangle from the saved geometry (w or h <= 0: no saved size),
// the primary display's usable area and the usable areas of all displays
// (displays_ok false when they could not be read). A saved window that lies
// partly off its screen is moved fully onto it; one on no screen is centred
// on the primary display.
Rect main_rect(int saved_x, int saved_y, int saved_w, int saved_h, const Rect& usable,
               const std::vector<Rect>& displays, bool displays_ok);

// The main window's layout unit for a render output of out_w x out_h pixels
// at `density` render pixels per window coordinate. It follows the window's
// size only between a floor (small windows stay legible) and a ceiling
// (a bigger window shows more rows and longer names instead of zooming).
float main_ui(float out_w, float out_h, float density);
// The main window's smallest size: a half-screen tile of a 1366 x 768 screen.
inline constexpr int kMainMinW = 680;
inline constexpr int kMainMinH = 520;
// The rectangle moved fully onto the screen it is on (the one holding its
// centre, else the one it overlaps most), shrunk to that screen when larger;
// unchanged when it overlaps no screen.
Rect onto_screen(const Rect& r, const std::vector<Rect>& screens);

// True when a measured window-manager frame offset is plausible.
bool frame_offset_ok(int dx, int dy);

// Id of the last-registered region with id > 0 containing (px, py); 0 for none.
int button_at(const std::vector<Button>& buttons, float px, float py);

// How long a toast stays: 1.6 s for a word, longer for a sentence that
// must be read (by its characters).
float toast_life(const std::string& text);

// Removes the last UTF-8 character (lead byte and its continuation bytes).
void pop_utf8(std::string& s);

}  // namespace app::layout
