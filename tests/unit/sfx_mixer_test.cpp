// Voices, their timing and limit, the hammer-blow draw and the soft limiter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "sfx/bank.h"
#include "sfx/mixer.h"

namespace {

// How many output samples a voice over `len` samples fills at `rate`, mixed
// in callbacks of `chunk` samples, and after how many callbacks it is gone.
struct Played {
    int samples = 0;
    int callbacks = 0;
};

Played play_through(std::size_t len, float rate, std::size_t chunk) {
    const std::vector<float> ones(len, 1.f);
    std::vector<sfx::Voice> voices;
    EXPECT_TRUE(sfx::add_voice(voices, ones.data(), ones.size(), rate, 1.f));
    Played p;
    while (!voices.empty() && p.callbacks < 10000) {
        std::vector<float> out(chunk, 0.f);
        sfx::mix(voices, out.data(), out.size());
        for (float x : out) p.samples += x != 0.f;
        ++p.callbacks;
    }
    return p;
}

TEST(SfxMixer, VoiceLengthFollowsRate) {
    // A voice reads position j while j + 1 is inside the buffer, so a buffer
    // of 101 samples spans 100 steps of 1 at rate 1.
    struct Case {
        float rate;
        std::size_t chunk;
        int samples;
        int callbacks;
    } cases[] = {
        {1.f, 1000, 100, 1}, {2.f, 1000, 50, 1}, {0.5f, 1000, 200, 1},
        {2.f, 7, 50, 8},  // 50 samples = 7 full callbacks and a part of the 8th
        {0.5f, 50, 200, 5},  // ends exactly with the 4th; removed in the 5th
    };
    for (const Case& c : cases) {
        const Played p = play_through(101, c.rate, c.chunk);
        EXPECT_EQ(p.samples, c.samples) << "rate " << c.rate << " chunk " << c.chunk;
        EXPECT_EQ(p.callbacks, c.callbacks) << "rate " << c.rate << " chunk " << c.chunk;
    }
}

TEST(SfxMixer, InterpolatesAndScales) {
    const std::vector<float> ramp = {0.f, 1.f, 2.f, 3.f};
    std::vector<sfx::Voice> voices;
    sfx::add_voice(voices, ramp.data(), ramp.size(), 0.5f, 0.5f);
    std::vector<float> out(8, 0.f);
    sfx::mix(voices, out.data(), out.size());
    const std::vector<float> want = {0.f, 0.25f, 0.5f, 0.75f, 1.f, 1.25f, 0.f, 0.f};
    EXPECT_EQ(out, want);
    EXPECT_TRUE(voices.empty());
}

TEST(SfxMixer, TwentyFiveVoicesAtMost) {
    const std::vector<float> shortbuf(3, 0.1f), longbuf(1000, 0.1f);
    std::vector<sfx::Voice> voices;
    EXPECT_TRUE(sfx::add_voice(voices, shortbuf.data(), shortbuf.size(), 1.f, 1.f));
    for (int i = 1; i < 25; ++i) EXPECT_TRUE(sfx::add_voice(voices, longbuf.data(), longbuf.size(), 1.f, 1.f));
    EXPECT_FALSE(sfx::add_voice(voices, longbuf.data(), longbuf.size(), 1.f, 1.f));
    EXPECT_EQ(voices.size(), 25u);
    std::vector<float> out(10, 0.f);
    sfx::mix(voices, out.data(), out.size());  // the short voice ends
    ASSERT_EQ(voices.size(), 24u);
    EXPECT_EQ(voices.front().samples, longbuf.data());  // the others keep their order
    EXPECT_DOUBLE_EQ(voices.front().pos, 10.0);
    EXPECT_TRUE(sfx::add_voice(voices, longbuf.data(), longbuf.size(), 1.f, 1.f));
}

TEST(SfxMixer, HammerBlowSequenceFromFixedSeed) {
    const struct {
        int variant;
        float factor;
    } want[] = {{0, 1.0252f}, {0, 1.08f}, {1, 1.0852f}, {2, 1.1052f}};
    std::uint32_t r = 12345;
    for (const auto& w : want) {
        const sfx::BonkPick p = sfx::pick_bonk(r);
        EXPECT_EQ(p.variant, w.variant);
        EXPECT_NEAR(p.pitch_factor, w.factor, 1e-6);
    }
    // Every draw stays within the documented range.
    for (int i = 0; i < 10000; ++i) {
        const sfx::BonkPick p = sfx::pick_bonk(r);
        ASSERT_TRUE(p.variant >= 0 && p.variant < 4);
        ASSERT_TRUE(p.pitch_factor >= 0.85f && p.pitch_factor < 1.25f) << p.pitch_factor;
    }
}

TEST(SfxMixer, LimiterStaysInsideOneWithTwentyFourLoudVoices) {
    const sfx::Bank& b = sfx::bank();
    std::vector<sfx::Voice> voices;
    for (int i = 0; i < 24; ++i) {
        const sfx::Samples& s = b.sounds[i % 2 ? 4 : 0];  // ding and boing, in phase
        sfx::add_voice(voices, s.data(), s.size(), 1.f, 1.f);
    }
    std::vector<float> out(4800, 0.f);
    sfx::mix(voices, out.data(), out.size());
    float loudest = 0.f;
    for (float x : out) loudest = std::max(loudest, std::fabs(x));
    // Loud enough that tanh in single precision gives exactly 1.
    ASSERT_EQ(std::tanh(0.9f * loudest), 1.f) << loudest;
    sfx::soft_limit(out.data(), out.size());
    for (float x : out) ASSERT_TRUE(x > -1.f && x < 1.f) << x;

    // The curve itself is unchanged for ordinary levels.
    const float levels[] = {0.f, 0.5f, -0.5f, 2.f};
    float limited[4];
    std::copy(std::begin(levels), std::end(levels), limited);
    sfx::soft_limit(limited, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(limited[i], std::tanh(0.9 * levels[i]), 1e-7) << levels[i];
}

}  // namespace
