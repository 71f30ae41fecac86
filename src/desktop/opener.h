// Opening a folder with the desktop's opener (xdg-open) in a process of its
// own, and learning afterwards whether that worked: xdg-open says so by its
// exit status, which SDL_OpenURL does not pass on.
#pragma once

#include <string>

namespace opener {

// Starts the opener for `url`; the returned id goes to outcome(). -1 when
// no process could be started.
int start(const std::string& url);

enum class Outcome { Running, Opened, Failed };

// Whether the launch with this id has ended and how, without waiting. An
// opener still running after a few seconds (a file manager that stays in
// the foreground) counts as opened.
Outcome outcome(int id);

}  // namespace opener
