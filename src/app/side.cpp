// The side panel of Stage and Browse: the left card with the figure, the
// right card with its view, and the footer row both views end with.
#include <algorithm>

#include "app/click.h"
#include "app/panel.h"
#include "app/scene.h"
#include "app/side.h"
#include "app/side_internal.h"
#include "app/state.h"
#include "app/work.h"
#include "i18n/i18n.h"

namespace app {

namespace side {

namespace {

void left_card(const Box& r, bool browse) {
    const float u = V->ui;
    const bool dragged = S->drop.over && S->drop.view == &S->main;
    if (dragged) {
        const float now = S->now;
        gpu::dashed_round_rect(r.x, r.y, r.w, r.h, 22.f * u, 3.f * u, 14.f * u, 10.f * u, 200.f * now,
                               [now](float t) { return spectrum(0.04f * now + t); });
    }
    bunny::Input in = base_bunny(r.x + 0.38f * r.w, r.y + 0.6f * r.h, std::min(0.48f * r.w, 160.f * u));
    in.pose = dragged ? bunny::kHover : bunny::kIdle;
    in.box = true;
    if (browse) {
        in.box_open = 1;
        in.label = S->browse.loaded ? S->browse.listing.format_label : std::string();
    }
    apply_giggle(in);
    S->scene_input = in;
    bunny::draw(in);
    draw_docs();
}

}  // namespace

Content content_of(const Box& card) {
    const float u = V->ui;
    Content c;
    c.x = card.x + 20.f * u;
    c.y = card.y + 20.f * u;
    c.w = std::max(0.f, card.w - 40.f * u);
    c.bottom = card.y + card.h - 20.f * u - scaled(36.f);
    return c;
}

void footer(const Box& card, const std::vector<FooterButton>& buttons) {
    const float u = V->ui;
    const float gap = 10.f * u;
    const Content c = content_of(card);
    std::vector<std::string> texts;
    for (const FooterButton& b : buttons) texts.emplace_back(i18n::T(b.key));
    // Long translations at a large text size get a smaller text first (never
    // below the normal size), then narrower buttons with shortened texts.
    const float s = gpu::text_scale();
    const float smallest = s > 1.f ? 14.5f * u / s : 14.5f * u;
    float px = 14.5f * u;
    std::vector<float> widths;
    for (;;) {
        widths.clear();
        float total = gap * static_cast<float>(buttons.size() - 1);
        for (const std::string& t : texts) {
            widths.push_back(button_w(t, px, 120.f * u));
            total += widths.back();
        }
        if (total <= c.w || px <= smallest) break;
        px = std::max(smallest, px * 0.92f);
    }
    const std::vector<panel::Slot> slots = panel::footer_row(widths, c.x, c.x + c.w, gap);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        pill({slots[i].x, c.bottom, slots[i].w, scaled(36.f)}, texts[i], buttons[i].primary, raw(buttons[i].id), px,
             button_enabled(raw(buttons[i].id)));
}

}  // namespace side

void draw_side(bool browse) {
    // Until a view says otherwise, nothing scrolls and the wheel goes to the list.
    S->card.max = 0.f;
    S->card.list_y = S->card.list_h = 0.f;
    const panel::Cards cards = panel::side_cards(static_cast<float>(V->out_w), static_cast<float>(V->out_h), V->ui,
                                                 gpu::text_scale());
    const Box& l = cards.left;
    finish_job_if_done(l.x + l.w / 2.f, l.y + l.h / 2.f);
    if (S->mode != Mode::Stage && S->mode != Mode::Browse) return;
    browse = S->mode == Mode::Browse;
    card(cards.left, "side-left", 0.82f);
    card(cards.right, "side-right", 0.82f);
    side::left_card(cards.left, browse);
    const Box& r = cards.right;
    gpu::push_box(r.x, r.y, r.w, r.h);
    if (browse)
        side::browse_view(r);
    else
        side::stage_view(r);
    gpu::pop_box();
}

}  // namespace app
