#include "packer/zip/charset.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace packer::zip {

namespace {

// ---- Handles ------------------------------------------------------------------

struct IconvClose {
    void operator()(void* cd) const {
        if (cd) iconv_close(static_cast<iconv_t>(cd));
    }
};
using Iconv = std::unique_ptr<void, IconvClose>;

Iconv open_iconv(const std::string& from) {
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    return Iconv(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

struct DetectorFree {
    void operator()(uchardet* d) const {
        if (d) uchardet_delete(d);
    }
};
using Detector = std::unique_ptr<uchardet, DetectorFree>;

// ---- Candidates ----------------------------------------------------------------

// Code pages of one language group; a detector's answer or the user's
// language points at a group, not at a single page.
enum class Group { Western, Central, Cyrillic, Greek, Turkish, Baltic, Japanese, ChineseS, ChineseT, Korean, None };

struct Candidate {
    const char* name;
    Group group;
    bool double_byte;
    bool oem = true;  // false: an ANSI or ISO page
};

// In the order that decides a tie: the OEM pages Windows' own ZIP folders
// and most Windows archivers write come before the ANSI and ISO pages.
constexpr Candidate kCandidates[] = {
    {"CP437", Group::Western, false},    {"CP850", Group::Western, false},   {"CP852", Group::Central, false},
    {"CP857", Group::Turkish, false},    {"CP737", Group::Greek, false},     {"CP866", Group::Cyrillic, false},
    {"CP775", Group::Baltic, false},     {"CP932", Group::Japanese, true},   {"CP936", Group::ChineseS, true},
    {"CP949", Group::Korean, true},      {"CP950", Group::ChineseT, true},   {"CP1250", Group::Central, false, false},
    {"CP1251", Group::Cyrillic, false, false},  {"CP1252", Group::Western, false, false},  {"CP1253", Group::Greek, false, false},
    {"CP1254", Group::Turkish, false, false},   {"CP1257", Group::Baltic, false, false},   {"ISO-8859-2", Group::Central, false, false},
    {"ISO-8859-5", Group::Cyrillic, false, false}, {"ISO-8859-7", Group::Greek, false, false},
};

// The group of a detector's answer (uchardet's names, upper case).
Group detected_group(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    if (name == "SHIFT_JIS" || name == "EUC-JP" || name == "ISO-2022-JP") return Group::Japanese;
    if (name == "GB18030" || name == "GB2312" || name == "HZ-GB-2312" || name == "GBK") return Group::ChineseS;
    if (name == "BIG5" || name == "EUC-TW") return Group::ChineseT;
    if (name == "EUC-KR" || name == "UHC" || name == "ISO-2022-KR" || name == "JOHAB") return Group::Korean;
    if (name == "IBM866" || name == "WINDOWS-1251" || name == "KOI8-R" || name == "MAC-CYRILLIC" ||
        name == "ISO-8859-5" || name == "IBM855" || name == "KOI8-U")
        return Group::Cyrillic;
    if (name == "ISO-8859-7" || name == "WINDOWS-1253" || name == "IBM737") return Group::Greek;
    if (name == "ISO-8859-2" || name == "WINDOWS-1250" || name == "IBM852" || name == "MAC-CENTRALEUROPE")
        return Group::Central;
    if (name == "ISO-8859-9" || name == "WINDOWS-1254" || name == "IBM857") return Group::Turkish;
    if (name == "ISO-8859-13" || name == "ISO-8859-4" || name == "WINDOWS-1257" || name == "IBM775")
        return Group::Baltic;
    if (name == "WINDOWS-1252" || name == "ISO-8859-1" || name == "ISO-8859-15" || name == "IBM850" ||
        name == "IBM437")
        return Group::Western;
    return Group::None;
}

// The group of the user's language ("ru_RU.UTF-8" -> Cyrillic).
Group locale_group(const std::string& locale) {
    const std::string lang = locale.substr(0, locale.find_first_of("_.@"));
    const std::string region = locale.size() > lang.size() + 1 && locale[lang.size()] == '_'
                                   ? locale.substr(lang.size() + 1, 2)
                                   : std::string();
    static const char* const kCyrillic[] = {"ru", "uk", "be", "bg", "sr", "mk", "kk", "ky", "tg", "mn"};
    static const char* const kCentral[] = {"pl", "cs", "sk", "hu", "sl", "hr", "ro", "sq", "bs"};
    static const char* const kBaltic[] = {"lt", "lv", "et"};
    static const char* const kWestern[] = {"de", "en", "fr", "es", "it", "pt", "nl", "sv", "da", "nb",
                                           "nn", "no", "fi", "is", "ca", "gl", "eu", "af", "ga"};
    auto in = [&](const auto& list) { return std::find(std::begin(list), std::end(list), lang) != std::end(list); };
    if (in(kCyrillic)) return Group::Cyrillic;
    if (in(kCentral)) return Group::Central;
    if (in(kBaltic)) return Group::Baltic;
    if (in(kWestern)) return Group::Western;
    if (lang == "el") return Group::Greek;
    if (lang == "tr") return Group::Turkish;
    if (lang == "ja") return Group::Japanese;
    if (lang == "ko") return Group::Korean;
    if (lang == "zh") return region == "TW" || region == "HK" || region == "MO" ? Group::ChineseT : Group::ChineseS;
    return Group::None;
}

// ---- Reading decoded text ----------------------------------------------------

std::vector<char32_t> code_points(const std::string& utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// Latin letters of the European code pages (Latin-1, Extended-A, and
// Romanian's comma letters); not ƒ and the like.
bool latin_letter(char32_t c) {
    return (c >= 0xC0 && c <= 0x17F && c != 0xD7 && c != 0xF7) || (c >= 0x218 && c <= 0x21B);
}

enum class Case { None, Upper, Lower };

Case letter_case(char32_t c) {
    if (c >= 'A' && c <= 'Z') return Case::Upper;
    if (c >= 'a' && c <= 'z') return Case::Lower;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return Case::Upper;
    if (c >= 0xDF && c <= 0xFF && c != 0xF7) return Case::Lower;
    if (c >= 0x100 && c <= 0x137) return c % 2 == 0 ? Case::Upper : Case::Lower;
    if (c >= 0x139 && c <= 0x148) return c % 2 == 1 ? Case::Upper : Case::Lower;
    if (c >= 0x14A && c <= 0x177) return c % 2 == 0 ? Case::Upper : Case::Lower;
    if (c == 0x178) return Case::Upper;
    if (c >= 0x179 && c <= 0x17E) return c % 2 == 1 ? Case::Upper : Case::Lower;
    if (c == 0x386 || (c >= 0x388 && c <= 0x38F) || (c >= 0x391 && c <= 0x3AB)) return Case::Upper;
    if (c >= 0x3AC && c <= 0x3CE) return Case::Lower;
    if (c >= 0x400 && c <= 0x42F) return Case::Upper;
    if (c >= 0x430 && c <= 0x45F) return Case::Lower;
    if (c == 0x490) return Case::Upper;
    if (c == 0x491) return Case::Lower;
    return Case::None;
}

// Accented letters that the languages written in these code pages use a lot.
bool common_latin(char32_t c) {
    static const char32_t kCommon[] = {
        U'à', U'á', U'â', U'ä', U'ç', U'è', U'é', U'ê', U'ë', U'í', U'î', U'ï', U'ñ', U'ó', U'ô', U'ö', U'ø', U'ú',
        U'û', U'ü', U'ý', U'ß', U'å', U'æ', U'õ', U'ã', U'ą', U'ć', U'ę', U'ł', U'ń', U'ś', U'ź', U'ż', U'č',
        U'ď', U'ě', U'ň', U'ř', U'š', U'ť', U'ů', U'ž', U'ğ', U'ı', U'ş', U'ő', U'ű', U'ā', U'ē', U'ī', U'ū',
        U'ļ', U'ķ', U'ņ', U'ģ', U'ė', U'į', U'ų', U'ĺ', U'ľ', U'ŕ', U'ă', U'ţ', U'đ'};
    char32_t lower = c;
    if (c == 0x130) return true;  // İ
    if (letter_case(c) == Case::Upper) lower = c < 0x100 ? c + 0x20 : (c == 0x178 ? 0xFF : c + 1);
    return std::find(std::begin(kCommon), std::end(kCommon), lower) != std::end(kCommon);
}

// How well one decoded character reads as part of a file name: letters of a
// script score, symbols, box drawing and control characters cost.
double char_weight(char32_t c, Group group) {
    if (latin_letter(c)) return common_latin(c) ? 1.0 : 0.4;
    if (c == 0x386 || (c >= 0x388 && c <= 0x3CE && c != 0x38B && c != 0x38D && c != 0x3A2)) return 1.0;
    if ((c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451) return 1.0;
    if ((c >= 0x400 && c <= 0x45F) || c == 0x490 || c == 0x491) return 0.4;
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF))
        return group == Group::Korean ? 0.4 : 1.0;  // Korean names are written in Hangul
    if (c >= 0x3041 && c <= 0x30FF) return 1.0;
    if (c >= 0xAC00 && c <= 0xD7A3) return 1.0;
    if ((c >= 0xFF01 && c <= 0xFF5E) || (c >= 0x3000 && c <= 0x303F)) return 0.5;
    if (c >= 0xFF61 && c <= 0xFF9F) return 0.2;  // half-width katakana
    return -2.5;
}

enum class Script { Ascii, Latin, Cyrillic, Greek, Other };

Script script_of(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return Script::Ascii;
    if (latin_letter(c)) return Script::Latin;
    if ((c >= 0x400 && c <= 0x45F) || c == 0x490 || c == 0x491) return Script::Cyrillic;
    if (c >= 0x386 && c <= 0x3CE) return Script::Greek;
    return Script::Other;
}

bool ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Double-byte characters that a single-byte name would show as one accented
// letter inside a Latin word: the lead byte between ASCII letters, the trail
// byte an ASCII letter ("Zdję|cia" read as GBK).
int swallowed_letters(const std::string& raw, const Candidate& cand) {
    int n = 0;
    const bool kana = std::string(cand.name) == "CP932";
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto b = static_cast<unsigned char>(raw[i]);
        if (b < 0x80 || b == 0x80 || b == 0xFF || (kana && b >= 0xA1 && b <= 0xDF)) continue;
        if (i + 1 >= raw.size()) break;
        const bool before = i > 0 && ascii_letter(static_cast<unsigned char>(raw[i - 1]));
        const bool after = i + 2 >= raw.size() || static_cast<unsigned char>(raw[i + 2]) < 0x80;
        if (before && ascii_letter(static_cast<unsigned char>(raw[i + 1])) && after) ++n;
        ++i;
    }
    return n;
}

// The score of one reading of all names; higher is better.
double plausibility(const std::vector<std::string>& raw, const std::vector<std::string>& decoded,
                    const Candidate& cand) {
    double score = 0;
    if (cand.double_byte)
        for (const std::string& name : raw) score -= 3.0 * swallowed_letters(name, cand);
    for (const std::string& name : decoded) {
        Case before = Case::None;
        Script before_script = Script::Other;
        bool before_wide = false;
        for (char32_t c : code_points(name)) {
            const Case now = letter_case(c);
            const Script script = script_of(c);
            const bool wide = c >= 0x80;
            if (wide) score += char_weight(c, cand.group) * (cand.double_byte && !(c >= 0xFF61 && c <= 0xFF9F) ? 2 : 1);
            // "ЏаЁўҐв": upper case inside a word is what a wrong page makes.
            if (before == Case::Lower && now == Case::Upper && (wide || before_wide)) score -= 3.0;
            // "VьroЯnб": one word does not mix Latin with Cyrillic or Greek,
            // and accented Latin letters seldom follow each other ("Žâçñâ").
            const bool latin = script == Script::Ascii || script == Script::Latin;
            const bool latin_before = before_script == Script::Ascii || before_script == Script::Latin;
            const bool other = script == Script::Cyrillic || script == Script::Greek;
            const bool other_before = before_script == Script::Cyrillic || before_script == Script::Greek;
            if ((latin && other_before) || (other && latin_before)) score -= 1.0;
            if (script == Script::Latin && before_script == Script::Latin) score -= 0.5;
            before = now;
            before_script = script;
            before_wide = wide;
        }
    }
    return score;
}

bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int n = 0;
        if (c < 0x80) n = 1;
        else if (c >= 0xC2 && c <= 0xDF) n = 2;
        else if (c >= 0xE0 && c <= 0xEF) n = 3;
        else if (c >= 0xF0 && c <= 0xF4) n = 4;
        else return false;
        if (i + static_cast<std::size_t>(n) > s.size()) return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        // Overlong forms, UTF-16 surrogates (ED A0..BF) and code points
        // beyond U+10FFFF are no UTF-8: such a name is read in a code page.
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if (n == 3 && c == 0xE0 && second < 0xA0) return false;
        if (n == 3 && c == 0xED && second > 0x9F) return false;
        if (n == 4 && c == 0xF0 && second < 0x90) return false;
        if (n == 4 && c == 0xF4 && second > 0x8F) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

std::string detect(const std::string& text) {
    Detector d(uchardet_new());
    if (!d) return "";
    if (uchardet_handle_data(d.get(), text.data(), text.size()) != 0) return "";
    uchardet_data_end(d.get());
    const char* name = uchardet_get_charset(d.get());
    return name ? name : "";
}

bool convert(void* cd, const std::string& raw, std::string* out) {
    iconv(static_cast<iconv_t>(cd), nullptr, nullptr, nullptr, nullptr);  // a fresh start
    out->clear();
    std::string in = raw;
    char* src = in.data();
    std::size_t left = in.size();
    char buffer[256];
    while (left > 0) {
        char* dst = buffer;
        std::size_t room = sizeof(buffer);
        const std::size_t rc = iconv(static_cast<iconv_t>(cd), &src, &left, &dst, &room);
        out->append(buffer, static_cast<std::size_t>(dst - buffer));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    char* dst = buffer;
    std::size_t room = sizeof(buffer);
    if (iconv(static_cast<iconv_t>(cd), nullptr, nullptr, &dst, &room) == static_cast<std::size_t>(-1))
        return false;
    out->append(buffer, static_cast<std::size_t>(dst - buffer));
    // A decoded NUL would cut the name short.
    return out->find('\0') == std::string::npos;
}

std::mutex g_override_lock;
std::string g_override;

}  // namespace

std::string guess_charset(const std::vector<std::string>& names, const std::string& locale) {
    std::string text;
    std::size_t high = 0;  // bytes outside ASCII
    // Only names beyond ASCII tell code pages apart; a few thousand say enough.
    std::vector<std::string> sample;
    for (const std::string& n : names) {
        const auto h = static_cast<std::size_t>(std::count_if(n.begin(), n.end(), [](char c) { return c & 0x80; }));
        if (h == 0) continue;
        high += h;
        text += n;
        text += '\n';
        sample.push_back(n);
        if (sample.size() == 4000) break;
    }
    if (high == 0) return "CP437";
    // macOS and many Unix tools write UTF-8 without setting the flag; text in
    // a code page is almost never valid UTF-8 as well.
    if (valid_utf8(text)) return "UTF-8";

    const Group hinted = detected_group(detect(text));
    const Group local = locale_group(locale);
    const Candidate* best = nullptr;
    double best_score = 0;
    std::vector<std::string> best_text, cp437_text;
    for (const Candidate& cand : kCandidates) {
        Iconv cd = open_iconv(cand.name);
        if (!cd) continue;
        std::vector<std::string> decoded;
        bool ok = true;
        for (const std::string& n : sample) {
            std::string out;
            if (!convert(cd.get(), n, &out)) {
                ok = false;
                break;
            }
            decoded.push_back(std::move(out));
        }
        if (!ok) continue;
        double score = plausibility(sample, decoded, cand);
        if (cand.group == hinted) score += 0.25 * static_cast<double>(high);
        // The user's language tips the balance between readings that are
        // close, but cannot outweigh what many names say.
        if (cand.group == local) score += std::min(0.6 * static_cast<double>(high), 2.5);
        // Windows' own ZIP folders and most archivers there write the OEM page.
        if (!cand.oem) score -= 0.2 * static_cast<double>(high);
        if (std::string(cand.name) == "CP437") cp437_text = decoded;
        if (!best || score > best_score) {
            best = &cand;
            best_score = score;
            best_text = std::move(decoded);
        }
    }
    // Pages that agree on these names all give the same result: say CP437.
    if (!best || best_text == cp437_text) return "CP437";
    return best->name;
}

bool known_charset(const std::string& name) { return !name.empty() && open_iconv(name) != nullptr; }

bool to_utf8(const std::string& raw, const std::string& charset, std::string* out) {
    Iconv cd = open_iconv(charset);
    return cd && convert(cd.get(), raw, out);
}

std::vector<std::string> names_to_utf8(const std::vector<std::string>& raw, const std::string& charset) {
    std::vector<std::string> out = raw;
    Iconv cd = open_iconv(charset);
    if (!cd) return out;
    std::string converted;
    for (std::string& name : out)
        if (convert(cd.get(), name, &converted)) name = converted;
    return out;
}

void set_charset_override(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_override_lock);
    g_override = name;
}

std::string charset_override() {
    {
        std::lock_guard<std::mutex> lock(g_override_lock);
        if (!g_override.empty()) return g_override;
    }
    const char* env = std::getenv("HOKI_ZIP_CHARSET");
    if (env && known_charset(env)) return env;
    return "";
}

std::string user_locale() {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "";
}

}  // namespace packer::zip
