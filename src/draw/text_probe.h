#pragma once
// A look into the text layout for tests and diagnostics: which face shapes
// which glyph where. Not used by the program itself.

#include <cstdint>
#include <string>
#include <vector>

namespace text::probe {

struct Placed {
    std::string face;   // embedded file name, or the path of a system font
    uint32_t glyph = 0;
    int32_t x = 0;      // 26.6, from the start of the line
    int32_t y = 0;      // 26.6, positive upwards
    bool embolden = false;
};

struct Line {
    std::vector<Placed> glyphs;  // in visual order, left to right
    int32_t advance = 0;         // 26.6
};

// The layout of s as text::render would rasterise it (empty without fonts).
Line layout(const std::string& s, float px, bool bold);

// Names of the faces in the current fallback chain, in order.
std::vector<std::string> chain();

// Number of system fallback faces loaded so far.
int system_faces();

}  // namespace text::probe
