// What the main window's packing scene costs to draw on SDL's software
// renderer, without a display and without a job beside it: the same frames
// every run (fixed clock, fixed random seed), drawn the way the window draws
// them there (recorded, only the boxes that changed redrawn). Prints the CPU
// time per frame (median, 95th percentile, mean) and the pixels per frame
// that would go to the X server. Meant for comparing two builds on a quiet
// machine:  cmake --build build --target scene_cost && build/scene_cost [frames [last.png]]
// With HOKI_SDL_COPY=1 the pictures are drawn by SDL's copies, not by hand.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include <SDL3/SDL.h>
#include <cairo.h>

#include "app/layout.h"
#include "app/scene.h"
#include "app/state.h"
#include "app/work.h"
#include "app/xp_bar.h"
#include "draw/gpu.h"
#include "draw/gpu_damage.h"
#include "draw/text.h"
#include "i18n/i18n.h"

namespace {

double thread_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double at(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 900;
    constexpr int kW = 900, kH = 640;
    if (!text::init()) {
        std::fprintf(stderr, "fonts not available\n");
        return 2;
    }
    i18n::set_language("de");
    text::set_language("de");
    // The window surface of an X11 window without alpha.
    SDL_Surface* surf = SDL_CreateSurface(kW, kH, SDL_PIXELFORMAT_XRGB8888);
    SDL_Renderer* ren = surf ? SDL_CreateSoftwareRenderer(surf) : nullptr;
    gpu::Ctx* ctx = ren ? gpu::create(ren) : nullptr;
    if (!ctx) {
        std::fprintf(stderr, "no software renderer: %s\n", SDL_GetError());
        return 2;
    }
    gpu::use(ctx);
    auto st = std::make_unique<app::State>();
    app::S = st.get();
    app::V = st->cur = &st->main;
    st->rng.seed(12345);
    app::View& v = st->main;
    v.visible = true;
    v.renderer = ren;
    v.ctx = ctx;
    v.out_w = kW;
    v.out_h = kH;
    v.ui = app::layout::main_ui(kW, kH, 1.f);

    app::State& s = *st;
    s.now = 10.f;
    s.mode = app::Mode::Busy;
    s.work.job = std::make_unique<app::Job>();
    s.work.job->task.kind = app::TaskKind::Pack;
    s.work.job->progress.name.set("big/noise.txt");
    s.work.started_at = s.now;
    s.work.batch_size = 1;
    s.work.pile_count = 6;
    s.react_at = s.now - 0.3f;

    constexpr float dt = 1.f / 30.f;
    std::vector<double> cost;
    double pixels = 0.0;
    for (int i = 0; i < frames; ++i) {
        s.now += dt;
        s.dt = dt;
        s.work.job->progress.files = i / 10;
        s.work.progress_shown = static_cast<float>(i) / static_cast<float>(frames);
        const double t0 = thread_ms();
        gpu::begin_frame();
        v.buttons.clear();
        gpu::record_frame();
        app::draw_backdrop(v, true);
        app::draw_scene(dt);
        app::draw_confetti(dt);
        app::draw_xp_bar(dt);
        const std::vector<SDL_Rect> rects = gpu::finish_frame(kW, kH, std::getenv("HOKI_SDL_COPY") ? nullptr : surf);
        SDL_FlushRenderer(ren);
        const double t1 = thread_ms();
        if (i >= 30) cost.push_back(t1 - t0);  // the first second fills the caches
        for (const SDL_Rect& r : rects) pixels += static_cast<double>(r.w) * r.h;
    }
    double sum = 0.0;
    for (double c : cost) sum += c;
    std::printf("%zu frames: median %.2f ms, p95 %.2f ms, mean %.2f ms; %.0f pixels a frame to the screen\n",
                cost.size(), at(cost, 0.5), at(cost, 0.95), sum / static_cast<double>(cost.size()),
                pixels / frames);
    // The last frame as a picture to look at: scene_cost <frames> <file.png>.
    if (argc > 2) {
        cairo_surface_t* png = cairo_image_surface_create_for_data(
            static_cast<unsigned char*>(surf->pixels), CAIRO_FORMAT_RGB24, kW, kH, surf->pitch);
        cairo_surface_write_to_png(png, argv[2]);
        cairo_surface_destroy(png);
    }
    s.work.job.reset();
    app::S = nullptr;
    app::V = nullptr;
    st.reset();
    gpu::destroy(ctx);
    SDL_DestroyRenderer(ren);
    SDL_DestroySurface(surf);
    return 0;
}
