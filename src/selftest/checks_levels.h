#pragma once

namespace selftest {

// The level curve at its first steps, around level 777 and at its top.
void run_level_checks();

}  // namespace selftest
