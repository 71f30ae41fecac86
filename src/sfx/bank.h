// The synthesised sounds: eleven buffers indexed by sfx::Sound and the four
// variants of the hammer blow.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sfx {

constexpr int kRate = 48000;
constexpr int kSoundCount = 11;
constexpr int kBonkVariants = 4;

using Samples = std::vector<float>;

struct Bank {
    std::array<Samples, kSoundCount> sounds;
    std::array<Samples, kBonkVariants> bonk;
};

// The noise used while synthesising: a linear congruential generator whose
// draws lie in [-1, 1). One generator runs through the whole bank build, so
// every sound's noise depends on the sounds built before it.
struct Noise {
    std::uint32_t seed = 0x1234567u;
    float next() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>((seed >> 8) & 0xFFFFu) / 32768.f - 1.f;
    }
};

// A fresh bank from a fresh generator; the same in every call and every run.
Bank synthesize();

// The process-wide bank, synthesised on first use (from the UI thread) and
// never changed afterwards.
const Bank& bank();

// File stem of each bank sound ("boing" … "giggle").
const char* sound_name(int index);

}  // namespace sfx
