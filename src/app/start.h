// The start-up request handed from the command line to the run loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct Start {
    enum class Mode : std::int32_t {
        None = 0,
        Files = 1,
        PackDialog = 2,
        ExtractHere = 3,
        ExtractTo = 4,
        Open = 5,
    };
    Mode mode = Mode::None;
    std::vector<std::string> files;
};

// Builds the request from the whole argument vector (argv[0] included).
Start make_start(int argc, char** argv);

// Draws the program's figure n x n as RGBA bytes with straight alpha (empty
// when that fails); the About dialog shows it. Handed in by the caller, since
// the pictures are made above this layer.
using IconSource = std::vector<std::uint8_t> (*)(int n);

// Runs the interactive program; returns the process exit code. about_icon
// may be null (the About dialog then goes without a picture).
int run(const Start& start, IconSource about_icon);

}  // namespace app
