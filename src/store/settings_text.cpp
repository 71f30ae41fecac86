// The plain key=value text inside the settings seal.
#include "store/settings.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace settings {

namespace {

// The upper bound for xp: fifteen nines, one less than 10^15.
constexpr std::uint64_t kMaxXp = 999999999999999ULL;
constexpr std::size_t kMaxLanguage = 16;
constexpr std::size_t kMaxLastDir = 4095;

// One integer setting: its file key, the member it writes through, and an inclusive range [lo,
// hi]; a value outside the range leaves the member unchanged.
struct IntField {
    const char* key;
    std::int32_t Settings::*member;
    long lo, hi;
};

struct BoolField {
    const char* key;
    bool Settings::*member;
};

constexpr IntField kIntFields[] = {
    {"win_x", &Settings::win_x, -100000, 100000},
    {"win_y", &Settings::win_y, -100000, 100000},
    {"win_w", &Settings::win_w, -1, 100000},
    {"win_h", &Settings::win_h, -1, 100000},
    {"format", &Settings::format, 0, 7},
    {"strength", &Settings::strength, 0, 2},
    {"theme", &Settings::theme, 0, 1},
    {"split", &Settings::split, 0, 3},
    {"pet_x", &Settings::pet_x, -100000, 100000},
    {"pet_y", &Settings::pet_y, -100000, 100000},
    {"font_pct", &Settings::font_pct, 80, 200},
    {"pet_scale2", &Settings::pet_scale2, 1, 10},
};

constexpr BoolField kBoolFields[] = {
    {"win_max", &Settings::win_max},
    {"sound", &Settings::sound},
    {"pet_on_top", &Settings::pet_on_top},
    {"main_open", &Settings::main_open},
    {"trash_sources", &Settings::trash_sources},
    {"snap_hint_off", &Settings::snap_hint_off},
};

// A base-10 number the way strtol reads it (leading blanks and a sign
// allowed), accepted only when it is whole, in range and within [lo, hi].
bool read_long(const std::string& value, long lo, long hi, long* out) {
    const char* begin = value.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    // Worked cases: " 7" gives 7 because a leading blank is allowed, "7x" stops at 'x' so end !=
    // begin + size and is refused, and "" leaves end == begin and is refused; an embedded NUL ends
    // strtol early and is refused the same way.
    if (errno == ERANGE || end == begin || end != begin + value.size()) return false;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// strtoull quietly negates a leading '-', so "-18446744073709551615" would
// read as 1; signs are therefore refused outright.
bool read_xp(const std::string& value, std::uint64_t* out) {
    const char* begin = value.c_str();
    // Only a minus is refused: "+5" still passes and reads as 5.
    if (value.find('-') != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(begin, &end, 10);
    if (errno == ERANGE || end == begin || end != begin + value.size()) return false;
    if (v > kMaxXp) return false;
    *out = v;
    return true;
}

// The first table entry whose key matches decides. A value that fails its check returns without
// touching *s, so the current value stays. Keys found in no table and not named below, such as the
// "v" line that serialize writes, are ignored.
void apply(const std::string& key, const std::string& value, Settings* s) {
    for (const IntField& f : kIntFields) {
        if (key != f.key) continue;
        long v;
        if (read_long(value, f.lo, f.hi, &v)) s->*f.member = static_cast<std::int32_t>(v);
        return;
    }
    for (const BoolField& f : kBoolFields) {
        if (key != f.key) continue;
        long v;
        // Flags use the same number check with range [0, 1]: "1" sets true and "0" false, while
        // "2" or "yes" is refused.
        if (read_long(value, 0, 1, &v)) s->*f.member = v == 1;
        return;
    }
    if (key == "xp") {
        std::uint64_t v;
        if (read_xp(value, &v)) s->xp = v;
    } else if (key == "language") {
        // Length is the only check, so an empty value is accepted as well.
        if (value.size() <= kMaxLanguage) s->language = value;
    } else if (key == "last_dir") {
        if (value.size() <= kMaxLastDir) s->last_dir = value;
    }
}

void put(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

// Numbers are written in base 10; the int32 fields and the 0/1 flags widen to long long.
void put(std::string& out, const char* key, long long value) { put(out, key, std::to_string(value)); }

// A value with a line feed would spill into further lines; it is written empty.
std::string one_line(const std::string& value) {
    return value.find('\n') == std::string::npos ? value : std::string();
}

}  // namespace

// Every field is written once, in a fixed order after "v=1"; parse looks each line up by its key,
// so this order need not match the struct.
std::string serialize(const Settings& s) {
    std::string out = "v=1\n";
    put(out, "win_x", s.win_x);
    put(out, "win_y", s.win_y);
    put(out, "win_w", s.win_w);
    put(out, "win_h", s.win_h);
    put(out, "win_max", s.win_max ? 1 : 0);
    put(out, "sound", s.sound ? 1 : 0);
    put(out, "split", s.split);
    put(out, "pet_x", s.pet_x);
    put(out, "pet_y", s.pet_y);
    // xp goes through the string overload, so the unsigned 64-bit value is never converted to long
    // long.
    put(out, "xp", std::to_string(s.xp));
    put(out, "pet_scale2", s.pet_scale2);
    put(out, "font_pct", s.font_pct);
    put(out, "snap_hint_off", s.snap_hint_off ? 1 : 0);
    put(out, "trash_sources", s.trash_sources ? 1 : 0);
    put(out, "main_open", s.main_open ? 1 : 0);
    put(out, "pet_on_top", s.pet_on_top ? 1 : 0);
    put(out, "format", s.format);
    put(out, "strength", s.strength);
    put(out, "theme", s.theme);
    put(out, "language", one_line(s.language));
    put(out, "last_dir", one_line(s.last_dir));
    return out;
}

// Worked example: "sound=0\nlast_dir=/a=b" sets sound to false, then last_dir to "/a=b", since
// only the first '=' splits. A last line without '\n' is still read, and lines without '=' are
// skipped. A repeated key is applied again, so a later accepted value wins. A trailing '\r' stays
// in the value, so "1\r" fails the number check.
void parse(const std::string& text, Settings* s) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        const std::string_view line(text.data() + start, stop - start);
        // After the final line, start may go one past the size, which ends the loop.
        start = stop + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        apply(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)), s);
    }
}

}  // namespace settings
