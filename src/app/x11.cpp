/*
 * Reaches past SDL to Xlib and the X Shape extension for the pet window: the plain window name, a
 * show with a bounded map wait, the client origin in root coordinates, frame moves, and a shape
 * built from drawn pixels. The library functions are looked up once per process through SDL's
 * loader into one shared table. Every entry point first asks SDL for the window's X11 display and
 * window id, and falls back to the SDL call or returns false when that is missing or a needed
 * function did not resolve. set_shape turns a surface into rectangles with shape_spans and
 * remembers the last outline it sent, so an identical outline is not sent again.
 */
#include "app/x11.h"

#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "store/logger.h"

namespace app::x11 {

namespace {

// The few Xlib and Xext entry points used here, resolved once per process.
struct Lib {
    // Set on the first call of lib() whether or not the loads succeed, so a missing library is not
    // searched for again; a pointer left null marks an entry point that could not be found.
    bool tried = false;
    int (*store_name)(Display*, Window, const char*) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*map_raised)(Display*, Window) = nullptr;
    int (*move)(Display*, Window, int, int) = nullptr;
    Status (*get_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
    Bool (*translate)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    Bool (*shape_query)(Display*, int*, int*) = nullptr;
    void (*shape_rects)(Display*, Window, int, int, int, XRectangle*, int, int, int) = nullptr;
};

// Shared by every function below; it holds only null pointers until lib() has run.
Lib g_lib;

// Result of XShapeQueryExtension per display: 0 unknown, 1 present, -1 absent.
Display* g_shape_display = nullptr;
int g_shape_state = 0;

// The outline last sent, per the window it was sent for.
Window g_last_window = 0;
// Read and written only by set_shape, which compares each new outline with these before sending
// it.
std::vector<Span> g_last_spans;

template <typename F>
void resolve(SDL_SharedObject* so, const char* name, F& fn) {
    // With no library handle the pointer keeps its null value; SDL_LoadFunction also gives null
    // for a name it cannot find.
    if (so) fn = reinterpret_cast<F>(SDL_LoadFunction(so, name));
}

Lib& lib() {
    if (!g_lib.tried) {
        g_lib.tried = true;
        // Both libraries stay open for the life of the process.
        SDL_SharedObject* x = SDL_LoadObject("libX11.so.6");
        resolve(x, "XStoreName", g_lib.store_name);
        resolve(x, "XFlush", g_lib.flush);
        resolve(x, "XMapRaised", g_lib.map_raised);
        resolve(x, "XMoveWindow", g_lib.move);
        resolve(x, "XGetWindowAttributes", g_lib.get_attributes);
        resolve(x, "XTranslateCoordinates", g_lib.translate);
        // libXext is only tried when libX11 opened, so its two pointers stay null otherwise.
        SDL_SharedObject* ext = x ? SDL_LoadObject("libXext.so.6") : nullptr;
        resolve(ext, "XShapeQueryExtension", g_lib.shape_query);
        resolve(ext, "XShapeCombineRectangles", g_lib.shape_rects);
        // Failed loads set SDL's error string; clearing it keeps those messages out of later
        // SDL_GetError reports.
        SDL_ClearError();
    }
    return g_lib;
}

struct Handle {
    Display* display = nullptr;
    Window window = 0;
    explicit operator bool() const { return display && window; }
};

Handle handle_of(SDL_Window* w) {
    Handle h;
    if (!w) return h;
    const SDL_PropertiesID props = SDL_GetWindowProperties(w);
    if (!props) return h;
    // Off X11 these properties are absent, and the defaults null and 0 leave the handle false,
    // which every caller takes as the signal to use SDL alone.
    h.display = static_cast<Display*>(SDL_GetPointerProperty(props, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
    h.window = static_cast<Window>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    return h;
}

bool mapped(const Lib& l, const Handle& h) {
    XWindowAttributes attr{};
    // A failed attribute query counts as unmapped; IsUnviewable (mapped under an unmapped parent)
    // counts as mapped.
    if (!l.get_attributes(h.display, h.window, &attr)) return false;
    return attr.map_state != IsUnmapped;
}

bool has_shape(const Lib& l, Display* d) {
    if (!l.shape_query || !l.shape_rects) return false;
    if (d != g_shape_display) {
        g_shape_display = d;
        int ev = 0, err = 0;
        // Queried again only when a different Display pointer comes in; otherwise the answer for
        // the last display is reused.
        g_shape_state = l.shape_query(d, &ev, &err) ? 1 : -1;
    }
    return g_shape_state > 0;
}

}  // namespace

void plain_title(SDL_Window* window, const char* title) {
    if (!window || !title) return;
    const Handle h = handle_of(window);
    if (!h) return;
    const Lib& l = lib();
    if (l.store_name) l.store_name(h.display, h.window, title);
    if (l.flush) l.flush(h.display);
}

bool client_origin(SDL_Window* window, int* x, int* y) {
    if (!window) return false;
    const Handle h = handle_of(window);
    // lib() is only loaded when the window has an X11 handle; otherwise g_lib is read, and the !h
    // test below returns before any pointer in it is used.
    const Lib& l = h ? lib() : g_lib;
    if (!h || !l.translate || !l.get_attributes) return false;
    XWindowAttributes attr{};
    if (!l.get_attributes(h.display, h.window, &attr)) return false;
    Window child = 0;
    // Translating the window's own (0, 0) into the root window's coordinates gives the client
    // area's origin without the frame; the child window output is not used.
    return l.translate(h.display, h.window, attr.root, 0, 0, x, y, &child) != 0;
}

void move_frame(SDL_Window* window, int x, int y) {
    if (!window) return;
    const Handle h = handle_of(window);
    const Lib& l = h ? lib() : g_lib;
    if (!h || !l.move || !l.flush) {
        SDL_SetWindowPosition(window, x, y);
        return;
    }
    l.move(h.display, h.window, x, y);
    l.flush(h.display);
}

void show_window(SDL_Window* window, int x, int y, bool framed) {
    if (!window) return;
    const Handle h = handle_of(window);
    const Lib& l = h ? lib() : g_lib;
    if (!h || !l.map_raised || !l.get_attributes || !l.flush || !l.move) {
        SDL_ShowWindow(window);
        SDL_SetWindowPosition(window, x, y);
        return;
    }
    // Mapped already, SDL_ShowWindow skips its unbounded wait for MapNotify
    // (and the position SDL keeps pending for hidden windows, given again below).
    if (!mapped(l, h)) {
        // Moving while still unmapped sets the position the window manager sees when the window is
        // mapped.
        l.move(h.display, h.window, x, y);
        l.map_raised(h.display, h.window);
        l.flush(h.display);
        const Uint64 start = SDL_GetTicks();
        // Polls the map state every 5 ms for at most 2000 ms of SDL ticks.
        while (!mapped(l, h)) {
            if (SDL_GetTicks() - start >= 2000) {
                // SDL takes the window as shown when the map finally arrives.
                logger::warn("X11: MapNotify blieb 2 s aus");
                // On timeout SDL_ShowWindow is skipped, so the caller goes on with a window that
                // is not visible yet.
                return;
            }
            SDL_Delay(5);
        }
    }
    SDL_ShowWindow(window);
    // For a framed window (x, y) was already given to X11 as the frame's place; SDL's client-area
    // position is only set for unframed ones.
    if (!framed) SDL_SetWindowPosition(window, x, y);
}

std::vector<Span> shape_spans(const std::uint32_t* pixels, int src_w, int src_h, int pitch, int dst_w, int dst_h) {
    std::vector<Span> done;
    if (!pixels || src_w <= 0 || src_h <= 0 || dst_w <= 0 || dst_h <= 0) return done;
    std::vector<Span> open, row;
    for (int y = 0; y < dst_h; ++y) {
        // Nearest-neighbour sampling in 64-bit arithmetic: with src_h 100 and dst_h 150, row 149
        // reads source row 149 * 100 / 150 = 99, so the last source row is never passed.
        const int sy = static_cast<int>(static_cast<long long>(y) * src_h / dst_h);
        const auto* line = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(pixels) +
                                                                  static_cast<long long>(sy) * pitch);
        row.clear();
        int start = -1;
        // x runs one step past the last column, where inside stays false, so a run touching the
        // right edge is closed too.
        for (int x = 0; x <= dst_w; ++x) {
            bool inside = false;
            if (x < dst_w) {
                const int sx = static_cast<int>(static_cast<long long>(x) * src_w / dst_w);
                // The top byte of an ARGB8888 pixel read as a 32-bit word is its alpha; any
                // non-zero alpha counts as inside.
                inside = (line[sx] >> 24) != 0;
            }
            if (inside && start < 0) start = x;
            if (!inside && start >= 0) {
                row.push_back({start, y, x - start, 1});
                start = -1;
            }
        }
        // Runs merge only when the whole row matches the open band run for run. Three rows each
        // with one run at x 3, w 4 give one Span {3, y0, 4, 3}; a following row with two runs
        // closes that band.
        bool same = row.size() == open.size();
        for (std::size_t i = 0; same && i < row.size(); ++i)
            same = row[i].x == open[i].x && row[i].w == open[i].w;
        if (same) {
            for (Span& s : open) ++s.h;
        } else {
            done.insert(done.end(), open.begin(), open.end());
            open = row;
        }
    }
    // The band still open after the last row is flushed; rows without runs simply match an empty
    // band.
    done.insert(done.end(), open.begin(), open.end());
    return done;
}

void set_shape(SDL_Window* window, SDL_Surface* shape) {
    if (!window || !shape) return;
    const Handle h = handle_of(window);
    const Lib& l = h ? lib() : g_lib;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    // No X11 handle, no Shape extension or function, or a zero-sized window hands the surface to
    // SDL_SetWindowShape instead.
    if (!h || !has_shape(l, h.display) || ww < 1 || wh < 1) {
        SDL_SetWindowShape(window, shape);
        return;
    }
    SDL_Surface* argb = shape->format == SDL_PIXELFORMAT_ARGB8888 ? shape
                                                                   : SDL_ConvertSurface(shape, SDL_PIXELFORMAT_ARGB8888);
    if (!argb) return;
    std::vector<Span> spans;
    if (SDL_LockSurface(argb)) {
        // Spans are scaled to the window size, not the surface size. If locking fails, spans stays
        // empty and that empty outline is what gets compared and sent.
        spans = shape_spans(static_cast<const std::uint32_t*>(argb->pixels), argb->w, argb->h, argb->pitch, ww, wh);
        SDL_UnlockSurface(argb);
    }
    if (argb != shape) SDL_DestroySurface(argb);
    // An unchanged outline is not sent again: every new shape makes the
    // server expose the window and whatever lies below it.
    if (h.window == g_last_window && spans == g_last_spans) return;
    // The cache is updated before sending, so the next call compares against this outline.
    g_last_window = h.window;
    g_last_spans = spans;
    std::vector<XRectangle> rects;
    rects.reserve(spans.size());
    for (const Span& s : spans)
        rects.push_back({static_cast<short>(s.x), static_cast<short>(s.y), static_cast<unsigned short>(s.w),
                         static_cast<unsigned short>(s.h)});
    // Bounding shape: what is drawn; input shape: what takes the pointer.
    l.shape_rects(h.display, h.window, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                  Unsorted);
    l.shape_rects(h.display, h.window, ShapeInput, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                  Unsorted);
    l.flush(h.display);
}

}  // namespace app::x11
