#pragma once

#include <string>

namespace selftest {

// ZIP with AES-256: packing, no plain text, the AES extra field, the right
// and a wrong password, and no password; then "Passwort nur bei ZIP".
void run_zip_aes_checks(const std::string& scratch, const std::string& source);

}  // namespace selftest
