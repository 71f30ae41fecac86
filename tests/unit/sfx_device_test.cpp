// The whole playback path through SDL's disk audio driver, which writes the
// mixed device output to a file: nothing while disabled, then the ding's tone,
// then two dozen dings at full volume that never reach ±1.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "sfx/sfx.h"
#include "test_util.h"

namespace {

std::uintmax_t size_of(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

// Polls until the file holds `bytes` bytes; false after about 20 s.
bool wait_for(const std::string& path, std::uintmax_t bytes) {
    for (int i = 0; i < 2000 && size_of(path) < bytes; ++i) SDL_Delay(10);
    return size_of(path) >= bytes;
}

std::vector<float> read_floats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<float> out(raw.size() / 4);
    std::memcpy(out.data(), raw.data(), out.size() * 4);
    return out;
}

// The frequency (1 Hz steps) with the largest magnitude between lo and hi.
double strongest(const std::vector<float>& x, double lo, double hi) {
    double best = 0.0, best_f = 0.0;
    for (double f = lo; f <= hi; f += 1.0) {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * M_PI * f / 48000.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            re += x[i] * std::cos(w * static_cast<double>(i));
            im += x[i] * std::sin(w * static_cast<double>(i));
        }
        if (re * re + im * im > best) {
            best = re * re + im * im;
            best_f = f;
        }
    }
    return best_f;
}

TEST(SfxDevice, DiskDriverCapturesTheMix) {
    testutil::TempDir dir;
    const std::string out = dir / "mix.raw";
    setenv("SDL_AUDIO_DRIVER", "disk", 1);
    setenv("SDL_AUDIO_DISK_OUTPUT_FILE", out.c_str(), 1);
    if (!sfx::init()) {
        sfx::shutdown();
        GTEST_SKIP() << "no disk audio driver in this SDL: " << SDL_GetError();
    }
    for (int i = 0; i < 2000 && !sfx::ready(); ++i) SDL_Delay(10);
    ASSERT_TRUE(sfx::ready());

    constexpr std::uintmax_t kSecond = 48000 * 4;
    sfx::set_enabled(false);
    sfx::play(sfx::Sound::ding, 1.f, 1.f);
    ASSERT_TRUE(wait_for(out, size_of(out) + kSecond / 4));
    const std::size_t silent_bytes = size_of(out);

    sfx::set_enabled(true);
    sfx::play(sfx::Sound::ding, 0.8f, 1.f);
    ASSERT_TRUE(wait_for(out, size_of(out) + kSecond / 2));
    for (int i = 0; i < 30; ++i) sfx::play(sfx::Sound::ding, 1.f, 1.f);
    ASSERT_TRUE(wait_for(out, size_of(out) + kSecond / 2));
    // The disk device may run with more channels than the stream; the mono
    // mix is copied into each of them, and channel 0 is the one looked at.
    SDL_AudioSpec device{};
    int count = 0;
    SDL_AudioDeviceID* ids = SDL_GetAudioPlaybackDevices(&count);
    const bool known = ids && count > 0 && SDL_GetAudioDeviceFormat(ids[0], &device, nullptr);
    SDL_free(ids);
    sfx::shutdown();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ASSERT_TRUE(known);
    ASSERT_EQ(device.format, SDL_AUDIO_F32LE);
    ASSERT_EQ(device.freq, 48000);
    ASSERT_GE(device.channels, 1);

    std::vector<float> all;
    {
        const std::vector<float> frames = read_floats(out);
        for (std::size_t i = 0; i < frames.size(); i += static_cast<std::size_t>(device.channels))
            all.push_back(frames[i]);
    }
    const std::size_t silent = silent_bytes / 4 / static_cast<std::size_t>(device.channels);
    for (std::size_t i = 0; i < silent; ++i) ASSERT_EQ(all[i], 0.f) << "sample " << i << " while disabled";
    std::size_t start = silent;
    while (start < all.size() && all[start] == 0.f) ++start;
    ASSERT_LT(start + 9600, all.size()) << "the ding never sounded";
    float peak = 0.f;
    for (float x : all) peak = std::max(peak, std::fabs(x));
    EXPECT_LT(peak, 1.f);
    EXPECT_GT(peak, 0.99f);  // the limiter was working hard
    const std::vector<float> first(all.begin() + static_cast<long>(start), all.begin() + static_cast<long>(start) + 9600);
    EXPECT_NEAR(strongest(first, 200.0, 6000.0), 1318.5, 5.0);
}

}  // namespace
