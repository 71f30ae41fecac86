// Sounds built from pings, knocks and syllables: sparkle, hammer blows, giggle.
#include <algorithm>
#include <cmath>

#include "sfx/synth.h"

namespace sfx::synth {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double sine(double freq, double t) { return std::sin(kTwoPi * freq * t); }

}  // namespace

Samples sparkle(Noise& noise) {
    Samples out(43200);
    const int len = static_cast<int>(out.size());
    for (int ping = 0; ping < 14; ++ping) {
        const double u1 = (noise.next() + 1.0) / 2.0;
        const int start = static_cast<int>(0.75 * kRate * u1);
        const double u2 = (noise.next() + 1.0) / 2.0;
        const double f = 2400.0 + 3600.0 * u2;
        for (int i = 0; i < 3840 && start + i < len; ++i) {
            const double t = static_cast<double>(i) / kRate;
            out[start + i] += static_cast<float>(0.1 * sine(f, t) * std::exp(-50.0 * t));
        }
    }
    return out;
}

Samples bonk(Noise& noise, int variant) {
    Samples out(10560);
    double l1 = 0.0, l2 = 0.0;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double n = noise.next();
        l1 += (n - l1) * 0.25;
        const double h = n - l1;  // high-passed noise
        l2 += (h - l2) * 0.35;    // band-passed noise
        double e = 0.0;
        switch (variant) {
            case 0:
                e = 0.55 * sine(900, t) * std::exp(-45 * t) + 0.25 * sine(2350, t) * std::exp(-70 * t) +
                    0.35 * h * std::exp(-260 * t);
                break;
            case 1: {
                e = 0.45 * sine(1250, t) * std::exp(-80 * t) + 0.3 * h * std::exp(-300 * t);
                const double t2 = t - 0.035;  // a second knock
                if (t2 > 0.0) e += 0.35 * sine(1650, t2) * std::exp(-70 * t2) + 0.2 * h * std::exp(-300 * t2);
                break;
            }
            case 2:  // a metallic clang
                e = 0.35 * sine(1800, t) * std::exp(-22 * t) + 0.22 * sine(2730, t) * std::exp(-30 * t) +
                    0.12 * sine(4100, t) * std::exp(-40 * t) + 0.25 * h * std::exp(-400 * t);
                break;
            default:  // a dull thud
                e = 0.9 * l2 * std::exp(-55 * t) + 0.35 * sine(700, t) * std::exp(-60 * t) +
                    0.2 * sine(1500, t) * std::exp(-70 * t);
                break;
        }
        out[i] = static_cast<float>(e * std::min(1.0, t / 0.0008));
    }
    return out;
}

// Five "hee" syllables, each a little lower than the one before.
Samples giggle(Noise& noise) {
    Samples out(29760);
    const int len = static_cast<int>(out.size());
    for (int k = 0; k < 5; ++k) {
        const double f0 = 1620.0 - 60.0 * k;
        const int offset = static_cast<int>((0.03f + 0.105f * static_cast<float>(k)) * 48000.f);
        double phase = 0.0;
        for (int r = 0; r < 3455 && offset + r < len; ++r) {
            const double tau = static_cast<double>(r) / kRate;
            const double e = std::sin(kPi * tau / 0.072);
            const double w = sine(28, tau);
            phase += kTwoPi * f0 * (1.0 + 0.22 * e + 0.04 * w) / kRate;
            const double tone = 0.55 * std::sin(phase) + 0.22 * std::sin(3 * phase) + 0.08 * std::sin(5 * phase);
            const double n = noise.next();
            out[offset + r] += static_cast<float>(0.75 * e * tone + 0.03 * n * std::exp(-60 * tau));
        }
    }
    return out;
}

}  // namespace sfx::synth
