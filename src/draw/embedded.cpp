// Table of the files compiled into the program. The bytes themselves come from
// the generated embedded_blobs.cpp (see module.cmake), which defines a begin and
// an end symbol for every file.
#include "draw/embedded.h"

#include <cstring>

// C linkage keeps the begin and end names unmangled, so they match the symbols in the generated
// file; unsized arrays let end minus begin give the byte count.
#define HOKI_BLOB(sym)                           \
    extern "C" const unsigned char sym##_begin[]; \
    extern "C" const unsigned char sym##_end[];

// Each declaration here needs a matching definition in the generated file, or the program fails to
// link.
HOKI_BLOB(hoki_emb_NotoSans_Bold_ttf)
HOKI_BLOB(hoki_emb_NotoSans_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansArabic_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansArmenian_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansBengali_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansCJKJP_Sub_Regular_otf)
HOKI_BLOB(hoki_emb_NotoSansCJKKR_Sub_Regular_otf)
HOKI_BLOB(hoki_emb_NotoSansCJKSC_Sub_Regular_otf)
HOKI_BLOB(hoki_emb_NotoSansCJKTC_Sub_Regular_otf)
HOKI_BLOB(hoki_emb_NotoSansDevanagari_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansEthiopic_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansGeorgian_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansGujarati_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansGurmukhi_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansHebrew_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansKannada_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansKhmer_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansLao_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansMalayalam_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansMyanmar_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansSinhala_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansTamil_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansTelugu_Regular_ttf)
HOKI_BLOB(hoki_emb_NotoSansThai_Regular_ttf)
HOKI_BLOB(hoki_emb_THIRD_PARTY_LICENSES_txt)

namespace embedded {
namespace {

// One embedded file: the bytes run from begin up to, but not including, end.
struct Record {
    const char* name;
    const unsigned char* begin;
    const unsigned char* end;
};

// Pastes the _begin and _end suffixes onto sym to build the brace initialiser of a Record.
#define HOKI_RECORD(file, sym) {file, sym##_begin, sym##_end}

// The file names that get() matches. They are exact and case sensitive. If a name appeared twice,
// the earlier entry would win.
const Record kAll[] = {
    HOKI_RECORD("NotoSans-Bold.ttf", hoki_emb_NotoSans_Bold_ttf),
    HOKI_RECORD("NotoSans-Regular.ttf", hoki_emb_NotoSans_Regular_ttf),
    HOKI_RECORD("NotoSansArabic-Regular.ttf", hoki_emb_NotoSansArabic_Regular_ttf),
    HOKI_RECORD("NotoSansArmenian-Regular.ttf", hoki_emb_NotoSansArmenian_Regular_ttf),
    HOKI_RECORD("NotoSansBengali-Regular.ttf", hoki_emb_NotoSansBengali_Regular_ttf),
    HOKI_RECORD("NotoSansCJKJP-Sub-Regular.otf", hoki_emb_NotoSansCJKJP_Sub_Regular_otf),
    HOKI_RECORD("NotoSansCJKKR-Sub-Regular.otf", hoki_emb_NotoSansCJKKR_Sub_Regular_otf),
    HOKI_RECORD("NotoSansCJKSC-Sub-Regular.otf", hoki_emb_NotoSansCJKSC_Sub_Regular_otf),
    HOKI_RECORD("NotoSansCJKTC-Sub-Regular.otf", hoki_emb_NotoSansCJKTC_Sub_Regular_otf),
    HOKI_RECORD("NotoSansDevanagari-Regular.ttf", hoki_emb_NotoSansDevanagari_Regular_ttf),
    HOKI_RECORD("NotoSansEthiopic-Regular.ttf", hoki_emb_NotoSansEthiopic_Regular_ttf),
    HOKI_RECORD("NotoSansGeorgian-Regular.ttf", hoki_emb_NotoSansGeorgian_Regular_ttf),
    HOKI_RECORD("NotoSansGujarati-Regular.ttf", hoki_emb_NotoSansGujarati_Regular_ttf),
    HOKI_RECORD("NotoSansGurmukhi-Regular.ttf", hoki_emb_NotoSansGurmukhi_Regular_ttf),
    HOKI_RECORD("NotoSansHebrew-Regular.ttf", hoki_emb_NotoSansHebrew_Regular_ttf),
    HOKI_RECORD("NotoSansKannada-Regular.ttf", hoki_emb_NotoSansKannada_Regular_ttf),
    HOKI_RECORD("NotoSansKhmer-Regular.ttf", hoki_emb_NotoSansKhmer_Regular_ttf),
    HOKI_RECORD("NotoSansLao-Regular.ttf", hoki_emb_NotoSansLao_Regular_ttf),
    HOKI_RECORD("NotoSansMalayalam-Regular.ttf", hoki_emb_NotoSansMalayalam_Regular_ttf),
    HOKI_RECORD("NotoSansMyanmar-Regular.ttf", hoki_emb_NotoSansMyanmar_Regular_ttf),
    HOKI_RECORD("NotoSansSinhala-Regular.ttf", hoki_emb_NotoSansSinhala_Regular_ttf),
    HOKI_RECORD("NotoSansTamil-Regular.ttf", hoki_emb_NotoSansTamil_Regular_ttf),
    HOKI_RECORD("NotoSansTelugu-Regular.ttf", hoki_emb_NotoSansTelugu_Regular_ttf),
    HOKI_RECORD("NotoSansThai-Regular.ttf", hoki_emb_NotoSansThai_Regular_ttf),
    HOKI_RECORD("THIRD_PARTY_LICENSES.txt", hoki_emb_THIRD_PARTY_LICENSES_txt),
};

}  // namespace

// Linear search with strcmp over every record. get("NotoSans-Bold.ttf") returns that font's bytes,
// while get("notosans-bold.ttf") and a null name return {nullptr, 0}. An embedded file of zero
// bytes would return a non-null pointer with size 0.
Blob get(const char* name) {
    if (name == nullptr) return {};
    for (const Record& r : kAll) {
        if (std::strcmp(r.name, name) == 0)
            return {r.begin, static_cast<std::size_t>(r.end - r.begin)};
    }
    // No record matched, so the default Blob is returned.
    return {};
}

}  // namespace embedded
