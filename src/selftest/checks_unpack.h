#pragma once

#include <string>

namespace selftest {

// Hostile entry names never reach outside the target.
void run_path_safety_checks(const std::string& scratch);

}  // namespace selftest
