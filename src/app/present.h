// Showing a finished frame of the main window. With SDL's software renderer
// the window's pixels stay from one frame to the next, so a frame is
// recorded, only what changed is drawn, and only those rectangles are sent
// to the window system; a frame in which nothing changed sends nothing, and
// a minimised or covered window is not drawn at all.
// Other renderers draw and present whole frames. UI thread only.
#pragma once

namespace app {

struct View;

namespace present {

// Before the frame's drawing: starts recording when the view draws partial frames.
void begin(View& v);
// After it: draws what changed and shows it (or presents the whole frame).
void end(View& v);
// The window's pixels were lost (shown, exposed, resized): the next frame is drawn whole.
void repaint(View& v);

}  // namespace present

}  // namespace app
