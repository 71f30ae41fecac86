#pragma once

namespace selftest {

// The embedded fonts: loading, rasterising, mixed direction, coverage of
// every language and every text, and a check that a gap is noticed.
void run_text_checks();

}  // namespace selftest
