// Frame costs for the benchmark: with HOKI_FRAME_STATS the run loop hands
// over the UI thread's CPU time of every frame; at the end the median and
// the 95th percentile are logged for the pet window and, per mode, for the
// main window.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "app/env.h"
#include "app/frame.h"
#include "app/state.h"
#include "store/logger.h"

namespace app {

namespace {

std::vector<double> g_pet;
std::map<Mode, std::vector<double>> g_main;  // by mode

const char* mode_name(Mode m) {
    switch (m) {
        case Mode::Idle: return "Idle";
        case Mode::Stage: return "Stage";
        case Mode::Browse: return "Browse";
        case Mode::Busy: return "Busy";
        case Mode::Done: return "Done";
        case Mode::Failed: return "Failed";
    }
    return "?";
}

void report(const std::string& what, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))]; };
    char line[160];
    std::snprintf(line, sizeof line, "Bildkosten %s: %zu Bilder, Median %.2f ms, p95 %.2f ms", what.c_str(),
                  ms.size(), at(0.5), at(0.95));
    logger::info(line);
}

}  // namespace

void note_frame_cost(bool pet, double ms) {
    if (pet)
        g_pet.push_back(ms);
    else
        g_main[S->mode].push_back(ms);
}

void report_frame_costs() {
    if (!env().frame_stats) return;
    report("Hasenfenster", g_pet);
    for (auto& [mode, ms] : g_main) report(std::string("Hauptfenster ") + mode_name(mode), ms);
}

}  // namespace app
