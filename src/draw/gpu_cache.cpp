// The per-context texture cache: creation, insertion, eviction, paintings.

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <cairo.h>

#include "draw/gpu_internal.h"

namespace gpu {

using detail::C;

namespace {

// Paintings up to this many pixels (a backdrop of 1920 x 1080) keep a copy
// of them on a software renderer.
constexpr long kMostKeptPixels = 1920 * 1080;

}  // namespace

namespace detail {

// Returns null for a null renderer or pixel pointer, or a non-positive size, before asking SDL for
// anything.
SDL_Texture* make_texture(SDL_Renderer* r, const void* pixels, int w, int h, int pitch) {
    if (!r || !pixels || w <= 0 || h <= 0) return nullptr;
    SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!tex) return nullptr;
    // If the upload fails, the texture is destroyed here, so a null result never leaves a texture
    // behind.
    if (!SDL_UpdateTexture(tex, nullptr, pixels, pitch)) {
        SDL_DestroyTexture(tex);
        return nullptr;
    }
    SDL_SetTextureScaleMode(tex, SDL_SCALEMODE_LINEAR);
    SDL_SetTextureBlendMode(tex, g_premul);
    return tex;
}

// Paints into a Cairo ARGB32 image and uploads it with the surface's stride as pitch. The surface
// is destroyed on every path, so the texture and the optional copy are all that outlive the call.
SDL_Texture* painted_texture(SDL_Renderer* r, int w, int h, const Painter& paint, std::vector<uint32_t>* pixels) {
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surf);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surf);
    // A null painter leaves the picture as Cairo created it, fully transparent.
    if (paint) paint(cr, w, h);
    cairo_destroy(cr);
    // Flushed so that Cairo has finished all drawing before the raw data is read.
    cairo_surface_flush(surf);
    const unsigned char* data = cairo_image_surface_get_data(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    SDL_Texture* tex = make_texture(r, data, w, h, stride);
    // The copy is made only when the texture exists, so a failed call leaves `pixels` untouched.
    if (tex && pixels) {
        // Cairo's ARGB32 is SDL's ARGB8888: premultiplied 0xAARRGGBB words.
        pixels->resize(static_cast<std::size_t>(w) * h);
        // The stride may be wider than w * 4, so each row's first w * 4 bytes are copied one row
        // at a time, packed in the copy.
        for (int y = 0; y < h; ++y)
            std::memcpy(pixels->data() + static_cast<std::size_t>(y) * w, data + static_cast<std::ptrdiff_t>(y) * stride,
                        static_cast<std::size_t>(w) * 4);
    }
    cairo_surface_destroy(surf);
    return tex;
}

// Sorts entries oldest first, with ties ordered by key so the choice does not depend on cache
// order. For example, 401 entries give drop = 101, leaving 300. Any of those 101 used in the
// current frame is spared, so the cache can stay above kCacheKeep.
void evict(Ctx& ctx) {
    if (ctx.cache.size() <= kCacheMax) return;
    std::vector<std::pair<uint64_t, const std::string*>> order;
    order.reserve(ctx.cache.size());
    for (const auto& kv : ctx.cache) order.emplace_back(kv.second.last_used, &kv.first);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return *a.second < *b.second;
    });
    const std::size_t drop = order.size() - kCacheKeep;
    // Keys are copied out before any erase, because `order` points at keys stored in the cache
    // itself.
    std::vector<std::string> doomed;
    for (std::size_t i = 0; i < drop; ++i) {
        if (order[i].first != ctx.frame) doomed.push_back(*order[i].second);
    }
    for (const auto& key : doomed) {
        auto it = ctx.cache.find(key);
        if (it->second.tex) SDL_DestroyTexture(it->second.tex);
        ctx.cache.erase(it);
    }
}

const Entry* insert(Ctx& ctx, const std::string& key, SDL_Texture* tex, int w, int h, int baseline,
                    std::vector<uint32_t> pixels) {
    // Evicting before the new entry exists means it can never be a victim here.
    evict(ctx);
    Entry& e = ctx.cache[key];
    if (e.tex && e.tex != tex) SDL_DestroyTexture(e.tex);
    // The entry gets the current frame stamp, an empty Ink and a fresh id from next_id.
    e = Entry{tex, w, h, baseline, ctx.frame, Ink{}, ctx.next_id++, std::move(pixels)};
    return &e;
}

// For example, key "ring" at 24 x 24 gives "S24x24|ring", so the same painting at another size
// gets its own entry.
std::string shape_key(const std::string& key, int w, int h) {
    std::string k = "S";
    k += std::to_string(w);
    k += 'x';
    k += std::to_string(h);
    k += '|';
    k += key;
    return k;
}

}  // namespace detail

// Needs a current context, since C is used without a check.
const Entry* shape_entry(const std::string& key, int w, int h, const Painter& paint) {
    const std::string k = detail::shape_key(key, w, h);
    auto it = C->cache.find(k);
    if (it != C->cache.end()) {
        // A hit is stamped with the current frame, so evict will not drop it during this frame.
        it->second.last_used = C->frame;
        return &it->second;
    }
    if (w <= 0 || h <= 0) return nullptr;
    std::vector<uint32_t> pixels;
    // Pixel copies are kept only on the software renderer and up to kMostKeptPixels. A 1920 x 1080
    // painting is kept; a 1921 x 1080 one is not.
    const bool keep = C->software && static_cast<long>(w) * h <= kMostKeptPixels;
    SDL_Texture* tex = detail::painted_texture(C->renderer, w, h, paint, keep ? &pixels : nullptr);
    if (!tex) return nullptr;
    return detail::insert(*C, k, tex, w, h, 0, std::move(pixels));
}

}  // namespace gpu
