#include "packer/common/sysinfo.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace sysinfo {

int cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Falls back when the affinity call fails or reports an empty set.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? static_cast<int>(hw) : 1;
}

// Any file that cannot be opened or has no MemAvailable line leaves the count at c.
int threads_for_budget(int c, const std::string& meminfo_path, std::uint64_t bytes_per_thread) {
    if (c < 1) c = 1;
    std::FILE* f = std::fopen(meminfo_path.c_str(), "r");
    if (!f) return c;
    unsigned long long kib = 0;
    bool found = false;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
            found = true;
            break;
        }
    }
    std::fclose(f);
    if (!found) return c;
    const std::uint64_t available = static_cast<std::uint64_t>(kib) * 1024;
    if (available == 0 || bytes_per_thread == 0) return c;
    // Half of the available memory, divided by each thread's need: 8 GiB available at 1 GiB per
    // thread gives 4, so 4 threads with c = 8, or 2 with c = 2.
    std::uint64_t n = (available / 2) / bytes_per_thread;
    if (n == 0) n = 1;
    return static_cast<int>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(c, n)));
}

int threads_for(std::uint64_t bytes_per_thread) {
    return threads_for_budget(cores(), "/proc/meminfo", bytes_per_thread);
}

}  // namespace sysinfo
