// The default figure input of a view: the clock, the pose's start and the
// point the bunny looks at.
#include "app/frame.h"
#include "app/scene.h"
#include "app/state.h"
#include "packer/formats.h"

namespace app {

// Returns an idle, unboxed figure with no progress for the view V being drawn.
bunny::Input base_bunny(float x, float y, float size) {
    bunny::Input in;
    in.t = S->now;
    // The pose's phase counts from react_at, so setting react_at restarts it.
    in.phase = S->now - S->react_at;
    in.x = x;
    in.y = y;
    in.size = size;
    in.look = true;
    // The eyes follow a drop hovering over this view. Otherwise they follow the global pointer,
    // moved into window space and scaled by density. A pointer at x 500 over a window at x 400
    // with density 2 gives 200.
    if (S->drop.over && S->drop.view == V && S->drop.x >= 0.f) {
        in.look_x = S->drop.x;
        in.look_y = S->drop.y;
    } else {
        int wx = 0, wy = 0;
        if (V && V->window) SDL_GetWindowPosition(V->window, &wx, &wy);
        const float d = V ? V->density : 1.f;
        in.look_x = V ? layout_x(*V, static_cast<float>(S->gmouse_x - wx) * d) : static_cast<float>(S->gmouse_x - wx);
        in.look_y = static_cast<float>(S->gmouse_y - wy) * d;
    }
    in.pose = bunny::kIdle;
    in.progress = 0.f;
    in.label = packer::label(static_cast<packer::Format>(S->settings.format));
    in.box_open = -1;
    in.box = false;
    in.shadow = true;
    in.box_dx = 0.62f;
    in.grounded = false;
    in.hop = -1.f;
    in.squash = 0.f;
    return in;
}

}  // namespace app
