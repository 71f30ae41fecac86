// Event handling of the run loop: window events, mouse, keys, text and drops.
#include <algorithm>
#include <cmath>

#include "app/ids.h"
#include "app/layout.h"
#include "app/state.h"
#include "app/widgets.h"
#include "i18n/i18n.h"
#include "sfx/sfx.h"
#include "store/logger.h"

namespace app {

namespace {

void on_window_event(const SDL_WindowEvent& e) {
    View* v = view_of(e.windowID);
    if (!v) return;
    switch (e.type) {
        case SDL_EVENT_WINDOW_MOVED:
        case SDL_EVENT_WINDOW_RESIZED:
        case SDL_EVENT_WINDOW_MAXIMIZED:
        case SDL_EVENT_WINDOW_RESTORED:
            if (v == &S->pet || v->frame_known) note_geometry();
            break;
        case SDL_EVENT_WINDOW_MOUSE_LEAVE:
            v->mouse_x = v->mouse_y = -1.f;
            break;
        case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
            if (v == &S->main)
                hide_main();
            else
                S->quit = true;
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
    v->mouse_x = e.x * v->density;
    v->mouse_y = e.y * v->density;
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
        if (id != raw(Id::Password)) focus_password(false);
        if (id > 0) return;
    }
    v->pressed = 0;
    focus_password(false);
    if (S->menu_open >= 0) {
        S->menu_open = -1;
        return;
    }
    if (S->overlay.shown != Overlay::None) return;
    if (bunny::on_belly(S->scene_input, v->mouse_x, v->mouse_y)) giggle();
}

void on_mouse_up(const SDL_MouseButtonEvent& e) {
    if (e.button == SDL_BUTTON_LEFT) S->browse.bar.drag = false;
    View* v = view_of(e.windowID);
    if (v != &S->main || e.button != SDL_BUTTON_LEFT) return;
    v->mouse_x = e.x * v->density;
    v->mouse_y = e.y * v->density;
    const int id = layout::button_at(v->buttons, v->mouse_x, v->mouse_y);
    if (id > 0 && id == v->pressed) click(id);
    v->pressed = 0;
}

void on_mouse_motion(const SDL_MouseMotionEvent& e) {
    View* v = view_of(e.windowID);
    if (!v) return;
    v->mouse_x = e.x * v->density;
    v->mouse_y = e.y * v->density;
    if (S->browse.bar.drag && S->browse.bar.track_h > S->browse.bar.thumb_h) {
        const float f = (v->mouse_y - S->browse.bar.grab - S->browse.bar.track_y) / (S->browse.bar.track_h - S->browse.bar.thumb_h);
        S->browse.list.pos = std::clamp(f, 0.f, 1.f) * S->browse.list.max;
    }
}

void on_key(const SDL_KeyboardEvent& e) {
    const SDL_Keycode k = e.key;
    const bool enter = k == SDLK_RETURN || k == SDLK_KP_ENTER;
    // Under an overlay the password field keeps no keys.
    if (S->password.focus && S->overlay.shown == Overlay::None) {
        if (k == SDLK_BACKSPACE) {
            layout::pop_utf8(S->password.text);
        } else if (enter) {
            // click refuses a disabled Pack or Extract, as for the mouse.
            click(raw(S->mode == Mode::Stage ? Id::Pack : Id::ExtractHere));
        } else if (k == SDLK_ESCAPE) {
            focus_password(false);
        }
        return;
    }
    // An overlay's list scrolls on its own; the listing under it stays put.
    const bool ov = S->overlay.shown != Overlay::None;
    float& scroll = ov ? S->overlay.list.pos : S->browse.list.pos;
    const float page = static_cast<float>(std::max(1, (ov ? S->overlay.list.rows_visible : S->browse.list.rows_visible) - 1));
    switch (k) {
        case SDLK_PAGEUP:
            scroll -= page;
            break;
        case SDLK_PAGEDOWN:
            scroll += page;
            break;
        case SDLK_HOME:
            scroll = 0.f;
            break;
        case SDLK_END:
            scroll = ov ? S->overlay.list.max : S->browse.list.max;
            break;
        case SDLK_ESCAPE:
            if (S->menu_open >= 0) {
                S->menu_open = -1;
            } else if (S->overlay.shown != Overlay::None) {
                S->overlay.shown = Overlay::None;
                S->overlay.ask_path.clear();  // the question is not answered
            } else if (S->mode == Mode::Busy) {
                click(raw(Id::Cancel));
            } else if (S->mode == Mode::Idle) {
                hide_main();
            } else {
                click(raw(Id::Back));
            }
            break;
        default:
            if (!enter || S->overlay.shown != Overlay::None || S->menu_open >= 0) break;
            if (S->mode == Mode::Stage)
                click(raw(Id::Pack));
            else if (S->mode == Mode::Browse)
                click(raw(Id::ExtractHere));
            break;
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
                S->drop.paths.clear();
            }
            S->drop.over = true;
            S->drop.view = v;
            if (e.type == SDL_EVENT_DROP_POSITION) {
                S->drop.x = e.x * v->density;
                S->drop.y = e.y * v->density;
            }
            break;
        case SDL_EVENT_DROP_FILE:
            if (e.data) S->drop.paths.emplace_back(e.data);
            break;
        case SDL_EVENT_DROP_COMPLETE: {
            S->drop.over = false;
            std::vector<std::string> paths;
            paths.swap(S->drop.paths);
            S->drop.x = S->drop.y = -1.f;
            if (paths.empty()) break;
            logger::info("Abgelegt: " + std::to_string(paths.size()) + " Eintraege");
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
            if (S->mode != Mode::Stage) S->staged.clear();
            handle_files(std::move(paths));
            break;
        }
        default:
            break;
    }
}

}  // namespace

void giggle() {
    S->last_input_at = S->now;
    if (S->now - S->giggle_at < 0.9f) return;
    S->giggle_at = S->now;
    sfx::play(sfx::Sound::giggle, 0.8f, 1.05f + 0.1f * std::sin(7.f * S->now));
}

void handle_event(const SDL_Event& e) {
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
            S->quit = true;
            break;
        case SDL_EVENT_MOUSE_MOTION:
            on_mouse_motion(e.motion);
            break;
        case SDL_EVENT_MOUSE_WHEEL:
            (S->overlay.shown != Overlay::None ? S->overlay.list.pos : S->browse.list.pos) -= 3.f * e.wheel.y;
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            on_mouse_down(e.button);
            break;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            on_mouse_up(e.button);
            break;
        case SDL_EVENT_KEY_DOWN:
            on_key(e.key);
            break;
        case SDL_EVENT_TEXT_INPUT:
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
