// Moving files to the desktop's trash through GIO, loaded at run time.
#pragma once

#include <string>

namespace trash {

// True when `path` may be moved to the trash: not the root, not the home
// folder, not a mount point, and it and its parent can be looked at.
bool allowed(const std::string& path);

// Moves the file or folder to the trash; on failure fills `error` (German).
// Safe to call from any thread.
bool move(const std::string& path, std::string* error);

}  // namespace trash
