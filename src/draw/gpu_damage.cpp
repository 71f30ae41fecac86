// Comparing two frames' drawing calls: which calls the frames share in the
// same order, and the rectangles that cover the rest.

#include <algorithm>
#include <unordered_map>

#include <SDL3/SDL_rect.h>

#include "draw/gpu_damage.h"

namespace gpu {

namespace {

// The changed boxes are gathered on a grid of tiles this many pixels wide;
// the tiles they touch are then joined into rectangles, row runs first and
// equal runs of successive rows into one. A frame with too many rectangles
// tries again with tiles twice as large.
constexpr int kTile = 16;
constexpr int kLargestTile = 256;

bool empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_GetRectUnion(&a, &b, &u);
    return u;
}

// The touched tiles of a grid of cols x rows tiles of size t, as rectangles
// in pixels cut to w x h.
std::vector<SDL_Rect> join_tiles(const std::vector<bool>& on, int cols, int rows, int t, int w, int h) {
    std::vector<SDL_Rect> done;
    // Rectangles still growing downwards: one per run of the last row.
    std::vector<SDL_Rect> open;
    for (int ty = 0; ty <= rows; ++ty) {
        std::vector<SDL_Rect> runs;
        for (int tx = 0; ty < rows && tx < cols;) {
            if (!on[static_cast<std::size_t>(ty * cols + tx)]) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < cols && on[static_cast<std::size_t>(ty * cols + tx)]) ++tx;
            runs.push_back({start * t, ty * t, (tx - start) * t, t});
        }
        std::vector<SDL_Rect> next;
        for (SDL_Rect& run : runs) {
            auto same = std::find_if(open.begin(), open.end(),
                                     [&](const SDL_Rect& o) { return o.x == run.x && o.w == run.w; });
            if (same != open.end()) {
                run.y = same->y;
                run.h = same->h + t;
                open.erase(same);
            }
            next.push_back(run);
        }
        done.insert(done.end(), open.begin(), open.end());
        open.swap(next);
    }
    for (SDL_Rect& r : done) {
        r.w = std::min(r.x + r.w, w) - r.x;
        r.h = std::min(r.y + r.h, h) - r.y;
    }
    return done;
}

}  // namespace

std::vector<SDL_Rect> changed_rects(const std::vector<Mark>& before, const std::vector<Mark>& now, int w, int h,
                                    int most) {
    // The earlier frame's calls by hash, in order; each hash's cursor only
    // moves forward, so the calls matched keep their order in both frames.
    std::unordered_map<uint64_t, std::vector<std::size_t>> where;
    for (std::size_t i = 0; i < before.size(); ++i) where[before[i].hash].push_back(i);
    std::unordered_map<uint64_t, std::size_t> cursor;
    std::vector<bool> kept(before.size(), false);
    std::vector<SDL_Rect> boxes;
    std::size_t last = 0;
    bool any = false;
    for (const Mark& m : now) {
        bool matched = false;
        auto it = where.find(m.hash);
        if (it != where.end()) {
            std::size_t& c = cursor[m.hash];
            while (c < it->second.size() && any && it->second[c] <= last) ++c;
            if (c < it->second.size()) {
                last = it->second[c++];
                kept[last] = true;
                any = matched = true;
            }
        }
        if (!matched) boxes.push_back(m.box);
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!kept[i]) boxes.push_back(before[i].box);

    const SDL_Rect out{0, 0, w, h};
    std::vector<SDL_Rect> cut;
    for (const SDL_Rect& b : boxes) {
        SDL_Rect r;
        if (!empty(b) && SDL_GetRectIntersection(&b, &out, &r)) cut.push_back(r);
    }
    if (cut.empty()) return {};
    const std::size_t cap = static_cast<std::size_t>(std::max(1, most));
    for (int t = kTile; t <= kLargestTile; t *= 2) {
        const int cols = (w + t - 1) / t, rows = (h + t - 1) / t;
        std::vector<bool> on(static_cast<std::size_t>(cols * rows), false);
        for (const SDL_Rect& r : cut)
            for (int ty = r.y / t; ty <= (r.y + r.h - 1) / t; ++ty)
                for (int tx = r.x / t; tx <= (r.x + r.w - 1) / t; ++tx) on[static_cast<std::size_t>(ty * cols + tx)] = true;
        std::vector<SDL_Rect> rects = join_tiles(on, cols, rows, t, w, h);
        if (rects.size() <= cap) return rects;
    }
    SDL_Rect all = cut.front();
    for (const SDL_Rect& r : cut) SDL_GetRectUnion(&all, &r, &all);
    return {all};
}

std::vector<SDL_Rect> keep_whole(std::vector<SDL_Rect> rects, const std::vector<SDL_Rect>& wholes) {
    for (bool joined = true; joined;) {
        joined = false;
        for (const SDL_Rect& whole : wholes) {
            SDL_Rect u{};
            int touched = 0;
            for (const SDL_Rect& r : rects) {
                if (!SDL_HasRectIntersection(&r, &whole)) continue;
                u = touched++ ? unite(u, r) : r;
            }
            if (touched < 2) continue;
            // The union, and whatever it now overlaps, becomes one rectangle.
            for (bool grew = true; grew;) {
                grew = false;
                for (std::size_t i = 0; i < rects.size(); ++i) {
                    if (!SDL_HasRectIntersection(&rects[i], &u)) continue;
                    const SDL_Rect before = u;
                    u = unite(u, rects[i]);
                    rects[i] = rects.back();
                    rects.pop_back();
                    --i;
                    grew = grew || !SDL_RectsEqual(&before, &u);
                }
            }
            rects.push_back(u);
            joined = true;
        }
    }
    return rects;
}

}  // namespace gpu
