// How each pose moves the figure: lift and squash, breathing, gaze, head tilt,
// box, ears, eyes, nose, mouth and paws for one moment.
#include "draw/bunny_pose.h"

#include <algorithm>
#include <cmath>

namespace bunny {

namespace {

constexpr float kPi = 3.14159265358979f;

// A pulse sin(pi * m / len) while m = fmod(t + offset, period) < len, else 0.
float pulse(float t, float offset, float period, float len) {
    // fmod keeps the sign of t + offset, so negative inputs give no pulse. Example: pulse(t, 1,
    // 5.3, 0.35) rises and falls once for 0.35 s in every 5.3 s.
    const float m = std::fmod(t + offset, period);
    if (m < 0.f || m >= len) return 0.f;
    return std::sin(kPi * m / len);
}

void lift_and_squash(const Input& in, Pose& p) {
    const float S = in.size;
    // Unless grounded, the done pose opens with a 0.8 s jump of its own.
    if (in.pose == kDone && !in.grounded && in.phase < 0.8f) {
        const float u = in.phase / 0.8f;
        // The height follows a half sine and peaks at 0.3 S when u = 0.5, which is 60 px at S =
        // 200.
        p.lift = 0.3f * S * std::sin(kPi * u);
        if (u < 0.12f || u > 0.85f) {
            // Take-off squash grows with u up to 0.12. Landing squash runs from 0.12 at u = 0.85
            // down to 0 at u = 1. q = 0.1 gives sx 1.08 and sy 0.9. Between u 0.12 and 0.15,
            // neither branch sets sx or sy.
            const float q = u < 0.12f ? u : 0.12f * (1.f - (u - 0.85f) / 0.15f);
            p.sx = 1.f + 0.8f * q;
            p.sy = 1.f - q;
        } else if (u > 0.15f && u < 0.85f) {
            p.sx = 0.96f;
            p.sy = 1.06f;
        }
    } else if (in.pose == kHover && !in.grounded) {
        // A hover rise of up to 0.025 S repeats every π/8, about 0.39 s.
        p.lift = std::fabs(std::sin(8.f * in.t)) * 0.025f * S;
    }
    // An external hop replaces any lift and squash set above, including the done jump. squash 1
    // gives sx 1.18 and sy 0.78.
    if (in.hop >= 0.f) {
        p.lift = in.hop;
        p.sx = 1.f + 0.18f * in.squash;
        p.sy = 1.f - 0.22f * in.squash;
        // High in the air, above 0.05 S, the figure is slightly stretched on top of the squash.
        if (p.lift > 0.05f * S) {
            p.sx -= 0.03f;
            p.sy += 0.05f;
        }
    }
}

void gaze(const Input& in, Pose& p) {
    if (in.pose == kPacking || in.pose == kUnpacking) {
        // Packing and unpacking fix the gaze towards the right and downward, whatever the pointer
        // does.
        p.look_x = 0.8f;
        p.look_y = 0.3f;
    } else if (in.pose == kSleep || !in.look) {
        p.look_x = p.look_y = 0.f;
    } else {
        const float S = in.size;
        // Pointer offset from the ground point, in units of 1.6 S and clamped to -1..1. At S =
        // 200, a pointer 160 px right gives 0.5.
        p.look_x = std::clamp((in.look_x - in.x) / (1.6f * S), -1.f, 1.f);
        // Measured from the head centre, which sits 0.66 S times sy above the ground plus lift, so
        // it needs lift_and_squash to have run first.
        p.look_y = std::clamp((in.look_y - (in.y - 0.66f * S * p.sy - p.lift)) / (1.6f * S), -1.f, 1.f);
    }
}

float head_tilt(const Input& in, const Pose& p) {
    const float t = in.t, ph = in.phase;
    switch (in.pose) {
        case kPacking:
        case kUnpacking: return 7.f + 1.5f * std::sin(10.f * t);
        case kHover: return 10.f * p.look_x;
        // The error shake decays by e^-1.4 per second. The giggle below fades linearly and is gone
        // at 1.3 s.
        case kError: return 11.f * std::sin(16.f * ph) * std::exp(-1.4f * ph);
        case kSleep: return 9.f + 2.f * std::sin(1.1f * t);
        case kGiggle: return 7.f * std::sin(28.f * ph) * std::max(0.f, 1.f - ph / 1.3f);
        case kDone: {
            float a = 6.f * p.look_x + 2.f * std::sin(0.7f * t);
            // Once the 0.8 s jump is over, a slower sway is added.
            if (ph > 0.8f) a += 4.f * std::sin(1.6f * t);
            return a;
        }
        default: return 6.f * p.look_x + 2.f * std::sin(0.7f * t);
    }
}

void box_state(const Input& in, Pose& p) {
    p.box_k = box_scale(in);
    const float t = in.t;
    switch (in.pose) {
        case kHover:
            p.box_open = true;
            p.box_angle = 3.f * std::sin(7.f * t);
            break;
        case kPacking:
        case kUnpacking:
            p.box_open = true;
            p.box_angle = 3.5f * std::sin(9.f * t);
            break;
        default:
            p.box_open = false;
            p.box_angle = 0.f;
            break;
    }
    // An explicit box_open of 0 or 1 overrides the pose's choice; -1 keeps it.
    if (in.box_open >= 0) p.box_open = in.box_open != 0;
}

// Hop strength of the hop pose: 0 on the ground, 1 at 0.2 S (plus a pixel) and above.
float hop_q(const Input& in) { return std::max(0.f, in.hop) / (0.2f * in.size + 1.f); }

void ears(const Input& in, Pose& p) {
    const float t = in.t, ph = in.phase;
    // Two flick pulses: 0.35 s every 5.3 s on the left and 0.3 s every 6.1 s on the right. They
    // push each ear further from upright, by up to 14 and 12 degrees.
    const float f1 = pulse(t, 1.f, 5.3f, 0.35f);
    const float f2 = pulse(t, 3.4f, 6.1f, 0.3f);
    // These base values stay for every pose the switch does not overwrite, including done after
    // 0.8 s.
    p.ear_l = 2.f * std::sin(1.3f * t) - 14.f - 14.f * f1;
    p.ear_r = 14.f + 2.f * std::sin(1.1f * t + 1.f) + 12.f * f2;
    p.ear_len = 1.f;
    switch (in.pose) {
        case kHover:
            p.ear_l = 3.f * std::sin(12.f * t) - 4.f;
            p.ear_r = 4.f - 3.f * std::sin(12.f * t);
            p.ear_len = in.grounded ? 1.f : 1.1f;
            break;
        case kPacking:
        case kUnpacking:
            p.ear_l = 3.f * std::sin(5.f * t) - 22.f;
            p.ear_r = 22.f + 3.f * std::sin(5.f * t + 1.f);
            break;
        case kDone:
            if (ph < 0.8f) {
                p.ear_l = 8.f;
                p.ear_r = -8.f;
                p.ear_len = in.grounded ? 1.f : 1.06f;
            }
            break;
        case kGiggle:
            p.ear_l = 12.f * std::sin(22.f * ph) - 16.f;
            p.ear_r = 16.f - 12.f * std::sin(22.f * ph + 1.3f);
            break;
        case kSleep:
            p.ear_l = 3.f * std::sin(1.1f * t) - 38.f;
            p.ear_r = 38.f - 3.f * std::sin(1.1f * t);
            p.ear_len = 0.97f;
            break;
        case kHop: {
            const float q = hop_q(in);
            float bl = 20.f, br = -20.f, amp = 1.f, es = 1.08f;
            // Below full strength, the angles move linearly from -10 / 10 at q 0 to 20 / -20 at q
            // 1, so they meet the fixed values used from q 1 on.
            if (q < 1.f) {
                bl = 30.f * q - 10.f;
                br = 10.f - 30.f * q;
                amp = q;
                es = 1.f + 0.08f * q;
            }
            p.ear_l = bl + 6.f * amp * std::sin(20.f * t);
            p.ear_r = br - 6.f * amp * std::sin(20.f * t + 1.f);
            // A grounded hop never stretches the ears beyond 1.
            p.ear_len = in.grounded ? std::min(es, 1.f) : es;
            break;
        }
        case kError: {
            const float u = 2.f * ph;
            // Eases out from 0 at phase 0 to 1 at phase 0.5 s, then holds there, leaving the ears
            // 76 degrees from upright.
            const float k = u <= 1.f ? 1.f - (1.f - u) * (1.f - u) : 1.f;
            p.ear_l = -14.f - 62.f * k;
            p.ear_r = 14.f + 62.f * k;
            p.ear_len = 0.95f;
            break;
        }
        default: break;
    }
}

void face(const Input& in, Pose& p) {
    const float t = in.t, ph = in.phase;
    // Two blink trains, one every 11.3 s and one every 3.7 s, each 0.16 s long. The max with 0
    // keeps blink non-negative.
    p.blink = std::max({pulse(t, 5.5f, 11.3f, 0.16f), pulse(t, 0.f, 3.7f, 0.16f), 0.f});
    p.eye_scale = in.pose == kHover ? 1.14f : in.pose == kError ? 0.9f : 1.f;
    const bool happy = in.pose == kGiggle || (in.pose == kDone && ph > 0.3f && ph < 3.5f) ||
                       (in.pose == kHop && in.squash > 0.3f);
    p.eyes = in.pose == kSleep ? EyeKind::Sleep : happy ? EyeKind::Happy : EyeKind::Normal;

    p.sniff = p.whisk = 0.f;
    if (in.pose == kIdle) {
        // Idle sniffs for 0.6 s in every 2.9 s. whisk is 900 times sniff, so the largest sniff of
        // 0.003 S turns the whiskers by 2.7 degrees.
        const float m = std::fmod(t + 0.4f, 2.9f);
        if (m >= 0.f && m < 0.6f) p.sniff = 0.003f * std::sin(14.f * t) * std::sin(kPi * m / 0.6f);
        p.whisk = 900.f * p.sniff;
    } else if (in.pose == kGiggle) {
        p.whisk = 6.f * std::sin(40.f * ph);
    } else if (in.pose == kSleep) {
        p.whisk = -5.f;
    }

    p.mouth_open = in.pose == kHover || in.pose == kGiggle || (in.pose == kDone && ph < 0.8f) ||
                   (in.pose == kHop && in.hop > 0.12f * in.size);
    // An open mouth's height pulses between 0.6 and 1.0 of its painting.
    p.mouth_sy = p.mouth_open ? 0.8f + 0.2f * std::sin(9.f * t) : 1.f;
}

void paws(const Input& in, Pose& p) {
    const float t = in.t, ph = in.phase;
    switch (in.pose) {
        case kHover:
            p.paw_l = 150.f + 12.f * std::sin(9.f * t);
            p.paw_r = -150.f - 12.f * std::sin(9.f * t + 1.f);
            break;
        case kPacking:
        case kUnpacking:
            p.paw_l = 4.f * std::sin(4.5f * t) - 15.f;
            p.paw_r = -55.f - 60.f * (0.5f + 0.5f * std::sin(9.f * t));
            break;
        case kDone:
            // Done holds both paws up for 1.4 s, longer than the 0.8 s jump, then lowers them.
            if (ph < 1.4f) {
                p.paw_l = 155.f + 10.f * std::sin(14.f * ph);
                p.paw_r = -155.f - 10.f * std::sin(14.f * ph);
            } else {
                p.paw_l = -22.f;
                p.paw_r = 22.f;
            }
            break;
        case kGiggle:
            p.paw_l = 6.f * std::sin(20.f * ph) - 48.f;
            p.paw_r = 48.f - 6.f * std::sin(20.f * ph);
            break;
        case kSleep:
            p.paw_l = -28.f;
            p.paw_r = 28.f;
            break;
        case kHop: {
            const float q = hop_q(in);
            // The paws rise linearly with hop strength from -30 / 30 at q 0 to 145 / -145 at q 1,
            // meeting the fixed values used from q 1 on.
            p.paw_l = q < 1.f ? 175.f * q - 30.f : 145.f;
            p.paw_r = q < 1.f ? 30.f - 175.f * q : -145.f;
            break;
        }
        case kError:
            p.paw_l = -4.f;
            p.paw_r = 4.f;
            break;
        default:
            p.paw_l = 2.f * std::sin(2.3f * t) - 22.f;
            p.paw_r = 22.f - 2.f * std::sin(2.3f * t);
            break;
    }
}

}  // namespace

float box_scale(const Input& in) {
    // Progress is clamped, so packing grows the box only from 0.62 to 1.02 and unpacking shrinks
    // it only from 1 to 0.62.
    const float pr = std::clamp(in.progress, 0.f, 1.f);
    switch (in.pose) {
        case kHover: return 0.72f;
        case kPacking: return 0.62f + 0.4f * pr;
        case kUnpacking: return 1.f - 0.38f * pr;
        // A damped wobble around 1, at most about 8%, fading by e^-5 per second.
        case kDone: return 1.f + 0.08f * std::exp(-5.f * in.phase) * std::sin(25.f * in.phase);
        case kIdle: return in.box_open == 1 ? 0.9f : 0.85f;
        default: return 0.85f;
    }
}

Pose pose_of(const Input& in) {
    Pose p;
    // Order matters: gaze reads the lift and sy set here, and head_tilt reads the look_x that gaze
    // sets.
    lift_and_squash(in, p);
    p.breath = in.pose == kSleep ? 0.026f * std::sin(1.1f * in.t) : 0.014f * std::sin(2.3f * in.t);
    gaze(in, p);
    p.tilt = head_tilt(in, p);
    p.bob = 0.006f * std::sin(2.3f * in.t - 0.6f);
    box_state(in, p);
    ears(in, p);
    face(in, p);
    paws(in, p);
    return p;
}

}  // namespace bunny
