// Paintings of the scene that only the scene's own files use.
#pragma once

#include <string>

#include <cairo.h>

namespace app {

// One confetti piece in the colour with index 0..6.
void paint_confetti(cairo_t* cr, int w, int h, int colour);
// The cache key of that painting ("conf" and the index).
const std::string& confetti_key(int colour);

}  // namespace app
