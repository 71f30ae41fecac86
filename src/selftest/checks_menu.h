#pragma once

#include <string>

namespace selftest {

// Installs and removes the file-manager menus below scratch/home for a made-up
// program path with a blank in it.
void run_menu_checks(const std::string& scratch);

}  // namespace selftest
