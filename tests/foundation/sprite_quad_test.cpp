// SpriteRenderer::BuildSpriteQuad: the corners of a sprite for every flag,
// both transform orders, tilt, the pinned edge and the depth clamps.
#include <gtest/gtest.h>

#include <optional>

#include "foundation/sprite_renderer.h"

namespace {

// Turned a quarter about its pivot, an offset (x, y) becomes (-y, x): with the centre at (17.5,
// 23.5), corner 0 at (-8, -4) from it goes to (4, -8), which is (21.5, 15.5). The float is not
// exactly half of pi, so its cosine is a tiny number instead of 0 and the cases that turn need a
// tolerance.
constexpr float kHalfPi = 1.5707964f;
// Used as the tilt because its sine is 0.5. A corner 8 above the pivot moves 4 in z, from 500 to
// 504, and its depth from 0.5 to 0.496; x and y stay as they were. When the sprite is turned as
// well, the height that counts is the one after the turn.
constexpr float kSixthPi = 0.5235988f;

// A transform with everything neutral but what the case sets.
SpriteTransform Neutral() { return SpriteTransform{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
// Lets a row of the table name just the fields it changes. The parameter is a plain function
// pointer, so the lambdas passed here must not capture anything, or they would no longer convert
// to it.
SpriteTransform With(void (*edit)(SpriteTransform&)) {
    SpriteTransform t = Neutral();
    edit(t);
    return t;
}

struct Pos {
    float x, y;
};

// One call of BuildSpriteQuad with the corners it must give. They run top-left, top-right,
// bottom-right, bottom-left for an upright sprite. Mirroring left to right swaps the x positions
// between the corners, while mirroring top to bottom leaves the positions alone and swaps v, which
// is what mirroredV stands for.
struct QuadCase {
    const char* name;
    int flags;
    // Empty passes a null pointer. The neutral transform must give the same corners as no
    // transform, which also shows that an edgeX of 0 pins nothing. With edgeX 5 corners 0 and 3
    // move to 4.5, or to 14.5 when mirrored, and the other two stay.
    std::optional<SpriteTransform> transform;
    // Turned into a depth as 1 - z / 1000. A z of 0 or less gives the depth of z 0.001, while
    // 0.0001 is already above 0 and keeps its own value; from 1000 upwards the depth is 0.
    float z;
    Pos corners[4];
    float depths[4];
    bool mirroredV;
    // 0 compares with EXPECT_FLOAT_EQ, which allows 4 units in the last place: close enough to
    // tell 0.999999 from 0.9999999. Cases with an angle or a tilt give a bound, which has to stay
    // well below the 0.004 by which a tilt moves the depth.
    float tolerance;
};

// Source: 16 x 8 texels at (4, 8) of a 64 x 32 texture, drawn at (10, 20).
const SpriteSource kSource{4, 8, 16, 8, 0xFFFFFFFF, 64, 32};
// The position (10, 20) less half a pixel, then 16 wide and 8 high. Direct3D 9 has its pixel
// centres on whole coordinates, so without the shift the texels would not fall on the pixels.
constexpr Pos kPlain[4] = {{9.5f, 19.5f}, {25.5f, 19.5f}, {25.5f, 27.5f}, {9.5f, 27.5f}};

// Order 0 scales first and then turns, order 1 the other way round. For the quarter turn with
// scaleX 2, order 0 turns a 32 x 8 sprite about (25.5, 23.5), so corner 0 lands on (29.5, 7.5).
// Order 1 turns the 16 x 8 sprite first, which puts corner 0 at (12, -4) from the origin, and then
// doubles x: (33.5, 15.5). The offset tells them apart too: 3 at scale 2 moves x by 6 in order 0
// and by 12 in order 1.
const QuadCase kCases[] = {
    {"plain", 0, std::nullopt, 500, {kPlain[0], kPlain[1], kPlain[2], kPlain[3]}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"centred", DRAW_CENTER_X | DRAW_CENTER_Y, std::nullopt, 500,
     {{1.5f, 15.5f}, {17.5f, 15.5f}, {17.5f, 23.5f}, {1.5f, 23.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"bottom", DRAW_BOTTOM, std::nullopt, 500, {{9.5f, 11.5f}, {25.5f, 11.5f}, {25.5f, 19.5f}, {9.5f, 19.5f}},
     {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"centre y and bottom add up", DRAW_CENTER_Y | DRAW_BOTTOM, std::nullopt, 500,
     {{9.5f, 7.5f}, {25.5f, 7.5f}, {25.5f, 15.5f}, {9.5f, 15.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"mirrored in place about its centre", DRAW_MIRROR_X | DRAW_CENTER_X, std::nullopt, 500,
     {{17.5f, 19.5f}, {1.5f, 19.5f}, {1.5f, 27.5f}, {17.5f, 27.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"mirrored top-bottom", DRAW_MIRROR_Y, std::nullopt, 500, {kPlain[0], kPlain[1], kPlain[2], kPlain[3]},
     {0.5f, 0.5f, 0.5f, 0.5f}, true, 0},
    {"neutral transform", 0, Neutral(), 500, {kPlain[0], kPlain[1], kPlain[2], kPlain[3]}, {0.5f, 0.5f, 0.5f, 0.5f},
     false, 0},
    {"scaled", 0, With([](SpriteTransform& t) { t.scaleX = 2, t.scaleY = 3; }), 500,
     {{9.5f, 19.5f}, {41.5f, 19.5f}, {41.5f, 43.5f}, {9.5f, 43.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"scaled and centred use the scale", DRAW_CENTER_X,
     With([](SpriteTransform& t) { t.scaleX = 2, t.scaleY = 3, t.order = 1; }), 500,
     {{-6.5f, 19.5f}, {25.5f, 19.5f}, {25.5f, 43.5f}, {-6.5f, 43.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"scaled and centred both ways use the scale", DRAW_CENTER_X | DRAW_CENTER_Y,
     With([](SpriteTransform& t) { t.scaleX = 2, t.scaleY = 3, t.order = 1; }), 500,
     {{-6.5f, 7.5f}, {25.5f, 7.5f}, {25.5f, 31.5f}, {-6.5f, 31.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"offset, scale then rotate", 0,
     With([](SpriteTransform& t) { t.scaleX = 2, t.scaleY = 2, t.offsetX = 3, t.offsetY = -1; }), 500,
     {{15.5f, 17.5f}, {47.5f, 17.5f}, {47.5f, 33.5f}, {15.5f, 33.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"offset, rotate then scale", 0,
     With([](SpriteTransform& t) { t.scaleX = 2, t.scaleY = 2, t.offsetX = 3, t.offsetY = -1, t.order = 1; }), 500,
     {{21.5f, 15.5f}, {53.5f, 15.5f}, {53.5f, 31.5f}, {21.5f, 31.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"quarter turn about the centre", 0, With([](SpriteTransform& t) { t.angle = kHalfPi, t.pivotFlags = 1 | 2; }),
     500, {{21.5f, 15.5f}, {21.5f, 31.5f}, {13.5f, 31.5f}, {13.5f, 15.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 1e-4f},
    {"quarter turn, stretched, scale then rotate", 0,
     With([](SpriteTransform& t) { t.angle = kHalfPi, t.pivotFlags = 1 | 2, t.scaleX = 2; }), 500,
     {{29.5f, 7.5f}, {29.5f, 39.5f}, {21.5f, 39.5f}, {21.5f, 7.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 1e-4f},
    {"quarter turn, stretched, rotate then scale", 0,
     With([](SpriteTransform& t) { t.angle = kHalfPi, t.pivotFlags = 1 | 2, t.scaleX = 2, t.order = 1; }), 500,
     {{33.5f, 15.5f}, {33.5f, 31.5f}, {17.5f, 31.5f}, {17.5f, 15.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 1e-4f},
    {"pivot at the bottom, pivot y plus height", 0,
     With([](SpriteTransform& t) { t.angle = kHalfPi, t.pivotFlags = 4, t.pivotX = 0; }), 500,
     {{17.5f, 27.5f}, {17.5f, 43.5f}, {9.5f, 43.5f}, {9.5f, 27.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 1e-4f},
    {"pivot at the bottom adds the height to pivot y", 0,
     With([](SpriteTransform& t) { t.angle = kHalfPi, t.pivotFlags = 4, t.pivotY = 2; }), 500,
     {{19.5f, 29.5f}, {19.5f, 45.5f}, {11.5f, 45.5f}, {11.5f, 29.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 1e-4f},
    {"tilted about the bottom edge", 0, With([](SpriteTransform& t) { t.tilt = kSixthPi, t.pivotFlags = 4; }), 500,
     {kPlain[0], kPlain[1], kPlain[2], kPlain[3]}, {0.496f, 0.496f, 0.5f, 0.5f}, false, 1e-5f},
    {"tilted, rotate then scale scales the tilt", 0,
     With([](SpriteTransform& t) { t.tilt = kSixthPi, t.pivotFlags = 4, t.scaleY = 2, t.order = 1; }), 500,
     {{9.5f, 19.5f}, {25.5f, 19.5f}, {25.5f, 35.5f}, {9.5f, 35.5f}}, {0.492f, 0.492f, 0.5f, 0.5f}, false, 1e-5f},
    {"turned and tilted", 0,
     With([](SpriteTransform& t) { t.angle = kHalfPi, t.pivotFlags = 1 | 2, t.tilt = kSixthPi; }), 500,
     {{21.5f, 15.5f}, {21.5f, 31.5f}, {13.5f, 31.5f}, {13.5f, 15.5f}}, {0.496f, 0.504f, 0.504f, 0.496f}, false,
     1e-4f},
    {"turned, tilted and mirrored: depths go with the positions", DRAW_MIRROR_X,
     With([](SpriteTransform& t) { t.angle = kHalfPi, t.pivotFlags = 1 | 2, t.tilt = kSixthPi; }), 500,
     {{21.5f, 31.5f}, {21.5f, 15.5f}, {13.5f, 15.5f}, {13.5f, 31.5f}}, {0.504f, 0.496f, 0.496f, 0.504f}, false,
     1e-4f},
    {"left edge pinned", 0, With([](SpriteTransform& t) { t.edgeX = 5; }), 500,
     {{4.5f, 19.5f}, {25.5f, 19.5f}, {25.5f, 27.5f}, {4.5f, 27.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"left edge pinned, mirrored", DRAW_MIRROR_X, With([](SpriteTransform& t) { t.edgeX = 5; }), 500,
     {{14.5f, 19.5f}, {9.5f, 19.5f}, {9.5f, 27.5f}, {14.5f, 27.5f}}, {0.5f, 0.5f, 0.5f, 0.5f}, false, 0},
    {"z 0 is the farthest depth", 0, std::nullopt, 0, {kPlain[0], kPlain[1], kPlain[2], kPlain[3]},
     {0.999999f, 0.999999f, 0.999999f, 0.999999f}, false, 0},
    {"z below 0 too", 0, std::nullopt, -5, {kPlain[0], kPlain[1], kPlain[2], kPlain[3]},
     {0.999999f, 0.999999f, 0.999999f, 0.999999f}, false, 0},
    {"z just above 0 is kept", 0, std::nullopt, 0.0001f, {kPlain[0], kPlain[1], kPlain[2], kPlain[3]},
     {0.9999999f, 0.9999999f, 0.9999999f, 0.9999999f}, false, 0},
    {"z 1000 is the nearest", 0, std::nullopt, 1000, {kPlain[0], kPlain[1], kPlain[2], kPlain[3]}, {0, 0, 0, 0},
     false, 0},
    {"z beyond 1000 too", 0, std::nullopt, 2500, {kPlain[0], kPlain[1], kPlain[2], kPlain[3]}, {0, 0, 0, 0}, false,
     0},
};

TEST(SpriteQuad, CornersForEveryFlagAndTransform) {
    SpriteRenderer renderer;
    // The source rectangle over the texture size: 4 / 64, 20 / 64, 8 / 32 and 16 / 32. All four
    // are exact in a float, so u and v can be compared with EXPECT_EQ below.
    const float left = 0.0625f, right = 0.3125f, top = 0.25f, bottom = 0.5f;
    for (const QuadCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SpriteCorner out[4];
        renderer.BuildSpriteQuad(out, kSource, 10, 20, c.z, c.transform ? &*c.transform : nullptr, c.flags);
        const float u[4] = {left, right, right, left};
        // Swapped as whole edges for DRAW_MIRROR_Y. There is no such switch for u, because
        // DRAW_MIRROR_X moves the corners and leaves u with them.
        const float v[4] = {c.mirroredV ? bottom : top, c.mirroredV ? bottom : top, c.mirroredV ? top : bottom,
                            c.mirroredV ? top : bottom};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            if (c.tolerance > 0) {
                EXPECT_NEAR(out[i].x, c.corners[i].x, c.tolerance);
                EXPECT_NEAR(out[i].y, c.corners[i].y, c.tolerance);
                EXPECT_NEAR(out[i].depth, c.depths[i], c.tolerance);
            } else {
                EXPECT_FLOAT_EQ(out[i].x, c.corners[i].x);
                EXPECT_FLOAT_EQ(out[i].y, c.corners[i].y);
                EXPECT_FLOAT_EQ(out[i].depth, c.depths[i]);
            }
            EXPECT_EQ(out[i].u, u[i]) << "texture coordinates stay with their corner";
            EXPECT_EQ(out[i].v, v[i]);
        }
    }
}

}  // namespace
