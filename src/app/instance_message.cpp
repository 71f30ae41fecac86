// What a later start sends to the running program: its request as NUL-ended
// fields (paths may hold any byte but NUL), and the socket name both agree on.
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "app/instance.h"

namespace instance {

namespace {

constexpr const char* kMagic = "HOKI1";
constexpr int kLastMode = static_cast<int>(app::Start::Mode::Open);

}  // namespace

std::string socket_name(const std::string& config_dir) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const unsigned char c : config_dir) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "hoppelkiste-%u-%016llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(h));
    return name;
}

std::string encode(const app::Start& start) {
    std::string out = kMagic;
    out += '\0';
    out += std::to_string(static_cast<int>(start.mode));
    out += '\0';
    for (const std::string& f : start.files) {
        out += f;
        out += '\0';
    }
    return out;
}

bool decode(const std::string& message, app::Start* start) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (from < message.size()) {
        const std::size_t end = message.find('\0', from);
        if (end == std::string::npos) return false;  // cut short
        fields.push_back(message.substr(from, end - from));
        from = end + 1;
    }
    if (fields.size() < 2 || fields[0] != kMagic) return false;
    const std::string& mode = fields[1];
    if (mode.empty() || mode.size() > 2 || mode.find_first_not_of("0123456789") != std::string::npos) return false;
    const int m = std::stoi(mode);
    if (m > kLastMode) return false;
    app::Start s;
    s.mode = static_cast<app::Start::Mode>(m);
    for (std::size_t i = 2; i < fields.size(); ++i) {
        // Only absolute paths, as a start makes them.
        if (fields[i].empty() || fields[i][0] != '/') return false;
        s.files.push_back(fields[i]);
    }
    if (s.files.empty()) s.mode = app::Start::Mode::None;
    *start = std::move(s);
    return true;
}

}  // namespace instance
