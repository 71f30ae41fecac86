/*
 * Reads the program's environment variables once into a file-local Env record, which env() then
 * hands out by reference. read_env builds a fresh record and assigns it whole, so a later call
 * replaces every field. Calling env() before read_env gives the Env defaults.
 */
#include "app/env.h"

#include <cmath>
#include <cstdlib>

namespace app {

namespace {

Env g_env;

}  // namespace

float parse_sleep_after(const char* text) {
    if (!text) return 120.f;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Text with no number at all, infinities, NaN, and zero or negative values fall back to 120.
    // Text after a leading number is ignored, so "90s" gives 90.
    if (end == text || !std::isfinite(v) || v <= 0.0) return 120.f;
    return static_cast<float>(v);
}

void read_env() {
    Env e;
    if (const char* xp = std::getenv("HOKI_XP")) {
        e.has_xp = true;
        e.xp = std::strtoull(xp, nullptr, 10);
    }
    e.hover = std::getenv("HOKI_HOVER") != nullptr;
    e.sleep_after = parse_sleep_after(std::getenv("HOKI_SLEEP_AFTER"));
    e.snap = std::getenv("SNAP") != nullptr;
    if (const char* v = std::getenv("HOKI_FOLDER")) {
        e.has_folder = true;
        e.folder = v;
    }
    if (const char* v = std::getenv("HOKI_SAVE")) {
        e.has_save = true;
        e.save = v;
    }
    e.frame_stats = std::getenv("HOKI_FRAME_STATS") != nullptr;
    e.layout_log = std::getenv("HOKI_LAYOUT_LOG") != nullptr;
    g_env = e;
}

const Env& env() { return g_env; }

}  // namespace app
