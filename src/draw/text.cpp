// Text layout and rasterisation: embedded Noto faces in a per-language
// fallback chain, lazily loaded system faces for anything else, FriBidi for
// the visual order of the runs, HarfBuzz for shaping and FreeType for the
// glyph bitmaps.
#include "draw/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numeric>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include "draw/embedded.h"
#include "draw/text_probe.h"
#include "draw/text_sysfonts.h"
#include "store/logger.h"

namespace text {
namespace {

// Regular faces in load order, which is also the default fallback order.
const char* const kEmbedded[] = {
    "NotoSans-Regular.ttf",          "NotoSansArabic-Regular.ttf",    "NotoSansHebrew-Regular.ttf",
    "NotoSansDevanagari-Regular.ttf", "NotoSansBengali-Regular.ttf",  "NotoSansGujarati-Regular.ttf",
    "NotoSansGurmukhi-Regular.ttf",  "NotoSansTamil-Regular.ttf",     "NotoSansTelugu-Regular.ttf",
    "NotoSansKannada-Regular.ttf",   "NotoSansMalayalam-Regular.ttf", "NotoSansSinhala-Regular.ttf",
    "NotoSansThai-Regular.ttf",      "NotoSansLao-Regular.ttf",       "NotoSansKhmer-Regular.ttf",
    "NotoSansMyanmar-Regular.ttf",   "NotoSansGeorgian-Regular.ttf",  "NotoSansArmenian-Regular.ttf",
    "NotoSansEthiopic-Regular.ttf",  "NotoSansCJKJP-Sub-Regular.otf", "NotoSansCJKSC-Sub-Regular.otf",
    "NotoSansCJKTC-Sub-Regular.otf", "NotoSansCJKKR-Sub-Regular.otf",
};
// init succeeds only when this many embedded faces and the bold face have opened.
constexpr std::size_t kEmbeddedCount = sizeof(kEmbedded) / sizeof(kEmbedded[0]);
const char* const kBoldName = "NotoSans-Bold.ttf";
// Caps the system faces loaded in a run. Faces that were opened but lacked the wanted character
// count too.
constexpr std::size_t kMaxSystemFaces = 24;

// Owns a FreeType face and a HarfBuzz font made from it. The destructor frees the font before the
// face, and copying is forbidden so each handle is freed once. size remembers the last size set,
// so set_size can skip repeated work.
struct Face {
    std::string name;
    FT_Face face = nullptr;
    hb_font_t* hb = nullptr;
    int32_t size = 0;  // 26.6 character size last set, 0 = never

