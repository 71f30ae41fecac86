// The application record shared by the run loop and the window code, and the
// loop's internal operations. Everything here runs on the UI thread, except
// the dialog result slot (guarded by dlg_mutex). Only src/app includes this.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <SDL3/SDL.h>

#include "app/jobs.h"
#include "draw/bunny.h"
#include "draw/gpu.h"
#include "store/settings.h"

namespace app {

// What the main window shows.
enum : std::int32_t {
    kIdle = 0,
    kStage = 1,
    kBrowse = 2,
    kBusy = 3,
    kDone = 4,
    kFailed = 5,
};

// A clickable region in render pixels; ids are > 0.
struct Button {
    float x = 0.f;
    float y = 0.f;
    float w = 0.f;
    float h = 0.f;
    std::int32_t id = 0;
};

// One window with its renderer and per-frame input state.
struct View {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    gpu::Ctx* ctx = nullptr;
    std::int32_t out_w = 0;
    std::int32_t out_h = 0;
    float density = 1.f;
    float ui = 1.f;
    float mouse_x = -1.f;
    float mouse_y = -1.f;
    std::vector<Button> buttons;
    std::int32_t hover = 0;
    std::int32_t pressed = 0;
    bool visible = false;
    // Main window only.
    std::int32_t req_x = 0;
    std::int32_t req_y = 0;
    std::int32_t frame_dx = 0;
    std::int32_t frame_dy = 0;
    bool frame_known = false;
    float shown_at = 0.f;
    // The size the backdrop was last painted at, and the output size and
    // when it last changed (a resize repaints once the size has settled).
    std::int32_t bg_w = 0;
    std::int32_t bg_h = 0;
    std::int32_t bg_seen_w = 0;
    std::int32_t bg_seen_h = 0;
    float bg_seen_at = 0.f;
};

// Short-lived effects of the scene; plain values, aged and pruned by the
// function that draws them.
struct Particle {
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    float born = 0.f, life = 0.f, size = 0.f, hue = 0.f;
};
struct FlyDoc {
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    float born = 0.f, life = 0.f, spin = 0.f;
};
struct Heart {
    float x = 0.f, y = 0.f, born = 0.f, life = 0.f, size = 0.f, phase = 0.f;
};
// Kinds: 0 flash, 1 shock ring, 2 spark, 3 dust puff, 4 flying document, 5 orbiting star.
struct HitFx {
    std::int32_t kind = 0;
    float x = 0.f, y = 0.f, vx = 0.f, vy = 0.f;
    float born = 0.f, life = 0.f, size = 0.f, angle = 0.f, spin = 0.f;
};
struct Confetti {
    float x = 0.f, y = 0.f, vx = 0.f, vy = 0.f, angle = 0.f, spin = 0.f, wobble = 0.f;
    float w = 0.f, h = 0.f, born = 0.f, life = 0.f;
    std::int32_t colour = 0;  // 0..6
};

struct State {
    View pet;
    View main;
    View* cur = nullptr;
    Settings settings;
    std::int32_t mode = kIdle;
    std::int32_t overlay = 0;
    std::int32_t menu_open = -1;
    float react_at = 0.f;
    float now = 0.f;
    std::int32_t gmouse_x = 0;
    std::int32_t gmouse_y = 0;
    std::mt19937 rng{20261127u};
    bool quit = false;
    bool drag_over = false;
    View* drop_view = nullptr;
    float drop_x = -1.f;
    float drop_y = -1.f;
    std::vector<std::string> dropped;
    // Job group: the running job, the queue and copies of the last result.
    std::unique_ptr<Job> job;
    std::vector<Task> queue;
    // A task waiting for the cancelled job before it to end (a job's thread
    // is never dropped while it runs).
    std::vector<Task> waiting;
    bool res_ok = false;
    bool res_cancelled = false;
    std::string res_error;
    std::string res_detail;
    std::string res_path;
    std::uint64_t res_bytes_in = 0;
    std::uint64_t res_bytes_out = 0;
    std::int32_t res_entries = 0;
    std::int32_t res_skipped = 0;
    std::int32_t res_threads = 1;
    std::vector<std::string> res_parts;
    std::string res_md5;
    std::string res_sha256;
    double res_hash_seconds = 0.0;
    bool res_unpack = false;
    std::int32_t batch_done = 0;
    std::int32_t batch_size = 0;
    double batch_seconds = 0.0;
    float job_started_at = 0.f;
    std::int32_t pile_count = 10;
    float dt = 0.f;
    // Browse group: the opened archive.
    std::string browse_path;
    std::vector<std::string> browse_parts;
    packer::Listing listing;
    std::string browse_md5;
    std::string browse_sha256;
    bool list_loaded = false;
    std::string browse_error;
    std::vector<std::string> selection;
    std::vector<std::string> extract_selection;
    std::unique_ptr<Hasher> hasher;
    float scroll = 0.f;
    std::string password;
    bool pw_focus = false;
    std::vector<std::string> staged;
    std::mutex dlg_mutex;
    std::int32_t dlg_kind = 0;
    std::vector<std::string> save_items;
    float sb_track_y = 0.f;
    float sb_track_h = 0.f;
    float sb_thumb_y = 0.f;
    float sb_thumb_h = 0.f;
    float scroll_max = 0.f;
    std::int32_t rows_visible = 0;
    bool sb_drag = false;
    float sb_grab = 0.f;
    bool dlg_ready = false;                // guarded by dlg_mutex
    std::vector<std::string> dlg_result;   // guarded by dlg_mutex
    std::vector<std::string> extract_sources;
    float progress_shown = 0.f;
    float toast_at = -10.f;
    std::string toast;
    std::vector<std::string> licence_lines;
    // The overlay lists scroll on their own, so the listing under them
    // neither limits them nor loses its place.
    float ov_scroll = 0.f;
    float ov_scroll_max = 0.f;
    std::int32_t ov_rows_visible = 0;
    float geom_at = -1.f;
    float shape_at = -1.f;
    float giggle_at = -10.f;
    bunny::Input pet_input;
    bunny::Input scene_input;
    std::int64_t xp_gain = 0;
    float xp_gain_at = -10.f;
    float levelup_at = -10.f;
    float xp_shown = -1.f;
    std::string ask_path;
    float snap_help_at = -1.f;
    float last_input_at = 0.f;
    // Scene group.
    std::vector<HitFx> hits;
    std::vector<Confetti> confetti;
    std::vector<Heart> pet_hearts;
    std::vector<Heart> hearts;
    float heart_acc = 0.f;
    float shake_at = -10.f;
    float hammer_at = -10.f;
    std::int32_t hop_index = -1;
    std::int32_t hit_a_index = -1;
    std::int32_t hit_b_index = -1;
    std::vector<FlyDoc> flydocs;
    std::vector<Particle> particles;
    float flydoc_acc = 0.f;
};

// The one application record while app::run runs, and the view being drawn.
extern State* S;
extern View* V;
// The pet figure's size in pixels; the pet window is 1.2 x 1.37 times it.
extern float g_pet_s;

// Windows (windows.cpp).
View* view_of(SDL_WindowID id);
bool make_renderer(View& v);
void show_main();
void hide_main();
void note_geometry();
void save_geometry_if_due(bool force);
float pet_size_for(SDL_DisplayID display);
void apply_pet_size();
// Usable bounds of a display (the primary one for id 0) or the fallback.
SDL_Rect usable_bounds(SDL_DisplayID display, SDL_Rect fallback);
// Tells the native dialogs which screen rectangle to centre on (anchor.cpp).
void anchor_dialogs();

// Input (events.cpp).
void handle_event(const SDL_Event& e);
void giggle();

// Drawing (frame.cpp).
void frame(View& v, float dt, bool is_pet);
// After a main-window frame: logs texts drawn outside their card, and with
// HOKI_LAYOUT_LOG the buttons whenever they change (layout_log.cpp).
void report_layout(const View& v);
// With HOKI_FRAME_STATS the run loop hands over the CPU time of each frame;
// the summary is logged at the end (frame_stats.cpp).
void note_frame_cost(bool pet, double ms);
void report_frame_costs();
bool asleep();

// Tasks and jobs (files.cpp, jobs.cpp, hasher.cpp, dialogs_slot.cpp, click.cpp).
void handle_files(std::vector<std::string> paths);
// Asks what to do with one archive (native question, else drawn); the
// answer (1 look inside, 2 pack it, anything else nothing) goes to answer_archive_question.
void ask_about_archive(const std::string& path);
void answer_archive_question(const std::string& path, int answer);
void open_stage(const std::vector<std::string>& paths);
void open_browse(const std::string& path);
void pack_now(const std::vector<std::string>& inputs, const std::string& output);
void extract_all(const std::vector<std::string>& archives, const std::string& target,
                 const std::string& password, const std::vector<std::string>& selection);
void go_back();
// The listing failed for want of a password (a 7z whose names are
// encrypted): list again with the typed one.
void relist_with_password();
bool listing_needs_password();
void queue_tasks(const std::vector<Task>& tasks);
void run_next();
void start_task(const Task& task);
// A pack, unpack or join job exists (a listing does not count).
bool work_running();
void cancel_job();
void finish_job_if_done(float x, float y);
// At shutdown: cancels a running job and waits for its thread.
void end_job();
void start_hasher(const std::vector<std::string>& files, bool for_listing);
void stop_hasher();
void collect_hasher();
// Where dialog answers go (null at shutdown).
void open_dialog_slot(State* state);
std::string dialog_start();
void ask_files(std::int32_t kind);
void ask_folder(const std::vector<std::string>& archives);
void ask_save(const std::vector<std::string>& items);
void take_dialog_result();
void click(std::int32_t id);
void focus_password(bool on);
void set_toast(const std::string& text);
void save_settings_now();

// The default figure input of a view (figure.cpp).
bunny::Input base_bunny(float x, float y, float size);

}  // namespace app
