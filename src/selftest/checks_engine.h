#pragma once

#include <string>

namespace selftest {

// Pack and unpack every format at two strengths and compare the trees.
void run_format_checks(const std::string& scratch, const std::string& source);
// Listing of plain, compressed and encrypted archives.
void run_listing_checks(const std::string& scratch);
// "Extract here": single top folder lifted, collisions numbered.
void run_smart_checks(const std::string& scratch, const std::string& source);
// Split volumes: recognised, listed, extracted and joined.
void run_split_checks(const std::string& scratch, const std::string& source);
// Verification and selective extraction (share one source tree).
void run_verify_checks(const std::string& scratch);
void run_selection_checks(const std::string& scratch);

}  // namespace selftest
