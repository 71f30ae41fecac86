// The menus from the keyboard: F10 opens the first menu and closes an open
// one, Alt with a title's first letter opens that menu; inside an open menu
// the arrows move between items and menus, Home and End go to the first and
// last item, Enter or Space runs the focused item, Escape closes the menu and
// Tab leaves it.
#include <cctype>
#include <string>

#include "app/click.h"
#include "app/ids.h"
#include "app/input.h"
#include "app/keys.h"
#include "app/menus.h"
#include "app/state.h"
#include "i18n/i18n.h"

namespace app::keys {

namespace {

// The usable items of menu `index`, as focus ids.
std::vector<std::int32_t> items_of(int index) {
    std::vector<std::int32_t> out;
    const std::vector<MenuDef> all = menus();
    if (index < 0 || index >= static_cast<int>(all.size())) return out;
    for (const auto& item : all[static_cast<std::size_t>(index)].items)
        if (item.first != 0 && menu_item_usable(item.first)) out.push_back(menu_item_id(item.first));
    return out;
}

int menu_count() { return static_cast<int>(menus().size()); }

// The first code point of a UTF-8 text, lower-cased when it is ASCII.
std::uint32_t initial(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (!p || !*p) return 0;
    if (*p < 0x80) return static_cast<std::uint32_t>(std::tolower(*p));
    int extra = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : 1;
    std::uint32_t cp = *p & (0x3Fu >> extra);
    for (int i = 1; i <= extra && p[i]; ++i) cp = (cp << 6) | (p[i] & 0x3Fu);
    return cp;
}

// The menu whose translated title starts with the key's letter; where no
// title does, the English initials (File, View, Help) still open them.
int menu_for_letter(SDL_Keycode key) {
    const std::vector<MenuDef> all = menus();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (initial(i18n::T(all[i].title)) == static_cast<std::uint32_t>(key)) return static_cast<int>(i);
    static const SDL_Keycode fallback[] = {SDLK_F, SDLK_V, SDLK_H};
    for (int i = 0; i < 3 && i < static_cast<int>(all.size()); ++i)
        if (fallback[i] == key) return i;
    return -1;
}

void step_item(int by) {
    const std::vector<std::int32_t> items = items_of(S->menu_open);
    if (items.empty()) return;
    const auto n = static_cast<int>(items.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (items[static_cast<std::size_t>(i)] == S->main.focus) at = i;
    at = at < 0 ? (by > 0 ? 0 : n - 1) : ((at + by) % n + n) % n;
    set_focus(items[static_cast<std::size_t>(at)], true);
}

void close_menu() {
    const int was = S->menu_open;
    S->menu_open = -1;
    set_focus(nth(Id::MenuTitle, was), true);
}

}  // namespace

void open_menu(int index) {
    if (index < 0 || index >= menu_count()) return;
    S->menu_open = index;
    const std::vector<std::int32_t> items = items_of(index);
    set_focus(items.empty() ? nth(Id::MenuTitle, index) : items.front(), true);
}

bool menu_key(const SDL_KeyboardEvent& e) {
    if (S->overlay.shown != Overlay::None) return false;
    const SDL_Keycode k = e.key;
    const bool alt = (e.mod & SDL_KMOD_ALT) != 0;
    if (alt && !(e.mod & SDL_KMOD_CTRL)) {
        const int m = menu_for_letter(k);
        if (m < 0) return false;
        if (S->menu_open == m)
            close_menu();
        else
            open_menu(m);
        return true;
    }
    if (k == SDLK_F10) {
        if (S->menu_open >= 0)
            close_menu();
        else
            open_menu(0);
        return true;
    }
    if (S->menu_open < 0) return false;
    // Left and right follow the order of the titles on screen.
    const int ahead = i18n::rtl() ? -1 : 1;
    const int n = menu_count();
    switch (k) {
        case SDLK_UP:
            step_item(-1);
            return true;
        case SDLK_DOWN:
            step_item(1);
            return true;
        case SDLK_HOME:
            set_focus(0, false);
            step_item(1);
            return true;
        case SDLK_END:
            set_focus(0, false);
            step_item(-1);
            return true;
        case SDLK_LEFT:
        case SDLK_RIGHT:
            open_menu(((S->menu_open + (k == SDLK_RIGHT ? ahead : -ahead)) % n + n) % n);
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE: {
            const int was = S->menu_open;
            const std::int32_t id = S->main.focus;
            if (is_menu_item(id)) {
                click(id);
                S->menu_open = -1;
                // The item may have opened an overlay; otherwise back to its title.
                const bool bare = S->overlay.shown == Overlay::None;
                set_focus(bare ? nth(Id::MenuTitle, was) : 0, bare);
            }
            return true;
        }
        case SDLK_ESCAPE:
            close_menu();
            return true;
        case SDLK_TAB:
            // Leaves the menu; the Tab itself moves on from the title.
            close_menu();
            return false;
        default:
            // Other keys do nothing while a menu is open.
            return true;
    }
}

}  // namespace app::keys
