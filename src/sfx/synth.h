// The recipes of the single sounds; each draws from the shared noise
// generator in sample order. Internal to the bank build.
#pragma once

#include "sfx/bank.h"

namespace sfx::synth {

Samples boing();
Samples plop(Noise& noise);
Samples pop();
Samples whoosh(Noise& noise);
Samples ding();
Samples sparkle(Noise& noise);  // 14 short pings within the first 0.75 s
Samples oops();
Samples hover();
Samples bonk(Noise& noise, int variant);
Samples levelup(Noise& noise);
Samples giggle(Noise& noise);

}  // namespace sfx::synth
