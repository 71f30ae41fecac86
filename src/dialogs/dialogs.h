// Native windows for settings, About, the licences, the archive question and
// the snap help. What the application hands to them is fixed here; every show
// function returns false when no native window can be shown, and the caller
// then draws its own overlay.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dialogs {

// A snapshot of what the settings window shows.
struct SettingsState {
    std::string language;  // "" = system language
    int pet_scale = 1;     // 1 ... 10
    int font_pct = 100;    // 80 ... 200
    bool sound = true;
    bool pet_on_top = true;
    bool autostart = false;
    bool integrated = false;
    bool trash_sources = false;
    bool can_integrate = true;  // false inside a snap or Flatpak
};

// The settings window's callbacks; each switch behaves like its menu item.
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
    std::vector<std::uint8_t> icon_rgba;  // straight RGBA, rows top to bottom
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

bool show_settings(const SettingsHooks& hooks);
bool show_about(const AboutInfo& info);
bool show_licenses(const std::string& text);
// `done` later receives 2 (pack), 1 (look inside) or 0 (closed); it is not
// called when this returns false.
bool ask_archive(const std::string& path, const std::function<void(int)>& done);
bool show_snap_help(const SnapHelp& help);

}  // namespace dialogs
