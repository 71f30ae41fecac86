// What the main window drew where, for the log: texts that left their card
// (always, once per text), and with HOKI_LAYOUT_LOG the registered buttons
// in window coordinates and the keyboard focus whenever they change, so a
// test driving the window with real mouse and key events can ask where a
// button is and which one has the focus.
#include <cmath>
#include <set>
#include <string>

#include "app/env.h"
#include "app/frame.h"
#include "app/state.h"
#include "store/logger.h"

namespace app {

namespace {

constexpr std::size_t kMaxStrayLines = 40;

std::string num(float v) { return std::to_string(static_cast<long>(std::lround(v))); }

}  // namespace

void report_layout(const View& v) {
    static std::set<std::string> reported;
    for (const gpu::Stray& s : gpu::strays()) {
        if (reported.size() >= kMaxStrayLines || !reported.insert(s.text).second) continue;
        logger::warn("Text ausserhalb seiner Karte: \"" + s.text + "\" bei " + num(s.x) + "," + num(s.y) + " " +
                     num(s.w) + "x" + num(s.h) + ", Karte " + num(s.bx) + "," + num(s.by) + " " + num(s.bw) + "x" +
                     num(s.bh));
    }
    if (!env().layout_log) return;
    // The keyboard focus whenever it moves, so that a test can follow Tab.
    static std::string last_focus;
    const std::string focus = "Fokus " + std::to_string(v.focus) + (v.focus_ring ? "" : " (ohne Ring)");
    if (focus != last_focus) {
        last_focus = focus;
        logger::info(focus);
    }
    static std::string last;
    const float d = v.density > 0.f ? v.density : 1.f;
    std::string line = "Knoepfe " + std::to_string(static_cast<std::int32_t>(S->mode)) + ":";
    for (const Button& b : v.buttons) {
        line += ' ';
        line += std::to_string(b.id);
        line += '@';
        // Window coordinates: a mirrored window has its buttons reflected.
        const float x = v.ctx && v.ctx->mirror > 0.f ? v.ctx->mirror - b.x - b.w : b.x;
        line += num(x / d) + ',' + num(b.y / d) + ',' + num(b.w / d) + ',' + num(b.h / d);
    }
    if (line == last) return;
    last = line;
    logger::info(line);
}

}  // namespace app
