// The right card's own scrolling: when its content is taller than the card
// (a big text in a small window) the content is moved up by the card's
// scroll offset, clipped above the footer, its hidden buttons dropped and a
// thin bar drawn at the card's edge.
#include <algorithm>

#include "app/side_internal.h"
#include "app/state.h"

namespace app::side {

Scroll begin_scroll(const Box& card, const Content& c, float need) {
    Scroll s;
    s.bottom = c.bottom;
    const float avail = c.bottom - c.y;
    if (need <= avail + 0.5f) {
        S->card.pos = S->card.max = 0.f;
        return s;
    }
    const float u = V->ui;
    S->card.max = need - avail;
    S->card.pos = std::clamp(S->card.pos, 0.f, S->card.max);
    s.on = true;
    s.shift = S->card.pos;
    s.bottom = c.y - s.shift + need;
    s.first_button = V->buttons.size();
    s.top = card.y + 6.f * u;
    s.end = c.bottom - 4.f * u;
    gpu::clip(card.x, s.top, card.w, s.end - s.top);
    // Texts moved out of sight are still inside the (longer) content.
    gpu::push_box(card.x, c.y - s.shift - 20.f * u, card.w, need + 40.f * u);
    return s;
}

void end_scroll(const Scroll& s, const Box& card) {
    if (!s.on) return;
    gpu::pop_box();
    gpu::unclip();
    // What scrolled out of sight cannot be clicked; what is half in sight
    // only where it shows.
    std::vector<Button>& b = V->buttons;
    std::vector<Button> kept(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(s.first_button));
    for (std::size_t i = s.first_button; i < b.size(); ++i) {
        Button k = b[i];
        const float y0 = std::max(k.y, s.top), y1 = std::min(k.y + k.h, s.end);
        if (y1 - y0 < 1.f) continue;
        k.y = y0;
        k.h = y1 - y0;
        kept.push_back(k);
    }
    b.swap(kept);
    const float u = V->ui;
    const float track = s.end - s.top;
    const float view = track / (track + S->card.max);
    const float th = std::max(24.f * u, track * view);
    const float ty = s.top + (S->card.max > 0.f ? s.shift / S->card.max : 0.f) * (track - th);
    const float x = card.x + card.w - 9.f * u;
    gpu::rect(x, s.top, 5.f * u, track, {1.f, 1.f, 1.f, 0.05f});
    gpu::rect(x, ty, 5.f * u, th, {0.93f, 0.94f, 0.98f, 0.45f});
}

}  // namespace app::side