    Face(std::string n, FT_Face f) : name(std::move(n)), face(f), hb(hb_ft_font_create_referenced(f)) {}
    ~Face() {
        if (hb) hb_font_destroy(hb);
        if (face) FT_Done_Face(face);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
};

// One shaped glyph in 26.6 units (1/64 pixel). embolden marks a glyph asked for in bold but taken
// from a face other than the bold one, to be thickened when rasterised.
struct Glyph {
    Face* face = nullptr;
    uint32_t glyph = 0;
    int32_t x = 0;  // 26.6, pen position plus x offset
    int32_t y = 0;  // 26.6, y offset, positive upwards
    bool embolden = false;
};

struct Layout {
    std::vector<Glyph> glyphs;
    int32_t advance = 0;  // 26.6
    int32_t ascent = 0;   // 26.6
    int32_t descent = 0;  // 26.6, positive below the baseline
};

// Owns one HarfBuzz buffer, reused by shape for every sub-run.
struct HbBuffer {
    hb_buffer_t* b = hb_buffer_create();
    ~HbBuffer() { hb_buffer_destroy(b); }
};

// g_m guards all the state below. Every public function that touches it takes the lock, and the
// helpers here expect it to be held.
std::mutex g_m;
FT_Library g_lib = nullptr;
std::vector<std::unique_ptr<Face>> g_faces;
std::unique_ptr<Face> g_bold;
std::string g_lang;
// Non-owning fallback order over g_faces, rebuilt by build_chain.
std::vector<Face*> g_chain;
// g_sys owns the loaded system faces. g_sys_candidates is filled by one scan, and g_sys_next
// indexes the next candidate to try.
std::vector<std::unique_ptr<Face>> g_sys;
std::vector<std::string> g_sys_candidates;
std::size_t g_sys_next = 0;
bool g_sys_scanned = false;

// ---------------------------------------------------------------- characters

// Decodes the character at s[i] and moves i past it. A sequence cut off by the
// end of the string yields the bits read so far; a stray byte stands for itself.
uint32_t next_char(const std::string& s, std::size_t& i) {
    // Requires i < s.size(). For "é", the bytes 0xC3 0xA9 give 0x03 shifted left by 6 and ORed
    // with 0x29, which is 0xE9. Continuation bytes, and 0xF8 to 0xFF, pass through as their own
    // values.
    const auto b = static_cast<unsigned char>(s[i++]);
    int more = 0;
    uint32_t cp = b;
    if (b >= 0xF0 && b < 0xF8) {
        more = 3;
        cp = b & 0x07;
    } else if (b >= 0xE0) {
        more = b < 0xF0 ? 2 : 0;
        if (more) cp = b & 0x0F;
    } else if (b >= 0xC0) {
        more = 1;
        cp = b & 0x1F;
    }
    for (; more > 0 && i < s.size(); --more) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

// Joiners, combining accents, Devanagari dandas and variation selectors stay
// with the face of the character before them.
bool joins_previous(uint32_t cp) {
    // The space is included, so spaces keep the face of the text before them and do not split
    // sub-runs. covers skips these characters too.
    return cp == 0x20 || cp == 0x200C || cp == 0x200D || (cp >= 0x300 && cp <= 0x36F) || cp == 0x964 ||
           cp == 0x965 || (cp >= 0xFE00 && cp <= 0xFE0F);
}

// Invisible bidi controls (marks, embeddings, overrides, isolates): no font
// needs a glyph for them, so they never choose a face; they ride with the
// text around them.
bool bidi_control(uint32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

bool paragraph_separator(uint32_t cp) { return fribidi_get_bidi_type(cp) == FRIBIDI_TYPE_BS; }

// The characters of the text's first line (up to the first paragraph
// separator) and, when asked, the byte offset of each; returns the byte
// offset where that line ends.
std::size_t first_line(const std::string& s, std::vector<FriBidiChar>* chars, std::vector<std::size_t>* offsets) {
    // chars must not be null, while offsets may be. The returned end excludes the separator.
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        const uint32_t cp = next_char(s, i);
        if (paragraph_separator(cp)) return at;
        chars->push_back(cp);
        if (offsets) offsets->push_back(at);
    }
    return i;
}

// ---------------------------------------------------------------- faces

std::unique_ptr<Face> open_memory(const char* name) {
    // Logs and returns null when the blob is absent or unreadable. FreeType reads the blob in
    // place, so the embedded data must outlive the face.
    const embedded::Blob blob = embedded::get(name);
    if (blob.data == nullptr) {
        logger::error(std::string("Schrift fehlt im Programm: ") + name);
        return nullptr;
    }
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(g_lib, blob.data, static_cast<FT_Long>(blob.size), 0, &f) != 0) {
        logger::error(std::string("FreeType kann die Schrift nicht lesen: ") + name);
        return nullptr;
    }
    return std::make_unique<Face>(name, f);
}

// Glyph index 0 is FreeType's missing glyph.
bool has_glyph(const Face* f, uint32_t cp) { return FT_Get_Char_Index(f->face, cp) != 0; }

// At 72 dpi one point is one pixel, so size is the pixel height in 26.6. A bitmap-only face keeps
// its sizes, but HarfBuzz is still told of the change.
void set_size(Face* f, int32_t size) {
    if (f->size == size) return;
    if (FT_IS_SCALABLE(f->face)) FT_Set_Char_Size(f->face, 0, size, 72, 72);
    hb_ft_font_changed(f->hb);
    f->size = size;
}

// 16.5 px gives 1056, and the result is never below 1.
int32_t size_26_6(float px) { return std::max<int32_t>(1, static_cast<int32_t>(std::lroundf(px * 64.0f))); }

// Keeps g_faces order, except that the faces matching the language's prefix move to index 1, right
// after the first face. For "ko" the KR face comes second, while the JP, SC and TC faces keep
// their places at the end. Codes match exactly, so "zh_HK" gets no preference.
void build_chain() {
    g_chain.clear();
    const char* prefix = nullptr;
    if (g_lang == "ja") prefix = "NotoSansCJKJP";
    else if (g_lang == "zh_TW") prefix = "NotoSansCJKTC";
    else if (g_lang == "ko") prefix = "NotoSansCJKKR";
    else if (g_lang == "zh") prefix = "NotoSansCJKSC";
    std::vector<Face*> preferred;
    for (const auto& f : g_faces) {
        if (prefix != nullptr && f->name.starts_with(prefix)) preferred.push_back(f.get());
        else g_chain.push_back(f.get());
    }
    g_chain.insert(g_chain.begin() + std::min<std::size_t>(1, g_chain.size()), preferred.begin(), preferred.end());
}

// Loads system faces one at a time until one has the character, never more
// than kMaxSystemFaces in the whole run and never the same file twice.
Face* system_face_for(uint32_t cp) {
    // The directory scan happens on the first miss, not at init.
    if (!g_sys_scanned) {
        g_sys_scanned = true;
        g_sys_candidates = sysfonts::scan(sysfonts::default_dirs());
    }
    // Each candidate is tried once per run. Files FreeType cannot open are skipped without
    // counting toward the cap. Faces without the character stay loaded, and face_for checks them
    // before loading more.
    while (g_sys_next < g_sys_candidates.size() && g_sys.size() < kMaxSystemFaces) {
        const std::string& path = g_sys_candidates[g_sys_next++];
        FT_Face f = nullptr;
        if (FT_New_Face(g_lib, path.c_str(), 0, &f) != 0) continue;
        g_sys.push_back(std::make_unique<Face>(path, f));
        Face* face = g_sys.back().get();
        if (has_glyph(face, cp)) {
            logger::info("Ersatzschrift vom System: " + path);
            return face;
        }
    }
    return nullptr;
}

// Priority runs: the bold face when bold is asked and it has the glyph, then the chain, loaded
// system faces, newly loaded ones, then current (so an uncovered character does not split a
// sub-run), then the chain's first face. The result is null only with an empty chain.
Face* face_for(uint32_t cp, bool bold, Face* current) {
    if (bold && g_bold && has_glyph(g_bold.get(), cp)) return g_bold.get();
    for (Face* f : g_chain) {
        if (has_glyph(f, cp)) return f;
    }
    for (const auto& f : g_sys) {
        if (has_glyph(f.get(), cp)) return f.get();
    }
    if (Face* f = system_face_for(cp)) return f;
    if (current != nullptr) return current;
    return g_chain.empty() ? nullptr : g_chain.front();
}

// ---------------------------------------------------------------- layout

struct Run {
    // Inclusive range of logical character indices.
    std::size_t first = 0;  // character indices, logical order
    std::size_t last = 0;
    bool rtl = false;
};

struct SubRun {
    // Byte range of s shaped with one face.
    std::size_t offset = 0;  // bytes
    std::size_t length = 0;
    Face* face = nullptr;
};

// Level runs of the paragraph in visual order.
std::vector<Run> visual_runs(const std::vector<FriBidiChar>& chars) {
    // FriBidi gives each character a level, and map holds the logical index at each visual
    // position. If either step fails, the line counts as all left to right in logical order.
    // Neighbouring visual positions join a run when their levels match and their logical indices
    // follow on in the run's direction. "ab" followed by two Hebrew letters gives map 0, 1, 3, 2
    // and the runs {0..1, ltr} and {2..3, rtl}.
    const auto n = static_cast<FriBidiStrIndex>(chars.size());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size(), 0);
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    // The paragraph direction comes from the first strong character, and is otherwise left to
    // right.
    FriBidiParType dir = FRIBIDI_PAR_ON;  // first strong character decides, else left to right
    std::vector<FriBidiStrIndex> map(chars.size());
    std::iota(map.begin(), map.end(), 0);
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data()) == 0 ||
        fribidi_reorder_line(0, types.data(), n, 0, dir, levels.data(), nullptr, map.data()) == 0) {
        std::fill(levels.begin(), levels.end(), 0);
        std::iota(map.begin(), map.end(), 0);
    }
    std::vector<Run> runs;
    for (std::size_t v = 0; v < chars.size(); ++v) {
        const auto l = static_cast<std::size_t>(map[v]);
        const bool rtl = (levels[l] & 1) != 0;
        if (!runs.empty()) {
            Run& r = runs.back();
            const std::size_t prev = static_cast<std::size_t>(map[v - 1]);
            if (levels[prev] == levels[l] && (rtl ? l + 1 == prev : prev + 1 == l)) {
                r.first = std::min(r.first, l);
                r.last = std::max(r.last, l);
                continue;
            }
        }
        runs.push_back({l, l, rtl});
    }
    return runs;
}

