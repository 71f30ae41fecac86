#pragma once

#include <string>

namespace selftest {

// "Abbruch: kein halbes Archiv": packing with the cancel flag already set
// fails and leaves no file behind.
void run_cancel_check(const std::string& scratch, const std::string& source);

}  // namespace selftest
