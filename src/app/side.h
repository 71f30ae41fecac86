// The side panel of the main window: the two cards beside the scene, the
// stage's files or the opened archive's entries (side*.cpp). UI thread only.
#pragma once

namespace app {

// Both cards of Stage (browse false) or Browse (browse true).
void draw_side(bool browse);

}  // namespace app