// Shapes only the first line. Each visual run is cut into sub-runs of one face, each sub-run is
// shaped by HarfBuzz, and its glyphs are placed at the running pen. ascent and descent are the
// largest among the faces used.
Layout shape(const std::string& s, float px, bool bold) {
    Layout out;
    if (s.empty()) return out;

    // One line: the text up to the first paragraph separator.
    std::vector<FriBidiChar> chars;
    std::vector<std::size_t> offsets;  // byte offset of every character, then the end
    const std::size_t end = first_line(s, &chars, &offsets);
    if (chars.empty()) return out;
    offsets.push_back(end);

    const int32_t size = size_26_6(px);
    HbBuffer buf;
    int32_t pen = 0;
    for (const Run& run : visual_runs(chars)) {
        std::vector<SubRun> subs;
        for (std::size_t c = run.first; c <= run.last; ++c) {
            const std::size_t len = offsets[c + 1] - offsets[c];
            // Joiners, accents, spaces and bidi controls extend the current sub-run, whichever
            // face would cover them.
            if (!subs.empty() && (joins_previous(chars[c]) || bidi_control(chars[c]))) {
                subs.back().length += len;
                continue;
            }
            // A control that opens a run gets no face yet. The next character supplies it below,
            // so the control joins that character's sub-run.
            if (bidi_control(chars[c])) {  // at the start of a run: the next character picks the face
                subs.push_back({offsets[c], len, nullptr});
                continue;
            }
            if (!subs.empty() && subs.back().face == nullptr) {
                subs.back().length += len;
                subs.back().face = face_for(chars[c], bold, nullptr);
                continue;
            }
            Face* f = face_for(chars[c], bold, subs.empty() ? nullptr : subs.back().face);
            if (!subs.empty() && subs.back().face == f) subs.back().length += len;
            else subs.push_back({offsets[c], len, f});
        }
        // A run made only of bidi controls still has no face, so it takes the first chain face.
        for (SubRun& sub : subs)
            if (sub.face == nullptr) sub.face = g_chain.empty() ? nullptr : g_chain.front();
        // Sub-runs are collected in logical order. Reversing a right-to-left run puts them left to
        // right, and HarfBuzz already returns each sub-run's glyphs in visual order.
        if (run.rtl) std::reverse(subs.begin(), subs.end());

        for (const SubRun& sub : subs) {
            if (sub.face == nullptr) continue;
            Face* f = sub.face;
            set_size(f, size);
            out.ascent = std::max<int32_t>(out.ascent, static_cast<int32_t>(f->face->size->metrics.ascender));
            out.descent = std::max<int32_t>(out.descent, static_cast<int32_t>(-f->face->size->metrics.descender));

            hb_buffer_clear_contents(buf.b);
            // The whole string goes in, with only this sub-run as the item. HarfBuzz can then use
            // the neighbouring text as context, and clusters are byte offsets into s.
            hb_buffer_add_utf8(buf.b, s.data(), static_cast<int>(s.size()), static_cast<unsigned>(sub.offset),
                               static_cast<int>(sub.length));
            hb_buffer_set_direction(buf.b, run.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_guess_segment_properties(buf.b);
            hb_shape(f->hb, buf.b, nullptr, 0);

            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf.b, &count);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.b, &count);
            // Glyphs not taken from the bold face are thickened later, and each such glyph's
            // advance gains 64 (one pixel) to make room.
            const bool embolden = bold && f != g_bold.get();
            for (unsigned g = 0; g < count; ++g) {
                out.glyphs.push_back({f, info[g].codepoint, pen + pos[g].x_offset, pos[g].y_offset, embolden});
                pen += pos[g].x_advance + (embolden ? 64 : 0);
            }
        }
    }
    out.advance = pen;
    return out;
}

