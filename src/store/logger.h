// The German run log: one file per run in the configuration folder, and the
// most recent lines in memory. Every function may be called from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace logger {

// Opens dir + "/" + name + ".log", truncating the previous run's log.
// Does nothing while a log file is open; a failed open leaves logging in memory.
void init(const std::string& dir, const std::string& name);

void info(const std::string& msg);
void warn(const std::string& msg);
void error(const std::string& msg);

// The last n lines held in memory (at most 500), oldest first.
std::vector<std::string> tail(std::size_t n);

// The log file's path, "" before init.
std::string file_path();

// Closes the log file; the in-memory lines stay.
void shutdown();

}  // namespace logger
