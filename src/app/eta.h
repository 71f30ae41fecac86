// How far a running piece of work is, in words: the percentage, and the
// time still needed once it can be told honestly.
#pragma once

#include <string>

#include "packer/common/types.h"

namespace app {

// Seconds still needed by work that has done `fraction` (0..1) of itself in
// `elapsed` seconds at an even pace; negative while no estimate can be given
// (the first seconds, too little done, or nothing left to do).
double seconds_left(double elapsed, double fraction);

// An estimate rounded the way it is shown: to 5 s below a minute, to 10 s
// below ten minutes, else to whole minutes; never below 5 s.
double rounded_left(double seconds);

// The fraction of a progress record, below 1 until everything is done.
double progress_fraction(const packer::Progress& p);

// Whole percent, rounded down: "100 %" only when the work is complete.
std::string percent_text(double fraction);

// The translated "… left" for work started `elapsed` seconds ago, or ""
// while it cannot be estimated.
std::string left_text(double elapsed, double fraction);

// "37 %" and, once known, the time left, for a progress record whose work
// started at the run-loop time `started_at`; "" before anything is known.
std::string progress_text(const packer::Progress& p, float started_at);

}  // namespace app
