// The persistent settings record and its sealed file settings.dat in the
// configuration folder. All callers run on the UI thread.
#pragma once

#include <cstdint>
#include <string>

// Every field's name is also its key in the file.
struct Settings {
    std::int32_t win_x = -1;       // main window position (-1: not yet placed)
    std::int32_t win_y = -1;
    std::int32_t win_w = -1;       // main window size (-1: default size)
    std::int32_t win_h = -1;
    bool win_max = false;
    std::int32_t format = 0;       // last chosen packer::Format, 0..7
    std::int32_t strength = 1;     // 0 fast, 1 normal, 2 strong
    std::int32_t theme = 0;
    bool sound = true;
    std::int32_t split = 0;        // index of the split size, 0 = off
    std::int32_t pet_x = -1;       // bunny window position (-1: not yet placed)
    std::int32_t pet_y = -1;
    bool pet_on_top = true;
    std::int32_t font_pct = 100;   // text size in percent, 80..200
    std::int32_t pet_scale2 = 1;   // bunny size step, 1..10
    std::uint64_t xp = 0;          // experience points
    bool main_open = false;        // main window was open at the last quit
    bool trash_sources = false;    // move packed originals to the trash
    bool snap_hint_off = false;    // snap permissions hint dismissed for good
    std::string language;          // UI language code, "" = system language
    std::string last_dir;          // where the next file chooser starts

    bool operator==(const Settings&) const = default;
};

namespace settings {

// Reads settings.dat, or its backup, into *s; keys absent or rejected keep
// their current values. A file with a broken seal is renamed to
// <name>.manipuliert and a warning logged. Never writes a settings file.
void load(Settings* s);

// Writes settings.dat crash-safely (temp file, sync, backup, rename, folder
// sync). True when the new file is in place; on false the old file is intact.
bool save(const Settings& s);

// The plain key=value text that goes inside the seal.
std::string serialize(const Settings& s);

// Applies the accepted key=value lines of text to *s.
void parse(const std::string& text, Settings* s);

}  // namespace settings
