// Event handling of the run loop: window events, mouse, text and drops; the
// keys go to keys.cpp.
#include <algorithm>
#include <cmath>

#include "app/click.h"
#include "app/files.h"
#include "app/frame.h"
#include "app/ids.h"
#include "app/input.h"
#include "app/layout.h"
#include "app/present.h"
#include "app/state.h"
#include "app/widgets.h"
#include "app/windows.h"
#include "app/work.h"
#include "i18n/i18n.h"
#include "sfx/sfx.h"
#include "store/logger.h"

namespace app {

namespace {

void on_window_event(const SDL_WindowEvent& e) {
    // Events for a window that view_of does not map to a View are dropped.
    View* v = view_of(e.windowID);
    if (!v) return;
    // These events show the window again or change its pixel size, so its content is painted anew.
    if (e.type == SDL_EVENT_WINDOW_EXPOSED || e.type == SDL_EVENT_WINDOW_SHOWN ||
        e.type == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED || e.type == SDL_EVENT_WINDOW_RESTORED)
        present::repaint(*v);
    switch (e.type) {
        case SDL_EVENT_WINDOW_MOVED:
        case SDL_EVENT_WINDOW_RESIZED:
        case SDL_EVENT_WINDOW_MAXIMIZED:
        case SDL_EVENT_WINDOW_RESTORED:
            // The pet's geometry is noted on every move or resize; any other view's only once
            // frame_known is set.
            if (v == &S->pet || v->frame_known) note_geometry();
            break;
        case SDL_EVENT_WINDOW_MOUSE_LEAVE:
            // Negative coordinates mark the pointer as outside this window.
            v->mouse_x = v->mouse_y = -1.f;
            break;
        case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
            // Closing the main window only hides it; closing any other view quits.
            if (v == &S->main)
                hide_main();
            else
                request_quit();
            break;
        case SDL_EVENT_WINDOW_DISPLAY_CHANGED:
            if (v == &S->pet) apply_pet_size();
            break;
        default:
            break;
    }
}

void on_mouse_down(const SDL_MouseButtonEvent& e) {
    View* v = view_of(e.windowID);
    if (!v) return;
    // Event positions are scaled by the view's density; only x also passes through layout_x.
    v->mouse_x = layout_x(*v, e.x * v->density);
    v->mouse_y = e.y * v->density;
    // The pet window has no buttons. A right press raises the main window; a left press on the
    // belly giggles.
    if (v == &S->pet) {
        if (e.button == SDL_BUTTON_RIGHT) {
            show_main();
            sfx::play(sfx::Sound::pop, 0.5f, 1.1f);
        } else if (e.button == SDL_BUTTON_LEFT && bunny::on_belly(S->pet_input, v->mouse_x, v->mouse_y)) {
            giggle();
        }
        return;
    }
    if (e.button != SDL_BUTTON_LEFT) return;
    int id = layout::button_at(v->buttons, v->mouse_x, v->mouse_y);
    if (id > 0) {
        v->pressed = id;
        // On the scrollbar, a press on the thumb starts a drag and keeps the grab offset. A press
        // elsewhere on the track pages by rows_visible - 1 rows (at least 1) towards the press and
        // is then dropped, so no click follows. With 10 visible rows a page is 9 rows.
        if (id == raw(Id::Scrollbar)) {
            const float y = v->mouse_y;
            if (y >= S->browse.bar.thumb_y && y <= S->browse.bar.thumb_y + S->browse.bar.thumb_h) {
                S->browse.bar.drag = true;
                S->browse.bar.grab = y - S->browse.bar.thumb_y;
            } else {
                S->browse.list.pos += static_cast<float>(std::max(1, S->browse.list.rows_visible - 1)) * (y >= S->browse.bar.thumb_y ? 1.f : -1.f);
                v->pressed = 0;
                id = 0;
            }
        }
        // A pressed button takes the focus, without the ring of the keys.
        if (id > 0) set_focus(id == raw(Id::Scrollbar) ? 0 : id, false);
        if (id > 0) return;
    }
    // A press beside every button clears the focus. If a menu is open, the press only closes it.
    // While an overlay is shown, the press does not reach the scene's bunny.
    v->pressed = 0;
    set_focus(0, false);
    if (S->menu_open >= 0) {
        S->menu_open = -1;
        return;
    }
    if (S->overlay.shown != Overlay::None) return;
    if (bunny::on_belly(S->scene_input, v->mouse_x, v->mouse_y)) giggle();
}

void on_mouse_up(const SDL_MouseButtonEvent& e) {
    // A drag ends on any left release, even in a window without a view.
    if (e.button == SDL_BUTTON_LEFT) S->browse.bar.drag = false;
    View* v = view_of(e.windowID);
    if (v != &S->main || e.button != SDL_BUTTON_LEFT) return;
    v->mouse_x = layout_x(*v, e.x * v->density);
    v->mouse_y = e.y * v->density;
    const int id = layout::button_at(v->buttons, v->mouse_x, v->mouse_y);
    // A click needs both press and release on the same button: pressing one and releasing over
    // another does nothing.
    if (id > 0 && id == v->pressed) click(id);
    v->pressed = 0;
}

// The wheel scrolls the overlay's list, else the right card's content when
// that is taller than the card and the pointer is not over the file list,
// else the file list.
void on_wheel(const SDL_MouseWheelEvent& e) {
    if (S->overlay.shown != Overlay::None) {
        // Three list rows per wheel step; a positive e.y (wheel up) scrolls towards the top.
        S->overlay.list.pos -= 3.f * e.y;
        return;
    }
    CardScroll& c = S->card;
    const float my = S->main.mouse_y;
    const bool over_list = my >= c.list_y && my < c.list_y + c.list_h;
    if (c.max > 0.f && !over_list && (S->mode == Mode::Stage || S->mode == Mode::Browse)) {
        // The card scrolls 40 px per step times the ui scale, clamped to [0, max]. With ui 1.5 one
        // step up moves 60 px.
        c.pos = std::clamp(c.pos - 40.f * S->main.ui * e.y, 0.f, c.max);
        return;
    }
    // The list position is not clamped here.
    S->browse.list.pos -= 3.f * e.y;
}

void on_mouse_motion(const SDL_MouseMotionEvent& e) {
    View* v = view_of(e.windowID);
    if (!v) return;
    v->mouse_x = layout_x(*v, e.x * v->density);
    v->mouse_y = e.y * v->density;
    // The thumb's top is mapped over the free track length onto 0..max. With track_y 100, track_h
    // 400, thumb_h 100 and grab 20, a pointer at y 270 gives (270 - 20 - 100) / 300 = 0.5, which
    // is half of list.max.
    if (S->browse.bar.drag && S->browse.bar.track_h > S->browse.bar.thumb_h) {
        const float f = (v->mouse_y - S->browse.bar.grab - S->browse.bar.track_y) / (S->browse.bar.track_h - S->browse.bar.thumb_h);
        S->browse.list.pos = std::clamp(f, 0.f, 1.f) * S->browse.list.max;
    }
}

void on_drop(const SDL_DropEvent& e) {
    View* v = view_of(e.windowID);
    switch (e.type) {
        case SDL_EVENT_DROP_BEGIN:
        case SDL_EVENT_DROP_POSITION:
            if (!v) return;
            if (e.type == SDL_EVENT_DROP_BEGIN) {
                // A busy bunny does not greet what it cannot take.
                if (!work_running()) sfx::play(sfx::Sound::hover, 0.5f);
                // A new drop starts with no paths; SDL then sends one DROP_FILE per path before
                // DROP_COMPLETE.
                S->drop.paths.clear();
            }
            S->drop.over = true;
            S->drop.view = v;
            if (e.type == SDL_EVENT_DROP_POSITION) {
                S->drop.x = layout_x(*v, e.x * v->density);
                S->drop.y = e.y * v->density;
            }
            break;
        case SDL_EVENT_DROP_FILE:
            if (e.data) S->drop.paths.emplace_back(e.data);
            break;
        case SDL_EVENT_DROP_COMPLETE: {
            S->drop.over = false;
            std::vector<std::string> paths;
            // Swapping leaves the shared list empty for the next drop, whatever happens below.
            paths.swap(S->drop.paths);
            S->drop.x = S->drop.y = -1.f;
            if (paths.empty()) break;
            logger::info("Abgelegt: " + std::to_string(paths.size()) + " Eintraege");
            // While work runs, the dropped paths are discarded after the window is raised and a
            // toast explains why.
            if (work_running()) {
                show_main();
                set_toast(i18n::T("drop.busy"));
                sfx::play(sfx::Sound::oops, 0.5f);
                logger::info("Auftrag laeuft, Ablage nicht uebernommen");
                break;
            }
            sfx::play(sfx::Sound::whoosh, 0.6f);
            S->browse.path.clear();
            S->overlay.shown = Overlay::None;
            // An open stage is kept, so open_stage merges the new paths into it; in any other mode
            // the old stage is cleared.
            if (S->mode != Mode::Stage) S->staged.clear();
            handle_files(std::move(paths));
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Any giggle counts as input. At most one sound plays per 0.9 s. Its pitch swings between 0.95 and
// 1.15 with the clock.
void giggle() {
    S->last_input_at = S->now;
    if (S->now - S->giggle_at < 0.9f) return;
    S->giggle_at = S->now;
    sfx::play(sfx::Sound::giggle, 0.8f, 1.05f + 0.1f * std::sin(7.f * S->now));
}

void handle_event(const SDL_Event& e) {
    // Presses, keys and drops reset the idle time before dispatch; motion and the wheel do not.
    switch (e.type) {
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_DROP_BEGIN:
        case SDL_EVENT_DROP_POSITION:
            S->last_input_at = S->now;
            break;
        default:
            break;
    }
    if (e.type >= SDL_EVENT_WINDOW_FIRST && e.type <= SDL_EVENT_WINDOW_LAST) {
        on_window_event(e.window);
        return;
    }
    switch (e.type) {
        case SDL_EVENT_QUIT:
            request_quit();
            break;
        case SDL_EVENT_MOUSE_MOTION:
            on_mouse_motion(e.motion);
            break;
        case SDL_EVENT_MOUSE_WHEEL:
            on_wheel(e.wheel);
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            on_mouse_down(e.button);
            break;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            on_mouse_up(e.button);
            break;
        case SDL_EVENT_KEY_DOWN:
            handle_key(e.key);
            break;
        case SDL_EVENT_TEXT_INPUT:
            // Text goes to the password only while its field has focus and no overlay is shown.
            // The size is checked before appending, so one input chunk may carry the text past 256
            // bytes.
            if (S->password.focus && S->overlay.shown == Overlay::None && e.text.text && S->password.text.size() <= 255)
                S->password.text += e.text.text;
            break;
        case SDL_EVENT_DROP_BEGIN:
        case SDL_EVENT_DROP_POSITION:
        case SDL_EVENT_DROP_FILE:
        case SDL_EVENT_DROP_COMPLETE:
            on_drop(e.drop);
            break;
        default:
            break;
    }
}

}  // namespace app
