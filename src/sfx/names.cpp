// The sounds' names, which are also the stems of the exported files.
#include "sfx/bank.h"

namespace sfx {

const char* sound_name(int index) {
    static const char* const kNames[kSoundCount] = {"boing", "plop",  "pop",   "whoosh",  "ding",  "sparkle",
                                                    "oops",  "hover", "bonk",  "levelup", "giggle"};
    return index >= 0 && index < kSoundCount ? kNames[index] : "?";
}

}  // namespace sfx
