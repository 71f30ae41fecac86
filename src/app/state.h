// The application record shared by the run loop and the window code,
// divided into sub-records by concern. Everything here runs on the UI
// thread, except the dialog slot's guarded fields. Only src/app includes this.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <SDL3/SDL.h>

#include "app/button.h"
#include "app/dialogs.h"
#include "app/jobs.h"
#include "app/modes.h"
#include "app/start.h"
#include "draw/bunny.h"
#include "draw/gpu.h"
#include "store/settings.h"

namespace app {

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
    // The button with the keyboard focus (0: none), and whether its ring is
    // shown (after a key moved it; a mouse press hides it).
    std::int32_t focus = 0;
    bool focus_ring = false;
    bool visible = false;
    // Main window only.
    std::int32_t req_x = 0;
    std::int32_t req_y = 0;
    std::int32_t frame_dx = 0;
    std::int32_t frame_dy = 0;
    bool frame_known = false;
    float shown_at = 0.f;
    struct Frame {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    } frame;                   // the window manager's frame, as last seen
    std::int32_t left_x = 0;   // the client area's place when last hidden
    std::int32_t left_y = 0;
    // Where the client area must stand after a show (checked once the
    // window manager has placed it) and the frame origin asked for.
    bool settle = false;
    std::int32_t want_x = 0;
    std::int32_t want_y = 0;
    std::int32_t asked_x = 0;
    std::int32_t asked_y = 0;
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

// A list that scrolls by rows: the browse listing and each overlay's list
// own one, so the listing under an overlay neither limits it nor loses its
// place. Written by the drawing code, read by the keys and the wheel.
struct Scroller {
    float pos = 0.f;               // first row shown (fractional), 0..max
    float max = 0.f;               // the largest pos (0: everything fits)
    std::int32_t rows_visible = 0; // whole rows the list shows at once
};

// The listing's scrollbar as last drawn (zeroed when there is none), and a
// drag of its thumb by the mouse.
struct Scrollbar {
    float track_y = 0.f;  // the track's top and height
    float track_h = 0.f;
    float thumb_y = 0.f;  // the thumb's top and height
    float thumb_h = 0.f;
    bool drag = false;    // the thumb is held
    float grab = 0.f;     // where in the thumb it was taken
};

// The right card's content when it is taller than the card (a big text in a
// small window): it scrolls by pixels, and the file list inside it by rows
// on its own.
struct CardScroll {
    float pos = 0.f;     // how far the content is moved up (pixels), 0..max
    float max = 0.f;     // the largest pos (0: the content fits)
    float list_y = 0.f;  // the file list's band as last drawn: the wheel over
    float list_h = 0.f;  // it scrolls the list, elsewhere the card
};

// Files dragged over a window, and the paths dropped so far.
struct Drop {
    bool over = false;               // a drag is over one of our windows
    View* view = nullptr;            // the window it is over
    float x = -1.f;                  // its position there (render pixels)
    float y = -1.f;
    std::vector<std::string> paths;  // dropped, handled at the drop's end
};

// The password field shared by the stage (for packing) and the listing.
struct PasswordField {
    std::string text;     // what was typed (at most 256 bytes)
    bool focus = false;   // the field takes the keys
};

// One archive of a batch that failed: which, and why.
struct BatchFailure {
    std::string path;
    std::string error;   // translation key
    std::string detail;
};

// Pack, unpack and join jobs: the running one, the ones waiting, and what
// the last one left for the done and error cards.
struct Work {
    std::unique_ptr<Job> job;      // the running job (a listing too); null when none
    std::vector<Task> queue;       // tasks after the running one
    // A task waiting for the cancelled job before it to end (a job's thread
    // is never dropped while it runs).
    std::vector<Task> waiting;
    packer::Result result;         // the last finished pack, unpack or join
    std::string subject;           // the archive or input the last error is about
    std::int32_t folder_opener = -1;  // "Show in folder" waiting for xdg-open's verdict
    bool unpack = false;           // that job unpacked (the cards word it so)
    std::int32_t batch_done = 0;   // jobs finished of the current batch
    std::int32_t batch_size = 0;   // jobs in the current batch
    // Archives of the current batch that could not be extracted (the batch
    // goes on with the next one).
    std::vector<BatchFailure> batch_failures;
    double batch_seconds = 0.0;    // the batch's summed job time
    float started_at = 0.f;        // when the running job began (now)
    std::int32_t pile_count = 10;  // documents on the busy card's pile
    float progress_shown = 0.f;    // the progress bar, eased towards the real one
    // The checksum thread: of the opened archive, or of a packed result.
    std::unique_ptr<Hasher> hasher;
};

// The opened archive (Browse mode).
struct Browse {
    std::string path;                            // the archive (first volume)
    std::vector<std::string> parts;              // its volumes when split
    packer::Listing listing;                     // its table of contents
    bool loaded = false;                         // the listing job has ended
    std::string error;                           // translation key of the last failure
    std::string md5;                             // checksums of the archive file
    std::string sha256;
    std::vector<std::string> selection;          // entry names ticked, in order
    std::vector<std::string> extract_selection;  // the selection for a pending "extract to"
    Scroller list;                               // the entry list's scroll
    std::int32_t cursor = -1;                    // the list's keyboard cursor (entry index, -1: none)
    Scrollbar bar;                               // and its scrollbar
};

// The drawn overlay, its list and what it shows.
struct Overlays {
    Overlay shown = Overlay::None;           // the overlay on top, if any
    Scroller list;                           // licences and languages scroll here
    std::vector<std::string> licence_lines;  // the licence text as lines (built once per language)
    std::string ask_path;                    // the archive the question asks about
};

// Where native dialogs answer. The callback may run on any thread: `mutex`
// guards `ready` and `result`; the rest belongs to the UI thread.
struct DialogSlot {
    std::mutex mutex;
    bool ready = false;                        // guarded: an answer arrived
    std::vector<std::string> result;           // guarded: the chosen paths (empty: cancelled)
    bool failed = false;                       // guarded: no chooser could be shown
    DialogKind kind = DialogKind::None;        // the open dialog's kind
    std::vector<std::string> save_items;       // a save-as dialog's files to pack
    std::vector<std::string> extract_sources;  // a folder dialog's archives to extract
};

// Short-lived scene effects: plain values, aged and pruned by the function
// that draws them.
struct Effects {
    std::vector<HitFx> hits;       // the hammer's flashes, rings, sparks, dust and stars
    std::vector<Confetti> confetti;
    std::vector<Heart> pet_hearts; // hearts over the pet window
    std::vector<Heart> hearts;     // hearts over the main window's figure
    float heart_acc = 0.f;         // time owed to the next heart
    float shake_at = -10.f;        // when the scene last shook
    float hammer_at = -10.f;       // when the hammer last struck
    std::int32_t hop_index = -1;   // the hop of the busy figure last counted
    std::int32_t hit_a_index = -1; // the strikes last counted (two hammers)
    std::int32_t hit_b_index = -1;
    std::vector<FlyDoc> flydocs;   // documents flying onto the pile
    std::vector<Particle> particles;
    float flydoc_acc = 0.f;        // time owed to the next flying document
};

// The experience bar's animation.
struct XpBar {
    std::int64_t gain = 0;      // the last award
    float gain_at = -10.f;      // when it was given
    float levelup_at = -10.f;   // when a new level was reached (may lie ahead)
    float shown = -1.f;         // the bar's eased fill (-1: not drawn yet)
};

// The application record: one per run, UI thread only except DialogSlot's
// guarded fields.
struct State {
    // --- Windows and the loop ---
    View pet;                      // the pet window (the figure alone)
    View main;                     // the main window
    View* cur = nullptr;           // the view being drawn
    Settings settings;             // the saved settings, written on change
    float now = 0.f;               // seconds since start, this frame
    float dt = 0.f;                // seconds since the last frame
    std::mt19937 rng{20261127u};   // the scene's randomness (fixed seed)
    bool quit = false;             // end the loop after this frame
    bool quit_pending = false;     // quit once the cancelled job has stopped
    float quit_asked_at = 0.f;     // when that was asked
    std::int32_t gmouse_x = 0;     // the mouse on the desktop
    std::int32_t gmouse_y = 0;
    float geom_at = -1.f;          // when a window last moved (-1: saved)
    float shape_at = -1.f;         // when the pet's shape was last cut (-1: due)
    float last_input_at = 0.f;     // the last input (the figure falls asleep after a while)
    float snap_help_at = -1.f;     // when to show the snap hint (-1: never)
    IconSource about_icon = nullptr;  // the About dialog's picture (null: none)

    // --- What the main window shows ---
    Mode mode = Mode::Idle;
    std::int32_t menu_open = -1;   // the open menu's index (-1: none)
    float react_at = 0.f;          // when the mode last changed (the figure reacts)
    std::string toast;             // one line shown briefly
    float toast_at = -10.f;        // when it was set
    Overlays overlay;
    Drop drop;
    CardScroll card;               // the right card's own scroll (Stage, Browse)

    // --- Work on archives ---
    std::vector<std::string> staged;  // files gathered for packing (Stage mode)
    PasswordField password;
    Browse browse;
    Work work;
    DialogSlot dialog;

    // --- The figure and the scene ---
    float giggle_at = -10.f;       // when the belly was last tickled
    bunny::Input pet_input;        // the pet's figure as last drawn (for hit tests)
    bunny::Input scene_input;      // the main window's figure as last drawn
    XpBar xp;
    Effects fx;
};

// The one application record while app::run runs, and the view being drawn.
extern State* S;
extern View* V;

}  // namespace app
