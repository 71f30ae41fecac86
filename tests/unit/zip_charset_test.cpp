// ZIP names without the UTF-8 flag: the code page is judged per archive from
// all names, converted once, and used for unpacking, listing and selecting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "main/cli.h"
#include "packer/listing.h"
#include "packer/unpack.h"
#include "packer/zip/charset.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::q;
using testutil::sh;
using testutil::TempDir;

namespace {

// Names as people send them: a folder, a few files, in the code page a
// Windows machine of that language writes. `locale` is the user's language
// where the names alone leave the choice open (empty: decided without it).
struct Case {
    const char* language;
    const char* codepage;  // as python and iconv name it
    std::vector<std::string> names;
    const char* locale;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> kCases = {
        {"russian", "CP866", {"Документы/", "Документы/отчёт за май.doc", "Привет мир.txt"}, ""},
        {"greek", "CP737", {"Έγγραφα/", "Έγγραφα/αναφορά.doc", "Φωτογραφίες/θάλασσα.jpg"}, ""},
        {"polish", "CP852", {"Dokumenty/", "Dokumenty/Sprawozdanie roczne.docx", "Zdjęcia/Plaża w Gdańsku.jpg"}, ""},
        {"czech", "CP852", {"Dokumenty/", "Dokumenty/Výroční zpráva.docx", "Fotky/Dovolená na horách.jpg"}, ""},
        {"turkish", "CP857", {"Belgeler/", "Belgeler/Aylık rapor.docx", "Fotoğraflar/Doğum günü.jpg"}, ""},
        // 表 and ソ end in the byte of a backslash.
        {"japanese", "CP932", {"資料/", "資料/会議の議事録.docx", "予定表.xlsx", "ソフト一覧.txt"}, ""},
        {"chinese-simplified", "CP936", {"文档/", "文档/会议记录.docx", "中文文件.txt"}, ""},
        {"chinese-traditional", "CP950", {"文件/", "文件/會議記錄.docx", "繁體中文檔案.txt"}, ""},
        {"korean", "CP949", {"문서/", "문서/회의록.docx", "사진/여행 사진.jpg"}, ""},
    };
    return kCases;
}

std::string encode(const std::string& utf8, const std::string& codepage) {
    // The shell's iconv, the other way round from the code under test.
    std::string out;
    const std::string cmd = "printf '%s' " + q(utf8) + " | iconv -f UTF-8 -t " + codepage;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Writes stored ZIP archives byte by byte, as a Windows tool does: made on
// MS-DOS, names in a code page, flag bit 11 clear unless asked for. An entry
// is (name bytes, data, flags, extra); upath() makes an Info-ZIP Unicode
// Path field, with a checksum that fits the stored name unless stale.
constexpr const char* kPyZip = R"PY(import struct, sys, zlib
out = sys.argv[1]
def upath(text, raw, stale=False):
    d = b"\x01" + struct.pack("<I", zlib.crc32(raw) ^ (1 if stale else 0)) + text.encode()
    return struct.pack("<HH", 0x7075, len(d)) + d
def write(name, entries):
    body = bytearray(); cd = bytearray()
    for e in entries:
        raw, data, flags, extra = tuple(e) + (b"", 0, b"")[len(e) - 1:]
        crc = zlib.crc32(data)
        at = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, 0, 0, 0x5021, crc, len(data), len(data),
                            len(raw), len(extra)) + raw + extra + data
        cd += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, 0, 0, 0x5021, crc, len(data), len(data),
                          len(raw), len(extra), 0, 0, 0, 0x10 if raw.endswith(b"/") else 0x20, at) + raw + extra
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(cd), len(body), 0)
    open(out + "/" + name, "wb").write(bytes(body + cd + end))
)PY";

// A python string literal of UTF-8 text.
std::string py(const std::string& text) { return "'" + text + "'"; }

// The data of the file entry `i`: small and different per entry.
std::string data_of(std::size_t i) { return "Inhalt " + std::to_string(i); }

// Python lines writing `file` with `names` in `codepage`.
std::string py_archive(const std::string& file, const std::vector<std::string>& names, const std::string& codepage) {
    std::string s = "write(" + py(file) + ", [";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool dir = names[i].back() == '/';
        s += "(" + py(names[i]) + ".encode(" + py(codepage) + "), b" + py(dir ? "" : data_of(i)) + "),";
    }
    return s + "])\n";
}

