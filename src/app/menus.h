// The main window's menus and what their items do, the drawn overlays that
// stand in for native windows, and the texts they wrap. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/ids.h"
#include "app/modes.h"
#include "dialogs/dialogs.h"

namespace app {

// One drop-down menu: its title key and its items (id, key); id 0 with an
// empty key is a separator.
struct MenuDef {
    const char* title = "";
    std::vector<std::pair<std::int32_t, const char*>> items;
};

// The menus as they are inside (snap true) or outside a snap.
std::vector<MenuDef> menus_for(bool snap);
// The menus of this run.
std::vector<MenuDef> menus();

// Items that cannot work inside a snap or Flatpak: the file-manager menus
// (Action::Integrate) and moving the originals to the trash (TrashSources).
bool menu_item_disabled(std::int32_t id, bool sandboxed);
// Items drawn with a check mark when menu_checked is true.
bool menu_item_toggle(std::int32_t id);

// A menu item that exists in this run's menus and may be used here.
bool menu_item_usable(std::int32_t action);
void menu_action(std::int32_t id);
bool menu_checked(std::int32_t id);
// Switches the UI language ("" = the system language) and saves it.
void set_ui_language(const std::string& code);
void show_snap_help(bool automatic);
dialogs::SettingsHooks settings_hooks();

// The ranges the settings window's sliders are held to.
std::int32_t clamp_pet_scale(std::int32_t n);
std::int32_t clamp_font_pct(std::int32_t n);

// Opens a drawn overlay; the password field gives up the keyboard to it.
void open_overlay(Overlay which);
// Whether a button id belongs to the overlay shown now; while one is shown
// nothing else takes a click.
bool overlay_owns(std::int32_t id);

// Drawing, in frame order.
void draw_menu_bar();
void draw_overlay();
void draw_menu_dropdown();

// Words of `text` in lines no wider than max_w (a single word wider than
// that keeps a line of its own), measured in the regular or the bold face.
std::vector<std::string> wrap(const std::string& text, float size, float max_w, bool bold = false);
// wrap, and then every line that is still too wide broken between
// ideographs (scripts written without spaces) or else shortened by fit.
std::vector<std::string> wrap_to_fit(const std::string& text, float size, float max_w, bool bold);
// The licence text as display lines: "\r" dropped, tabs as one space, a
// final line without line end kept when not empty.
std::vector<std::string> licence_lines_of(const std::string& text);

}  // namespace app
