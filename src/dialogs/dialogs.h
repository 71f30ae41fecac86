// Native GTK 3 windows: settings, About, licences, the question what to do
// with a dropped archive, the snap permissions help, and GTK's own file
// chooser for desktops that offer none. GTK is loaded on
// first use; without it every show function returns false and the caller
// draws its own overlay. Everything here runs on the UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dialogs {

// A snapshot of what the settings window shows.
struct SettingsState {
    std::string language;  // empty: the system language
    int pet_scale = 5;     // 1 ... 10
    int font_pct = 100;    // 80 ... 200
    bool sound = true;
    bool pet_on_top = true;
    bool autostart = false;
    bool integrated = false;
    bool trash_sources = false;
    bool can_integrate = true;  // false inside a sandbox: menu and trash switches greyed out
};

// What the settings window does when the user changes something.
struct SettingsHooks {
    std::function<SettingsState()> state;
    std::function<void(const std::string&)> language;
    std::function<void(int)> pet_scale;
    std::function<void(int)> font_pct;
    std::function<void(bool)> sound;
    std::function<void(bool)> pet_on_top;
    std::function<void(bool)> autostart;
    std::function<void(bool)> integrate;
    std::function<void(bool)> trash_sources;
};

struct AboutInfo {
    std::vector<std::uint8_t> icon_rgba;  // straight alpha, rows packed top to bottom
    int icon_w = 0;
    int icon_h = 0;
    int cores = 1;
    std::string licenses;
};

struct SnapHelp {
    std::vector<std::string> commands;
    bool offer_dont_show = false;
    std::function<void(const std::string&)> copy;
    std::function<void(bool)> dont_show;
};

// Loads GTK if not tried yet; true when the native windows can be shown.
bool available();
// The screen rectangle new windows are centred over (width 0: no centring).
void set_anchor(int x, int y, int w, int h);
// Lets GTK handle its pending events; once a frame from the run loop.
void pump();
bool any_open();
bool show_settings(const SettingsHooks& hooks);
bool show_about(const AboutInfo& info);
bool show_licenses(const std::string& text);
// The answer arrives later through `done`: 3 extract it here, 2 pack it,
// 1 look inside, 0 closed. A question replaced by a newer one, or closed by close_all, drops
// its callback without calling it. False (and `done` never called) without GTK.
bool ask_archive(const std::string& path, std::function<void(int)> done);
bool show_snap_help(const SnapHelp& help);

// What a file chooser asks for.
enum class Choose : int {
    Files = 0,    // files and folders to pack, several at once
    Archive = 1,  // one archive to open
    Folder = 2,   // the folder to extract into
    Save = 3,     // the name of the archive to write
};
struct ChooserRequest {
    Choose what = Choose::Files;
    std::string title;
    std::string accept;    // the label of the button that confirms
    std::string folder;    // where it starts
    std::string proposal;  // Save: the proposed path
};
// GTK's own file chooser. The chosen paths (empty when cancelled) arrive
// later through `done`; a chooser replaced by a newer one, or closed by
// close_all, drops its callback. False (and `done` never called) without GTK.
bool choose_files(const ChooserRequest& request, std::function<void(std::vector<std::string>)> done);
// Closes every open window; pending callbacks are dropped, not called.
void close_all();

}  // namespace dialogs
