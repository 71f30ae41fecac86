// Where the native dialogs appear: over the main window while it shows,
// otherwise in the middle of the pet's display.
#include "app/dialogs.h"
#include "app/state.h"
#include "app/windows.h"
#include "dialogs/dialogs.h"

namespace app {

void anchor_dialogs() {
    const View& m = S->main;
    if (m.window && m.visible) {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(m.window, &x, &y);
        SDL_GetWindowSize(m.window, &w, &h);
        dialogs::set_anchor(x, y, w, h);
        return;
    }
    const SDL_DisplayID display = S->pet.window ? SDL_GetDisplayForWindow(S->pet.window) : 0;
    const SDL_Rect r = usable_bounds(display, {0, 0, 1920, 1040});
    dialogs::set_anchor(r.x, r.y, r.w, r.h);
}

}  // namespace app
