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

// Runs the interactive program; returns the process exit code.
int run(const Start& start);

}  // namespace app
