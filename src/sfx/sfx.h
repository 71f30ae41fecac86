// The program's small sound palette: every sound is synthesised once into a
// bank of mono float buffers at 48000 Hz, and playing one adds a voice that
// SDL's audio thread mixes into the playback device.
#pragma once

#include <string>

namespace sfx {

enum class Sound : int {
    boing = 0,
    plop = 1,
    pop = 2,
    whoosh = 3,
    ding = 4,
    sparkle = 5,
    oops = 6,
    hover = 7,
    bonk = 8,
    levelup = 9,
    giggle = 10,
};

// Starts building the bank on a helper thread, starts the audio subsystem and
// opens the default playback device. False (after a warning in the log) when
// the program stays silent. Sounds asked for before the bank is ready are
// dropped.
bool init();

// True once the bank is built, so that play() has something to play.
bool ready();

// Waits for the bank's helper thread and closes the device stream; call
// before SDL_Quit.
void shutdown();

// While false, play() does nothing; voices already playing run to their end.
void set_enabled(bool on);

// Starts one voice of `s` at the given volume and pitch factor (1 = as built).
// Dropped while 25 voices play, while disabled, or without a device.
void play(Sound s, float volume = 1.f, float pitch = 1.f);

// Writes the bank's eleven sounds and the four hammer-blow variants as 16-bit
// WAV files into `folder` (which must exist). 0 when all fifteen were
// written; otherwise 1, with the first failure (file and reason) in *error.
// Each file appears complete or not at all.
int render_all(const std::string& folder, std::string* error = nullptr);

}  // namespace sfx