// What unpacking `names` must give: every folder (also implied ones) and
// every file with its data.
std::map<std::string, std::string> expected_tree(const std::vector<std::string>& names) {
    std::map<std::string, std::string> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string n = names[i];
        const bool dir = n.back() == '/';
        if (dir) n.pop_back();
        out[n] = dir ? "<dir>" : data_of(i);
        for (auto slash = n.rfind('/'); slash != std::string::npos; slash = n.rfind('/', slash - 1)) {
            out[n.substr(0, slash)] = "<dir>";
            if (slash == 0) break;
        }
    }
    return out;
}

std::set<std::string> listed(const std::string& archive) {
    std::set<std::string> out;
    const packer::Listing l = packer::list(archive, nullptr, 1000);
    EXPECT_TRUE(l.ok) << archive << ": " << l.detail;
    for (auto e : l.entries) {
        if (!e.name.empty() && e.name.back() == '/') e.name.pop_back();
        out.insert(e.name);
    }
    return out;
}

std::set<std::string> stripped(const std::vector<std::string>& names) {
    std::set<std::string> out;
    for (std::string n : names) {
        if (n.back() == '/') n.pop_back();
        out.insert(n);
    }
    return out;
}

// Sets an environment variable for one scope and puts the old value back.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

TEST(ZipCharset, GuessesTheCodePageOfRealisticNameSets) {
    for (const Case& c : cases()) {
        std::vector<std::string> raw;
        for (const auto& n : c.names) raw.push_back(encode(n, c.codepage));
        // Neither the lack of a language nor a foreign one changes these.
        for (const char* locale : {"", "C.UTF-8", "en_US.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8"})
            EXPECT_EQ(packer::zip::guess_charset(raw, locale), c.codepage) << c.language << " " << locale;
    }
}

TEST(ZipCharset, LocaleDecidesWhereOneShortNameLeavesItOpen) {
    struct Short {
        std::string name;
        const char* codepage;
        const char* locale;
    };
    const Short kShort[] = {
        {"中文.txt", "CP936", "zh_CN.UTF-8"},       {"中文.txt", "CP950", "zh_TW.UTF-8"},
        {"보고서.hwp", "CP949", "ko_KR.UTF-8"},      {"Müşteri listesi.xls", "CP857", "tr_TR.UTF-8"},
        {"Příloha č. 1.doc", "CP852", "cs_CZ.UTF-8"}, {"Отчёт.txt", "CP866", "ru_RU.UTF-8"},
    };
    for (const Short& s : kShort)
        EXPECT_EQ(packer::zip::guess_charset({encode(s.name, s.codepage)}, s.locale), s.codepage) << s.name;
}

TEST(ZipCharset, AsciiIsCp437AndUtf8StaysUtf8) {
    EXPECT_EQ(packer::zip::guess_charset({}, ""), "CP437");
    EXPECT_EQ(packer::zip::guess_charset({"docs/", "docs/report 2024.txt"}, "ru_RU.UTF-8"), "CP437");
    EXPECT_EQ(packer::zip::guess_charset({"Grüße/", "Grüße/日本語.txt"}, "ru_RU.UTF-8"), "UTF-8");
    // Accents of a western DOS name read the same in CP437.
    EXPECT_EQ(packer::zip::guess_charset({encode("Résumé/Café.txt", "CP437")}, ""), "CP437");
    std::string out;
    EXPECT_FALSE(packer::zip::to_utf8("\x81\x20", "CP932", &out));  // a lead byte without its trail
    EXPECT_TRUE(packer::zip::known_charset("CP866"));
    EXPECT_FALSE(packer::zip::known_charset("CP-NONSENSE"));
}

