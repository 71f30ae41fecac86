// Hit areas of the figure and the pose parameters, without a renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/bunny.h"
#include "draw/bunny_pose.h"

namespace {

bunny::Input base(int pose) {
    bunny::Input in;
    in.t = 1.f;
    in.phase = 0.4f;
    in.x = 100.f;
    in.y = 300.f;
    in.size = 200.f;
    in.pose = pose;
    in.progress = 0.5f;
    return in;
}

}  // namespace

TEST(BunnyAreas, HitBellyAndBagMouthPerPose) {
    struct Case {
        int pose;
        int box_open;
        float k;  // expected box scale
    };
    // Box scales: pose 0 (closed / forced open), hover, packing and unpacking at
    // half progress, the cheer at phase 0.4, and the plain poses.
    const float cheer = 1.f + 0.08f * std::exp(-5.f * 0.4f) * std::sin(25.f * 0.4f);
    const Case cases[] = {{0, -1, 0.85f}, {0, 1, 0.9f},  {0, 0, 0.85f}, {1, -1, 0.72f}, {2, -1, 0.82f},
                          {3, -1, 0.81f}, {4, -1, cheer}, {5, -1, 0.85f}, {6, -1, 0.85f}, {7, -1, 0.85f},
                          {8, -1, 0.85f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pose " + std::to_string(c.pose) + " box_open " + std::to_string(c.box_open));
        bunny::Input in = base(c.pose);
        in.box_open = c.box_open;
        if (c.pose == 7) in.hop = 60.f;  // lift and squash never move the hit areas
        const float S = in.size;

        // Rectangle, all edges strict: x - 0.45 S .. x + (0.25 + box_dx) S, y - 1.35 S .. y + 0.05 S.
        EXPECT_FALSE(bunny::hit(in, 100.f - 90.f, 250.f));
        EXPECT_TRUE(bunny::hit(in, 100.f - 89.f, 250.f));
        EXPECT_TRUE(bunny::hit(in, 100.f + 173.5f, 250.f));
        EXPECT_FALSE(bunny::hit(in, 100.f + 174.5f, 250.f));
        EXPECT_TRUE(bunny::hit(in, 100.f, 300.f - 269.5f));
        EXPECT_FALSE(bunny::hit(in, 100.f, 300.f - 270.5f));
        EXPECT_TRUE(bunny::hit(in, 100.f, 309.5f));
        EXPECT_FALSE(bunny::hit(in, 100.f, 310.5f));

        // Belly ellipse centred 0.27 S above the feet, radii 0.26 S and 0.24 S; the rim counts.
        EXPECT_TRUE(bunny::on_belly(in, 100.f, 300.f - 0.27f * S));
        EXPECT_TRUE(bunny::on_belly(in, 100.f + 52.f, 246.f));
        EXPECT_FALSE(bunny::on_belly(in, 100.f + 53.f, 246.f));
        EXPECT_TRUE(bunny::on_belly(in, 100.f, 246.f - 48.f));
        EXPECT_FALSE(bunny::on_belly(in, 100.f, 246.f - 49.f));
        EXPECT_FALSE(bunny::on_belly(in, 100.f + 40.f, 246.f + 40.f));

        float mx = 0.f, my = 0.f;
        bunny::bag_mouth(in, &mx, &my);
        EXPECT_FLOAT_EQ(mx, 100.f + 0.62f * S);
        EXPECT_NEAR(my, 300.f - 0.77f * 0.5f * S * c.k, 1e-3f);
    }
}

TEST(BunnyAreas, HitFollowsBoxDistance) {
    bunny::Input in = base(0);
    in.box_dx = 0.4f;  // the pet window's box distance
    EXPECT_TRUE(bunny::hit(in, 100.f + 129.f, 250.f));
    EXPECT_FALSE(bunny::hit(in, 100.f + 130.f, 250.f));
}

TEST(BunnyPose, HopSquashAndLift) {
    bunny::Input in = base(7);
    in.hop = 0.f;
    in.squash = 1.f;
    bunny::Pose p = bunny::pose_of(in);
    EXPECT_FLOAT_EQ(p.sx, 1.18f);
    EXPECT_FLOAT_EQ(p.sy, 0.78f);
    EXPECT_FLOAT_EQ(p.lift, 0.f);
    EXPECT_EQ(p.eyes, bunny::EyeKind::Happy);

    in.hop = 0.1f * in.size;  // above 0.05 S the figure stretches a little
    p = bunny::pose_of(in);
    EXPECT_FLOAT_EQ(p.lift, 20.f);
    EXPECT_NEAR(p.sx, 1.15f, 1e-6f);
    EXPECT_NEAR(p.sy, 0.83f, 1e-6f);

    // An external hop applies to any pose.
    in = base(0);
    in.hop = 12.f;
    in.squash = 0.f;
    EXPECT_FLOAT_EQ(bunny::pose_of(in).lift, 12.f);
}

TEST(BunnyPose, CheerLiftsUnlessGrounded) {
    bunny::Input in = base(4);
    in.phase = 0.4f;  // the top of the jump
    bunny::Pose p = bunny::pose_of(in);
    EXPECT_NEAR(p.lift, 0.3f * in.size, 1e-3f);
    EXPECT_FLOAT_EQ(p.sx, 0.96f);
    EXPECT_FLOAT_EQ(p.sy, 1.06f);
    EXPECT_FLOAT_EQ(p.ear_len, 1.06f);

    in.grounded = true;
    p = bunny::pose_of(in);
    EXPECT_FLOAT_EQ(p.lift, 0.f);
    EXPECT_FLOAT_EQ(p.sx, 1.f);
    EXPECT_FLOAT_EQ(p.sy, 1.f);
    // The cheer itself stays: arms up, ears together, happy eyes, open mouth.
    EXPECT_GT(p.paw_l, 140.f);
    EXPECT_LT(p.paw_r, -140.f);
    EXPECT_FLOAT_EQ(p.ear_l, 8.f);
    EXPECT_FLOAT_EQ(p.ear_r, -8.f);
    EXPECT_FLOAT_EQ(p.ear_len, 1.f);
    EXPECT_EQ(p.eyes, bunny::EyeKind::Happy);
    EXPECT_TRUE(p.mouth_open);

    // After the jump the figure stands and the arms come down.
    in.grounded = false;
    in.phase = 2.f;
    p = bunny::pose_of(in);
    EXPECT_FLOAT_EQ(p.lift, 0.f);
    EXPECT_FLOAT_EQ(p.paw_l, -22.f);
    EXPECT_FALSE(p.mouth_open);
}

TEST(BunnyPose, BoxOpenOverride) {
    bunny::Input in = base(3);
    EXPECT_TRUE(bunny::pose_of(in).box_open);
    in.box_open = 1;
    EXPECT_TRUE(bunny::pose_of(in).box_open);

    in = base(2);
    in.box_open = 0;
    const bunny::Pose p = bunny::pose_of(in);
    EXPECT_FALSE(p.box_open);
    // The paws keep scooping.
    EXPECT_LE(p.paw_r, -55.f);
    EXPECT_GE(p.paw_r, -115.f);
    EXPECT_NEAR(p.box_k, 0.82f, 1e-6f);

    in = base(0);
    EXPECT_FALSE(bunny::pose_of(in).box_open);
    in.box_open = 1;
    EXPECT_TRUE(bunny::pose_of(in).box_open);
    EXPECT_FLOAT_EQ(bunny::pose_of(in).box_k, 0.9f);
}

TEST(BunnyPose, Gaze) {
    bunny::Input in = base(0);
    in.look_x = 100.f + 10 * in.size;  // far right and level with the head
    in.look_y = 300.f - 0.66f * in.size;
    bunny::Pose p = bunny::pose_of(in);
    EXPECT_FLOAT_EQ(p.look_x, 1.f);
    EXPECT_FLOAT_EQ(p.look_y, 0.f);

    in.look = false;
    p = bunny::pose_of(in);
    EXPECT_FLOAT_EQ(p.look_x, 0.f);

    in = base(2);  // busy at the box: looks at it whatever the pointer does
    in.look_x = -1000.f;
    p = bunny::pose_of(in);
    EXPECT_FLOAT_EQ(p.look_x, 0.8f);
    EXPECT_FLOAT_EQ(p.look_y, 0.3f);

    in = base(6);
    in.look_x = -1000.f;
    p = bunny::pose_of(in);
    EXPECT_FLOAT_EQ(p.look_x, 0.f);
    EXPECT_EQ(p.eyes, bunny::EyeKind::Sleep);
    EXPECT_FLOAT_EQ(p.whisk, -5.f);
}

TEST(BunnyPose, BlinkAndErrorEars) {
    bunny::Input in = base(0);
    in.t = 0.08f;  // half way through the quick blink every 3.7 s
    EXPECT_NEAR(bunny::pose_of(in).blink, 1.f, 1e-4f);
    in.t = 1.f;
    EXPECT_FLOAT_EQ(bunny::pose_of(in).blink, 0.f);

    in = base(8);
    in.phase = 0.f;
    EXPECT_FLOAT_EQ(bunny::pose_of(in).ear_l, -14.f);
    in.phase = 2.f;
    const bunny::Pose p = bunny::pose_of(in);
    EXPECT_FLOAT_EQ(p.ear_l, -76.f);
    EXPECT_FLOAT_EQ(p.ear_r, 76.f);
    EXPECT_FLOAT_EQ(p.eye_scale, 0.9f);
}
