// What a click on a button of the main window does, and whether the button
// takes clicks now (click.cpp). UI thread only.
#pragma once

#include <cstdint>

namespace app {

void click(std::int32_t id);
// Whether the button with this id is enabled in the current state; keys go
// through the same check as clicks.
bool button_enabled(std::int32_t id);
// Says so when the folder "Show in folder" asked for could not be opened.
void watch_folder_opener();

}  // namespace app
