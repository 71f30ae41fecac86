/*
 * Measures how high drawn text is, lowers a font size until that text fits a height, and paints
 * the rounded panel shared by the menu drop-down and the overlays through the gpu shape cache.
 */
#include "app/overlay_panel.h"

#include "draw/cairo_util.h"

namespace app {

float text_box_h(const std::string& text, float px, bool bold) {
    return static_cast<float>(gpu::text_box_h(text, px, bold));
}

float px_for_height(const std::string& text, float px, bool bold, float max_h) {
    for (int i = 0; i < 8 && px > 1.f; ++i) {
        const float h = text_box_h(text, px, bold);
        if (h <= max_h) break;
        // For example, px 20 drawn 30 high with max_h 24 becomes 20 * 0.97 * 24 / 30 = 15.52.
        // There are at most 8 rounds, and shrinking stops at 1 px.
        px *= 0.97f * max_h / h;
    }
    return px;
}

void panel_painting(const std::string& key, const Box& r, float radius, gpu::RGBA fill) {
    // The radius follows the window's layout unit, so it is part of the key.
    const std::string k = key + "|" + std::to_string(static_cast<int>(radius * 4.f));
    gpu::shape(
        k, static_cast<int>(r.w), static_cast<int>(r.h),
        [radius, fill](cairo_t* cr, int w, int h) {
            cairo_util::round_rect(cr, 0.5, 0.5, w - 1.0, h - 1.0, radius);
            cairo_util::set_color(cr, fill);
            cairo_fill_preserve(cr);
            cairo_util::set_color(cr, cairo_util::white(0.12f));
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
        },
        r.x, r.y, 1.f, 0.f);
}

}  // namespace app
