// The interactive program: start-up, the event loop and the shutdown.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "app/env.h"
#include "app/eta.h"
#include "app/instance.h"
#include "app/layout.h"
#include "app/menus.h"
#include "app/start.h"
#include "app/state.h"
#include "app/x11.h"
#include "desktop/autostart.h"
#include "dialogs/dialogs.h"
#include "sfx/sfx.h"
#include "store/logger.h"
#include "packer/common/sysinfo.h"

namespace app {

namespace {

constexpr const char* kTitle = "Hoppelkiste";

SDL_HitTestResult pet_hit_test(SDL_Window*, const SDL_Point* pt, void*) {
    if (!S || !pt) return SDL_HITTEST_NORMAL;
    const float d = S->pet.density;
    if (bunny::on_belly(S->pet_input, static_cast<float>(pt->x) * d, static_cast<float>(pt->y) * d))
        return SDL_HITTEST_NORMAL;
    return SDL_HITTEST_DRAGGABLE;
}

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Why no screen can be reached, or empty. A video driver chosen explicitly
// (offscreen, dummy, kmsdrm …) is left to SDL to judge.
std::string display_missing() {
    if (env_set("SDL_VIDEODRIVER") || env_set("SDL_VIDEO_DRIVER")) return {};
    if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) return {};
    return "DISPLAY und WAYLAND_DISPLAY nicht gesetzt";
}

void set_hints() {
    SDL_SetAppMetadata(kTitle, HOKI_VERSION, "hoppelkiste");
    SDL_SetHint("SDL_VIDEO_ALLOW_SCREENSAVER", "1");
    SDL_SetHint("SDL_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR", "0");
    SDL_SetHint("SDL_AUDIO_DEVICE_STREAM_NAME", kTitle);
    SDL_SetHint("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1");
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
}

// Everything the program sets in its environment is set here, while the UI
// thread is still the only thread: GTK, loaded later on first use, must talk
// X11 when SDL does.
void prepare_environment() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string(driver) == "x11") setenv("GDK_BACKEND", "x11", 1);
    // Without a graphics card Mesa draws on the processor with a pool of
    // threads that it wakes for every frame; for windows this small the
    // wake-ups cost more than they save. A value the user set stays.
    setenv("LP_NUM_THREADS", "0", 0);
    // Whatever a library did to the locale, numbers keep their '.'.
    std::setlocale(LC_NUMERIC, "C");
}

