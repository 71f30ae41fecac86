// The percentage and time-left texts of running work. The estimate is the
// plain rate so far (the engine's `done` follows what its encoders have
// finished, so the rate is the real one); it is withheld for the first
// seconds and rounded so that it does not flicker frame by frame.
#include "app/eta.h"

#include <cmath>
#include <cstdio>

#include "app/state.h"
#include "i18n/i18n.h"

namespace app {

namespace {

// Before this many seconds, or this share of the work, a rate says little.
constexpr double kFirstSeconds = 3.0;
constexpr double kFirstShare = 0.01;

}  // namespace

double seconds_left(double elapsed, double fraction) {
    if (!(elapsed >= kFirstSeconds) || !(fraction >= kFirstShare) || !(fraction < 1.0)) return -1.0;
    return elapsed * (1.0 - fraction) / fraction;
}

double rounded_left(double seconds) {
    const double step = seconds < 60.0 ? 5.0 : seconds < 600.0 ? 10.0 : 60.0;
    const double r = std::ceil(seconds / step) * step;
    return r < 5.0 ? 5.0 : r;
}

double progress_fraction(const packer::Progress& p) {
    const std::uint64_t total = p.total.load();
    const std::uint64_t done = p.done.load();
    if (total == 0) return 0.0;
    if (done >= total) return 1.0;
    return static_cast<double>(done) / static_cast<double>(total);
}

std::string percent_text(double fraction) {
    const double f = fraction < 0.0 ? 0.0 : fraction > 1.0 ? 1.0 : fraction;
    char pct[16];
    std::snprintf(pct, sizeof pct, "%d %%", static_cast<int>(std::floor(f * 100.0)));
    return pct;
}

std::string left_text(double elapsed, double fraction) {
    const double left = seconds_left(elapsed, fraction);
    if (left < 0.0) return "";
    return i18n::fmt("busy.left", i18n::duration(rounded_left(left)));
}

std::string progress_text(const packer::Progress& p, float started_at) {
    if (p.total.load() == 0) return "";
    const double f = progress_fraction(p);
    const std::string left = left_text(static_cast<double>(S->now - started_at), f);
    return left.empty() ? percent_text(f) : percent_text(f) + "  ·  " + left;
}

}  // namespace app
