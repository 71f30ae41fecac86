// Builds the bank in its fixed order; the order fixes the noise each sound gets.
#include "sfx/bank.h"

#include "sfx/synth.h"

namespace sfx {

Bank synthesize() {
    Bank b;
    Noise noise;
    b.sounds[0] = synth::boing();
    b.sounds[1] = synth::plop(noise);
    b.sounds[2] = synth::pop();
    b.sounds[3] = synth::whoosh(noise);
    b.sounds[4] = synth::ding();
    b.sounds[5] = synth::sparkle(noise);
    b.sounds[6] = synth::oops();
    b.sounds[7] = synth::hover();
    b.sounds[8] = synth::bonk(noise, 0);
    b.sounds[9] = synth::levelup(noise);
    b.sounds[10] = synth::giggle(noise);
    for (int v = 0; v < kBonkVariants; ++v) b.bonk[v] = synth::bonk(noise, v);
    return b;
}

const Bank& bank() {
    static const Bank b = synthesize();
    return b;
}

}  // namespace sfx
