// Starting at login through an XDG autostart entry.
#pragma once

#include <string>

namespace autostart {

// True when the entry file exists (whoever wrote it).
bool enabled();

// Writes (on) or removes (off) the entry; `args` is appended to the command
// when not empty. False when there is no home folder or the entry cannot be
// written; a failed write leaves no partial entry behind.
bool set(bool on, const std::string& args);

// The entry's Exec value as written in the file, or "".
std::string command();

// The program path in an Exec value as written in the file: string escapes,
// quoting and "%%" undone.
std::string program_of(const std::string& exec);

// Rewrites an AppImage entry whose program no longer exists.
void repair();

// Brings an older entry up to date; called once at start.
void migrate();

}  // namespace autostart
