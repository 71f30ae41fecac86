// Code-page detection of ZIP names: whatever the names, every name we take
// as UTF-8 is strict UTF-8, and every name converted from the guessed code
// page comes out as strict UTF-8: the guess is a page in which every name
// converts (up to the few thousand names the guess looks at). Input: a byte
// choosing the user's locale, then the names, one per line (NUL bytes are
// dropped: a name read from an archive ends at one).
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "packer/zip/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 65536) return 0;
    static const char* const kLocales[] = {"",           "C.UTF-8",     "en_US.UTF-8", "ru_RU.UTF-8",
                                           "ja_JP.UTF-8", "zh_TW.UTF-8", "ko_KR.UTF-8", "pl_PL.UTF-8"};
    const std::string locale = kLocales[data[0] % 8];
    std::vector<std::string> names;
    std::string cur;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            names.push_back(cur);
            cur.clear();
        } else if (data[i] != 0) {
            cur += static_cast<char>(data[i]);
        }
    }
    names.push_back(cur);
    const std::string charset = packer::zip::guess_charset(names, locale);
    if (!packer::zip::known_charset(charset)) fuzz::finding("charset: guessed an unknown code page " + charset);
    if (charset == "UTF-8") {
        for (const std::string& n : names)
            if (!fuzz::strict_utf8(n)) fuzz::finding("charset: a name taken as UTF-8 is not");
        return 0;
    }
    const std::vector<std::string> converted = packer::zip::names_to_utf8(names, charset);
    if (converted.size() != names.size()) fuzz::finding("charset: names lost in conversion");
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string one;
        const bool ok = packer::zip::to_utf8(names[i], charset, &one);
        if (ok && one != converted[i]) fuzz::finding("charset: one name converts otherwise than all");
        if (names.size() <= 4000 && !fuzz::strict_utf8(converted[i]))
            fuzz::finding("charset: a converted name is not strict UTF-8");
    }
    return 0;
}