// Creates, places and shows the pet window. False when the program cannot go on.
bool create_pet() {
    Settings& st = S->settings;
    const SDL_Rect primary = usable_bounds(0, {0, 0, 1280, 720});
    const bool placed = st.pet_x != -1 || st.pet_y != -1;
    SDL_DisplayID display = 0;
    if (placed) {
        const SDL_Point probe{st.pet_x + 10, st.pet_y + 10};
        display = SDL_GetDisplayForPoint(&probe);
    }
    g_pet_s = pet_size_for(display);
    layout::Rect r = layout::pet_corner({primary.x, primary.y, primary.w, primary.h}, g_pet_s);
    if (placed) {
        r.x = st.pet_x;
        r.y = st.pet_y;
    }
    SDL_WindowFlags flags = SDL_WINDOW_TRANSPARENT | SDL_WINDOW_UTILITY | SDL_WINDOW_HIGH_PIXEL_DENSITY |
                            SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (st.pet_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    View& p = S->pet;
    p.window = SDL_CreateWindow(kTitle, r.w, r.h, flags);
    if (!p.window) {
        logger::error(std::string("Hasenfenster: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowPosition(p.window, r.x, r.y);
    SDL_SetWindowHitTest(p.window, pet_hit_test, nullptr);
    if (!make_renderer(p)) return false;
    x11::plain_title(p.window, kTitle);
    x11::show_window(p.window, r.x, r.y);
    if (placed) {
        SDL_SetWindowPosition(p.window, r.x, r.y);
        SDL_SyncWindow(p.window);
    }
    p.visible = true;
    const char* name = SDL_GetRendererName(p.renderer);
    logger::info(std::string("Renderer: ") + (name ? name : "?"));
    return true;
}

void act_on_start(const Start& start) {
    switch (start.mode) {
        case Start::Mode::None:
            if (S->settings.main_open) show_main();
            break;
        case Start::Mode::Files:
            handle_files(start.files);
            break;
        case Start::Mode::PackDialog:
            show_main();
            open_stage(start.files);
            break;
        case Start::Mode::ExtractHere:
            show_main();
            extract_all(start.files, "", "", {});
            break;
        case Start::Mode::ExtractTo:
            show_main();
            ask_folder(start.files);
            break;
        case Start::Mode::Open:
            if (start.files.empty()) break;
            show_main();
            open_browse(start.files.front());
            break;
    }
}

// Requests of later starts (instance.cpp): acted on like the same start
// would, and a plain start shows the main window.
void take_handed_over() {
    for (const Start& start : instance::take_requests()) {
        logger::info("Uebernommen von einem weiteren Start: Modus " + std::to_string(static_cast<int>(start.mode)) +
                     " (" + std::to_string(start.files.size()) + " Eintraege)");
        if (start.mode == Start::Mode::None) {
            show_main();
        } else {
            act_on_start(start);
        }
    }
}

// A frame while anything moves takes at least this long (about 60 frames a
// second), and while a job runs twice as long: on two cores a UI thread that
// draws as fast as it can takes its time from the job's workers, and with a
// software renderer a frame of the main window is not cheap.
constexpr Uint64 kMovingFrameMs = 16;
constexpr Uint64 kBusyFrameMs = 33;

// The wait for events: short while anything moves, else about 30 frames a
// second. `frame_ms` is how long the last frame took.
int wait_timeout_ms(Uint64 frame_ms) {
    const bool moving = S->mode == Mode::Busy || S->drop.over || !S->fx.flydocs.empty() || !S->fx.particles.empty() ||
                        S->now - S->react_at < 1.5f || S->password.focus ||
                        S->now - S->toast_at < layout::toast_life(S->toast);
    if (!moving) return 33;
    const Uint64 period = S->mode == Mode::Busy ? kBusyFrameMs : kMovingFrameMs;
    return frame_ms >= period ? 1 : static_cast<int>(period - frame_ms);
}

// Waits up to timeout_ms for events and handles every queued one. An exposure
// alone does not cut the wait short: the next frame repaints the window
// anyway, and every new outline of the pet exposes it once.
void wait_and_handle_events(int timeout_ms) {
    const Uint64 start = SDL_GetTicks();
    for (;;) {
        const Uint64 spent = SDL_GetTicks() - start;
        const Sint32 left = spent >= static_cast<Uint64>(timeout_ms) ? 0 : timeout_ms - static_cast<Sint32>(spent);
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, left)) return;
        bool wake = false;
        do {
            handle_event(e);
            if (e.type != SDL_EVENT_WINDOW_EXPOSED) wake = true;
        } while (SDL_PollEvent(&e));
        if (wake || left == 0) return;
    }
}

// Measures the window manager's frame offset once, soon after the first show.
void measure_frame_offset() {
    View& m = S->main;
    if (!m.window || !m.visible || m.frame_known || S->now - m.shown_at < 0.35f) return;
    m.frame_known = true;
    if (!(SDL_GetWindowFlags(m.window) & SDL_WINDOW_MAXIMIZED)) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(m.window, &x, &y);
        const int dx = x - m.req_x, dy = y - m.req_y;
        if (layout::frame_offset_ok(dx, dy)) {
            m.frame_dx = dx;
            m.frame_dy = dy;
        }
    }
    logger::info("Rahmenversatz " + std::to_string(m.frame_dx) + "," + std::to_string(m.frame_dy));
}

// The job's progress as the figures show it, eased towards the real value.
constexpr float kLastStep = 0.99f;
void follow_progress(float dt) {
    if (!S->work.job || S->mode != Mode::Busy) return;
    float target = static_cast<float>(progress_fraction(S->work.job->progress));
    // The last step (the archive reaching the disk, the rename) is no byte
    // the engine counts: 100 % waits until the job has really ended.
    if (!S->work.job->done.load() && target > kLastStep) target = kLastStep;
    const float k = 8.f * dt < 1.f ? 8.f * dt : 1.f;
    S->work.progress_shown += (target - S->work.progress_shown) * k;
}

void update_cursor(SDL_Cursor* pointer, SDL_Cursor* arrow, bool& pointing) {
    const bool want = S->main.visible && S->main.hover > 0;
    if (want && !pointing) {
        SDL_SetCursor(pointer);
        pointing = true;
    } else if (!want && pointing) {
        SDL_SetCursor(arrow);
        pointing = false;
    }
}

void destroy_view(View& v) {
    if (v.ctx) gpu::destroy(v.ctx);
    if (v.renderer) SDL_DestroyRenderer(v.renderer);
    if (v.window) SDL_DestroyWindow(v.window);
    v.ctx = nullptr;
    v.renderer = nullptr;
    v.window = nullptr;
}

// CPU time of the calling thread in milliseconds.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void loop() {
    SDL_Cursor* pointer = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_POINTER);
    SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_DEFAULT);
    bool pointing = false;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 prev = SDL_GetPerformanceCounter();

    Uint64 frame_ms = 0;
    for (;;) {
        wait_and_handle_events(wait_timeout_ms(frame_ms));
        const Uint64 frame_start = SDL_GetTicks();
        const Uint64 counter = SDL_GetPerformanceCounter();
        float dt = static_cast<float>(static_cast<double>(counter - prev) / static_cast<double>(freq));
        if (dt > 0.1f) dt = 0.1f;
        S->dt = dt;
        S->now += dt;
        dialogs::pump();
        take_handed_over();
        collect_hasher();
        if (S->snap_help_at > 0.f && S->snap_help_at <= S->now) {
            S->snap_help_at = -1.f;
            show_snap_help(true);
        }
        float gx = 0.f, gy = 0.f;
        SDL_GetGlobalMouseState(&gx, &gy);
        S->gmouse_x = static_cast<int>(gx);
        S->gmouse_y = static_cast<int>(gy);
        if (S->drop.over || S->work.job) S->last_input_at = S->now;
        follow_progress(dt);
        measure_frame_offset();
        settle_main_position();
        save_geometry_if_due(false);
        take_dialog_result();
        watch_folder_opener();
        // While the main window shows, its panel or scene collects a
        // finished job, so that the celebration starts where the figure is.
        if (!S->main.visible) {
            V = S->cur = &S->pet;
            finish_job_if_done(0.f, 0.f);
        }
        const bool timed = env().frame_stats;
        const double pet_cpu = timed ? thread_cpu_ms() : 0.0;
        frame(S->pet, dt, true);
        const double main_cpu = timed ? thread_cpu_ms() : 0.0;
        frame(S->main, dt, false);
        if (timed) {
            if (S->pet.visible) note_frame_cost(true, main_cpu - pet_cpu);
            if (S->main.visible) note_frame_cost(false, thread_cpu_ms() - main_cpu);
        }
        update_cursor(pointer, arrow, pointing);
        prev = counter;
        frame_ms = SDL_GetTicks() - frame_start;
        quit_if_due();
        if (S->quit) break;
    }
    SDL_DestroyCursor(pointer);
    SDL_DestroyCursor(arrow);
}

