/*
 * Exercises the command-line layer through its return values. cli::parse_pack and
 * cli::parse_unpack turn argument lists into a target, inputs, options and a misuse message.
 * cli::format_for_target derives an archive format from the target name. cli::failure_line and
 * cli::skipped_line build error text from a packer::Result. app::make_start reads a launcher argv
 * into a mode and a list of absolute paths, so a changed parsing rule shows up as a mismatch on
 * one named case.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/start.h"
#include "i18n/i18n.h"
#include "main/cli.h"

using packer::Format;

TEST(PackArgs, OptionsTargetAndInputs) {
    // Options may sit between positional words: the first positional word is the target and the
    // later ones become inputs in order. Split is given in decimal megabytes, so 1.5 becomes 1.5 ×
    // 1,000,000 = 1,500,000 bytes. The format comes from the .7z suffix, checksums default on and
    // threads default to 0.
    auto r = cli::parse_pack({"out.7z", "a", "--strength", "2", "b", "--password", "pw", "--split", "1.5"});
    EXPECT_EQ(r.target, "out.7z");
    EXPECT_EQ(r.inputs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.options.format, Format::SevenZ);
    EXPECT_EQ(r.options.strength, 2);
    EXPECT_EQ(r.options.password, "pw");
    EXPECT_EQ(r.options.split_bytes, 1500000u);
    EXPECT_TRUE(r.options.checksums);
    EXPECT_EQ(r.options.threads, 0);

    // After the -- separator, words that look like options, even --split, are taken as inputs and
    // raise no misuse.
    r = cli::parse_pack({"out", "--", "-dir", "--split"});
    EXPECT_TRUE(r.misuse.empty()) << r.misuse;
    EXPECT_EQ(r.inputs, (std::vector<std::string>{"-dir", "--split"})) << "after -- everything is a path";

    r = cli::parse_pack({"out", "x", "--split", "0"});
    EXPECT_TRUE(r.misuse.empty());
    EXPECT_EQ(r.options.split_bytes, 0u) << "0 means no split";

    // A fraction below one still yields bytes: 0.5 × 1,000,000 = 500,000.
    r = cli::parse_pack({"out.zip", "x", "--split", "0.5"});
    EXPECT_EQ(r.options.split_bytes, 500000u);

    // An unrecognised format name is handed back verbatim in bad_format instead of falling back to
    // the format implied by the target name.
    r = cli::parse_pack({"--format", "TGZ", "out", "x"});
    EXPECT_EQ(r.bad_format, "TGZ");

    // The mixed-case spelling Tar.Gz is accepted as TarGz, and an explicit --format beats the .zip
    // suffix.
    r = cli::parse_pack({"--format", "Tar.Gz", "out.zip", "x"});
    EXPECT_EQ(r.options.format, Format::TarGz) << "an explicit format wins over the name";
}

// Misuse never turns into a path or a default: a password that went missing
// would otherwise give an archive without encryption.
TEST(PackArgs, MisuseIsRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"out", "dir", "--password"},
        {"out", "dir", "--password", "--strength", "1"},
        {"out", "dir", "--password", ""},
        {"out", "dir", "--format"},
        {"out", "dir", "--strength"},
        {"out", "dir", "--split"},
        {"out", "dir", "--split", "--format", "zip"},
        {"out", "dir", "--strength", "9"},
        {"out", "dir", "--strength", "x"},
        {"out", "dir", "--strength", "-1"},
        {"out", "dir", "--strength", "1x"},
        {"out", "dir", "--split", "abc"},
        {"out", "dir", "--split", "-5"},
        {"out", "dir", "--split", "5MB"},
        {"out", "dir", "--split", "inf"},
        {"out", "dir", "--split", "nan"},
        {"out", "dir", "--split", "0x10"},
        {"out", "dir", "--split", " 5"},
        {"out", "dir", "--split", "1e300"},
        {"out", "dir", "--verbose"},
        {"-x", "out", "dir"},
    };
    // Each argument is wrapped in brackets in the failure text, so an empty argument stays
    // visible. The second check bites only where args[2] is --password: there the password must
    // stay empty, so neither --strength nor an empty string is ever taken as a password.
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += "[" + a + "]";
        const auto r = cli::parse_pack(args);
        EXPECT_FALSE(r.misuse.empty()) << line;
        EXPECT_TRUE(r.options.password.empty() || args[2] != "--password") << line;
    }
    std::uint64_t bytes = 0;
    // parse_split accepts a leading dot and exponent notation, for example 2e1 = 20 MB =
    // 20,000,000 bytes. Hex, surrounding spaces, inf, nan, units and overflowing values such as
    // 1e300 are refused in the cases above.
    for (const auto& [text, want] : std::initializer_list<std::pair<const char*, std::uint64_t>>{
             {"0", 0}, {"1", 1000000}, {"1.5", 1500000}, {".5", 500000}, {"2e1", 20000000}}) {
        EXPECT_TRUE(cli::parse_split(text, &bytes)) << text;
        EXPECT_EQ(bytes, want) << text;
    }
}

TEST(PackArgs, FormatFromTargetName) {
    struct Case {
        const char* target;
        Format format;
    };
    // Suffixes need a stem before them and match case-sensitively. So .zip and .tar as whole
    // names, an upper-case .TAR.GZ, the .tgz abbreviation and a name with no suffix all fall back
    // to Zip.
    for (const auto& c : std::initializer_list<Case>{{"out.tar.gz", Format::TarGz},
                                                     {"out.tar", Format::Tar},
                                                     {"out", Format::Zip},
                                                     {"out.tar.zst", Format::TarZst},
                                                     {"out.tar.lz4", Format::TarLz4},
                                                     {"x.7z", Format::SevenZ},
                                                     {".zip", Format::Zip},
                                                     {".tar", Format::Zip},
                                                     {"a.TAR.GZ", Format::Zip},
                                                     {"a.tgz", Format::Zip}})
        EXPECT_EQ(cli::format_for_target(c.target), c.format) << c.target;
}

TEST(UnpackArgs, ArchiveTargetPassword) {
    // --password may come between the archive and the destination, and a further word after the
    // destination does not replace it.
    auto r = cli::parse_unpack({"a.zip", "--password", "s", "dest", "extra"});
    EXPECT_EQ(r.archive, "a.zip");
    EXPECT_EQ(r.target, "dest");
    EXPECT_EQ(r.password, "s");
    r = cli::parse_unpack({"a.zip"});
    EXPECT_TRUE(r.target.empty());
    // Four inputs each must set misuse: a --password with nothing after it, one followed by --,
    // one given an empty value, and an unknown option such as -v.
    for (const auto& args : std::vector<std::vector<std::string>>{{"a.zip", "dest", "--password"},
                                                                 {"a.zip", "--password", "--", "dest"},
                                                                 {"a.zip", "dest", "--password", ""},
                                                                 {"a.zip", "dest", "-v"}}) {
        EXPECT_FALSE(cli::parse_unpack(args).misuse.empty()) << args.back();
    }
    // The -- separator lets an archive name begin with a dash.
    r = cli::parse_unpack({"--", "-a.zip", "dest"});
    EXPECT_TRUE(r.misuse.empty());
    EXPECT_EQ(r.archive, "-a.zip");
}

// Failure lines always carry a real detail or none at all.
TEST(CliLines, FailureAndSkipped) {
    packer::Result r;
    r.error = "err.read";
    r.detail = "/x: No such file or directory";
    // The detail is appended in parentheses after the translated error key.
    EXPECT_EQ(cli::failure_line(r), std::string("Fehler: ") + i18n::T("err.read") + " (/x: No such file or directory)");
    // An empty detail and a lone question mark both count as no detail, so the parentheses are
    // left off.
    for (const char* empty : {"", "?"}) {
        r.detail = empty;
        EXPECT_EQ(cli::failure_line(r), std::string("Fehler: ") + i18n::T("err.read"));
    }
    r.skipped = 2;
    r.skipped_names = {"../a", "/b"};
    EXPECT_EQ(cli::skipped_line(r), "Fehler: " + i18n::fmt("err.skipped", "2") + " (../a, /b)");
    // When the count exceeds the names listed, the count shown is still skipped (9), and one extra
    // marker follows the two known names.
    r.skipped = 9;
    EXPECT_EQ(cli::skipped_line(r), "Fehler: " + i18n::fmt("err.skipped", "9") + " (../a, /b, \xE2\x80\xA6)");
}

namespace {

// Builds a C-style argv with a fixed program name in argv[0], so the given words start at argv[1].
// The pointers point into args, a by-value parameter that lives until make_start returns; prog is
// static so its buffer outlives the call.
app::Start start_of(std::vector<std::string> args) {
    std::vector<char*> argv;
    static std::string prog = "hoppelkiste";
    argv.push_back(prog.data());
    for (auto& a : args) argv.push_back(a.data());
    return app::make_start(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(StartRequest, ModesAndPaths) {
    using M = app::Start::Mode;
    EXPECT_EQ(start_of({}).mode, M::None);
    // --extract-to with no destination, or followed only by option-looking words, leaves the mode
    // at None.
    EXPECT_EQ(start_of({"--extract-to"}).mode, M::None);
    EXPECT_EQ(start_of({"--extract-to", "-x", "--y"}).mode, M::None);

    auto s = start_of({"--open", "/a.zip", "/b.zip", "/c.zip"});
    EXPECT_EQ(s.mode, M::Open);
    EXPECT_EQ(s.files, (std::vector<std::string>{"/a.zip", "/b.zip", "/c.zip"}));

    s = start_of({"file:///tmp/x%20y.zip", "", "-v", "/tmp/x/../y.zip"});
    EXPECT_EQ(s.mode, M::Files);
    EXPECT_EQ(s.files, (std::vector<std::string>{"/tmp/x%20y.zip", "/tmp/y.zip"}));

    s = start_of({"--pack-dialog", "rel/./f"});
    EXPECT_EQ(s.mode, M::PackDialog);
    ASSERT_EQ(s.files.size(), 1u);
    // A relative path is made absolute against the current directory, with its ./ segment removed.
    EXPECT_EQ(s.files[0], (std::filesystem::current_path() / "rel/f").string());

    EXPECT_EQ(start_of({"--extract-here", "/a.zip"}).mode, M::ExtractHere);
    // An unknown option word is itself skipped and the rest are files.
    s = start_of({"--render-pet", "/p.png"});
    EXPECT_EQ(s.mode, M::Files);
    EXPECT_EQ(s.files, std::vector<std::string>{"/p.png"});
}
