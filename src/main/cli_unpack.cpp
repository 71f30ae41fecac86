#include <cstdio>

#include "i18n/i18n.h"
#include "main/cli.h"
#include "packer/unpack.h"

namespace cli {

UnpackRequest parse_unpack(const std::vector<std::string>& args) {
    UnpackRequest req;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--password" && i + 1 < args.size()) {
            req.password = args[++i];
        } else if (req.archive.empty()) {
            req.archive = args[i];
        } else if (req.target.empty()) {
            req.target = args[i];
        }
    }
    return req;
}

int run_unpack(const std::vector<std::string>& args) {
    const UnpackRequest req = parse_unpack(args);
    if (req.archive.empty() || req.target.empty()) {
        print_help();
        return 2;
    }
    const packer::Result r = packer::unpack(req.archive, req.target, req.password, nullptr, nullptr);
    if (!r.ok) {
        std::fprintf(stderr, "Fehler: %s (%s)\n", i18n::T(r.error.c_str()), r.detail.c_str());
        return 1;
    }
    std::printf("%s: %d Eintraege\n", r.path.c_str(), r.entries);
    return 0;
}

}  // namespace cli
