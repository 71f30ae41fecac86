// Artwork exporters. Each picture is drawn by the real drawing layer on SDL's
// software renderer, read back and written as PNG with Cairo.
#include "selftest/render_tools.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include <SDL3/SDL.h>
#include <cairo.h>

#include "draw/bunny.h"
#include "draw/gpu.h"

namespace selftest {

namespace {

// Side of each figure in pixels; the absolute x of 384 used for the figures is half of it.
constexpr int kFigureSize = 768;

// Deleters that let unique_ptr release SDL surfaces, renderers and Cairo surfaces on every early
// return.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_DestroySurface(s); }
};
struct RendererFree {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct CairoFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererFree>;
using CairoPtr = std::unique_ptr<cairo_surface_t, CairoFree>;

// A drawing context of its own for the duration of one picture; whatever
// context was current before (the running program's) is current again after.
class ScopedCtx {
public:
    // prev_ is read before the new context is created, so it can be restored; the new one is made
    // current at once.
    explicit ScopedCtx(SDL_Renderer* r) : prev_(gpu::current()), ctx_(gpu::create(r)) { gpu::use(ctx_); }
    // Destroys its own context first, then makes prev_ current again.
    ~ScopedCtx() {
        gpu::destroy(ctx_);
        gpu::use(prev_);
    }
    ScopedCtx(const ScopedCtx&) = delete;
    ScopedCtx& operator=(const ScopedCtx&) = delete;

private:
    gpu::Ctx* prev_;
    gpu::Ctx* ctx_;
};

// Premultiplied ARGB pixels of one n x n picture, row after row.
struct Picture {
    // n is the side; argb holds n*n pixels as 0xAARRGGBB words.
    int n = 0;
    std::vector<uint32_t> argb;
};

// Draws one picture on a background (straight RGBA bytes; alpha 0 for
// transparent) and reads it back. False when SDL fails.
bool render(int n, SDL_Color bg, const std::function<void()>& draw, Picture* out) {
    if (n <= 0) return false;
    SurfacePtr target(SDL_CreateSurface(n, n, SDL_PIXELFORMAT_ARGB8888));
    if (!target) return false;
    RendererPtr renderer(SDL_CreateSoftwareRenderer(target.get()));
    if (!renderer) return false;
    SurfacePtr shot;
    {
        // The context ends with this block, before the renderer it was created for is destroyed.
        ScopedCtx ctx(renderer.get());
        gpu::begin_frame();
        // Clearing with blending off stores bg exactly, alpha 0 included; blending is then turned
        // on so the drawing composes over it.
        SDL_SetRenderDrawBlendMode(renderer.get(), SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer.get(), bg.r, bg.g, bg.b, bg.a);
        SDL_RenderClear(renderer.get());
        SDL_SetRenderDrawBlendMode(renderer.get(), SDL_BLENDMODE_BLEND);
        draw();
        SurfacePtr raw(SDL_RenderReadPixels(renderer.get(), nullptr));
        if (!raw) return false;
        // The read-back may come in another pixel format; it is converted to ARGB8888, or taken
        // over as it is when it already has that format.
        shot.reset(raw->format == SDL_PIXELFORMAT_ARGB8888 ? raw.release()
                                                          : SDL_ConvertSurface(raw.get(), SDL_PIXELFORMAT_ARGB8888));
    }
    if (!shot || shot->w != n || shot->h != n) return false;
    out->n = n;
    out->argb.resize(static_cast<size_t>(n) * n);
    // Copies row by row because the surface pitch may be larger than n*4 bytes.
    for (int y = 0; y < n; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(shot->pixels) +
                                                             static_cast<size_t>(y) * shot->pitch);
        std::memcpy(&out->argb[static_cast<size_t>(y) * n], row, static_cast<size_t>(n) * 4);
    }
    return true;
}

// One premultiplied pixel with every colour channel limited to its alpha.
uint32_t tidy(uint32_t p) {
    // Example: 0x80FF2010 has alpha 0x80, so red 0xFF is cut to 0x80 while green and blue stay,
    // giving 0x80802010.
    const uint32_t a = p >> 24;
    const uint32_t r = std::min((p >> 16) & 0xff, a), g = std::min((p >> 8) & 0xff, a), b = std::min(p & 0xff, a);
    return a << 24 | r << 16 | g << 8 | b;
}

// Writes the picture as PNG: RGB when opaque, else RGBA with straight alpha.
bool write_png(const Picture& pic, const std::string& path, bool opaque) {
    // Cairo's ARGB32 is premultiplied, so the pixels go in as they are and the PNG writer turns
    // them into straight alpha; RGB24 ignores the top byte, which is set to 0xff anyway.
    CairoPtr surf(cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pic.n, pic.n));
    if (cairo_surface_status(surf.get()) != CAIRO_STATUS_SUCCESS) return false;
    // Flush before writing the data directly and mark dirty afterwards, as Cairo requires for
    // direct pixel access.
    cairo_surface_flush(surf.get());
    unsigned char* data = cairo_image_surface_get_data(surf.get());
    const int stride = cairo_image_surface_get_stride(surf.get());
    for (int y = 0; y < pic.n; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < pic.n; ++x) {
            const uint32_t p = pic.argb[static_cast<size_t>(y) * pic.n + x];
            row[x] = opaque ? (p | 0xff000000u) : tidy(p);
        }
    }
    cairo_surface_mark_dirty(surf.get());
    return cairo_surface_write_to_png(surf.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Shared settings for the figures: fixed time and phase, centred at x 384, with a shadow and no
// box; bunny_in fills in the pose.
bunny::Input figure_input() {
    bunny::Input in;
    in.t = 1.f;
    in.phase = 0.6f;
    in.x = 384.f;
    in.y = 660.48f;
    in.size = 422.4f;
    in.look = false;
    in.box = false;
    in.shadow = true;
    in.box_open = -1;
    in.box_dx = 0.62f;
    in.hop = -1.f;
    return in;
}

// The pet's placement scales with n: for n 256, x is 128, y about 238 and size about 169.
bunny::Input pet_input(int n) {
    bunny::Input in;
    in.t = 1.f;
    in.phase = 0.6f;
    in.x = 0.5f * n;
    in.y = 0.93f * n;
    in.size = 0.66f * n;
    in.look = false;
    in.pose = bunny::kIdle;
    in.box = false;
    in.shadow = false;
    in.box_open = -1;
    in.box_dx = 0.62f;
    in.hop = -1.f;
    return in;
}

bool render_pet_picture(int n, Picture* out) {
    const bunny::Input in = pet_input(n);
    return render(n, {0, 0, 0, 0}, [&] { bunny::draw(in); }, out);
}

}  // namespace

