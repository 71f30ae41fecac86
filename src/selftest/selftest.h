// The built-in end-to-end test of `--selftest`.
#pragma once

namespace selftest {

// 0 when every check passed, 1 otherwise.
int selftest_main();

}  // namespace selftest
