// The main window's drawing helpers shared by the side panel, the scene and
// the overlays: cards, pills, chip rows, fitted text, checksum lines, the
// password field, and the colours and label lists they use. UI thread only;
// everything draws into the view being drawn (V).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>

#include "app/ids.h"
#include "draw/gpu.h"

namespace app {

inline constexpr gpu::RGBA kText{0.93f, 0.94f, 0.98f, 1.f};
inline constexpr gpu::RGBA kMuted{0.8f, 0.82f, 0.92f, 1.f};
inline constexpr gpu::RGBA kRed{1.f, 0.36f, 0.42f, 1.f};
inline constexpr gpu::RGBA kPink{1.f, 0.38f, 0.66f, 1.f};
inline constexpr gpu::RGBA kViolet{0.58f, 0.4f, 1.f, 1.f};
inline constexpr gpu::RGBA kTeal{0.2f, 0.88f, 0.82f, 1.f};

// The split sizes by `split` setting (kSplitSizes) live in app/tasks.h.

// One line of a file list (the stage and the browse list).
struct Row {
    std::string name;
    std::string size;    // empty for folders
    bool folder = false;
    std::int32_t id = 0; // 0: not clickable, else nth(Id::Row, index)
    bool selected = false;
    std::int32_t remove_id = 0;  // not 0 (nth(Id::Unstage, index)): a ✕ at the row's end takes it off the list
};

// A rectangle in render pixels.
struct Box {
    float x = 0.f;
    float y = 0.f;
    float w = 0.f;
    float h = 0.f;
};

// L x ui, times the text scale when that is above 1 (lengths that grow with
// the text).
float scaled(float length);

std::vector<std::string> format_labels();
std::vector<std::string> strength_labels();
std::vector<std::string> split_labels();

// The colour ramp teal -> violet -> pink -> teal over one unit of x.
gpu::RGBA spectrum(float x);

void card(const Box& r, const std::string& name, float alpha);
// The card's painting on w x h at the origin: translucent night blue with a
// faint sheen and a thin outline.
void paint_card(cairo_t* cr, double w, double h, double radius, float alpha);
void pill(const Box& r, const std::string& text, bool selected, std::int32_t id, float size, bool interactive);
// Result of chip_row: the bottom of its last line and the x after its last chip.
struct ChipEnd {
    float bottom = 0.f;
    float x = 0.f;
};
ChipEnd chip_row(const char* label_key, int count, const std::vector<std::string>& labels, int selected,
                 std::int32_t first_id, float x, float y, float min_w, float avail_w);
float chip_block_h(const std::vector<std::string>& labels, float min_w, float avail_w);
// The text, shortened in the middle with "…" until it fits max_w.
std::string fit(const std::string& text, float size, float max_w, bool bold);
void hash_line(float x, float y, float w, const std::string& label, const std::string& value, std::int32_t id);
void password_field(const Box& r, bool enabled);
float button_w(const std::string& text, float size, float min_w);
void copy_text(const std::string& text);

}  // namespace app
