/*
 * Turns the command line into a Start: an optional leading flag picks the mode, and each later
 * argument that is not empty or a flag becomes an absolute, normalised path. An argument whose
 * absolute form cannot be made is kept as typed; with no paths at all the mode is None.
 */
#include <filesystem>
#include <string_view>

#include "app/start.h"

namespace app {

Start make_start(int argc, char** argv) {
    Start start;
    const std::string_view first = argc > 1 ? argv[1] : "";
    int from = 1;
    start.mode = Start::Mode::Files;
    if (first == "--open") {
        start.mode = Start::Mode::Open;
        from = 2;
    } else if (first == "--pack-dialog") {
        start.mode = Start::Mode::PackDialog;
        from = 2;
    } else if (first == "--extract-here") {
        start.mode = Start::Mode::ExtractHere;
        from = 2;
    } else if (first == "--extract-to") {
        start.mode = Start::Mode::ExtractTo;
        from = 2;
    }
    for (int i = from; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("file://", 0) == 0) arg.erase(0, 7);
        if (arg.empty() || arg[0] == '-') continue;
        std::error_code ec;
        const std::filesystem::path abs = std::filesystem::absolute(arg, ec);
        start.files.push_back(ec ? arg : abs.lexically_normal().string());
    }
    if (start.files.empty()) start.mode = Start::Mode::None;
    return start;
}

}  // namespace app
