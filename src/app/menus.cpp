// The menu table and what its items do; the same actions serve the settings
// window through its hooks, so a switch there behaves exactly like the item.
#include "app/menus.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "app/dialogs.h"
#include "app/env.h"
#include "app/files.h"
#include "app/input.h"
#include "app/state.h"
#include "app/windows.h"
#include "desktop/autostart.h"
#include "desktop/integration.h"
#include "draw/embedded.h"
#include "draw/text.h"
#include "i18n/i18n.h"
#include "packer/common/sysinfo.h"
#include "sfx/sfx.h"
#include "store/logger.h"
#include "store/paths.h"

namespace app {

namespace {

// Marker of installed file-manager menus: the open-with entry, written last.
constexpr const char* kOpenEntry = "/.local/share/applications/hoppelkiste-open.desktop";

// Any failure of stat, whatever its cause, counts as no file.
bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Empty when the blob is absent; the text is built from pointer and size, so it does not depend on
// a terminating zero.
std::string licence_text() {
    const embedded::Blob b = embedded::get("THIRD_PARTY_LICENSES.txt");
    if (!b.data) return {};
    return std::string(reinterpret_cast<const char*>(b.data), b.size);
}

// Asks for the opposite of the current state, then reads the state again, so the toast shows the
// real outcome even when the write failed.
void toggle_autostart() {
    const bool want = !autostart::enabled();
    const bool ok = autostart::set(want, "");
    // The toast tells what is true now: a failed write changed nothing.
    const bool now_on = autostart::enabled();
    if (ok)
        logger::info(want ? "Autostart eingetragen" : "Autostart entfernt");
    else
        logger::warn(want ? "Autostart nicht eingetragen" : "Autostart nicht entfernt");
    set_toast(i18n::T(now_on ? "toast.autostart_on" : "toast.autostart_off"));
}

void toggle_file_manager_menu() {
    // Whether to install follows the marker file's presence right now, not a saved setting.
    const bool install = !menu_checked(raw(Action::Integrate));
    const integration::Report r = install ? integration::install("", "") : integration::uninstall("");
    std::string line = std::string(install ? "Kontextmenue eingetragen" : "Kontextmenue ausgetragen") + " (" +
                       std::to_string(r.files.size()) + " Dateien)";
    if (!r.ok) line += ": " + r.error;
    if (r.ok)
        logger::info(line);
    else
        logger::warn(line);
    // Added only when the files are really there; a removal that failed
    // says nothing it cannot keep.
    if (install)
        set_toast(i18n::T(r.ok && menu_checked(raw(Action::Integrate)) ? "toast.menu_on" : "toast.menu_failed"));
    else if (r.ok)
        set_toast(i18n::T("toast.menu_off"));
}

// The native about dialog is tried first, and the drawn overlay is used only when it returns
// false. The icon size is set only when the callback returned pixels.
void show_about() {
    dialogs::AboutInfo info;
    info.cores = sysinfo::cores();
    info.licenses = licence_text();
    if (S->about_icon) info.icon_rgba = S->about_icon(128);
    if (!info.icon_rgba.empty()) info.icon_w = info.icon_h = 128;
    if (!dialogs::show_about(info)) open_overlay(Overlay::About);
}

}  // namespace

// Builds three menus: File, View and Help. Snap help is added to View right after Settings, and
// only inside a snap; outside one, View has 7 entries (2 of them separators), inside 8.
std::vector<MenuDef> menus_for(bool snap) {
    std::vector<MenuDef> out;
    out.push_back({"menu.file",
                   {{raw(Action::PackFiles), "menu.pack_files"},
                    {raw(Action::OpenArchive), "menu.open_archive"},
                    {0, ""},
                    {raw(Action::TrashSources), "menu.trash_sources"},
                    {0, ""},
                    {raw(Action::CloseWindow), "menu.close_window"},
                    {raw(Action::Quit), "menu.quit"}}});
    MenuDef view{"menu.view", {{raw(Action::Settings), "menu.settings"}}};
    if (snap) view.items.emplace_back(raw(Action::SnapHelp), "menu.snap");
    view.items.insert(view.items.end(),
                      {{0, ""},
                       {raw(Action::Sound), "menu.sound"},
                       {raw(Action::OnTop), "menu.on_top"},
                       {0, ""},
                       {raw(Action::Autostart), "menu.autostart"},
                       {raw(Action::Integrate), "menu.integrate"}});
    out.push_back(std::move(view));
    out.push_back({"menu.help", {{raw(Action::About), "menu.about"}, {raw(Action::Licences), "menu.licenses"}}});
    return out;
}

// The drawn bar and the drop-down both call this every frame, and titles are matched by index, so
// the menu table must be the same for both calls.
std::vector<MenuDef> menus() { return menus_for(env().snap); }

// Outside a sandbox no item is disabled.
bool menu_item_disabled(std::int32_t id, bool sandboxed) { return sandboxed && (id == raw(Action::Integrate) || id == raw(Action::TrashSources));
}

bool menu_item_toggle(std::int32_t id) {
    // The check-mark items are every Action whose value lies from Sound to Integrate in the enum's
    // order, plus TrashSources, so reordering the enum changes which items get a mark.
    return (id >= raw(Action::Sound) && id <= raw(Action::Integrate)) || id == raw(Action::TrashSources);
}

// Reads live state on each call: the saved settings, a fresh autostart query, and the marker file
// under the home directory.
bool menu_checked(std::int32_t id) {
    switch (static_cast<Action>(id)) {
        case Action::Sound:
            return S->settings.sound;
        case Action::OnTop:
            return S->settings.pet_on_top;
        case Action::Autostart:
            return autostart::enabled();
        case Action::Integrate: {
            const std::string home = paths::home_dir();
            // An empty home directory counts as not installed, rather than looking for the entry
            // at the filesystem root.
            return !home.empty() && file_exists(home + kOpenEntry);
        }
        case Action::TrashSources:
            return S->settings.trash_sources;
        default:
            return false;
    }
}

// The open menu is closed; the licence list and the language picker open scrolled to the top.
void open_overlay(Overlay which) {
    focus_password(false);
    S->menu_open = -1;
    S->overlay.shown = which;
    if (which == Overlay::Licences || which == Overlay::Language) S->overlay.list.pos = 0.f;
}

// Each action first closes the open menu. Settings hooks call this too, so the item and the
// settings switch behave the same.
void menu_action(std::int32_t id) {
    S->menu_open = -1;
    anchor_dialogs();
    switch (static_cast<Action>(id)) {
        case Action::PackFiles:
            ask_files(DialogKind::Stage);
            break;
        case Action::OpenArchive:
            ask_files(DialogKind::Open);
            break;
        case Action::CloseWindow:
            hide_main();
            break;
        case Action::Quit:
            request_quit();
            break;
        case Action::Sound:
            // Sound is switched on the sound player at once and saved immediately.
            S->settings.sound = !S->settings.sound;
            sfx::set_enabled(S->settings.sound);
            save_settings_now();
            break;
        case Action::OnTop:
            S->settings.pet_on_top = !S->settings.pet_on_top;
            // Changes the pet window only when one exists; the setting is saved either way.
            if (S->pet.window) SDL_SetWindowAlwaysOnTop(S->pet.window, S->settings.pet_on_top);
            save_settings_now();
            break;
        case Action::Autostart:
            toggle_autostart();
            break;
        case Action::Integrate:
            toggle_file_manager_menu();
            break;
        case Action::About:
            show_about();
            break;
        case Action::Licences:
            if (!dialogs::show_licenses(licence_text())) open_overlay(Overlay::Licences);
            break;
        case Action::Language:
            open_overlay(Overlay::Language);
            break;
        case Action::Settings:
            // When the native settings window is not shown, the drawn language picker opens in its
            // place.
            if (!dialogs::show_settings(settings_hooks())) open_overlay(Overlay::Language);
            break;
        case Action::TrashSources:
            // Inside a sandbox the setting never changes, whether the call comes from the menu or
            // from a settings hook.
            if (paths::is_sandboxed()) break;
            S->settings.trash_sources = !S->settings.trash_sources;
            save_settings_now();
            break;
        case Action::SnapHelp:
            show_snap_help(false);
            break;
        case Action::None:
            break;
    }
}

// Pet size steps are held to 1..10, and the font size to 80..200 percent.
std::int32_t clamp_pet_scale(std::int32_t n) { return std::clamp(n, 1, 10); }

std::int32_t clamp_font_pct(std::int32_t n) { return std::clamp(n, 80, 200); }

// state builds a fresh snapshot on every call. The pet size is clamped and saved before
// apply_pet_size runs, and the font percentage becomes a text scale, so 150 becomes 1.5.
dialogs::SettingsHooks settings_hooks() {
    dialogs::SettingsHooks h;
    h.state = [] {
        dialogs::SettingsState s;
        s.language = S->settings.language;
        s.pet_scale = S->settings.pet_scale2;
        s.font_pct = S->settings.font_pct;
        s.sound = S->settings.sound;
        s.trash_sources = S->settings.trash_sources;
        s.pet_on_top = S->settings.pet_on_top;
        s.autostart = autostart::enabled();
        s.integrated = menu_checked(raw(Action::Integrate));
        s.can_integrate = !paths::is_sandboxed();
        return s;
    };
    h.language = [](const std::string& code) { set_ui_language(code); };
    h.pet_scale = [](int n) {
        S->settings.pet_scale2 = clamp_pet_scale(n);
        save_settings_now();
        apply_pet_size();
    };
    h.font_pct = [](int n) {
        S->settings.font_pct = clamp_font_pct(n);
        gpu::set_text_scale(static_cast<float>(S->settings.font_pct) / 100.f);
        save_settings_now();
        logger::info("Schriftgroesse " + std::to_string(S->settings.font_pct) + " %");
    };
    // A switch acts only when it differs from the state, like a click on the item.
    auto toggle = [](Action action) {
        // For example, sound(true) while sound is already on does nothing; otherwise menu_action
        // flips it. Integrate compares against the marker file.
        return [id = raw(action)](bool on) {
            if (on != menu_checked(id)) menu_action(id);
        };
    };
    h.sound = toggle(Action::Sound);
    h.trash_sources = toggle(Action::TrashSources);
    h.pet_on_top = toggle(Action::OnTop);
    h.autostart = toggle(Action::Autostart);
    h.integrate = toggle(Action::Integrate);
    return h;
}

// An empty code is saved as empty but switches to the system language. Text shaping follows the
// language i18n settled on, and the cached licence lines are dropped.
void set_ui_language(const std::string& code) {
    S->settings.language = code;
    i18n::set_language(code.empty() ? paths::system_language() : code);
    text::set_language(i18n::language());
    save_settings_now();
    S->overlay.licence_lines.clear();
    logger::info("Sprache: " + i18n::language());
}

// Inside a snap, a non-zero exit from snapctl, including one where snapctl could not run, adds the
// connect command. An automatic call shows nothing when no command is needed; a call from the menu
// shows the dialog even with an empty list.
void show_snap_help(bool automatic) {
    std::vector<std::string> commands;
    if (env().snap && std::system("snapctl is-connected removable-media >/dev/null 2>&1") != 0)
        commands.emplace_back("sudo snap connect hoppelkiste:removable-media");
    if (automatic && commands.empty()) return;
    dialogs::SnapHelp help;
    help.commands = commands;
    help.offer_dont_show = automatic;
    help.copy = [](const std::string& command) {
        SDL_SetClipboardText(command.c_str());
        set_toast(i18n::T("toast.copied"));
        logger::info("Snap-Befehl kopiert");
    };
    help.dont_show = [](bool off) {
        S->settings.snap_hint_off = off;
        save_settings_now();
    };
    // Without native dialogs the only trace is this warning.
    if (!dialogs::show_snap_help(help)) logger::warn("Snap-Hinweis: keine Dialoge (GTK fehlt)");
}

}  // namespace app
