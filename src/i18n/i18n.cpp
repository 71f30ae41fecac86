// Language choice, text lookup with English fallback, placeholders, and the
// language-aware formatting of sizes and durations.
#include "i18n/i18n.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "i18n/i18n_data.h"

namespace i18n {

namespace {

using i18n_data::kKeyCount;
using i18n_data::kLangCount;
using i18n_data::LANGS;

// Languages that write the decimal separator as a comma.
constexpr const char* kCommaDecimal[] = {
    "af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu",
    "fi", "fr", "gl", "hr", "hu", "hy", "id", "is", "it", "ka", "kk", "ky", "lt",
    "lv", "mk", "mn", "nb", "nl", "pl", "pt", "ro", "ru", "rw", "sk", "sl", "sq",
    "sr", "sv", "tg", "tk", "tr", "uk", "uz", "vi", "zu", "ku", "mg", "so", "fa",
};

constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
constexpr int kLargestUnit = 4;

// Row of `code` in LANGS, or -1.
int find_code(std::string_view code) {
    for (int i = 0; i < kLangCount; ++i) {
        if (code == LANGS[i].code) return i;
    }
    return -1;
}

int english_row() {
    int i = find_code("en");
    return i < 0 ? 0 : i;
}

// The tables are constant-initialised, so they can be read here already.
int g_en = english_row();
int g_lang = g_en;
std::string g_code = "en";

bool comma_decimal(const std::string& code) {
    for (const char* c : kCommaDecimal) {
        if (code == c) return true;
    }
    return false;
}

// The current language's decimal separator applied to a "C"-formatted number text.
std::string localize(std::string s) {
    if (comma_decimal(g_code)) {
        for (char& c : s) {
            if (c == '.') c = ',';
        }
    }
    return s;
}

// printf("%.*f") in the "C" locale, whatever locale the process has set.
std::string fixed(double x, int decimals) {
    char buf[400];  // room for the widest double in fixed notation
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "?";
    return std::string(buf, r.ptr);
}

// A whole number with at least two digits ("%02ld").
std::string two_digits(long long v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

}  // namespace

void set_language(const std::string& tag) {
    g_en = english_row();

    std::string t = tag;
    for (char& c : t) {
        if (c == '-') c = '_';
    }
    if (t.starts_with("zh")) {
        bool traditional = t.find("TW") != std::string::npos || t.find("HK") != std::string::npos ||
                           t.find("MO") != std::string::npos ||
                           t.find("Hant") != std::string::npos;
        t = traditional ? "zh_TW" : "zh";
    }
    if (t == "no" || t == "nn" || t.starts_with("no_") || t.starts_with("nn_")) t = "nb";
    if (t == "fil" || t.starts_with("fil_")) t = "tl";

    std::string_view v(t);
    int row = find_code(v);
    if (row < 0 && v.size() >= 2) row = find_code(v.substr(0, 2));
    if (row < 0 && v.size() >= 3) row = find_code(v.substr(0, 3));
    if (row < 0) row = g_en;

    g_lang = row;
    g_code = LANGS[row].code;
}

const std::string& language() { return g_code; }

bool rtl() { return LANGS[g_lang].rtl != 0; }

int count() { return kLangCount; }

const char* code_at(int index) { return LANGS[index].code; }

const char* native_at(int index) { return LANGS[index].native; }

const char* T(const char* key) {
    if (!key) return "";
    int low = 0;
    int high = kKeyCount - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int c = std::strcmp(i18n_data::KEYS[middle], key);
        if (c > 0) {
            high = middle - 1;
        } else if (c < 0) {
            low = middle + 1;
        } else {
            const char* text = LANGS[g_lang].values[middle];
            if (text && *text) return text;
            return LANGS[g_en].values[middle];
        }
    }
    return key;
}

std::string isolate(const std::string& s) {
    if (s.empty() || !rtl()) return s;
    return "\xE2\x81\xA8" + s + "\xE2\x81\xA9";
}

std::string fmt(const char* key, const std::string& a1, const std::string& a2,
                const std::string& a3) {
    std::string out = T(key);
    const std::string i1 = isolate(a1), i2 = isolate(a2), i3 = isolate(a3);
    const std::string* args[] = {&i1, &i2, &i3};
    const char* marks[] = {"{1}", "{2}", "{3}"};
    for (int i = 0; i < 3; ++i) {
        std::size_t at = out.find(marks[i]);
        while (at != std::string::npos) {
            out.replace(at, 3, *args[i]);
            at = out.find(marks[i], at + args[i]->size());
        }
    }
    return out;
}

std::string bytes(std::uint64_t n) {
    if (n < 1000) return std::to_string(n) + " " + kUnits[0];
    double x = static_cast<double>(n) / 1000.0;
    int unit = 1;
    while (x >= 1000.0 && unit < kLargestUnit) {
        x /= 1000.0;
        ++unit;
    }
    return localize(fixed(x, x < 10.0 ? 1 : 0) + " " + kUnits[unit]);
}

std::string duration(double seconds) {
    // NaN takes this branch too and prints as "nan s".
    if (!(seconds >= 60.0)) return localize(fixed(seconds, seconds < 10.0 ? 1 : 0) + " s");

    // Beyond about 31 million years the text no longer matters; keep the cast defined.
    double rounded = seconds + 0.5;
    long long s = rounded < 1e15 ? static_cast<long long>(rounded) : 1000000000000000LL;
    if (s < 3600) return std::to_string(s / 60) + " min " + two_digits(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + two_digits((s % 3600) / 60) + " min";
}

}  // namespace i18n
