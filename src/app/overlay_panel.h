// What the menu drop-down and the overlays share: the dark rounded panel
// and the maker's addresses.
#pragma once

#include <string>

#include "app/widgets.h"
#include "dialogs/maker.h"

namespace app {

inline constexpr const char* kMail = maker::kContact;
inline constexpr const char* kHomepage = maker::kSite;

// Height of the drawn text (scripts may reach beyond the line height).
float text_box_h(const std::string& text, float px, bool bold);
// px, lowered where needed so that the drawn text is at most max_h high.
float px_for_height(const std::string& text, float px, bool bold, float max_h);

// A rounded panel with a 1-pixel light outline, cached under `key`.
void panel_painting(const std::string& key, const Box& r, float radius, gpu::RGBA fill);

}  // namespace app
