// The two windows: renderers, showing and hiding the main window, geometry
// that survives restarts, and the pet's size per display.
#include <cmath>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/layout.h"
#include "app/render_choice.h"
#include "app/state.h"
#include "app/windows.h"
#include "app/x11.h"
#include "dialogs/dialogs.h"
#include "store/logger.h"

namespace app {

State* S = nullptr;
View* V = nullptr;
float g_pet_s = 200.f;

namespace {

constexpr const char* kTitle = "Hoppelkiste";

layout::Rect to_rect(const SDL_Rect& r) { return {r.x, r.y, r.w, r.h}; }

// The usable areas of all displays; false when the list cannot be read.
bool usable_areas(std::vector<layout::Rect>* out) {
    int n = 0;
    SDL_DisplayID* ids = SDL_GetDisplays(&n);
    for (int i = 0; ids && i < n; ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayUsableBounds(ids[i], &b) || SDL_GetDisplayBounds(ids[i], &b)) out->push_back(to_rect(b));
    }
    const bool ok = ids != nullptr;
    SDL_free(ids);
    return ok;
}

// The window manager's frame around the main window: measured once per run,
// else as the window manager announces it, else none.
View::Frame frame_of(const View& m) {
    View::Frame f;
    int t = 0, l = 0, b = 0, r = 0;
    if (SDL_GetWindowBordersSize(m.window, &t, &l, &b, &r)) f = {l, t, r, b};
    if (m.frame_known) {
        f.left = m.frame_dx;
        f.top = m.frame_dy;
    }
    return f;
}

// Where the frame goes when the main window is shown again: the client area
// where it was left (a window manager letting go of a window may move it to
// where its frame was), the whole window on the screen it is on.
layout::Rect reshow_frame(const View& m) {
    int w = 0, h = 0;
    SDL_GetWindowSize(m.window, &w, &h);
    const View::Frame f = m.frame;
    layout::Rect r{m.left_x - f.left, m.left_y - f.top, w + f.left + f.right, h + f.top + f.bottom};
    std::vector<layout::Rect> screens;
    if (usable_areas(&screens)) r = layout::onto_screen(r, screens);
    return r;
}

void save_settings() {
    if (!settings::save(S->settings)) logger::warn("Einstellungen nicht gespeichert");
}

// Creates the main window hidden, at its saved or default place.
bool create_main() {
    View& m = S->main;
    const layout::Rect usable = to_rect(usable_bounds(0, {0, 0, 1280, 720}));
    std::vector<layout::Rect> displays;
    const bool displays_ok = usable_areas(&displays);
    const Settings& st = S->settings;
    const layout::Rect r = layout::main_rect(st.win_x, st.win_y, st.win_w, st.win_h, usable, displays, displays_ok);
    m.req_x = r.x;
    m.req_y = r.y;
    SDL_WindowFlags flags = SDL_WINDOW_HIGH_PIXEL_DENSITY | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (st.win_max) flags |= SDL_WINDOW_MAXIMIZED;
    // Created in place: a window that no renderer re-creates (the software
    // one keeps it) must carry its position from the start, or a window
    // manager places it by its own rules when it is shown again.
    const SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, kTitle);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_X_NUMBER, r.x);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_Y_NUMBER, r.y);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, r.w);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, r.h);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_FLAGS_NUMBER, static_cast<Sint64>(flags));
    m.window = SDL_CreateWindowWithProperties(props);
    SDL_DestroyProperties(props);
    if (!m.window) {
        logger::error(std::string("Fenster: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowPosition(m.window, r.x, r.y);
    SDL_SetWindowMinimumSize(m.window, layout::kMainMinW, layout::kMainMinH);
    if (!make_renderer(m)) {
        // Nothing half-made stays behind: the next show_main starts afresh.
        SDL_DestroyWindow(m.window);
        m.window = nullptr;
        return false;
    }
    x11::plain_title(m.window, kTitle);
    return true;
}

}  // namespace

SDL_Rect usable_bounds(SDL_DisplayID display, SDL_Rect fallback) {
    SDL_Rect r;
    if (display != 0 && SDL_GetDisplayUsableBounds(display, &r)) return r;
    const SDL_DisplayID primary = SDL_GetPrimaryDisplay();
    if (primary != 0 && SDL_GetDisplayUsableBounds(primary, &r)) return r;
    return fallback;
}

View* view_of(SDL_WindowID id) {
    if (!S || id == 0) return nullptr;
    if (S->pet.window && SDL_GetWindowID(S->pet.window) == id) return &S->pet;
    if (S->main.window && SDL_GetWindowID(S->main.window) == id) return &S->main;
    return nullptr;
}

bool make_renderer(View& v) {
    const bool is_main = &v == &S->main;
    const char* driver = is_main ? render_choice::main_driver() : nullptr;
    if (driver) render_choice::prefer_plain_surfaces();
    v.renderer = SDL_CreateRenderer(v.window, driver);
    // The driver picked for speed is only a preference.
    if (!v.renderer && driver) v.renderer = SDL_CreateRenderer(v.window, nullptr);
    if (!v.renderer) {
        logger::error(std::string("Renderer: ") + SDL_GetError());
        return false;
    }
    SDL_SetRenderVSync(v.renderer, 1);
    if (is_main) {
        const char* name = SDL_GetRendererName(v.renderer);
        logger::info(std::string("Renderer Hauptfenster: ") + (name ? name : "?"));
    } else {
        render_choice::note_first_renderer(v.renderer);
    }
    v.ctx = gpu::create(v.renderer);
    return true;
}

void show_main() {
    View& m = S->main;
    const bool fresh = !m.window;
    if (fresh && !create_main()) return;
    if (!m.visible) {
        // The first show places the frame where it was asked for (the saved
        // place is the frame's); later ones put the client area back where
        // it was left, its frame around it, and check that once placed.
        int x = m.req_x, y = m.req_y;
        if (!fresh) {
            const layout::Rect r = reshow_frame(m);
            x = r.x;
            y = r.y;
            m.settle = true;
            m.want_x = r.x + m.frame.left;
            m.want_y = r.y + m.frame.top;
            m.asked_x = x;
            m.asked_y = y;
        }
        x11::show_window(m.window, x, y, true);
        m.visible = true;
        m.shown_at = S->now;
        S->settings.main_open = true;
        save_settings();
    }
    SDL_RaiseWindow(m.window);
    if (S->pet.window && S->pet.visible) {
        SDL_HideWindow(S->pet.window);
        S->pet.visible = false;
    }
}

void hide_main() {
    View& m = S->main;
    if (m.window && m.visible) {
        note_geometry();
        // The place and the frame are known best while the window is on screen.
        m.frame = frame_of(m);
        if (!x11::client_origin(m.window, &m.left_x, &m.left_y)) SDL_GetWindowPosition(m.window, &m.left_x, &m.left_y);
        SDL_HideWindow(m.window);
        m.visible = false;
        S->menu_open = -1;
        // The native windows belong to the main window and go with it.
        dialogs::close_all();
        if (!S->quit) {
            S->settings.main_open = false;
            save_settings();
        }
        set_focus(0, false);
        SDL_StopTextInput(m.window);
    }
    View& p = S->pet;
    if (p.window && !p.visible) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(p.window, &x, &y);
        if (S->settings.pet_x != -1 || S->settings.pet_y != -1) {
            x = S->settings.pet_x;
            y = S->settings.pet_y;
        }
        x11::show_window(p.window, x, y);
        SDL_SyncWindow(p.window);
        p.visible = true;
        S->shape_at = -1.f;
    }
}

