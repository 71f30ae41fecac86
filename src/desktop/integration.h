// File-manager context menus and the open-with entry.
#pragma once

#include <string>
#include <vector>

namespace integration {

struct Report {
    bool ok = false;
    std::vector<std::string> files;
    std::string error;
};

Report install(const std::string& exe, const std::string& home);
Report uninstall(const std::string& home);

}  // namespace integration