// ---------------------------------------------------------------- rasterising

int32_t ceil_px(int32_t v) { return (v + 63) >> 6; }

// Adds coverage into dst, clipped and saturating at 255, so overlapping glyphs do not wrap. A
// negative pitch means rows stored bottom up. Mono bitmaps hold one bit per pixel, highest bit
// first, and other pixel modes add nothing.
void blit(const FT_Bitmap& bm, int left, int top, Bitmap& dst) {
    for (unsigned r = 0; r < bm.rows; ++r) {
        const int y = top + static_cast<int>(r);
        if (y < 0 || y >= dst.h) continue;
        const unsigned char* row =
            bm.pitch >= 0 ? bm.buffer + r * bm.pitch : bm.buffer + (bm.rows - 1 - r) * static_cast<unsigned>(-bm.pitch);
        for (unsigned c = 0; c < bm.width; ++c) {
            const int x = left + static_cast<int>(c);
            if (x < 0 || x >= dst.w) continue;
            unsigned v = 0;
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) v = row[c];
            else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) v = (row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
            if (v == 0) continue;
            uint8_t& d = dst.alpha[static_cast<std::size_t>(y) * dst.w + x];
            d = static_cast<uint8_t>(std::min(255u, d + v));
        }
    }
}

// Needs a non-empty chain. The first chain face's metrics are included, so even empty text gets at
// least that face's line height; an ascent of 980 in 26.6 rounds up to a baseline of 16. The width
// is the advance rounded up plus three spare columns, and at least 1.
Bitmap rasterise(const Layout& lay, float px) {
    Bitmap bmp;
    const int32_t size = size_26_6(px);
    int32_t ascent = lay.ascent, descent = lay.descent;
    Face* first = g_chain.front();
    set_size(first, size);
    ascent = std::max<int32_t>(ascent, static_cast<int32_t>(first->face->size->metrics.ascender));
    descent = std::max<int32_t>(descent, static_cast<int32_t>(-first->face->size->metrics.descender));

    bmp.baseline = ceil_px(ascent);
    bmp.h = bmp.baseline + ceil_px(descent);
    bmp.w = std::max(1, ceil_px(lay.advance) + 3);
    if (bmp.h <= 0) {
        bmp.h = 0;
        bmp.w = 0;
        return bmp;
    }
    bmp.alpha.assign(static_cast<std::size_t>(bmp.w) * bmp.h, 0);

    for (const Glyph& g : lay.glyphs) {
        set_size(g.face, size);
        FT_Face face = g.face->face;
        if (FT_Load_Glyph(face, g.glyph, FT_LOAD_TARGET_LIGHT) != 0) continue;
        if (g.embolden && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(face->glyph);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        // x >> 6 floors the 26.6 pen position to whole pixels. y is positive upwards, so it is
        // subtracted from the baseline row.
        blit(slot->bitmap, (g.x >> 6) + slot->bitmap_left, bmp.baseline - (g.y >> 6) - slot->bitmap_top, bmp);
    }
    return bmp;
}

// The non-owning chain is cleared first. Faces are freed before the FreeType library, because each
// Face destructor calls FT_Done_Face on a face of that library.
void release_all() {
    g_chain.clear();
    g_sys.clear();
    g_bold.reset();
    g_faces.clear();
    if (g_lib) FT_Done_FreeType(g_lib);
    g_lib = nullptr;
}

}  // namespace