void settle_main_position() {
    View& m = S->main;
    if (!m.window || !m.visible || !m.settle || S->now - m.shown_at < 0.35f) return;
    m.settle = false;
    if (SDL_GetWindowFlags(m.window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) return;
    int x = 0, y = 0;
    if (!x11::client_origin(m.window, &x, &y)) SDL_GetWindowPosition(m.window, &x, &y);
    if (x == m.want_x && y == m.want_y) return;
    // The window manager counts the move differently than assumed (frame
    // or client area): moving by the difference puts it right.
    logger::info("Fenster nachgerueckt: " + std::to_string(x) + "," + std::to_string(y) + " -> " +
                 std::to_string(m.want_x) + "," + std::to_string(m.want_y));
    x11::move_frame(m.window, m.asked_x + m.want_x - x, m.asked_y + m.want_y - y);
}

void note_geometry() {
    Settings& st = S->settings;
    View& m = S->main;
    if (m.window && m.visible) {
        const SDL_WindowFlags f = SDL_GetWindowFlags(m.window);
        st.win_max = (f & SDL_WINDOW_MAXIMIZED) != 0;
        // Until the frame offset is known the reported position may still
        // include the frame; the saved one stays.
        if (m.frame_known && !(f & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN))) {
            int x = 0, y = 0, w = 0, h = 0;
            SDL_GetWindowPosition(m.window, &x, &y);
            SDL_GetWindowSize(m.window, &w, &h);
            st.win_x = x - m.frame_dx;
            st.win_y = y - m.frame_dy;
            st.win_w = w;
            st.win_h = h;
        }
    }
    if (S->pet.window) SDL_GetWindowPosition(S->pet.window, &st.pet_x, &st.pet_y);
    S->geom_at = S->now;
}

void save_geometry_if_due(bool force) {
    if (S->geom_at < 0.f) return;
    if (!force && S->now - S->geom_at < 0.4f) return;
    S->geom_at = -1.f;
    save_settings();
    const Settings& st = S->settings;
    logger::info("[window] " + std::to_string(st.win_x) + "," + std::to_string(st.win_y) + " " +
                 std::to_string(st.win_w) + "x" + std::to_string(st.win_h) + (st.win_max ? " max" : "") +
                 " [pet] " + std::to_string(st.pet_x) + "," + std::to_string(st.pet_y));
}

float pet_size_for(SDL_DisplayID display) {
    const SDL_Rect ub = usable_bounds(display, {0, 0, 1920, 1040});
    return layout::pet_size(ub.h, S->settings.pet_scale2);
}

void apply_pet_size() {
    View& p = S->pet;
    if (!p.window) return;
    const float s = pet_size_for(SDL_GetDisplayForWindow(p.window));
    if (std::fabs(s - g_pet_s) < 0.5f) return;
    const float old = g_pet_s;
    g_pet_s = s;
    int x = 0, y = 0;
    SDL_GetWindowPosition(p.window, &x, &y);
    const layout::Rect r = layout::pet_resized(x, y, old, s);
    SDL_SetWindowSize(p.window, r.w, r.h);
    SDL_SetWindowPosition(p.window, r.x, r.y);
    S->shape_at = -1.f;
    logger::info("Hasengroesse " + std::to_string(static_cast<int>(s)) + " (Stufe " +
                 std::to_string(S->settings.pet_scale2) + ")");
}

}  // namespace app
