// Playback: the voices, the device stream and its mixing callback.
#include <SDL3/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sfx/bank.h"
#include "sfx/mixer.h"
#include "sfx/sfx.h"
#include "store/logger.h"

namespace sfx {

namespace {

std::vector<Voice> g_voices;
std::mutex g_m;  // guards g_voices
SDL_AudioStream* g_stream = nullptr;
std::atomic<bool> g_on{true};
// The bank is built beside the first frames; sounds asked for before it is
// ready are dropped.
std::thread g_builder;
std::atomic<bool> g_ready{false};

// Runs on SDL's audio thread whenever the device wants more samples.
void SDLCALL feed(void*, SDL_AudioStream* stream, int wanted, int) {
    if (wanted < 4) return;
    const auto n = static_cast<std::size_t>(wanted / 4);
    // Only SDL's audio thread calls this: the buffer stays allocated.
    static std::vector<float> buf;
    buf.assign(n, 0.f);
    {
        std::lock_guard<std::mutex> lock(g_m);
        mix(g_voices, buf.data(), n);
    }
    soft_limit(buf.data(), n);
    SDL_PutAudioStreamData(stream, buf.data(), static_cast<int>(n * 4));
}

void build() {
    const auto t0 = std::chrono::steady_clock::now();
    bank();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    logger::info("Klaenge erzeugt in " + std::to_string(ms.count()) + " ms");
    g_ready.store(true);
}

}  // namespace

bool init() {
    if (!g_builder.joinable() && !g_ready.load()) g_builder = std::thread(build);
    const auto t0 = std::chrono::steady_clock::now();
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        logger::warn(std::string("Ton: ") + SDL_GetError());
        return false;
    }
    const SDL_AudioSpec format{SDL_AUDIO_F32LE, 1, kRate};
    g_stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &format, feed, nullptr);
    if (!g_stream) {
        logger::warn(std::string("Ton: kein Geraet (") + SDL_GetError() + ")");
        return false;
    }
    SDL_ResumeAudioStreamDevice(g_stream);
    const char* driver = SDL_GetCurrentAudioDriver();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    logger::info(std::string("Ton: ") + (driver ? driver : "?") + " (" + std::to_string(ms.count()) + " ms)");
    return true;
}

void shutdown() {
    if (g_builder.joinable()) g_builder.join();
    if (!g_stream) return;
    SDL_DestroyAudioStream(g_stream);
    g_stream = nullptr;
    std::lock_guard<std::mutex> lock(g_m);
    g_voices.clear();
}

bool ready() { return g_ready.load(); }

void set_enabled(bool on) { g_on.exchange(on); }

void play(Sound s, float volume, float pitch) {
    if (!g_on.load() || !g_stream || !g_ready.load()) return;
    static std::uint32_t r = 12345;
    const Bank& b = bank();
    const Samples* buf = nullptr;
    std::lock_guard<std::mutex> lock(g_m);
    if (g_voices.size() >= kMaxVoices) return;
    if (s == Sound::bonk) {
        const BonkPick pick = pick_bonk(r);
        buf = &b.bonk[pick.variant];
        pitch *= pick.pitch_factor;
    } else {
        const int i = static_cast<int>(s);
        if (i < 0 || i >= kSoundCount) return;
        buf = &b.sounds[i];
    }
    add_voice(g_voices, buf->data(), buf->size(), pitch, volume);
}

}  // namespace sfx
