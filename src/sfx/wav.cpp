// The WAV image of a sample buffer.
#include "sfx/wav.h"

#include <cmath>

namespace sfx {

namespace {

void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; tag[i]; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::int16_t to_pcm16(float x) {
    if (x < -1.f) return -32767;
    if (x > 1.f) return 32767;
    // The product is exact in double; in float it could round up to the next whole number.
    return static_cast<std::int16_t>(std::trunc(static_cast<double>(x) * 32767.0));
}

std::vector<std::uint8_t> wav_image(const Samples& samples) {
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + data);
    put_tag(out, "RIFF");
    put_le(out, data + 36, 4);
    put_tag(out, "WAVEfmt ");
    put_le(out, 16, 4);          // format chunk size
    put_le(out, 1, 2);           // PCM
    put_le(out, 1, 2);           // channels
    put_le(out, kRate, 4);       // sample rate
    put_le(out, kRate * 2, 4);   // bytes per second
    put_le(out, 2, 2);           // block align
    put_le(out, 16, 2);          // bits per sample
    put_tag(out, "data");
    put_le(out, data, 4);
    for (float x : samples) put_le(out, static_cast<std::uint16_t>(to_pcm16(x)), 2);
    return out;
}

}  // namespace sfx
