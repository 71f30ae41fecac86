// Voices, interpolation and the soft limiter.
#include "sfx/mixer.h"

#include <algorithm>
#include <cmath>

namespace sfx {

namespace {

// A voice past its end carries this position until it is removed.
constexpr double kFinished = 1e18;
constexpr double kFinishedBelow = 1e17;

}  // namespace

bool add_voice(std::vector<Voice>& voices, const float* samples, std::size_t length, float rate, float gain) {
    if (voices.size() >= kMaxVoices) return false;
    voices.push_back(Voice{samples, length, 0.0, rate, gain});
    return true;
}

void mix(std::vector<Voice>& voices, float* out, std::size_t n) {
    for (Voice& v : voices) {
        for (std::size_t i = 0; i < n; ++i) {
            const double j = std::floor(v.pos);
            if (j + 1.0 >= static_cast<double>(v.length)) {
                v.pos = kFinished;
                break;
            }
            const auto k = static_cast<std::size_t>(j);
            const float f = static_cast<float>(v.pos - j);
            out[i] += ((1.f - f) * v.samples[k] + f * v.samples[k + 1]) * v.gain;
            v.pos += v.rate;
        }
    }
    voices.erase(std::remove_if(voices.begin(), voices.end(), [](const Voice& v) { return v.pos >= kFinishedBelow; }),
                 voices.end());
}

void soft_limit(float* out, std::size_t n) {
    // In single precision tanh rounds to exactly 1 for loud sums; the curve is
    // taken in double and held just inside the bound.
    constexpr float kEdge = 0.99999994f;  // the largest float below 1
    for (std::size_t i = 0; i < n; ++i) {
        const float y = static_cast<float>(std::tanh(0.9 * static_cast<double>(out[i])));
        out[i] = std::clamp(y, -kEdge, kEdge);
    }
}

BonkPick pick_bonk(std::uint32_t& state) {
    state = state * 1103515245u + 12345u;
    const int variant = static_cast<int>((state >> 16) & 3u);
    const float factor = 0.85f + 0.4f * (static_cast<float>((state >> 8) % 1000u) / 1000.f);
    return {variant, factor};
}

}  // namespace sfx
