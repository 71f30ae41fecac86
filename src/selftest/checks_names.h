#pragma once

#include <string>

namespace selftest {

// "RAR wird nicht gelesen".
void run_rar_check(const std::string& scratch);
// Suggested archive and unpack-folder names.
void run_name_checks(const std::string& scratch, const std::string& source);

}  // namespace selftest
