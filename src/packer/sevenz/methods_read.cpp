/*
 * Turns what the 7-Zip reader reports into error keys and readable details, and finds coder pairs
 * that must be refused before reading. failure matches fixed phrases of the reader's texts and
 * takes the hex id after them with hex_after; named builds the detail from method_name's lookup in
 * kMethods plus the id in hex. unreadable looks at the coder ids of each folder on its own.
 */
#include "packer/sevenz/methods_read.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "packer/common/errors.h"

namespace packer::sevenz {

namespace {

struct Method {
    unsigned long id;
    const char* name;
};

// Several ids share one name, the short and the long form of a branch filter (0x04 and 0x03030103
// are both "BCJ"); the lookup takes the first entry whose id matches.
constexpr Method kMethods[] = {
    {0x00, "Copy"},         {0x03, "Delta"},       {0x04, "BCJ"},          {0x05, "PPC"},
    {0x06, "IA64"},         {0x07, "ARM"},         {0x08, "ARMT"},         {0x09, "SPARC"},
    {0x0A, "ARM64"},        {0x0B, "RISCV"},       {0x21, "LZMA2"},        {0x030101, "LZMA"},
    {0x03030103, "BCJ"},    {0x0303011B, "BCJ2"},  {0x03030205, "PPC"},    {0x03030401, "IA64"},
    {0x03030501, "ARM"},    {0x03030701, "ARMT"},  {0x03030805, "SPARC"},  {0x030401, "PPMd"},
    {0x040108, "Deflate"},  {0x040109, "Deflate64"}, {0x040202, "BZip2"},  {0x06F10701, "AES-256"},
    {0x04F71101, "Zstandard"}, {0x04F71102, "Brotli"}, {0x04F71104, "LZ4"}, {0x04F71105, "LZ5"},
    {0x04F71106, "Lizard"},
};

std::string named(unsigned long id) {
    const std::string name = method_name(id);
    char hex[32];
    // Lowercase hex without a prefix: 0x21 gives "LZMA2 (ID 21)", an id not in the table
    // "unbekannt (ID …)".
    std::snprintf(hex, sizeof hex, "%lx", id);
    return (name.empty() ? std::string("unbekannt") : name) + " (ID " + hex + ")";
}

// The hex number right after `prefix` in `text`; false when it is not there.
bool hex_after(const std::string& text, const char* prefix, unsigned long* id, std::size_t* end) {
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return false;
    // Only the first occurrence of the prefix counts; strtoul with base 16 skips leading blanks
    // and takes an optional 0x.
    const char* start = text.c_str() + at + std::char_traits<char>::length(prefix);
    char* stop = nullptr;
    *id = std::strtoul(start, &stop, 16);
    // No hex digit right after the prefix means no id; `end` is otherwise an offset into `text`.
    if (stop == start) return false;
    *end = static_cast<std::size_t>(stop - text.c_str());
    return true;
}

bool is_any(std::uint64_t id, std::initializer_list<std::uint64_t> ids) {
    for (std::uint64_t x : ids)
        if (x == id) return true;
    return false;
}

}  // namespace

std::string unreadable(const std::vector<std::vector<std::uint64_t>>& folders) {
    for (const auto& coders : folders) {
        std::uint64_t filter = 0, coder = 0;
        bool found = false;
        // Every ordered pair of the folder's coders is tried; the first match in this order is
        // kept and a later one never replaces it. The first folder with a match decides.
        for (std::uint64_t a : coders) {
            for (std::uint64_t b : coders) {
                const bool branch_lzma =
                    is_any(a, {0x03030205, 0x05, 0x03030401, 0x06, 0x03030501, 0x07, 0x03030701, 0x08, 0x03030805, 0x09}) &&
                    b == 0x030101;
                // Both the short and the long id of the x86 filter count together with PPMd.
                const bool x86_ppmd = is_any(a, {0x03030103, 0x04}) && b == 0x030401;
                if (!found && (branch_lzma || x86_ppmd)) {
                    filter = a;
                    coder = b;
                    found = true;
                }
            }
        }
        if (found) return "7z-Filter " + named(filter) + " mit " + named(coder) + " (von der Bibliothek nicht lesbar)";
    }
    return "";
}

std::string method_name(unsigned long id) {
    for (const Method& m : kMethods)
        if (m.id == id) return m.name;
    return "";
}

bool failure(const std::string& text, std::string* key, std::string* detail) {
    // Checked before the codec ids, so a text naming both is reported as encryption.
    if (text.find("encrypted") != std::string::npos) {
        *key = err::kSevenZEncrypted;
        *detail = text;
        return true;
    }
    unsigned long id = 0;
    std::size_t end = 0;
    // The AES-256 id counts as encryption rather than an unknown method.
    if (hex_after(text, "Unknown codec ID: ", &id, &end) || hex_after(text, "Unexpected codec ID: ", &id, &end)) {
        *key = id == 0x06F10701 ? err::kSevenZEncrypted : err::kMethod;
        *detail = "7z-Methode " + named(id);
        return true;
    }
    if (hex_after(text, "Unsupported filter ", &id, &end)) {
        unsigned long coder = 0;
        std::size_t ignored = 0;
        *key = err::kMethod;
        *detail = "7z-Filter " + named(id);
        // Searches only the text after the filter's id, so the coder named is the one following
        // it; without " for " the detail names the filter alone.
        if (hex_after(text.substr(end), " for ", &coder, &ignored)) *detail += " mit " + named(coder);
        return true;
    }
    return false;
}

}  // namespace packer::sevenz
