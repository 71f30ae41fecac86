// The synthesised bank: its noise, the sounds' lengths and its determinism.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sfx/bank.h"
#include "sfx/wav.h"

namespace {

TEST(SfxSynth, NoiseSequence) {
    sfx::Noise noise;
    const float want[] = {0.871185302734375f, -0.85943603515625f, -0.176727294921875f, -0.479888916015625f,
                          -0.649810791015625f};
    for (float w : want) EXPECT_EQ(noise.next(), w);
    // The generator advances its state in the public seed field, so after the five pinned draws
    // the state itself is checked too, not only the outputs.
    EXPECT_EQ(noise.seed, 0x7f2cd36eu);
    // Every further draw stays in the half-open range from -1 up to but excluding 1.
    for (int i = 0; i < 100000; ++i) {
        const float n = noise.next();
        ASSERT_TRUE(n >= -1.f && n < 1.f) << n;
    }
}

TEST(SfxSynth, LengthsAndNames) {
    const struct {
        const char* name;
        std::size_t samples;
    } want[sfx::kSoundCount] = {{"boing", 18240}, {"plop", 10560},  {"pop", 4320},     {"whoosh", 21600},
                                {"ding", 67200},  {"sparkle", 43200}, {"oops", 24000},  {"hover", 12000},
                                {"bonk", 10560},  {"levelup", 43200}, {"giggle", 29760}};
    const sfx::Bank& b = sfx::bank();
    for (int i = 0; i < sfx::kSoundCount; ++i) {
        EXPECT_STREQ(sfx::sound_name(i), want[i].name);
        EXPECT_EQ(b.sounds[i].size(), want[i].samples) << want[i].name;
    }
    // Each hammer-blow variant is as long as the bonk entry of the main table.
    for (const sfx::Samples& v : b.bonk) EXPECT_EQ(v.size(), 10560u);
}

// FNV-1a over the 16-bit samples as they are exported.
std::uint32_t checksum(const sfx::Samples& s) {
    std::uint32_t h = 2166136261u;
    for (float x : s) {
        // The cast to unsigned 16 bits hashes a negative sample by its two's-complement bit
        // pattern.
        const auto v = static_cast<std::uint16_t>(sfx::to_pcm16(x));
        // Low byte first (k = 0 takes bits 0 to 7), the same order the header test shows for the
        // exported samples.
        for (int k = 0; k < 2; ++k) h = (h ^ ((v >> (8 * k)) & 0xFFu)) * 16777619u;
    }
    return h;
}

TEST(SfxSynth, BankIsTheSameEveryTime) {
    const sfx::Bank& shared = sfx::bank();
    // synthesize builds a new bank, apart from the shared instance that bank returns, so equal
    // results show that building is deterministic.
    const sfx::Bank fresh = sfx::synthesize();
    for (int i = 0; i < sfx::kSoundCount; ++i) EXPECT_EQ(fresh.sounds[i], shared.sounds[i]) << i;
    for (int v = 0; v < sfx::kBonkVariants; ++v) EXPECT_EQ(fresh.bonk[v], shared.bonk[v]) << v;

    // Pinned checksums of the exported sounds: a change in any recipe, in the
    // build order or in the noise shows up here.
    const std::uint32_t want[sfx::kSoundCount + sfx::kBonkVariants] = {
        2369627513u, 1250271680u, 3692956351u, 3222386069u, 879866946u,
        706198617u, 3625369491u, 3932684920u, 3346813280u, 1476427649u,
        19228530u, 1785240470u, 811705147u, 920286783u, 4113718896u,
    };
    for (int i = 0; i < sfx::kSoundCount + sfx::kBonkVariants; ++i) {
        // Indexes past the eleven named sounds continue into the hammer-blow variants: i = 11
        // picks bonk[0], i = 14 picks bonk[3].
        const sfx::Samples& s = i < sfx::kSoundCount ? shared.sounds[i] : shared.bonk[i - sfx::kSoundCount];
        EXPECT_EQ(checksum(s), want[i]) << "sound " << i;
    }
    // Variant 0 is built twice from different noise: same recipe, other hiss.
    EXPECT_NE(shared.sounds[8], shared.bonk[0]);
}

TEST(SfxSynth, SoundsStayInRangeAndAreNotSilent) {
    const sfx::Bank& b = sfx::bank();
    for (int i = 0; i < sfx::kSoundCount + sfx::kBonkVariants; ++i) {
        const sfx::Samples& s = i < sfx::kSoundCount ? b.sounds[i] : b.bonk[i - sfx::kSoundCount];
        float peak = 0.f;
        for (float x : s) peak = std::max(peak, std::fabs(x));
        // A peak above 0.05 rules out a silent sound; a peak below 1 keeps every sample short of
        // the clamp in to_pcm16.
        EXPECT_GT(peak, 0.05f) << i;
        EXPECT_LT(peak, 1.f) << i;
    }
}

}  // namespace
