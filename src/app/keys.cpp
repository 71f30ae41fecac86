// The main window's keys. Tab and Shift+Tab move the focus through the
// buttons, chips and fields of the current view in reading order; the arrows
// move it to the neighbouring one, and through the browse list row by row;
// Space runs the focused button (in the list: ticks the row), Enter too, and
// Enter without a focused button packs or extracts. Escape closes the menu,
// then the overlay, cancels a job, goes back, and hides the window from the
// drop zone. Ctrl+O opens an archive, Ctrl+Q quits; the menus have their own
// keys (keys_menu.cpp). Text for a focused password field comes as text input.
#include <algorithm>

#include "app/click.h"
#include "app/focus_order.h"
#include "app/ids.h"
#include "app/input.h"
#include "app/keys.h"
#include "app/layout.h"
#include "app/menus.h"
#include "app/state.h"
#include "app/windows.h"

namespace app {

namespace {

bool enter_key(SDL_Keycode k) { return k == SDLK_RETURN || k == SDLK_KP_ENTER; }

bool overlay_shown() { return S->overlay.shown != Overlay::None; }

// What Enter does without a focused button: pack in Stage, extract in Browse.
void default_action() {
    // The archive question's first answer is its default, as in the native one.
    if (S->overlay.shown == Overlay::Question) return click(raw(Id::AskView));
    if (overlay_shown() || S->menu_open >= 0) return;
    if (S->mode == Mode::Stage)
        click(raw(Id::Pack));
    else if (S->mode == Mode::Browse)
        click(raw(Id::ExtractHere));
}

void escape() {
    if (overlay_shown()) {
        S->overlay.shown = Overlay::None;
        S->overlay.ask_path.clear();  // the question is not answered
    } else if (S->mode == Mode::Busy) {
        click(raw(Id::Cancel));
    } else if (S->mode == Mode::Idle) {
        hide_main();
    } else {
        click(raw(Id::Back));
    }
}

void tab(bool forward) {
    const std::int32_t next = focus::step(keys::stops(), S->main.focus, forward);
    if (next > 0) set_focus(next, true);
}

// Runs the focused button; a menu title opened this way focuses its first item.
void activate(std::int32_t id) {
    click(id);
    if (is_menu_title(id) && S->menu_open == index_in(Id::MenuTitle, id)) keys::open_menu(S->menu_open);
}

bool focus_drawn() { return focus::region_of(S->main.buttons, S->main.focus) != nullptr; }

// Arrows, Page Up/Down, Home and End; false when they only scroll.
bool move(SDL_Keycode k) {
    const std::int32_t f = S->main.focus;
    if (is_row(f) && !overlay_shown()) {
        const int page = std::max(1, S->browse.list.rows_visible - 1);
        const std::int32_t at = index_in(Id::Row, f);
        switch (k) {
            case SDLK_UP: return keys::move_cursor(at - 1);
            case SDLK_DOWN: return keys::move_cursor(at + 1);
            case SDLK_PAGEUP: return keys::move_cursor(at - page);
            case SDLK_PAGEDOWN: return keys::move_cursor(at + page);
            case SDLK_HOME: return keys::move_cursor(0);
            case SDLK_END: return keys::move_cursor(1 << 30);
            default: break;
        }
    }
    focus::Dir dir;
    switch (k) {
        case SDLK_LEFT: dir = focus::Dir::left; break;
        case SDLK_RIGHT: dir = focus::Dir::right; break;
        case SDLK_UP: dir = focus::Dir::up; break;
        case SDLK_DOWN: dir = focus::Dir::down; break;
        default: return false;
    }
    const std::vector<std::int32_t> order = keys::stops();
    if (!focus_drawn()) {
        // Nothing focused yet: the list when there is one, else the first stop.
        const auto row = std::find_if(order.begin(), order.end(), [](std::int32_t id) { return is_row(id); });
        if (row != order.end()) return keys::move_cursor(index_in(Id::Row, *row));
        if (!order.empty()) set_focus(order.front(), true);
        return true;
    }
    const std::int32_t to = focus::neighbour(S->main.buttons, order, f, dir);
    if (to > 0) {
        const std::int32_t cursor = S->browse.cursor;
        if (is_row(to)) return keys::move_cursor(cursor >= 0 ? cursor : index_in(Id::Row, to));
        set_focus(to, true);
    } else if (overlay_shown() && (dir == focus::Dir::up || dir == focus::Dir::down)) {
        // An overlay's list scrolls on beyond its last drawn line.
        S->overlay.list.pos += dir == focus::Dir::down ? 1.f : -1.f;
    }
    return true;
}

void scroll_key(SDL_Keycode k) {
    // An overlay's list scrolls on its own; the listing under it stays put.
    Scroller& list = overlay_shown() ? S->overlay.list : S->browse.list;
    const float page = static_cast<float>(std::max(1, list.rows_visible - 1));
    if (k == SDLK_PAGEUP) list.pos -= page;
    if (k == SDLK_PAGEDOWN) list.pos += page;
    if (k == SDLK_HOME) list.pos = 0.f;
    if (k == SDLK_END) list.pos = list.max;
}

}  // namespace

void handle_key(const SDL_KeyboardEvent& e) {
    const SDL_Keycode k = e.key;
    const bool ctrl = (e.mod & SDL_KMOD_CTRL) != 0;
    if (ctrl && k == SDLK_Q) return request_quit();
    // The pet takes no other keys.
    if (view_of(e.windowID) != &S->main) return;
    if (ctrl && k == SDLK_O) {
        if (!overlay_shown()) menu_action(raw(Action::OpenArchive));
        return;
    }
    if (keys::menu_key(e)) return;
    if (k == SDLK_TAB) return tab((e.mod & SDL_KMOD_SHIFT) == 0);
    // Under an overlay the password field keeps no keys.
    if (S->password.focus && !overlay_shown()) {
        if (k == SDLK_BACKSPACE) {
            layout::pop_utf8(S->password.text);
        } else if (enter_key(k)) {
            // click refuses a disabled Pack or Extract, as for the mouse.
            click(raw(S->mode == Mode::Stage ? Id::Pack : Id::ExtractHere));
        } else if (k == SDLK_ESCAPE) {
            set_focus(0, false);
        } else if (k == SDLK_UP || k == SDLK_DOWN) {
            move(k);
        }
        return;
    }
    const std::int32_t f = S->main.focus;
    if (k == SDLK_ESCAPE) return escape();
    if (k == SDLK_SPACE) {
        if (focus_drawn()) activate(f);
        return;
    }
    if (enter_key(k)) {
        // A focused button takes Enter; in the list, Enter still extracts.
        if (S->main.focus_ring && focus_drawn() && !is_row(f))
            activate(f);
        else
            default_action();
        return;
    }
    if (!move(k)) scroll_key(k);
}

}  // namespace app
