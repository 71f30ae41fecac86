#pragma once

#include <string>

namespace selftest {

// Settings are saved sealed and come back field for field.
// Expects the configuration folder to point into scratch.
void run_settings_checks(const std::string& scratch);
// A settings file with a flipped bit is set aside on loading.
void run_seal_checks(const std::string& scratch);

}  // namespace selftest
