// Picks the main window's renderer: SDL's choice, unless that is a GL drawn
// by the processor, where SDL's software renderer costs a fraction per frame.
#include "app/render_choice.h"

#include <algorithm>
#include <cctype>

#include <SDL3/SDL.h>

#include "store/logger.h"

namespace app::render_choice {

namespace {

// Set by note_first_renderer from the first window's renderer and read by main_driver, so it must
// be noted before the main window asks for its driver.
bool g_soft_gl = false;

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool is_gl(const char* name) {
    return name && (std::string_view(name) == "opengl" || std::string_view(name) == "opengles2");
}

}  // namespace

bool software_gl(std::string_view gl_renderer) {
    const std::string s = lower(gl_renderer);
    // The match is on substrings of the lower-cased name, so any casing of these words counts.
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"}) {
        if (s.find(word) != std::string::npos) return true;
    }
    return false;
}

std::string gl_name(SDL_Renderer* renderer) {
    // The result is empty for a null or non-GL renderer and when glGetString cannot be found or
    // returns null.
    if (!renderer || !is_gl(SDL_GetRendererName(renderer))) return {};
    // The GL renderer leaves its context current after every call.
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(kGlRenderer) : nullptr;
    return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

void prefer_plain_surfaces() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11") return;
    // Set at default priority, so a value given through the environment or a stronger hint stays
    // in force.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

void note_first_renderer(SDL_Renderer* renderer) {
    const std::string gl = gl_name(renderer);
    g_soft_gl = software_gl(gl);
    if (!gl.empty()) logger::info("OpenGL: " + gl + (g_soft_gl ? " (rechnet auf dem Prozessor)" : ""));
}

const char* main_driver() {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // A non-empty driver hint means a choice was made elsewhere; returning null leaves it to SDL.
    if (asked && *asked) return nullptr;
    return g_soft_gl ? "software" : nullptr;
}

}  // namespace app::render_choice
