// One program per user session: the first start takes the configuration
// folder (a lock on a file there) and listens on a socket named after it; a
// later start hands its request over through that socket and ends. A lock
// dies with its process, so a crashed program never blocks the next start.
#pragma once

#include <string>
#include <vector>

#include "app/start.h"

namespace instance {

enum class Claim {
    First,       // this process is the program now
    HandedOver,  // the running program took the request; end this start
    Alone,       // the running program cannot be reached; go on without the lock
};

// Tries to become the one program of `config_dir`; when another holds it,
// hands `start` over (waiting a few seconds for a program that is still
// starting up).
Claim claim(const std::string& config_dir, const app::Start& start);

// The requests later starts handed over since the last call; never blocks
// for long (a connected start has its message written at once).
std::vector<app::Start> take_requests();

// Stops listening and gives the lock up.
void release();

// The abstract socket name for a configuration folder (the user id and a
// hash of the folder's path).
std::string socket_name(const std::string& config_dir);

// The request as it travels: "HOKI1", the mode number and the paths, each
// ended by a NUL byte. decode is false for anything else.
std::string encode(const app::Start& start);
bool decode(const std::string& message, app::Start* start);

}  // namespace instance
