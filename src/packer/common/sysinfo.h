// Sizing thread counts: usable processors and a memory budget.
#pragma once

#include <cstdint>
#include <string>

namespace sysinfo {

// Processors this process may run on (its affinity set), else the hardware
// concurrency, else 1.
int cores();

// How many threads needing `bytes_per_thread` each fit into half of the
// memory currently available, capped at cores(); at least 1.
int threads_for(std::uint64_t bytes_per_thread);

// threads_for with the processor count and the meminfo file given.
int threads_for_budget(int cores, const std::string& meminfo_path, std::uint64_t bytes_per_thread);

}  // namespace sysinfo
