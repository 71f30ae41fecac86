// Sounds made of one or two sliding oscillators, optionally with noise.
#include <algorithm>
#include <cmath>

#include "sfx/synth.h"

namespace sfx::synth {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double time_of(int i) { return static_cast<double>(i) / kRate; }

// An oscillator whose phase advances by its current frequency before each sample.
struct Osc {
    double phase = 0.0;
    double step(double freq) {
        phase += kTwoPi * freq / kRate;
        return std::sin(phase);
    }
};

// Fades in linearly over `attack` seconds, then decays with time constant `tau`.
double shape(double t, double attack, double tau) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

}  // namespace

Samples boing() {
    Samples out(18240);
    Osc osc;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double t = time_of(i);
        const double f = 180.0 + 420.0 * (1.0 - std::exp(-9.0 * t)) + 30.0 * std::sin(kTwoPi * 22.0 * t);
        out[i] = static_cast<float>(0.55 * osc.step(f) * shape(t, 0.005, 0.11));
    }
    return out;
}

Samples plop(Noise& noise) {
    Samples out(10560);
    Osc osc;
    double low = 0.0;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double t = time_of(i);
        const double f = 70.0 + 260.0 * std::exp(-14.0 * t);
        low += (noise.next() - low) * 0.08;
        out[i] = static_cast<float>((0.7 * osc.step(f) + 0.35 * low) * shape(t, 0.002, 0.05));
    }
    return out;
}

Samples pop() {
    Samples out(4320);
    Osc osc;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double t = time_of(i);
        const double f = 900.0 + 1400.0 * std::exp(-60.0 * t);
        out[i] = static_cast<float>(0.45 * osc.step(f) * shape(t, 0.001, 0.018));
    }
    return out;
}

// Noise through two one-pole low-passes that open up in the middle.
Samples whoosh(Noise& noise) {
    Samples out(21600);
    double a = 0.0, b = 0.0;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double d = i == 0 ? 0.0 : std::sin(kPi * time_of(i) / 0.45);
        const double k = 0.22 * d + 0.02;
        a += (noise.next() - a) * k;
        b += k * (a - b);
        out[i] = static_cast<float>(0.9 * d * b);
    }
    return out;
}

Samples ding() {
    Samples out(67200);
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double t = time_of(i);
        double v = 0.45 * std::sin(kTwoPi * 1318.5 * t) * std::exp(-3.2 * t) +
                   0.22 * std::sin(kTwoPi * 3305.0 * t) * std::exp(-6.0 * t) +
                   0.12 * std::sin(kTwoPi * 659.3 * t) * std::exp(-2.0 * t);
        if (t < 0.002) v *= t / 0.002;
        out[i] = static_cast<float>(v);
    }
    return out;
}

// Sliding down, with a touch of square wave.
Samples oops() {
    Samples out(24000);
    Osc osc;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double t = time_of(i);
        const double s = osc.step(330.0 * std::exp(-1.6 * t));
        const double q = s > 0.0 ? 1.0 : -1.0;
        out[i] = static_cast<float>((0.25 * s + 0.08 * q) * shape(t, 0.01, 0.18));
    }
    return out;
}

Samples hover() {
    Samples out(12000);
    Osc osc;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double u = time_of(i) / 0.25;
        const double s = osc.step(500.0 + 900.0 * u * u);
        out[i] = i == 0 ? 0.f : static_cast<float>(0.25 * s * std::sin(kPi * u));
    }
    return out;
}

// Two octaves up in 0.45 s, held, then a sparkle on top.
Samples levelup(Noise& noise) {
    Samples out(43200);
    Osc low, fifth;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double t = time_of(i);
        const double p = std::min(t / 0.45, 1.0);
        const double f = 400.0 * std::pow(4.0, p);
        const double v = 0.3 * low.step(f) + 0.12 * fifth.step(1.5 * f);
        out[i] = static_cast<float>(v * std::min(t / 0.02, 1.0) * std::exp(-6.0 * std::max(t - 0.45, 0.0)));
    }
    const Samples glitter = sparkle(noise);
    constexpr int kStart = 16000;
    for (int i = 0; i < 27200 && kStart + i < static_cast<int>(out.size()); ++i)
        out[kStart + i] += 0.8f * glitter[i];
    return out;
}

}  // namespace sfx::synth
