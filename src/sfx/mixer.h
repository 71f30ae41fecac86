// The mixing arithmetic, free of SDL and locks so it can be checked alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sfx {

constexpr std::size_t kMaxVoices = 25;

// One playing sound: reads `samples` (not owned) at `rate` samples per
// output sample, scaled by `gain`.
struct Voice {
    const float* samples = nullptr;
    std::size_t length = 0;
    double pos = 0.0;
    float rate = 1.f;
    float gain = 1.f;
};

// Appends a voice unless kMaxVoices are already playing. True when added.
bool add_voice(std::vector<Voice>& voices, const float* samples, std::size_t length, float rate, float gain);

// Adds every voice into out[0 … n) with linear interpolation, then drops the
// voices that reached the end of their buffer (keeping the others in order).
void mix(std::vector<Voice>& voices, float* out, std::size_t n);

// tanh(0.9 x) for every sample, kept strictly inside (-1, 1).
void soft_limit(float* out, std::size_t n);

// The hammer blow's variant and pitch factor, drawn from a generator state
// that starts at 12345 and advances with every blow.
struct BonkPick {
    int variant;
    float pitch_factor;  // in [0.85, 1.25)
};
BonkPick pick_bonk(std::uint32_t& state);

}  // namespace sfx
