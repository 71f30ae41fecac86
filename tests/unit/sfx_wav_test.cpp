// The WAV export: sample conversion, the header and writing all or nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sfx/sfx.h"
#include "sfx/wav.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file; each char is converted to one byte of the result.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted so the comparison does not depend on the order the directory is listed in.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The eleven named sounds in bank order, then the four hammer-blow variants, numbered from 1 while
// their bank index counts from 0.
const char* const kFiles[] = {"boing.wav", "plop.wav",  "pop.wav",    "whoosh.wav", "ding.wav",
                              "sparkle.wav", "oops.wav", "hover.wav", "bonk.wav",   "levelup.wav",
                              "giggle.wav", "bonk-1.wav", "bonk-2.wav", "bonk-3.wav", "bonk-4.wav"};

TEST(SfxWav, SixteenBitConversion) {
    const struct {
        float x;
        std::int16_t v;
    } cases[] = {{0.f, 0},          {1.f, 32767},       {-1.f, -32767},     {1.5f, 32767}, {-7.f, -32767},
                 {0.5f, 16383},     {-0.5f, -16383},    {0.99999f, 32766},  {-0.00002f, 0},
                 // just below 1/32767: in single precision the product would round up to 1
                 {3.0518509447574615e-05f, 0}, {-3.0518509447574615e-05f, 0}};
    // The cases pin truncation toward zero and clamping at ±32767: 0.99999 × 32767 is about
    // 32766.67 and gives 32766, and -7 gives -32767.
    for (const auto& c : cases) EXPECT_EQ(sfx::to_pcm16(c.x), c.v) << c.x;
}

TEST(SfxWav, HeaderAndSamples) {
    // Three samples give six data bytes after a 44-byte header, 50 bytes in all; 2 is clamped as
    // in the conversion test.
    const std::vector<std::uint8_t> img = sfx::wav_image({0.5f, -1.f, 2.f});
    const std::vector<std::uint8_t> want = {
        'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0xBB, 0, 0, 0x00, 0x77, 0x01, 0,
        2, 0, 16, 0, 'd', 'a', 't', 'a', 6, 0, 0, 0,
        0xFF, 0x3F, 0x01, 0x80, 0xFF, 0x7F};
    EXPECT_EQ(img, want);
}

TEST(SfxWav, RenderAllWritesFifteenFiles) {
    testutil::TempDir dir;
    std::string why;
    ASSERT_EQ(sfx::render_all(dir.path(), &why), 0) << why;
    std::vector<std::string> want(std::begin(kFiles), std::end(kFiles));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_in(dir.path()), want);
    // 18240 samples of boing at 2 bytes each are 36480 data bytes, plus the 44-byte header.
    EXPECT_EQ(fs::file_size(dir / "boing.wav"), 44u + 36480u);
    const sfx::Bank& b = sfx::bank();
    EXPECT_EQ(read_bytes(dir / "giggle.wav"), sfx::wav_image(b.sounds[10]));
    EXPECT_EQ(read_bytes(dir / "bonk-4.wav"), sfx::wav_image(b.bonk[3]));
}

TEST(SfxWav, RenderAllRefusesWhatIsNoFolder) {
    testutil::TempDir dir;
    testutil::write(dir / "plain", "x");
    for (const std::string& target : {dir / "missing", dir / "plain"}) {
        std::string why;
        EXPECT_EQ(sfx::render_all(target, &why), 1) << target;
        EXPECT_NE(why.find(target), std::string::npos) << why;
    }
    // A refused target creates nothing: the missing folder is not made and no file appears beside
    // plain.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plain"});
}

// A file size limit makes the fifth file (ding, 134444 bytes) fail part-way:
// the four before it are complete, nothing of the fifth or later remains.
TEST(SfxWav, FailedWriteLeavesNoPartialFile) {
    testutil::TempDir dir;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 100000 bytes per file: boing, plop, pop and whoosh (36524, 21164, 8684 and 43244 bytes) fit,
    // while ding needs 134444 and fails.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    const int rc = sfx::render_all(dir.path(), &why);
    // Restored at once, before any check, so no later step runs under the lowered limit.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(why.find(dir / "ding.wav"), std::string::npos) << why;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"boing.wav", "plop.wav", "pop.wav", "whoosh.wav"}));
    EXPECT_EQ(fs::file_size(dir / "whoosh.wav"), 44u + 43200u);
}

}  // namespace
