/*
 * Prints one pass or fail line per check and keeps a failure count for failures().
 */
#include "selftest/check.h"

#include <cstdio>

namespace selftest {

namespace {
int g_fail = 0;
}

void check(bool ok, const std::string& label) {
    std::printf("  %s  %s\n", ok ? "ok  " : "FEHL", label.c_str());
    std::fflush(stdout);
    if (!ok) ++g_fail;
}

int failures() { return g_fail; }

}  // namespace selftest
