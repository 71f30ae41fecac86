#pragma once

#include <string>

namespace selftest {

// The trash refuses "/" and the home folder, and takes the sources of the
// verified papierkorb.zip into the test's own trash. Moves nothing unless the
// home and data folders lie inside scratch.
void run_trash_checks(const std::string& scratch);

}  // namespace selftest
