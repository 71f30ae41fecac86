#pragma once
// Text: fonts compiled into the program (with a lazy fallback to system
// fonts), bidirectional layout, shaping and rasterisation into an 8-bit
// coverage bitmap. Every function locks the module mutex; callers are the UI
// thread and the start-up code.

#include <cstdint>
#include <string>
#include <vector>

namespace text {

// One rasterised line. 0 x 0 when nothing could be laid out.
struct Bitmap {
    int32_t w = 0;
    int32_t h = 0;
    int32_t baseline = 0;          // pixels from the top row to the baseline
    std::vector<uint8_t> alpha;    // w * h coverage values, rows top to bottom
};

// Starts FreeType and opens the embedded faces. True when all regular faces
// and the bold face are loaded; a second call after success returns true.
bool init();

// Stores the UI language code ("ja", "zh_TW", "ko", "zh", ...) and rebuilds
// the fallback chain when fonts are loaded (it decides the preferred CJK face).
void set_language(const std::string& code);

// Releases every face and FreeType.
void shutdown();

// Line height in pixels of the primary face at size px (px * 1.4 without fonts).
int line_height(float px);

// True when every relevant character of s has a glyph in the bold face or in a
// face of the current chain; otherwise writes the first missing character as
// "U+%04X" to *missing (when not null) and returns false.
bool covers(const std::string& s, std::string* missing);

// Lays s out as one line at px pixels (72 dpi) and rasterises it.
Bitmap render(const std::string& s, float px, bool bold);

// The characters of s (indices of its code points in logical order) in the
// order they are drawn from left to right, by the bidirectional algorithm
// with the first strong character deciding the line's direction. Needs no
// fonts; the text up to the first paragraph separator.
std::vector<int> visual_order(const std::string& s);

// Advance width of the laid-out line in whole pixels, rounded up; 0 without fonts.
int measure(const std::string& s, float px, bool bold);

}  // namespace text