// A figure that fails is logged and skipped while the rest are still drawn, so a 1 only says that
// at least one failed.
int render_figures(const std::string& folder) {
    struct Figure {
        const char* name;
        std::function<void()> draw;
    };
    auto bunny_in = [](int pose) {
        bunny::Input in = figure_input();
        in.pose = pose;
        return in;
    };
    // The bag figure is the idle bunny with a box labelled "ZIP", moved left of centre to x
    // 291.84.
    bunny::Input bag = bunny_in(bunny::kIdle);
    bag.box = true;
    bag.label = "ZIP";
    bag.x = 291.84f;
    const Figure figures[] = {
        {"hase", [&] { bunny::draw(bunny_in(bunny::kIdle)); }},
        {"hase-kichert", [&] { bunny::draw(bunny_in(bunny::kGiggle)); }},
        {"hase-schlaeft", [&] { bunny::draw(bunny_in(bunny::kSleep)); }},
        {"oger", [] { bunny::draw_ogre(384.f, 675.84f, 476.16f, 1, 0.f, 1.f); }},
        {"paket", [] { bunny::draw_parcel(384.f, 614.4f, 422.4f, "", 1.f, 0.f); }},
        {"hase-beutel", [&] { bunny::draw(bag); }},
    };
    int result = 0;
    for (const Figure& f : figures) {
        const std::string path = folder + "/" + f.name + ".png";
        Picture pic;
        if (!render(kFigureSize, {246, 246, 250, 255}, f.draw, &pic) || !write_png(pic, path, true)) {
            SDL_Log("Bild nicht geschrieben: %s", path.c_str());
            result = 1;
            continue;
        }
        SDL_Log("%s", path.c_str());
    }
    return result;
}

// Unlike the pet, the icon draws the bunny with its box, at 0.4n left of centre, on a transparent
// background.
int render_icon(const std::string& path, int n) {
    bunny::Input in;
    in.t = 1.f;
    in.phase = 0.6f;
    in.x = 0.4f * n;
    in.y = 0.975f * n;
    in.size = 0.7f * n;
    in.look = false;
    in.pose = bunny::kIdle;
    in.box = true;
    in.box_open = 0;
    in.shadow = false;
    in.box_dx = 0.66f;
    in.hop = -1.f;
    Picture pic;
    if (!render(n, {0, 0, 0, 0}, [&] { bunny::draw(in); }, &pic)) return 1;
    return write_png(pic, path, false) ? 0 : 1;
}

int render_pet(const std::string& path, int n) {
    Picture pic;
    if (!render_pet_picture(n, &pic)) return 1;
    return write_png(pic, path, false) ? 0 : 1;
}

// Undoes premultiplication by dividing each channel by alpha: 0x80402000 gives red 64*255/128 =
// 127 and green 63. Fully transparent pixels become all zero, which avoids dividing by zero, and
// the min caps channels above alpha at 255.
std::vector<uint8_t> render_bunny_rgba(int n) {
    Picture pic;
    if (!render_pet_picture(n, &pic)) return {};
    std::vector<uint8_t> rgba(pic.argb.size() * 4);
    for (size_t i = 0; i < pic.argb.size(); ++i) {
        const uint32_t p = pic.argb[i];
        const uint32_t a = p >> 24;
        uint8_t* o = &rgba[i * 4];
        if (a == 0) {
            o[0] = o[1] = o[2] = o[3] = 0;
            continue;
        }
        const uint32_t c[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
        for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(std::min<uint32_t>(255, c[k] * 255 / a));
        o[3] = static_cast<uint8_t>(a);
    }
    return rgba;
}

}  // namespace selftest