// A failure partway through leaves g_lib set, so later calls return false without retrying. A
// missing embedded face returns before build_chain, which leaves the chain empty and makes render,
// measure and probe::layout give empty results. When only the bold face is missing the chain is
// still built, and bold text is thickened instead.
bool init() {
    std::lock_guard<std::mutex> lock(g_m);
    // A repeated call reports how the first one went.
    if (g_lib) return g_faces.size() == kEmbeddedCount && g_bold != nullptr;
    if (FT_Init_FreeType(&g_lib) != 0) {
        g_lib = nullptr;
        return false;
    }
    for (const char* name : kEmbedded) {
        std::unique_ptr<Face> f = open_memory(name);
        if (!f) return false;
        g_faces.push_back(std::move(f));
    }
    g_bold = open_memory(kBoldName);
    build_chain();
    return g_bold != nullptr;
}

// Before init the code is only stored, and init's build_chain uses it later.
void set_language(const std::string& code) {
    std::lock_guard<std::mutex> lock(g_m);
    g_lang = code;
    if (g_lib) build_chain();
}

void shutdown() {
    std::lock_guard<std::mutex> lock(g_m);
    release_all();
}

// Without a chain this is px times 1.4, truncated. Otherwise it is the first chain face's ascender
// minus its descender, rounded up.
int line_height(float px) {
    std::lock_guard<std::mutex> lock(g_m);
    if (g_chain.empty()) return static_cast<int>(px * 1.4f);
    Face* f = g_chain.front();
    set_size(f, size_26_6(px));
    const auto& m = f->face->size->metrics;
    return static_cast<int>((m.ascender - m.descender + 63) >> 6);
}

