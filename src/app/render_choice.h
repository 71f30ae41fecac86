// Which SDL renderer draws the main window. Without a graphics card, SDL's
// OpenGL renderer runs on Mesa's software rasteriser, which redraws and sends
// the whole window every frame; SDL's own software renderer draws into a
// shared-memory image that reaches the X server without a GL texture in
// between, and lets a frame send only the parts that changed. UI thread only.
#pragma once

#include <string>
#include <string_view>

struct SDL_Renderer;

namespace app::render_choice {

// True when a GL_RENDERER string names a rasteriser that runs on the
// processor (llvmpipe, softpipe, swrast and the like).
bool software_gl(std::string_view gl_renderer);
// What the GL behind an SDL renderer calls itself; empty when the renderer
// is not a GL one.
std::string gl_name(SDL_Renderer* renderer);
// Window surfaces go to the X server as plain shared-memory images (no GL
// texture in between). SDL decides this once, for the first window surface
// of the process: called just before the main window's software renderer is
// made. A value the user gave SDL stays.
void prefer_plain_surfaces();
// Told the first window's renderer (the pet's): remembers and logs whether
// SDL's choice draws on the processor.
void note_first_renderer(SDL_Renderer* renderer);
// The render driver to ask for the main window: "software" when SDL's own
// choice is a GL that rasterises on the processor and nobody asked for a
// driver; otherwise null (SDL's choice).
const char* main_driver();

}  // namespace app::render_choice
