// The compiled-in translation tables. The definitions are generated at build
// time by gen_tables.py from texts/*.txt and languages.txt.
#pragma once

#include <cstdint>

namespace i18n_data {

// Number of translation keys (the keys of texts/en.txt) and of languages.
constexpr int kKeyCount = 117;
constexpr int kLangCount = 83;

struct Lang {
    const char* code;           // "de", "zh_TW", ...
    const char* native;         // the language's own name, UTF-8
    std::uint8_t rtl;           // 1 for right-to-left scripts
    const char* const* values;  // kKeyCount texts in the order of KEYS
};

// The keys in ascending strcmp order; a key's index is its row in every value table.
extern const char* const KEYS[kKeyCount];

// One row per language, sorted by code. Each language also has its own value
// table VALUES_<code> (VALUES_de, VALUES_zh_TW, ...), reached through `values`.
extern const Lang LANGS[kLangCount];

}  // namespace i18n_data