// Checks only the bold face and the chain, never the system faces, and scans the whole string,
// paragraph separators included. Characters up to the space, joiners and bidi controls are
// skipped. The first uncovered character is reported as "U+" with at least four hex digits.
bool covers(const std::string& s, std::string* missing) {
    std::lock_guard<std::mutex> lock(g_m);
    for (std::size_t i = 0; i < s.size();) {
        const uint32_t cp = next_char(s, i);
        if (cp <= 0x20 || joins_previous(cp) || bidi_control(cp)) continue;
        bool found = g_bold && has_glyph(g_bold.get(), cp);
        for (std::size_t k = 0; !found && k < g_chain.size(); ++k) found = has_glyph(g_chain[k], cp);
        if (!found) {
            if (missing) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
                *missing = buf;
            }
            return false;
        }
    }
    return true;
}

Bitmap render(const std::string& s, float px, bool bold) {
    std::lock_guard<std::mutex> lock(g_m);
    if (g_chain.empty()) return {};
    return rasterise(shape(s, px, bold), px);
}

// The advance rounded up, without the three spare columns that rasterise adds.
int measure(const std::string& s, float px, bool bold) {
    std::lock_guard<std::mutex> lock(g_m);
    if (g_chain.empty()) return 0;
    return ceil_px(shape(s, px, bold).advance);
}

namespace probe {

Line layout(const std::string& s, float px, bool bold) {
    std::lock_guard<std::mutex> lock(g_m);
    Line line;
    if (g_chain.empty()) return line;
    const Layout lay = shape(s, px, bold);
    // Faces are reported by name, so the result holds no pointers into the guarded state.
    for (const Glyph& g : lay.glyphs) line.glyphs.push_back({g.face->name, g.glyph, g.x, g.y, g.embolden});
    line.advance = lay.advance;
    return line;
}

std::vector<std::string> chain() {
    std::lock_guard<std::mutex> lock(g_m);
    std::vector<std::string> names;
    for (const Face* f : g_chain) names.push_back(f->name);
    return names;
}

int system_faces() {
    std::lock_guard<std::mutex> lock(g_m);
    return static_cast<int>(g_sys.size());
}

}  // namespace probe
// Returns the logical character indices of the first line in left-to-right screen order; for the
// example at visual_runs that is 0, 1, 3, 2. It takes no lock, since it reads no shared state.
std::vector<int> visual_order(const std::string& s) {
    std::vector<FriBidiChar> chars;
    first_line(s, &chars, nullptr);
    std::vector<int> order;
    for (const Run& run : visual_runs(chars)) {
        if (run.rtl)
            for (std::size_t c = run.last + 1; c-- > run.first;) order.push_back(static_cast<int>(c));
        else
            for (std::size_t c = run.first; c <= run.last; ++c) order.push_back(static_cast<int>(c));
    }
    return order;
}

}  // namespace text
