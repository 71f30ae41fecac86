// Pieces of the side panel shared by its files: the list with its
// scrollbar, the footer row, and the two right-card views. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/widgets.h"

namespace app::side {

// Where the right card's content goes.
struct Content {
    float x = 0.f;
    float y = 0.f;       // top of the content
    float w = 0.f;
    float bottom = 0.f;  // the footer buttons' top
};

// One footer button, right-most first.
struct FooterButton {
    const char* key;
    Id id;
    bool primary;
};

// The content area of a right card (insets 20u, the footer reserved).
Content content_of(const Box& card);

// A right card whose content is taller than the card (a big text in a small
// window) scrolls: between begin_scroll and end_scroll the content is drawn
// `need` high, moved up by the panel scroll offset and clipped to the card
// above the footer; only the visible parts of its buttons stay clickable,
// and a thin bar at the card's edge shows where the view is. When the
// content fits, both do nothing and the offset returns to 0.
struct Scroll {
    bool on = false;
    float shift = 0.f;        // how far the content is moved up
    float bottom = 0.f;       // where the content's bottom lands
    std::size_t first_button = 0;
    float top = 0.f, end = 0.f;  // the visible band
};
Scroll begin_scroll(const Box& card, const Content& c, float need);
void end_scroll(const Scroll& s, const Box& card);
// Footer buttons from the content's right edge towards the left.
void footer(const Box& card, const std::vector<FooterButton>& buttons);
// n rows (row(k) builds row k) in the list rectangle, with the scrollbar.
// Keeps the scroll offset and the scrollbar geometry in the State.
void list(int n, const std::function<Row(int)>& row, float x, float y, float w, float h);
// Height of one list row.
float row_h();
// The smallest list worth showing: up to three rows (one when empty).
float min_list_h(int n);
// The title line of both views at the content's top; returns the y below it.
float title(const std::string& text, const Content& c);

// The staged files and the pack options (side_views.cpp).
void stage_view(const Box& card);
// The opened archive: its summary, listing and password (side_browse.cpp).
void browse_view(const Box& card);

}  // namespace app::side
