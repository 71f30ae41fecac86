// Texts of the user interface in 83 languages: choosing the language, looking
// texts up by key, filling placeholders, and formatting sizes and durations.
// The language is process-wide and is set and read on the UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace i18n {

// Picks the language for a locale tag such as "de_AT", "pt-BR" or "zh_Hant_HK"
// (code set and modifier already removed). Unknown tags select English.
void set_language(const std::string& tag);

// The current language's code, e.g. "pt" or "zh_TW"; "en" before set_language.
const std::string& language();

// True when the current language is written right to left.
bool rtl();

// Number of languages (83); code_at and native_at take 0 ... count() - 1.
int count();
const char* code_at(int index);
const char* native_at(int index);

// The text of `key` in the current language, else in English, else `key`
// itself. The pointer stays valid for the life of the process. No allocation.
const char* T(const char* key);

// s set apart from the text around it for the bidirectional algorithm, so
// that a path, a file name, a size or a number reads the same inside
// right-to-left text as on its own: in a right-to-left language s between
// FIRST STRONG ISOLATE (U+2068) and POP DIRECTIONAL ISOLATE (U+2069), in any
// other language s unchanged. Empty stays empty.
std::string isolate(const std::string& s);

// T(key) with every "{1}", "{2}", "{3}" replaced by a1, a2, a3 (each isolated
// as above, so that in a right-to-left language the values keep their own
// direction).
std::string fmt(const char* key, const std::string& a1, const std::string& a2 = "",
                const std::string& a3 = "");

// A short size with decimal units, e.g. "999 B", "1.4 MB" ("1,4 MB" in comma languages).
std::string bytes(std::uint64_t n);

// A short duration, e.g. "3.2 s", "2 min 05 s", "1 h 07 min".
std::string duration(double seconds);

}  // namespace i18n
