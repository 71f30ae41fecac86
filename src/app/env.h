// The environment variables the interactive program reads. They are read once,
// at the start of app::run before any thread exists, and only looked up here
// afterwards (getenv racing a setenv on another thread can crash).
#pragma once

#include <cstdint>
#include <string>

namespace app {

struct Env {
    bool has_xp = false;        // HOKI_XP: experience points for this run
    std::uint64_t xp = 0;
    bool hover = false;         // HOKI_HOVER: the pet always shows its attentive pose
    float sleep_after = 120.f;  // HOKI_SLEEP_AFTER: idle seconds before the pet sleeps
    bool snap = false;          // SNAP: running inside a snap
    bool has_folder = false;    // HOKI_FOLDER: the answer of the folder dialog
    std::string folder;
    bool has_save = false;      // HOKI_SAVE: the answer of the save dialog
    std::string save;
    bool frame_stats = false;   // HOKI_FRAME_STATS: log what frames cost at the end
    bool layout_log = false;    // HOKI_LAYOUT_LOG: log the main window's buttons when they change
};

// Reads the variables into the process-wide record.
void read_env();
const Env& env();

// HOKI_SLEEP_AFTER's value: a decimal number greater than 0, else 120.
float parse_sleep_after(const char* text);

}  // namespace app
