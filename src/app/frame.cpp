// One frame of one window: the pet figure with its window shape, or the main
// window's backdrop, panels and toast.
#include <algorithm>
#include <cmath>

#include "app/env.h"
#include "app/frame.h"
#include "app/input.h"
#include "app/layout.h"
#include "app/menus.h"
#include "app/present.h"
#include "app/scene.h"
#include "app/side.h"
#include "app/state.h"
#include "app/widgets.h"
#include "app/windows.h"
#include "app/work.h"
#include "app/x11.h"
#include "app/xp_bar.h"
#include "i18n/i18n.h"

namespace app {

namespace {

constexpr float kPi = 3.14159265358979f;

// Reads back what was drawn and makes it the pet window's shape.
void update_shape(View& v) {
    // With a null rectangle the whole render target is read; the surface belongs to this function
    // and is freed once the shape has been taken from it.
    SDL_Surface* pixels = SDL_RenderReadPixels(v.renderer, nullptr);
    // If the read fails, the window keeps the shape it had before.
    if (!pixels) return;
    x11::set_shape(v.window, pixels);
    SDL_DestroySurface(pixels);
}

void pet_frame(View& v, float dt) {
    // Cleared to fully transparent black, so that every pixel this frame does not draw stays
    // transparent.
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 0);
    SDL_RenderClear(v.renderer);
    // Layout units are scaled so that the pet's layout height fills the output height; for
    // example, an out_h of 240 with a pet_h of 120 gives a ui of 2.
    v.ui = static_cast<float>(v.out_h) / static_cast<float>(layout::pet_h(g_pet_s));
    // F is the figure's size in render pixels: the pixel density times the pet scale.
    const float F = v.density * g_pet_s;
    const float ow = static_cast<float>(v.out_w), oh = static_cast<float>(v.out_h);
    bunny::Input in = base_bunny(ow * 0.42f, oh - 0.035f * F, F);
    in.shadow = false;
    in.grounded = true;
    in.box_dx = 0.4f;
    const bool dragged_here = S->drop.over && S->drop.view == &v;
    // The pose that base_bunny picked is kept. It is used only when none of the states checked
    // before it apply.
    const int base_pose = in.pose;
    // While a job runs that would not take them, dragged files get no welcome.
    if ((dragged_here && !work_running()) || env().hover) {
        // The branches are checked in order of priority: hover, then busy, then the done and error
        // reactions (each for 4 s after react_at), then base_bunny's pose, then a 1.3 s giggle,
        // then sleep.
        in.pose = bunny::kHover;
    } else if (S->mode == Mode::Busy && S->work.job) {
        // The figure moves left to 36 % of the width to make room for the box, which shows
        // progress_shown.
        in.pose = S->work.job->task.kind == TaskKind::Unpack ? bunny::kUnpacking : bunny::kPacking;
        in.x = ow * 0.36f;
        in.box = true;
        in.progress = S->work.progress_shown;
    } else if (S->mode == Mode::Done && !S->work.result.cancelled && S->now - S->react_at < 4.f) {
        // A cancelled job also ends in Mode::Done (see finish_job_if_done), so the celebration is
        // held back for it.
        in.pose = bunny::kDone;
    } else if (S->mode == Mode::Failed && S->now - S->react_at < 4.f) {
        in.pose = bunny::kError;
    } else if (base_pose != 0) {
        in.pose = base_pose;
    } else if (S->now - S->giggle_at < 1.3f) {
        in.pose = bunny::kGiggle;
        // The phase counts from 0 at giggle_at, so each giggle plays from its start.
        in.phase = S->now - S->giggle_at;
    } else if (S->mode == Mode::Idle && !S->drop.over && asleep()) {
        in.pose = bunny::kSleep;
    }
    S->pet_input = in;
    bunny::draw(in);
    if (in.pose == bunny::kSleep) draw_zzz(in);
    draw_hearts(S->fx.pet_hearts, in.pose == bunny::kHover, in, 0.f, dt);
    // The ring is drawn only when the busy branch set the box this frame.
    if (in.box && S->mode == Mode::Busy && S->work.job) draw_pet_progress(v, F, S->work.progress_shown);
    // L can be negative, because award_xp sets levelup_at 0.6 s ahead; nothing is drawn until that
    // moment.
    const float L = S->now - S->xp.levelup_at;
    if (L >= 0.f && L < 1.2f) {
        for (int i = 0; i < 6; ++i) {
            // Six stars spaced pi/3 apart, turning 3 rad/s; they drift outward as L grows and fade
            // out, with alpha 0.5 at L = 0.6.
            const float a = static_cast<float>(i) * kPi / 3.f + 3.f * L;
            bunny::draw_star(ow * 0.42f + F * std::cos(a) * 0.45f * L, oh * 0.55f + F * std::sin(a) * 0.35f * L,
                             0.06f * F, 200.f * L, 1.f - L / 1.2f);
        }
    }
    // The lively windows for giggles and level-ups run 0.1 s and 0.2 s past their 1.3 s pose and
    // 1.2 s stars.
    const bool lively = S->drop.over || S->mode == Mode::Busy || S->now - S->giggle_at < 1.4f ||
                        S->now - S->react_at < 4.f || S->now - S->xp.levelup_at < 1.4f;
    // When lively, the shape follows every frame; otherwise it follows at most every 0.12 s. A
    // negative shape_at forces the first update.
    if (lively || S->shape_at < 0.f || S->now - S->shape_at >= 0.12f) {
        S->shape_at = S->now;
        update_shape(v);
    }
}

void draw_toast(View& v) {
    const float age = S->now - S->toast_at;
    const float life = layout::toast_life(S->toast);
    if (age > life || S->toast.empty()) return;
    // Fades out over the last third of a second: with 0.2 s left, a is 0.6.
    const float a = std::min(1.f, (life - age) * 3.f);
    const float px = 14.f * v.ui;
    const float H = 36.f * v.ui;
    // The text is shortened to the window width less the pill padding H and a 40-unit margin.
    const std::string text = fit(S->toast, px, static_cast<float>(v.out_w) - H - 40.f * v.ui, true);
    const float tw = static_cast<float>(gpu::text_w(text, px, true));
    // The pill is tw + H wide (half of H on each side of the text) and centred horizontally.
    const float x = static_cast<float>(v.out_w / 2) - (tw + H) / 2.f;
    const float y = static_cast<float>(v.out_h) - 70.f * v.ui;
    gpu::rect(x, y, tw + H, H, {0.2f, 0.88f, 0.82f, 0.95f * a});
    gpu::text_mid(text, px, true, x + (tw + H) / 2.f, y + H / 2.f, {0.04f, 0.05f, 0.1f, a});
}

void main_frame(View& v, float dt) {
    const float ow = static_cast<float>(v.out_w), oh = static_cast<float>(v.out_h);
    v.ui = layout::main_ui(ow, oh, v.density);
    // Right-to-left languages get the whole window mirrored.
    gpu::set_mirror(i18n::rtl() ? ow : 0.f);
    // The landscape covers the whole window; night blue only when it
    // could not be drawn.
    if (!draw_backdrop(v, S->mode != Mode::Stage && S->mode != Mode::Browse))
        gpu::rect(0.f, 0.f, ow, oh, {18.f / 255.f, 20.f / 255.f, 42.f / 255.f, 1.f});
    // h swings between 0 and 1 about every 10.5 s (2π / 0.6), pulsing the glow's radius and alpha.
    const float h = 0.5f * std::sin(0.6f * S->now) + 0.5f;
    gpu::dot(0.11f * ow, 0.15f * oh, (0.4f * h + 2.2f) * std::max(18.f, 0.055f * oh),
             {1.f, 0.8f, 0.f, 0.04f * h + 0.05f});
    if (S->mode == Mode::Stage || S->mode == Mode::Browse) draw_side(S->mode == Mode::Browse);
    // When the panel left Stage or Browse, the scene shows in the same frame.
    if (S->mode != Mode::Stage && S->mode != Mode::Browse) draw_scene(dt);
    // The drawing order is the stacking order: the dropdown lies above the overlay, and the toast
    // and the focus ring lie on top of everything.
    draw_confetti(dt);
    draw_xp_bar(dt);
    draw_menu_bar();
    draw_overlay();
    draw_menu_dropdown();
    draw_toast(v);
    draw_focus(v);
}

}  // namespace

