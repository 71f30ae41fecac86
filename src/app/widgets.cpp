// The painted parts of the main window's helpers: cards, pills, checksum
// lines, the password field, and the chip labels.
#include "app/widgets.h"

#include <algorithm>
#include <cmath>

#include "app/eta.h"
#include "app/scene.h"
#include "app/state.h"
#include "draw/cairo_util.h"
#include "i18n/i18n.h"
#include "packer/common/errors.h"
#include "packer/formats.h"
#include "sfx/sfx.h"

namespace app {

namespace {

using cairo_util::white;

// UI scale of the view being drawn, or 1 when no view is set.
float unit() { return V ? V->ui : 1.f; }

}  // namespace

// The text scale only enlarges lengths, never shrinks them: 32 at ui 2 gives 96 with text scale
// 1.5 and 64 with text scale 0.8.
float scaled(float length) {
    const float s = gpu::text_scale();
    return length * unit() * (s > 1.f ? s : 1.f);
}

// One label per format index 0 through 7, in index order, so a chip's position is the integer
// pack_task casts to a format.
std::vector<std::string> format_labels() {
    std::vector<std::string> out;
    for (int f = 0; f < 8; ++f) out.emplace_back(packer::label(static_cast<packer::Format>(f)));
    return out;
}

std::vector<std::string> strength_labels() {
    return {i18n::T("strength.0"), i18n::T("strength.1"), i18n::T("strength.2")};
}

// Same order as kSplitSizes: off, then 100, 700 and 4000 million bytes.
std::vector<std::string> split_labels() { return {i18n::T("split.off"), "100 MB", "700 MB", "4 GB"}; }

// Only the fractional part is used, so any x, negative too, wraps into one cycle of three linear
// thirds. For x = 1.5: u = 0.5 and s = 0.5, giving (0.79, 0.39, 0.83).
gpu::RGBA spectrum(float x) {
    const float u = x - std::floor(x);
    if (u < 1.f / 3.f) {
        const float s = 3.f * u;
        return {0.2f + 0.38f * s, 0.88f - 0.48f * s, 0.82f + 0.18f * s, 1.f};
    }
    if (u < 2.f / 3.f) {
        const float s = 3.f * (u - 1.f / 3.f);
        return {0.58f + 0.42f * s, 0.4f - 0.02f * s, 1.f - 0.34f * s, 1.f};
    }
    const float s = 3.f * (u - 2.f / 3.f);
    return {1.f - 0.8f * s, 0.38f + 0.5f * s, 0.66f + 0.16f * s, 1.f};
}

void paint_card(cairo_t* cr, double w, double h, double radius, float alpha) {
    // The half-pixel inset puts the 1-pixel outline on whole pixels; each fill_preserve keeps the
    // path for the next layer: base colour, then sheen, then stroke.
    cairo_util::round_rect(cr, 0.5, 0.5, w - 1.0, h - 1.0, radius);
    cairo_util::set_color(cr, {0.07f, 0.07f, 0.15f, alpha});
    cairo_fill_preserve(cr);
    cairo_util::set_vgrad(cr, 0.0, h, white(0.075f), white(0.035f));
    cairo_fill_preserve(cr);
    cairo_util::set_color(cr, white(0.1f));
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

void card(const Box& r, const std::string& name, float alpha) {
    const float radius = 22.f * unit();
    // The cache key holds the name and alpha in hundredths, so alphas within 0.01 of each other
    // share one cached shape.
    const std::string key = name + "|" + std::to_string(static_cast<int>(alpha * 100.f));
    gpu::shape(
        key, static_cast<int>(r.w), static_cast<int>(r.h),
        [radius, alpha](cairo_t* cr, int w, int h) { paint_card(cr, w, h, radius, alpha); }, r.x, r.y, 1.f, 0.f);
}

// A hit box is registered and hover read only when the pill is interactive, a view exists and id
// is positive. Selection wins over hover in both key and colour.
void pill(const Box& r, const std::string& text, bool selected, std::int32_t id, float size, bool interactive) {
    bool hovered = false;
    if (interactive && V && id > 0) {
        V->buttons.push_back({r.x, r.y, r.w, r.h, id});
        hovered = V->hover == id;
    }
    const int w = static_cast<int>(r.w), h = static_cast<int>(r.h);
    const std::string key = std::string("pill|") + (selected ? "a" : hovered ? "h" : "n");
    gpu::shape(
        key, w, h,
        [selected, hovered](cairo_t* cr, int pw, int ph) {
            // ph / 2 is integer division; with the 1-pixel inset, a 32-pixel pill gets radius 15,
            // so its ends are half circles.
            cairo_util::round_rect(cr, 1.0, 1.0, pw - 2.0, ph - 2.0, ph / 2 - 1.0);
            if (selected) {
                cairo_util::set_linear(cr, 0, 0, pw, ph, {0.2f, 0.88f, 0.82f, 0.95f}, {0.58f, 0.4f, 1.f, 0.95f});
                cairo_fill(cr);
                return;
            }
            cairo_util::set_color(cr, white(hovered ? 0.12f : 0.06f));
            cairo_fill_preserve(cr);
            cairo_util::set_color(cr, white(hovered ? 0.3f : 0.14f));
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
        },
        r.x, r.y, interactive ? 1.f : 0.45f, 0.f);
    // Dark text on the selected gradient, full kText when hovered, 80 % white otherwise;
    // non-interactive pills drop to 0.4 alpha whatever their state.
    gpu::RGBA c = selected ? gpu::RGBA{0.04f, 0.05f, 0.1f, 1.f} : hovered ? kText : gpu::RGBA{0.93f, 0.94f, 0.98f, 0.8f};
    if (!interactive) c.a = 0.4f;
    // Long translations at large text sizes are shortened rather than
    // spilling over the pill's ends.
    const std::string shown = fit(text, size, r.w - 16.f * unit(), selected);
    // Centred on its ink, not on Latin line metrics: Arabic, Thai or
    // Devanagari labels sit in the middle too.
    gpu::text_mid(shown, size, selected, r.x + r.w / 2.f, r.y + r.h / 2.f, c);
}

// Bold text width plus 20 units of padding on each side, never below min_w.
float button_w(const std::string& text, float size, float min_w) {
    return std::max(static_cast<float>(gpu::text_w(text, size, true)) + 40.f * unit(), min_w);
}

void copy_text(const std::string& text) {
    // Empty text changes nothing: no clipboard write, no toast, no sound.
    if (text.empty()) return;
    SDL_SetClipboardText(text.c_str());
    S->toast = i18n::T("toast.copied");
    S->toast_at = S->now;
    sfx::play(sfx::Sound::pop, 0.5f, 1.3f);
}

void hash_line(float x, float y, float w, const std::string& label, const std::string& value, std::int32_t id) {
    const float u = unit();
    const float px = 12.5f * u;
    const bool running = S->work.hasher && !S->work.hasher->done.load();
    // With no value and no hasher running the whole line is hidden, label included.
    if (value.empty() && !running) return;
    // The value starts after the label even when a large text makes the
    // label wider than its usual column.
    const float vx = x + std::max(70.f * u, static_cast<float>(gpu::text_w(label, px, true)) + 10.f * u);
    if (value.empty()) {
        gpu::text(label, px, true, x, y, kMuted, 0);
        const float cy = y + static_cast<float>(gpu::text_h(px)) / 2.f;
        for (int i = 0; i < 3; ++i) {
            // The sine swings alpha between 0.35 and 1.0 at 6 rad/s, each dot lagging the one
            // before by 0.9 rad so the pulse travels.
            const float a = 0.35f + 0.65f * (0.5f + 0.5f * std::sin(6.f * S->now - 0.9f * static_cast<float>(i)));
            gpu::dot(vx + 8.f * u + 12.f * u * static_cast<float>(i), cy, 3.2f * u, {0.93f, 0.94f, 0.98f, a});
        }
        // How far the checksums are, once there is something to say.
        const Hasher& h = *S->work.hasher;
        const std::string far = running ? progress_text(h.progress, h.started_at) : "";
        if (!far.empty()) gpu::text(far, px, false, vx + 44.f * u, y, kMuted, 0);
        return;
    }
    bool hovered = false;
    if (V) {
        // The hit row spans the full width, 22 units tall; the hover highlight reaches 6 units
        // beyond it on each side.
        V->buttons.push_back({x, y, w, 22.f * u, id});
        hovered = V->hover == id;
    }
    if (hovered) gpu::rect(x - 6.f * u, y - 2.f * u, w + 12.f * u, 26.f * u, {1.f, 1.f, 1.f, 0.06f});
    gpu::text(label, px, true, x, y, kMuted, 0);
    // The value is fitted between its start and 32 units from the right edge, which leaves room
    // for the copy icon.
    gpu::text(fit(value, px, x + w - 32.f * u - vx, false), px, false, vx, y, kText, 0);
    const int icon = static_cast<int>(22.f * u);
    gpu::shape("copy", icon, icon, paint_copy, x + w - 22.f * u, y, hovered ? 1.f : 0.6f, 0.f);
}

void password_field(const Box& r, bool enabled) {
    const float u = unit();
    bool focused = false;
    if (enabled && V) {
        // Only an enabled field takes clicks and shows focus.
        V->buttons.push_back({r.x, r.y, r.w, r.h, raw(Id::Password)});
        focused = S->password.focus;
    }
    const float alpha = enabled ? 1.f : 0.45f;
    // Either password error from browsing turns the border red, ahead of the teal focus colour.
    const bool err = S->browse.error == packer::err::kPassword || S->browse.error == packer::err::kPasswordWrong;
    const std::string key = std::string("pw|") + (focused ? "f" : "n") + (err ? "e" : "");
    const float radius = 10.f * u;
    gpu::shape(
        key, static_cast<int>(r.w), static_cast<int>(r.h),
        [radius, focused, err](cairo_t* cr, int w, int h) {
            cairo_util::round_rect(cr, 1.0, 1.0, w - 2.0, h - 2.0, radius);
            cairo_util::set_color(cr, {0.f, 0.f, 0.f, 0.25f});
            cairo_fill_preserve(cr);
            cairo_util::set_color(cr, err       ? gpu::RGBA{1.f, 0.36f, 0.42f, 0.9f}
                                      : focused ? gpu::RGBA{0.2f, 0.88f, 0.82f, 0.9f}
                                                : white(0.2f));
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        },
        r.x, r.y, alpha, 0.f);
    // At most 20 dots are drawn, so lengths beyond 20 look alike.
    const std::size_t dots = std::min<std::size_t>(S->password.text.size(), 20);
    if (S->password.text.empty()) {
        // A disabled field shows a different placeholder; red placeholder text needs both an error
        // and an enabled field.
        const char* k = !enabled ? "label.password_zip" : "label.password";
        const float px = 13.5f * u;
        const std::string shown = fit(i18n::T(k), px, r.w - 20.f * u, false);
        gpu::text(shown, px, false, r.x + 14.f * u, gpu::text_centre_y(shown, px, false, r.y + r.h / 2.f),
                  err && enabled ? kRed : kMuted, 0);
    } else {
        for (std::size_t i = 0; i < dots; ++i)
            gpu::dot(r.x + 20.f * u + 14.f * u * static_cast<float>(i), r.y + r.h / 2.f, 5.f * u, kText);
    }
    // The caret shows for the first 0.55 s of each second. With 3 dots and u = 1 it sits 14 + 42 +
    // 6 = 62 units from the left edge.
    if (focused && std::fmod(S->now, 1.f) < 0.55f) {
        const float cx = r.x + 14.f * u + 14.f * u * static_cast<float>(dots) + (S->password.text.empty() ? 0.f : 6.f * u);
        gpu::rect(cx, r.y + 9.f * u, 2.f * u, r.h - 18.f * u, kText);
    }
}

}  // namespace app
