// One line of self-test output per check.
#pragma once

#include <string>

namespace selftest {

// Prints "  ok    label" or "  FEHL  label"; a failure is counted.
void check(bool ok, const std::string& label);
int failures();

}  // namespace selftest