// Byte sequences shaped like UTF-8 that are not: a surrogate, a code point
// beyond U+10FFFF, overlong forms. Such a name is read in a code page like
// any other, and what comes out is UTF-8; the neighbours that are valid
// stay as they are.
TEST(ZipCharset, OnlyStrictUtf8CountsAsUtf8) {
    const struct {
        const char* name;
        bool utf8;
    } kCases[] = {
        {"\xED\xA0\x80.txt", false},      {"\xED\xBF\xBF.txt", false},     {"\xF4\x90\x80\x80.txt", false},
        {"\xF7\xBF\xBF\xBF.txt", false}, {"\xC0\xAF.txt", false},          {"\xE0\x80\xAF.txt", false},
        {"\xF0\x80\x80\xAF.txt", false}, {"\xED\x9F\xBF.txt", true},      {"\xEE\x80\x80.txt", true},
        {"\xF4\x8F\xBF\xBF.txt", true},  {"\xF0\x90\x80\x80.txt", true},
    };
    for (const auto& c : kCases) {
        const std::string charset = packer::zip::guess_charset({c.name}, "");
        EXPECT_EQ(charset == "UTF-8", c.utf8) << c.name << " " << charset;
        if (c.utf8) continue;
        std::string out;
        ASSERT_TRUE(packer::zip::to_utf8(c.name, charset, &out)) << c.name;
        EXPECT_EQ(packer::zip::guess_charset({out}, ""), "UTF-8") << c.name;
    }
}

TEST(ZipCharset, UnpacksAndListsEachLanguage) {
    TempDir d;
    EnvVar lc("LC_ALL", "C.UTF-8");
    EnvVar forced("HOKI_ZIP_CHARSET", nullptr);
    std::string script = kPyZip;
    for (const Case& c : cases()) script += py_archive(std::string(c.language) + ".zip", c.names, c.codepage);
    testutil::write(d / "mk.py", script);
    ASSERT_EQ(sh("python3 " + q(d / "mk.py") + " " + q(d.path())), 0);
    for (const Case& c : cases()) {
        const std::string archive = d / (std::string(c.language) + ".zip");
        const std::string target = d / (std::string(c.language) + "-out");
        const packer::Result r = packer::unpack(archive, target, "", nullptr, nullptr);
        ASSERT_TRUE(r.ok) << c.language << ": " << r.error << " " << r.detail;
        EXPECT_EQ(r.skipped, 0) << c.language;
        EXPECT_EQ(testutil::differences(expected_tree(c.names), testutil::snapshot(target)),
                  std::vector<std::string>{})
            << c.language;
        EXPECT_EQ(listed(archive), stripped(c.names)) << c.language;
    }
}

TEST(ZipCharset, AsciiUtf8AndUnicodePathFields) {
    TempDir d;
    EnvVar forced("HOKI_ZIP_CHARSET", nullptr);
    const std::string script = std::string(kPyZip) +
        "write('ascii.zip', [(b'docs/',), (b'docs/report 2024.txt', b'a'), (b'notes.txt', b'b')])\n"
        // UTF-8 with the flag, and UTF-8 without it as macOS writes it
        "write('utf8.zip', [('Grüße/日本語.txt'.encode(), b'a', 0x800), ('Привет.txt'.encode(), b'b')])\n"
        // some entries carry a Unicode Path field: a valid one wins even over
        // an ASCII name, a stale one is ignored
        "r1 = b'report.txt'; r2 = 'Привет.txt'.encode('cp866')\n"
        "write('mixed.zip', [(r1, b'a', 0, upath('Отчёт.txt', r1)), (r2, b'b', 0, upath('Falsch.txt', r2, True)),"
        " ('Документы/план на май.doc'.encode('cp866'), b'c'), ('Grüße.txt'.encode(), b'd', 0x800)])\n";
    testutil::write(d / "mk.py", script);
    ASSERT_EQ(sh("python3 " + q(d / "mk.py") + " " + q(d.path())), 0);
    const std::map<std::string, std::map<std::string, std::string>> want = {
        {"ascii.zip", {{"docs", "<dir>"}, {"docs/report 2024.txt", "a"}, {"notes.txt", "b"}}},
        {"utf8.zip", {{"Grüße", "<dir>"}, {"Grüße/日本語.txt", "a"}, {"Привет.txt", "b"}}},
        {"mixed.zip",
         {{"Отчёт.txt", "a"}, {"Привет.txt", "b"}, {"Документы", "<dir>"}, {"Документы/план на май.doc", "c"},
          {"Grüße.txt", "d"}}},
    };
    for (const auto& [archive, tree] : want) {
        const packer::Result r = packer::unpack(d / archive, d / (archive + "-out"), "", nullptr, nullptr);
        ASSERT_TRUE(r.ok) << archive << ": " << r.error << " " << r.detail;
        EXPECT_EQ(testutil::snapshot(d / (archive + "-out")), tree) << archive;
    }
}