// True only once strictly more than sleep_after seconds have passed since the last input.
bool asleep() { return S->now - S->last_input_at > env().sleep_after; }

float layout_x(const View& v, float x) {
    // Only a context with a positive mirror reflects x, and only for x >= 0. With mirror 800, an x
    // of 100 becomes 700.
    return v.ctx && v.ctx->mirror > 0.f && x >= 0.f ? v.ctx->mirror - x : x;
}

void frame(View& v, float dt, bool is_pet) {
    if (!v.window || !v.visible) return;
    // Both globals point at this view, so the drawing helpers work on this window.
    V = S->cur = &v;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(v.window, &ww, &wh);
    SDL_GetRenderOutputSize(v.renderer, &v.out_w, &v.out_h);
    // Output pixels per window unit; for example, 2560 over 1280 gives 2. A width below 1 falls
    // back to 1, which avoids dividing by zero.
    v.density = ww < 1 ? 1.f : static_cast<float>(v.out_w) / static_cast<float>(ww);
    // The hover is taken from the previous frame's regions, before they are cleared; this frame
    // registers its regions again while it draws.
    v.hover = layout::button_at(v.buttons, v.mouse_x, v.mouse_y);
    gpu::use(v.ctx);
    gpu::begin_frame();
    v.buttons.clear();
    // Nothing the main window writes may leave it.
    if (!is_pet) gpu::push_box(0.f, 0.f, static_cast<float>(v.out_w), static_cast<float>(v.out_h));
    if (is_pet) {
        pet_frame(v, dt);
        SDL_RenderPresent(v.renderer);
    } else {
        present::begin(v);
        main_frame(v, dt);
        present::end(v);
    }
    if (!is_pet) report_layout(v);
}

}  // namespace app
