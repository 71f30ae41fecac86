// Which installed font files may serve as fallbacks, and in which order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "draw/text_sysfonts.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// Each case pairs a file name with the class classify should return: 1 for broad fallback fonts, 2
// for other accepted fonts, 0 for skipped names; styled Bold or Italic names get 0.
TEST(TextSysfonts, FileNameRules) {
    const struct {
        const char* name;
        int cls;
    } kCases[] = {
        {"DejaVuSans.ttf", 1},
        {"DejaVuSans-Bold.ttf", 0},
        {"DejaVuSansMono.ttf", 0},  // "DejaVuSans." needs the dot
        {"NotoSansSymbols2-Regular.ttf", 1},
        {"NotoSansCJK-Regular.ttc", 1},
        {"DroidSansFallbackFull.ttf", 1},
        {"wqy-microhei.ttc", 1},
        {"NotoSansRunic-Regular.ttf", 2},
        {"NotoSerif-Italic.ttf", 0},
        {"NotoSans-BoldItalic.otf", 0},
        {"NotoSansRunic-Regular.TTF", 0},  // the extension is case-sensitive
        {"NotoSansRunic-Regular.woff2", 0},
        {"Noto.otf", 2},
        {".ttf", 0},  // not longer than 4 characters
        {"LiberationSans-Regular.ttf", 0},
    };
    // Streaming the name makes a failing case show which file it was.
    for (const auto& c : kCases) EXPECT_EQ(text::sysfonts::classify(c.name), c.cls) << c.name;
}

TEST(TextSysfonts, ScanOrdersBroadFontsFirstAndSkipsTheRest) {
    testutil::TempDir a, b;
    // Fonts sit in nested folders, so the scan has to recurse to find them.
    fs::create_directories(a / "z/deep");
    fs::create_directories(b / "noto");
    for (const std::string& f : {a / "z/deep/DejaVuSans.ttf", a / "NotoSansRunic-Regular.ttf",
                                 a / "DejaVuSans-Bold.ttf", b / "noto/NotoSansSymbols2-Regular.ttf",
                                 b / "NotoSansAdlam-Regular.ttf", b / "Arial.ttf"})
        testutil::write(f, "x");
    // A folder looping back on itself must not hang the walk.
    fs::create_directory_symlink(a.path(), a / "loop");

    // The missing folder between the two real ones must be passed over without ending the scan.
    const auto got = text::sysfonts::scan({a.path(), "/nonexistent/hoki-fonts", b.path()});
    std::vector<std::string> first = {a / "z/deep/DejaVuSans.ttf", b / "noto/NotoSansSymbols2-Regular.ttf"};
    std::vector<std::string> second = {a / "NotoSansRunic-Regular.ttf", b / "NotoSansAdlam-Regular.ttf"};
    // Within a class the expected order is by full path, not by the order of the folders given, so
    // each group is sorted before the class-1 paths are put ahead of the class-2 paths.
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(got, first);
}

TEST(TextSysfonts, UserFolderOnlyWithHome) {
    // HOME is saved so it can be restored, or unset again if it was absent, before the
    // expectations run.
    std::optional<std::string> saved;
    if (const char* h = std::getenv("HOME")) saved = h;

    unsetenv("HOME");
    const auto without = text::sysfonts::default_dirs();
    setenv("HOME", "/tmp/hoki-home", 1);
    const auto with = text::sysfonts::default_dirs();

    if (saved) setenv("HOME", saved->c_str(), 1);
    else unsetenv("HOME");

    // Without HOME only the two system folders are listed; with it the user folder below HOME is
    // appended last.
    EXPECT_EQ(without, (std::vector<std::string>{"/usr/share/fonts", "/usr/local/share/fonts"}));
    EXPECT_EQ(with, (std::vector<std::string>{"/usr/share/fonts", "/usr/local/share/fonts",
                                              "/tmp/hoki-home/.local/share/fonts"}));
}

}  // namespace