TEST(ZipCharset, ConvertedNamesServeSelectionSmartFolderAndSafety) {
    TempDir d;
    EnvVar forced("HOKI_ZIP_CHARSET", nullptr);
    const std::string script = std::string(kPyZip) +
        py_archive("ru.zip", cases()[0].names, "CP866") +
        py_archive("single.zip", {"Документы/", "Документы/отчёт.doc", "Документы/Фото/море.jpg"}, "CP866") +
        // backslashes of an MS-DOS name become slashes only after conversion
        py_archive("evil.zip", {"..\\..\\Привет.txt", "Документы\\отчёт.doc"}, "CP866");
    testutil::write(d / "mk.py", script);
    ASSERT_EQ(sh("python3 " + q(d / "mk.py") + " " + q(d.path())), 0);

    const std::vector<std::string> selection = {"Документы"};
    packer::Result r = packer::unpack(d / "ru.zip", d / "sel", "", nullptr, &selection);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(testutil::snapshot(d / "sel"),
              (std::map<std::string, std::string>{{"Документы", "<dir>"}, {"Документы/отчёт за май.doc", data_of(1)}}));

    r = packer::unpack_smart(d / "single.zip", "", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(r.path, d / "Документы");
    EXPECT_EQ(testutil::read(d / "Документы/отчёт.doc"), data_of(1));

    fs::create_directories(d / "a/b");
    r = packer::unpack(d / "evil.zip", d / "a/b/out", "", nullptr, nullptr);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_FALSE(testutil::exists(d / "Привет.txt"));
    EXPECT_FALSE(testutil::exists(d / "a/Привет.txt"));
    EXPECT_EQ(testutil::read(d / "a/b/out/Документы/отчёт.doc"), data_of(1));
}

TEST(ZipCharset, EnvironmentAndCommandLineOverrideTheGuess) {
    TempDir d;
    EnvVar forced("HOKI_ZIP_CHARSET", nullptr);
    testutil::write(d / "mk.py", std::string(kPyZip) + py_archive("ru.zip", {"Привет мир.txt"}, "CP866"));
    ASSERT_EQ(sh("python3 " + q(d / "mk.py") + " " + q(d.path())), 0);
    const std::string as_cp1251 = "ЏаЁўҐв ¬Ёа.txt";  // the CP866 bytes read as CP1251

    {
        EnvVar env("HOKI_ZIP_CHARSET", "CP1251");
        ASSERT_TRUE(packer::unpack(d / "ru.zip", d / "env", "", nullptr, nullptr).ok);
        EXPECT_TRUE(testutil::exists(d / ("env/" + as_cp1251)));
        EXPECT_EQ(listed(d / "ru.zip"), std::set<std::string>{as_cp1251});
    }
    EXPECT_EQ(cli::run_unpack({d / "ru.zip", d / "cli", "--charset", "CP1251"}), 0);
    packer::zip::set_charset_override("");
    EXPECT_TRUE(testutil::exists(d / ("cli/" + as_cp1251)));
    ASSERT_TRUE(packer::unpack(d / "ru.zip", d / "guessed", "", nullptr, nullptr).ok);
    EXPECT_TRUE(testutil::exists(d / "guessed/Привет мир.txt"));

    EXPECT_EQ(cli::parse_unpack({"a.zip", "t", "--charset", "CP-NONSENSE"}).misuse, "unbekannter Zeichensatz: CP-NONSENSE");
    EXPECT_FALSE(cli::parse_unpack({"a.zip", "t", "--charset"}).misuse.empty());
    EXPECT_EQ(cli::run_unpack({d / "ru.zip", d / "bad", "--charset", "CP-NONSENSE"}), 2);
    EnvVar env("HOKI_ZIP_CHARSET", "CP-NONSENSE");
    EXPECT_EQ(cli::run_unpack({d / "ru.zip", d / "bad"}), 2);
    EXPECT_FALSE(testutil::exists(d / "bad"));
}

}  // namespace
