#pragma once
// Per-frame pose parameters of the bunny figure: a pure function of the
// Input, kept apart from the drawing so it can be checked without a renderer.

#include "draw/bunny.h"

namespace bunny {

enum class EyeKind { Normal, Happy, Sleep };

struct Pose {
    float lift = 0.f;        // pixels the whole figure is raised
    float sx = 1.f;          // squash factors
    float sy = 1.f;
    float breath = 0.f;      // body breathing e
    float look_x = 0.f;      // pointer direction, -1..1
    float look_y = 0.f;
    float tilt = 0.f;        // head tilt, degrees
    float bob = 0.f;         // head bob, units of S
    bool box_open = false;
    float box_k = 0.85f;     // box scale
    float box_angle = 0.f;   // degrees
    float ear_l = 0.f;       // ear angles, degrees
    float ear_r = 0.f;
    float ear_len = 1.f;     // ear length scale
    float blink = 0.f;       // 0 open .. 1 shut
    float eye_scale = 1.f;
    EyeKind eyes = EyeKind::Normal;
    float sniff = 0.f;       // nose and whisker lift, units of S
    float whisk = 0.f;       // whisker spread, degrees
    bool mouth_open = false;
    float mouth_sy = 1.f;    // vertical scale of the open mouth
    float paw_l = 0.f;       // paw angles, degrees
    float paw_r = 0.f;
};

// Box scale k of the pose, as bag_mouth and draw use it.
float box_scale(const Input& in);

// All pose parameters for one frame.
Pose pose_of(const Input& in);

}  // namespace bunny
