// One frame of a window and what is reported about frames: the drawing
// entry (frame.cpp), the layout log (layout_log.cpp), the frame costs
// (frame_stats.cpp) and the pet's progress ring (pet_progress.cpp).
// UI thread only.
#pragma once

#include <string>

namespace app {

struct View;

void frame(View& v, float dt, bool is_pet);
// After a main-window frame: logs texts drawn outside their card, and with
// HOKI_LAYOUT_LOG the buttons whenever they change.
void report_layout(const View& v);
// With HOKI_FRAME_STATS the run loop hands over the CPU time of each frame;
// the summary is logged at the end.
void note_frame_cost(bool pet, double ms);
void report_frame_costs();
// The figure sleeps: no input for a while.
bool asleep();
// A window x in render pixels as the layout sees it: reflected in a mirrored
// (right-to-left) main window, unchanged otherwise.
float layout_x(const View& v, float x);
// While a job runs with the main window closed: the pet's progress ring for
// p (0..1) beside a figure of size F, and the percentage while the pointer
// is over the pet.
void draw_pet_progress(const View& v, float F, float p);
// 0.42 as "42 %".
std::string percent_text(float p);

}  // namespace app
