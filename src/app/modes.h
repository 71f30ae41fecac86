// What the main window shows: its mode, and the drawn overlay over it. The
// numbers appear in the layout log ("Knoepfe <mode>:"), so they stay.
#pragma once

#include <cstdint>

namespace app {

// The main window's mode.
enum class Mode : std::int32_t {
    Idle = 0,    // the drop zone
    Stage = 1,   // files gathered for packing
    Browse = 2,  // an opened archive
    Busy = 3,    // a pack, unpack or join job runs
    Done = 4,    // the last job's result
    Failed = 5,  // the last job's error
};

// The drawn overlay that stands in for a native window; while one is shown
// it alone takes clicks.
enum class Overlay : std::int32_t {
    None = 0,
    About = 1,
    Licences = 2,
    Language = 3,  // the language picker
    Question = 4,  // what to do with one archive
};

}  // namespace app
