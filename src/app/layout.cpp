/*
 * Pure geometry and text helpers for window placement, with no shared state: each function works
 * only from its arguments. main_rect calls onto_screen to pull a saved or default rectangle onto a
 * display, the pet helpers size and anchor the pet window, and the rest do UI scaling, button
 * hit-testing, toast timing and UTF-8 backspace.
 */
#include "app/layout.h"

#include <algorithm>
#include <cmath>

namespace app::layout {

int pet_w(float s) { return static_cast<int>(1.2f * s); }
int pet_h(float s) { return static_cast<int>(1.37f * s); }

// Step 1 gives 0.4 of base and step 10 gives 1.75; for a usable height of 1000, base is 165 and
// step 5 gives 165.
float pet_size(int usable_h, int step) {
    const double base = std::clamp(0.165 * usable_h, 110.0, 520.0);
    const int k = std::clamp(step, 1, 10);
    return static_cast<float>(std::round((0.4 + 0.15 * (k - 1)) * base));
}

Rect pet_corner(const Rect& usable, float s) {
    const int w = pet_w(s), h = pet_h(s);
    return {usable.x + usable.w - w - 40, usable.y + usable.h - h - 40, w, h};
}

// Keeps the horizontal centre and bottom edge in place while the size changes.
Rect pet_resized(int x, int y, float old_s, float new_s) {
    return {x + (pet_w(old_s) - pet_w(new_s)) / 2, y + pet_h(old_s) - pet_h(new_s), pet_w(new_s), pet_h(new_s)};
}

namespace {

bool contains(const Rect& r, int px, int py) {
    return px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h;
}

long long overlap(const Rect& a, const Rect& b) {
    const long long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

Rect main_rect(int saved_x, int saved_y, int saved_w, int saved_h, const Rect& usable,
               const std::vector<Rect>& displays, bool displays_ok) {
    Rect r{saved_x, saved_y, saved_w, saved_h};
    const bool fresh = saved_w <= 0 || saved_h <= 0;
    if (fresh) {
        // A new window is 48% of the usable width once that exceeds 900; for a width of 1920 that
        // gives 921 wide and max(640, 518 + 120) = 640 tall.
        if (48 * usable.w <= 90099) {
            r.w = 900;
            r.h = 640;
        } else {
            r.w = (48 * usable.w) / 100;
            r.h = std::max(640, 9 * r.w / 16 + 120);
        }
    }
    r.w = std::min(r.w, usable.w);
    r.h = std::min(r.h, std::max(usable.h - 80, 640));
    if (fresh) {
        r.x = usable.x + (usable.w - r.w) / 2;
        r.y = usable.y + (usable.h - r.h) / 2;
    }
    if (displays_ok) {
        const Rect placed = onto_screen(r, displays);
        // Without usable display data, and for a saved rectangle overlapping no display, the
        // window is centred on the usable area.
        if (!(placed == r) || fresh) return placed;
        // Unchanged: either fully on a screen already, or on none.
        for (const Rect& d : displays)
            if (overlap(d, r) > 0) return r;
    }
    r.x = usable.x + (usable.w - r.w) / 2;
    r.y = usable.y + (usable.h - r.h) / 2;
    return r;
}

// For 1920x1080 at density 1, fit is about 1.317 and is capped to 0.85.
float main_ui(float out_w, float out_h, float density) {
    const float d = density > 0.f ? density : 1.f;
    const float fit = std::min(out_h / d / 820.f, out_w / d / 1280.f);
    return d * std::clamp(fit, 0.6f, 0.85f);
}

Rect onto_screen(const Rect& r, const std::vector<Rect>& screens) {
    const Rect* best = nullptr;
    long long best_area = 0;
    for (const Rect& d : screens) {
        // A display holding the centre wins outright; otherwise the one with the largest overlap
        // is used.
        if (contains(d, r.x + r.w / 2, r.y + r.h / 2)) {
            best = &d;
            break;
        }
        const long long a = overlap(d, r);
        if (a > best_area) {
            best_area = a;
            best = &d;
        }
    }
    if (!best) return r;
    Rect out = r;
    out.w = std::min(r.w, best->w);
    out.h = std::min(r.h, best->h);
    out.x = std::clamp(r.x, best->x, best->x + best->w - out.w);
    out.y = std::clamp(r.y, best->y, best->y + best->h - out.h);
    return out;
}

bool frame_offset_ok(int dx, int dy) { return dx >= 0 && dx <= 63 && dy >= 0 && dy <= 95; }

int button_at(const std::vector<Button>& buttons, float px, float py) {
    // Searches from the back so the last-drawn button wins; ids of zero or below never match.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        if (it->id <= 0) continue;
        if (px >= it->x && px < it->x + it->w && py >= it->y && py < it->y + it->h) return it->id;
    }
    return 0;
}

float toast_life(const std::string& text) {
    int chars = 0;
    // Counts code points, skipping UTF-8 continuation bytes: 40 characters last 2.8 seconds, and
    // short texts still last 1.6.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    return std::max(1.6f, 0.8f + 0.05f * static_cast<float>(chars));
}

void pop_utf8(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty()) s.pop_back();
}

}  // namespace app::layout
