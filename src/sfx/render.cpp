// Exports the whole bank as WAV files for listening and inspection.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "sfx/sfx.h"
#include "sfx/wav.h"

namespace sfx {

int render_all(const std::string& folder, std::string* error) {
    const Bank& b = bank();
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        if (error) *error = folder + ": " + std::strerror(errno);
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (error) *error = folder + ": kein Ordner";
        return 1;
    }
    for (int i = 0; i < kSoundCount + kBonkVariants; ++i) {
        const bool variant = i >= kSoundCount;
        const std::string path = folder + "/" +
                                 (variant ? "bonk-" + std::to_string(i - kSoundCount + 1) : std::string(sound_name(i))) +
                                 ".wav";
        const Samples& s = variant ? b.bonk[i - kSoundCount] : b.sounds[i];
        if (!write_whole_file(path, wav_image(s), error)) return 1;
    }
    return 0;
}

}  // namespace sfx