void shutdown() {
    report_frame_costs();
    dialogs::close_all();
    open_dialog_slot(nullptr);
    end_job();
    stop_hasher();
    note_geometry();
    save_geometry_if_due(true);
    destroy_view(S->main);
    destroy_view(S->pet);
    sfx::shutdown();
    SDL_Quit();
}

}  // namespace

int run(const Start& start) {
    read_env();
    auto state = std::make_unique<State>();
    S = state.get();
    settings::load(&S->settings);
    autostart::migrate();
    set_hints();
    // Without a screen there is nothing to show; say so on the terminal too,
    // since the log is not where someone who started us from a shell looks.
    const std::string no_screen = display_missing();
    if (!no_screen.empty()) {
        logger::error("Keine Anzeige: " + no_screen);
        std::fprintf(stderr, "Fehler: keine grafische Anzeige gefunden (%s)\n", no_screen.c_str());
        S = nullptr;
        return 1;
    }
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        const std::string why = SDL_GetError();
        logger::error("SDL_Init: " + why);
        std::fprintf(stderr, "Fehler: keine grafische Anzeige gefunden (%s)\n",
                     why.empty() ? "SDL-Videoausgabe nicht startbar" : why.c_str());
        S = nullptr;
        return 1;
    }
    prepare_environment();
    const char* driver = SDL_GetCurrentVideoDriver();
    logger::info(std::string("Videotreiber: ") + (driver ? driver : "?") +
                 ", Kerne: " + std::to_string(sysinfo::cores()));
    if (driver && std::string(driver) == "dummy") logger::warn("Kein Bildschirm erreichbar (dummy)");
    // Without a playback device the program simply stays silent.
    sfx::init();
    sfx::set_enabled(S->settings.sound);
    gpu::set_text_scale(static_cast<float>(S->settings.font_pct) / 100.f);
    if (env().has_xp) S->settings.xp = env().xp;
    if (!create_pet()) {
        destroy_view(S->pet);
        sfx::shutdown();
        SDL_Quit();
        S = nullptr;
        return 1;
    }
    if (env().snap && !S->settings.snap_hint_off) S->snap_help_at = S->now + 1.5f;
    open_dialog_slot(S);
    act_on_start(start);
    loop();
    shutdown();
    S = nullptr;
    V = nullptr;
    return 0;
}

}  // namespace app
