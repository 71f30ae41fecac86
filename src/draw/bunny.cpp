// The bunny figure: its body parts placed, rotated and squashed for one frame.
#include "draw/bunny.h"

#include <algorithm>
#include <cmath>

#include "draw/bunny_paint.h"
#include "draw/bunny_pose.h"
#include "draw/gpu.h"

namespace bunny {

namespace {

// Input angles are in degrees, but std::cos and std::sin take radians.
constexpr float kDeg = 3.14159265358979f / 180.f;
constexpr gpu::RGBA kLabelInk{0.04f, 0.1f, 0.25f, 0.9f};

// Where the figure stands this frame and how it is squashed.
struct Frame {
    float x = 0.f;
    float y = 0.f;
    float size = 0.f;
    // These are the pose's squash factors. They scale each part's drawn size and also its offset
    // from the ground point, so the parts stay joined when the figure squashes.
    float sx = 1.f;
    float sy = 1.f;
    // Pixels the whole figure is raised; part subtracts this from every Y.
    float lift = 0.f;
};

// Places one part: painted at (pw, ph) * S, its anchor (ax, ay) at the offset
// (dx, dy) * S from the ground point, squashed with the frame.
void part(const Frame& f, const char* key, float pw, float ph, const gpu::Painter& paint, float dx, float dy,
          float angle, float ax, float ay, float psx = 1.f, float psy = 1.f) {
    // The painting's w and h come from S alone, rounded to at least 2 px. Squash and the per-part
    // psx, psy only change the drawn size. Parts that share a key and size, such as both feet, ask
    // for the same painting.
    const int w = paint::px_of(pw * f.size), h = paint::px_of(ph * f.size);
    // Example: S = 200, sx = 1.1 and dx = -0.17 put the anchor 37.4 px left of x.
    const float X = f.x + dx * f.size * f.sx;
    const float Y = f.y + dy * f.size * f.sy - f.lift;
    gpu::sprite(key, w, h, paint, X, Y, w * f.sx * psx, h * f.sy * psy, angle, ax, ay, 1.f);
}

// Offset of a head part given relative to the neck pivot, turned with the head.
struct HeadPoint {
    float dx;
    float dy;
};

HeadPoint on_head(float lx, float ly, float tilt_deg) {
    const float c = std::cos(tilt_deg * kDeg), s = std::sin(tilt_deg * kDeg);
    // Turns (lx, ly) by the tilt with the standard 2-D rotation, then adds the pivot height of
    // 0.46 S above the ground. With tilt 0, a head centre at ly = bob - 0.20 lands near dy =
    // -0.66, the height gaze measures from.
    return {lx * c - ly * s, -0.46f + lx * s + ly * c};
}

// Adapters from the two-argument painters to the w x h painter signature. Each variant has its own
// sprite key, so the two pictures never share one.
void paint_box_closed(cairo_t* cr, int w, int h) { paint::box(cr, w, h, false); }
void paint_box_open(cairo_t* cr, int w, int h) { paint::box(cr, w, h, true); }
void paint_whisk_l(cairo_t* cr, int w, int h) { paint::whiskers(cr, w, h, true); }
void paint_whisk_r(cairo_t* cr, int w, int h) { paint::whiskers(cr, w, h, false); }

void draw_shadow(const Input& in, const Pose& p) {
    const float S = in.size;
    const float rel = p.lift / S;
    // Shadow scale and opacity drop as the figure rises. Lift 30 at S = 200 gives rel 0.15 and a =
    // 0.85. From half S upward, a holds at 0.5, which is also where 1 - rel meets it.
    const float a = rel < 0.5f ? 1.f - rel : 0.5f;
    const int w = paint::px_of(1.25f * S), h = paint::px_of(0.16f * S);
    // The shadow stays centred on the ground line whatever the lift; only its x follows the
    // squash.
    gpu::sprite("b-shadow", w, h, paint::shadow, in.x + 0.12f * S * p.sx, in.y, w * a, h * a, 0.f, 0.5f, 0.5f, a);
}

void draw_box(const Input& in, const Pose& p) {
    const float S = in.size, k = p.box_k;
    const int n = paint::px_of(0.5f * S);
    const float bx = in.x + in.box_dx * S;
    // Both states use the anchor (0.5, 0.97). The box paintings end at 0.97 of their height, so
    // the drawn box stands on y.
    if (p.box_open)
        gpu::sprite("b-box-open", n, n, paint_box_open, bx, in.y, n * k, n * k, p.box_angle, 0.5f, 0.97f, 1.f);
    else
        gpu::sprite("b-box", n, n, paint_box_closed, bx, in.y, n * k, n * k, p.box_angle, 0.5f, 0.97f, 1.f);
    if (in.label.empty()) return;
    // The label follows the box scale k but never drops below 9 px.
    const float px = std::max(9.f, 0.075f * S * k);
    // The label plate is painted between 0.6 and 0.8 of the box height, so its centre sits 0.97 -
    // 0.7 = 0.27 of the drawn size above the anchor. Half the text height is taken off from there.
    const float top = in.y - 0.27f * (n * k) - gpu::text_h(px) / 2.f;
    gpu::text(in.label, px, true, bx, top, kLabelInk, 1);
}

void draw_head(const Frame& f, const Pose& p) {
    // Each head part gets the tilt twice: on_head swings its position about the neck pivot, and
    // the same angle is added to its own rotation, so the part turns with the head.
    const float th = p.tilt, hb = p.bob;
    auto head_part = [&](const char* key, float pw, float ph, const gpu::Painter& paint, float lx, float ly,
                         float angle, float ax, float ay, float psx = 1.f, float psy = 1.f) {
        const HeadPoint o = on_head(lx, ly, th);
        part(f, key, pw, ph, paint, o.dx, o.dy, angle, ax, ay, psx, psy);
    };
    // Ears come first so the head, placed after them, lies over their bases. ear_len stretches
    // them only vertically, through psy.
    head_part("b-ear", 0.18f, 0.52f, paint::ear, -0.115f, hb - 0.40f, p.ear_l + th, 0.5f, 0.93f, 1.f, p.ear_len);
    head_part("b-ear", 0.18f, 0.52f, paint::ear, 0.115f, hb - 0.40f, p.ear_r + th, 0.5f, 0.93f, 1.f, p.ear_len);
    head_part("b-head", 0.62f, 0.52f, paint::head, 0.f, hb - 0.20f, th, 0.5f, 0.5f);

    for (float s : {-1.f, 1.f}) {
        // s picks the left or right eye. Both eyes shift together with the gaze, by up to 0.022 S
        // sideways and 0.016 S vertically.
        const float ex = 0.118f * s + 0.022f * p.look_x;
        const float ey = hb - 0.225f + 0.016f * p.look_y;
        // Sleep eyes sit 0.01 lower. Normal eyes get eye_scale, and blink at 1 flattens them to
        // 12% of their height.
        if (p.eyes == EyeKind::Sleep)
            head_part("b-eye-sleep", 0.1f, 0.07f, paint::eye_sleep, ex, ey + 0.01f, th, 0.5f, 0.5f);
        else if (p.eyes == EyeKind::Happy)
            head_part("b-eye-happy", 0.1f, 0.07f, paint::eye_happy, ex, ey, th, 0.5f, 0.5f);
        else
            head_part("b-eye", 0.088f, 0.112f, paint::eye, ex, ey, th, 0.5f, 0.5f, p.eye_scale,
                      p.eye_scale * (1.f - 0.88f * p.blink));
    }

    // Left whiskers hang from their right edge (ax 1) and right whiskers from their left edge (ax
    // 0), so both spread out from the nose. whisk turns them in opposite directions, and sniff
    // moves them with the nose.
    head_part("b-whisk-l", 0.19f, 0.09f, paint_whisk_l, -0.05f, hb - 0.14f + p.sniff, th + p.whisk, 1.f, 0.42f);
    head_part("b-whisk-r", 0.19f, 0.09f, paint_whisk_r, 0.05f, hb - 0.14f + p.sniff, th - p.whisk, 0.f, 0.42f);
    head_part("b-nose", 0.066f, 0.048f, paint::nose, 0.f, hb - 0.155f + p.sniff, th, 0.5f, 0.5f);
    if (p.mouth_open)
        head_part("b-mouth-open", 0.085f, 0.075f, paint::mouth_open, 0.f, hb - 0.088f, th, 0.5f, 0.3f, 1.f,
                  p.mouth_sy);
    else
        head_part("b-mouth", 0.11f, 0.045f, paint::mouth, 0.f, hb - 0.105f, th, 0.5f, 0.3f);
}

}  // namespace

// Computes the pose once, then places the parts in a fixed order: shadow, box, feet, body, head,
// paws. The paws come after the head and body so they lie over them.
void draw(const Input& in) {
    const Pose p = pose_of(in);
    const Frame f{in.x, in.y, in.size, p.sx, p.sy, p.lift};

    if (in.shadow) draw_shadow(in, p);
    if (in.box) draw_box(in, p);

    part(f, "b-foot", 0.24f, 0.12f, paint::foot, -0.17f, -0.05f, -8.f, 0.5f, 0.5f);
    part(f, "b-foot", 0.24f, 0.12f, paint::foot, 0.17f, -0.05f, 8.f, 0.5f, 0.5f);
    // Breath stretches the body up from its bottom anchor while narrowing it by half as much;
    // breath 0.014 gives 0.993 by 1.014.
    part(f, "b-body", 0.66f, 0.58f, paint::body, 0.f, -0.02f, 0.f, 0.5f, 0.98f, 1.f - p.breath / 2.f,
         1.f + p.breath);
    draw_head(f, p);
    // Paws hang from near their top (ay 0.12), and their height moves with breath.
    const float paw_y = -0.4f + 0.3f * p.breath;
    part(f, "b-paw", 0.13f, 0.24f, paint::paw, -0.2f, paw_y, p.paw_l, 0.5f, 0.12f);
    part(f, "b-paw", 0.13f, 0.24f, paint::paw, 0.2f, paw_y, p.paw_r, 0.5f, 0.12f);
}

bool hit(const Input& in, float px, float py) {
    const float S = in.size;
    // Tests a fixed rectangle around the unposed ground point; pose lift and rotation are not
    // used. With S = 200 and box_dx 0.62, it spans x - 90 to x + 174 and y - 270 to y + 10.
    return px > in.x - 0.45f * S && px < in.x + (0.25f + in.box_dx) * S && py > in.y - 1.35f * S &&
           py < in.y + 0.05f * S;
}

bool on_belly(const Input& in, float px, float py) {
    const float S = in.size;
    // Normalised ellipse test: the centre is 0.27 S above the ground and the semi-axes are 0.26 S
    // by 0.24 S. At S = 200, a point 52 px right of x at the centre height lies exactly on the
    // edge.
    const float u = (px - in.x) / (0.26f * S);
    const float v = (py - (in.y - 0.27f * S)) / (0.24f * S);
    return u * u + v * v <= 1.f;
}

void bag_mouth(const Input& in, float* mx, float* my) {
    const float S = in.size;
    // A null output pointer is simply not written.
    if (mx) *mx = in.x + in.box_dx * S;
    // Uses 0.77 of the box side above the ground, with the same scale as the drawn box. An idle,
    // closed box at S = 200 gives 0.77 x 85 = 65.45 px above y.
    if (my) *my = in.y - 0.77f * (0.5f * S * box_scale(in));
}

}  // namespace bunny
