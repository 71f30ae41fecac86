#include "store/logger.h"

#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>

#include "packer/common/handles.h"

namespace logger {

namespace {

constexpr std::size_t kTailLines = 500;

std::mutex g_m;
packer::common::File g_f;
std::string g_path;
std::deque<std::string> g_tail;

void write(const char* level, const std::string& msg) {
    std::lock_guard<std::mutex> lock(g_m);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);

    std::string line = stamp;
    line += ' ';
    line += level;
    line += ' ';
    line += msg;

    g_tail.push_back(line);
    if (g_tail.size() > kTailLines) g_tail.pop_front();

    if (g_f) {
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), g_f.get());
        std::fflush(g_f.get());
    }
}

}  // namespace

void init(const std::string& dir, const std::string& name) {
    std::lock_guard<std::mutex> lock(g_m);
    if (g_f) return;
    g_path = dir + "/" + name + ".log";
    // "e": the log must not leak into programs we start.
    g_f.reset(std::fopen(g_path.c_str(), "we"));
}

void info(const std::string& msg) { write("INFO ", msg); }
void warn(const std::string& msg) { write("WARN ", msg); }
void error(const std::string& msg) { write("FEHLER", msg); }

std::vector<std::string> tail(std::size_t n) {
    std::lock_guard<std::mutex> lock(g_m);
    const std::size_t count = n < g_tail.size() ? n : g_tail.size();
    return std::vector<std::string>(g_tail.end() - static_cast<std::ptrdiff_t>(count), g_tail.end());
}

std::string file_path() {
    std::lock_guard<std::mutex> lock(g_m);
    return g_path;
}

void shutdown() {
    std::lock_guard<std::mutex> lock(g_m);
    g_f.reset();
}

}  // namespace logger
