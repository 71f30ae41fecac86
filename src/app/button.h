// A clickable region of a window, the unit the hit test and the layout log
// work on. Pure data: the pure layout code uses it without window state.
#pragma once

#include <cstdint>

namespace app {

// A clickable region in render pixels; ids are > 0 (app/ids.h).
struct Button {
    float x = 0.f;
    float y = 0.f;
    float w = 0.f;
    float h = 0.f;
    std::int32_t id = 0;
};

}  // namespace app
