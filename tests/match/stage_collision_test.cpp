// Stage collision: bodies against floors, walls, steps and the special
// areas, each case on a small stage of its own.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "match/stage_set.h"
#include "tools/lib/assets.h"

namespace {

using hm::tools::Record;
using hm::tools::StageAxisWall;
using hm::tools::StageBox;
using hm::tools::StageQuad;
using hm::tools::StageTriangle;

// A stage set holding one stage of these objects, read through the game's
// own file reader.
void Fill(StageSet& set, const std::vector<Record>& objects) {
    ASSERT_TRUE(set.Create(1));
    const hm::tools::Bytes file = hm::tools::MakeRecordFile(objects);
    ASSERT_TRUE(StageOpen().ParseStage(&set.stages[0], file.data(), file.size()));
}

CollisionBody Body(float x, float y, float z, float vx, float vy, float vz, float halfWidth = 10,
                   float height = 72, std::uint8_t tall = 0, float footOffset = 0) {
    CollisionBody b;
    b.x = x;
    b.y = y;
    b.z = z;
    b.vx = vx;
    b.vy = vy;
    b.vz = vz;
    b.halfWidth = halfWidth;
    b.height = height;
    b.tall = tall;
    b.footOffset = footOffset;
    return b;
}

enum class Query { Walls, Floors, Airborne, QuadFloors, Slow, Water, Knockback };

bool Ask(StageSet& set, Query q, CollisionBody& b, std::uint16_t* slope) {
    switch (q) {
    case Query::Walls: return set.HitWalls(b);
    case Query::Floors: return set.HitFloors(b);
    case Query::Airborne: return set.IsAirborne(b);
    case Query::QuadFloors: return set.HitQuadFloors(b, slope);
    case Query::Slow: return set.HitSlowAreas(b);
    case Query::Water: return set.HitWater(b);
    case Query::Knockback: return set.HitKnockbackAreas(b);
    }
    return false;
}

struct CollisionCase {
    const char* name;
    std::vector<Record> objects;
    CollisionBody body;
    Query query;
    bool result;
    float vx, vy, vz;      // the motion left in the body
    int slope = -1;        // the slope mask, when it is checked
};

// A box floor at height 0 over x 0..100, depth 0..50.
const Record kFloor = StageBox(2, {0, 0, 0}, 100, 50);
// A level triangle floor at height 0, its right angle at the origin: its
// short sides along x 0 and depth 0, its long side from x 100 to depth 100.
const Record kFlatTriangle = StageTriangle(3, {0, 0, 0}, {0, 0, 100}, {100, 0, 0});
// A ramp over the same ground rising 100 along x, wound to face up.
const Record kRamp = StageQuad(7, {0, 0, 0}, {0, 0, 50}, {100, -100, 50}, {100, -100, 0});
// The same ramp wound the other way, facing down.
const Record kRampBelow = StageQuad(7, {0, 0, 0}, {100, -100, 0}, {100, -100, 50}, {0, 0, 50});
// Walls of height 0 up to -100: the plane x = 100 over depth 0..50, and the
// plane z = 50 over x 0..100.
const Record kWallX = StageAxisWall({100, 0, 0}, 50, -100, 0);
const Record kWallZ = StageAxisWall({0, 0, 50}, 100, -100, 1);
// The plane x = 100 as a quad wall facing -x, and wound the other way.
const Record kQuadWall = StageQuad(5, {100, 0, 0}, {100, 0, 50}, {100, -100, 50}, {100, -100, 0});
const Record kQuadWallBack = StageQuad(5, {100, 0, 0}, {100, -100, 0}, {100, -100, 50}, {100, 0, 50});
// The same plane from height -40 up to -100 only, like a lintel.
const Record kLintel = StageQuad(5, {100, -40, 0}, {100, -40, 50}, {100, -100, 50}, {100, -100, 0});

std::vector<CollisionCase> Cases() {
    return {
        // Floors.
        {"falling onto a box floor lands on it", {kFloor}, Body(50, -10, 25, 0, 20, 0), Query::Floors, true, 0, 10, 0},
        {"resting on a box floor is on it", {kFloor}, Body(50, 0, 25, 0, 0, 0), Query::Floors, true, 0, 0, 0},
        {"resting on a box floor is not airborne", {kFloor}, Body(50, 0, 25, 0, 0, 0), Query::Airborne, false, 0, 0, 0},
        {"rising passes a box floor", {kFloor}, Body(50, 5, 25, 0, -10, 0), Query::Floors, false, 0, -10, 0},
        {"walking off the edge falls", {kFloor}, Body(99, 0, 25, 2, 1, 0), Query::Airborne, true, 2, 1, 0},
        {"the edge itself still holds", {kFloor}, Body(98, 0, 25, 2, 1, 0), Query::Floors, true, 2, 0, 0},
        {"out of its depth", {kFloor}, Body(50, -10, 51, 0, 20, 0), Query::Floors, false, 0, 20, 0},
        {"below the floor passes it", {kFloor}, Body(50, 1, 25, 0, 20, 0), Query::Floors, false, 0, 20, 0},
        {"the foot offset lands the underside", {kFloor}, Body(50, -20, 25, 0, 20, 0, 10, 72, 0, 10), Query::Floors,
         true, 0, 10, 0},
        {"a step up ends on the higher floor", {kFloor, StageBox(2, {0, -30, 0}, 100, 50)},
         Body(50, -50, 25, 0, 100, 0), Query::Floors, true, 0, 20, 0},
        {"the higher floor first ends there too", {StageBox(2, {0, -30, 0}, 100, 50), kFloor},
         Body(50, -50, 25, 0, 100, 0), Query::Floors, true, 0, 20, 0},
        {"a triangle lands at its first corner's height",
         {StageTriangle(3, {0, 0, 0}, {0, -50, 100}, {100, -50, 0})}, Body(10, -60, 10, 0, 100, 0), Query::Floors,
         true, 0, 60, 0},
        {"a triangle is missed beside it", {kFlatTriangle}, Body(80, -10, 80, 0, 20, 0), Query::Floors, false, 0, 20,
         0},
        {"a rising body passes a triangle", {kFlatTriangle}, Body(10, 10, 10, 0, -20, 0), Query::Floors, false, 0, -20,
         0},
        {"no floor at all is airborne", {}, Body(50, 0, 25, 0, 1, 0), Query::Airborne, true, 0, 1, 0},

        // Slopes: the reference point ends on the plane.
        {"falling onto a ramp", {kRamp}, Body(30, -60, 20, 0, 40, 0), Query::QuadFloors, true, 0, 30, 0, 1},
        {"a ramp falling away from its corner", {StageQuad(7, {0, -100, 0}, {0, -100, 50}, {100, 0, 50}, {100, 0, 0})},
         Body(30, -80, 20, 0, 40, 0), Query::QuadFloors, true, 0, 10, 0, 2},
        {"a ramp falling away in depth", {StageQuad(7, {0, 0, 0}, {0, 50, 50}, {100, 50, 50}, {100, 0, 0})},
         Body(30, -10, 20, 0, 40, 0), Query::QuadFloors, true, 0, 30, 0, 4},
        {"rising through a ramp that faces up", {kRamp}, Body(30, -10, 20, 0, -40, 0), Query::QuadFloors, false, 0,
         -40, 0},
        {"rising into a ramp that faces down", {kRampBelow}, Body(30, -10, 20, 0, -40, 0), Query::QuadFloors, true,
         0, -20, 0},
        {"quad floors are not box floors", {kRamp}, Body(30, -60, 20, 0, 40, 0), Query::Floors, false, 0, 40, 0},

        // Axis walls.
        {"walking into a wall stops at its plane", {kWallX}, Body(85, 0, 25, 10, 0, 0), Query::Walls, true, 5, 0, 0},
        {"walking into it from the other side", {kWallX}, Body(115, 0, 25, -10, 0, 0), Query::Walls, true, -5, 0, 0},
        {"moving only up and down never meets it", {kWallX}, Body(100, 0, 25, 0, 5, 0), Query::Walls, false, 0, 5, 0},
        {"above the wall's top", {kWallX}, Body(85, -100, 25, 10, 0, 0), Query::Walls, false, 10, 0, 0},
        {"just below the top", {kWallX}, Body(85, -99, 25, 10, 0, 0), Query::Walls, true, 5, 0, 0},
        {"pulled below the wall's foot", {kWallX}, Body(85, 1, 25, 10, 0, 0), Query::Walls, false, 10, 0, 0},
        {"beyond its depth", {kWallX}, Body(85, 0, 54, 10, 0, 0), Query::Walls, false, 10, 0, 0},
        {"stopping 4 short of a depth wall", {kWallZ}, Body(50, 0, 40, 0, 0, 10), Query::Walls, true, 0, 0, 6},
        {"and from the front of it", {kWallZ}, Body(50, 0, 60, 0, 0, -10), Query::Walls, true, 0, 0, -6},
        {"past the end of a depth wall", {kWallZ}, Body(115, 0, 40, 0, 0, 10), Query::Walls, false, 0, 0, 10},
        {"into a corner: both walls", {kWallX, kWallZ}, Body(85, 0, 40, 10, 0, 10), Query::Walls, true, 5, 0, 6},

        // Quad walls: the corner that crosses ends just in front of the plane.
        {"into a quad wall that faces the body", {kQuadWall}, Body(85, -10, 25, 10, 0, 0), Query::Walls, true, 4.9999f,
         0, 0},
        {"through a quad wall that faces away", {kQuadWallBack}, Body(85, -10, 25, 10, 0, 0), Query::Walls, false, 10,
         0, 0},
        {"a three-cornered quad wall", {StageQuad(5, {100, 0, 0}, {100, 0, 50}, {100, -100, 50}, {-1000, -1000, -1000})},
         Body(85, -10, 10, 10, 0, 0), Query::Walls, true, 4.9999f, 0, 0},
        // A tall body's upper corners meet a wall above its feet; standing
        // still in depth, it is stopped along the line from its position to
        // the corner, which moves it in height and depth too.
        {"a wall above the feet lets a short body pass", {kLintel}, Body(85, -10, 25, 10, 0, 0), Query::Walls, false,
         10, 0, 0},
        {"a tall body meets it with its upper corner", {kLintel}, Body(85, -10, 25, 10, 0, 0, 10, 72, 1), Query::Walls,
         true, 4.9999f, 18, 1},
        {"a tall body moving in depth stops square to it", {kLintel}, Body(85, -10, 25, 10, 0, 1, 10, 72, 1),
         Query::Walls, true, 4.9999f, 0, 1},
        {"a tall body's lower corner comes first", {kQuadWall}, Body(85, -10, 25, 10, 0, 0, 10, 72, 1), Query::Walls,
         true, 4.9999f, 0, 1},

        // The edges of a box floor hold, on every side.
        {"on a box floor's front edge", {kFloor}, Body(50, -10, 0, 0, 20, 0), Query::Floors, true, 0, 10, 0},
        {"on a box floor's back edge", {kFloor}, Body(50, -10, 50, 0, 20, 0), Query::Floors, true, 0, 10, 0},
        {"just in front of it", {kFloor}, Body(50, -10, -0.5f, 0, 20, 0), Query::Floors, false, 0, 20, 0},
        {"on its left edge", {kFloor}, Body(0, -10, 25, 0, 20, 0), Query::Floors, true, 0, 10, 0},
        {"just left of it", {kFloor}, Body(-0.5f, -10, 25, 0, 20, 0), Query::Floors, false, 0, 20, 0},
        // A triangle floor's edges count as on it.
        {"on a triangle's side along x 0", {kFlatTriangle}, Body(0, -10, 50, 0, 20, 0), Query::Floors, true, 0, 10, 0},
        {"on its side along depth 0", {kFlatTriangle}, Body(50, -10, 0, 0, 20, 0), Query::Floors, true, 0, 10, 0},
        {"on its long side", {kFlatTriangle}, Body(50, -10, 50, 0, 20, 0), Query::Floors, true, 0, 10, 0},
        {"just beyond its long side", {kFlatTriangle}, Body(50.5f, -10, 50, 0, 20, 0), Query::Floors, false, 0, 20, 0},
        // An axis wall stops a body overlapping it, not one only touching its ends.
        {"a depth wall's end just overlapped", {kWallZ}, Body(109.5f, 0, 40, 0, 0, 10), Query::Walls, true, 0, 0, 6},
        {"a depth wall's end only touched", {kWallZ}, Body(110, 0, 40, 0, 0, 10), Query::Walls, false, 0, 0, 10},
        {"a depth wall's start only touched", {kWallZ}, Body(-10, 0, 40, 0, 0, 10), Query::Walls, false, 0, 0, 10},
        {"a wall's first depth only touched", {kWallX}, Body(85, 0, 0, 10, 0, 0), Query::Walls, false, 10, 0, 0},
        {"just past a wall's first depth", {kWallX}, Body(85, 0, 0.5f, 10, 0, 0), Query::Walls, true, 5, 0, 0},
        {"just inside its last depth", {kWallX}, Body(85, 0, 53.5f, 10, 0, 0), Query::Walls, true, 5, 0, 0},

        // Special areas answer like floors.
        {"on a slow area", {StageBox(8, {0, 0, 0}, 100, 50)}, Body(50, 0, 25, 0, 1, 0), Query::Slow, true, 0, 0, 0},
        {"a slow triangle", {StageTriangle(9, {0, 0, 0}, {0, 0, 100}, {100, 0, 0})}, Body(10, -10, 10, 0, 20, 0),
         Query::Slow, true, 0, 10, 0},
        {"a slow quad", {StageQuad(12, {0, 0, 0}, {0, 0, 50}, {100, 0, 50}, {100, 0, 0})},
         Body(30, -10, 20, 0, 20, 0), Query::Slow, true, 0, 10, 0},
        {"water 64 below", {StageBox(10, {0, 64, 0}, 100, 50)}, Body(50, 0, 25, 0, 1000, 0), Query::Water, true, 0, 64,
         0},
        {"water is not a floor", {StageBox(10, {0, 0, 0}, 100, 50)}, Body(50, 0, 25, 0, 1, 0), Query::Airborne, true, 0,
         1, 0},
        {"a knock-back area", {StageBox(11, {0, 0, 0}, 100, 50)}, Body(50, 0, 25, 0, 1, 0), Query::Knockback, true, 0,
         0, 0},
        {"no area on a plain floor", {kFloor}, Body(50, 0, 25, 0, 1, 0), Query::Slow, false, 0, 1, 0},
    };
}

TEST(StageCollision, BodiesAgainstFloorsWallsAndAreas) {
    for (const CollisionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        StageSet set;
        Fill(set, c.objects);
        CollisionBody body = c.body;
        std::uint16_t slope = 0xFFFF;
        EXPECT_EQ(Ask(set, c.query, body, &slope), c.result);
        EXPECT_NEAR(body.vx, c.vx, 1e-3);
        EXPECT_NEAR(body.vy, c.vy, 1e-3);
        EXPECT_NEAR(body.vz, c.vz, 1e-3);
        if (c.slope >= 0) {
            EXPECT_EQ(slope, c.slope);
        }
        // The position never changes: the caller adds the motion.
        EXPECT_EQ(body.x, c.body.x);
        EXPECT_EQ(body.y, c.body.y);
        EXPECT_EQ(body.z, c.body.z);
    }
}

TEST(StageCollision, WithoutAStageNothingStopsABody) {
    StageSet set;
    CollisionBody body = Body(50, 0, 25, 5, 5, 5);
    EXPECT_FALSE(set.HitWalls(body));
    EXPECT_FALSE(set.HitFloors(body));
    EXPECT_FALSE(set.HitQuadFloors(body));
    EXPECT_TRUE(set.IsAirborne(body));
    EXPECT_FALSE(set.HitSlowAreas(body));
    EXPECT_FALSE(set.HitWater(body));
    EXPECT_FALSE(set.HitKnockbackAreas(body));
    EXPECT_EQ(body.vx, 5);
    EXPECT_EQ(body.vy, 5);
}

// A body walking a few hundred frames along a floor into a wall stays on the
// floor and ends with its side on the wall.
TEST(StageCollision, AWalkAlongAFloorEndsAtTheWall) {
    StageSet set;
    // The wall's foot lies below the floor: a wall standing on the floor
    // itself would let a body that is pulled down through it.
    Fill(set, {StageBox(2, {0, 0, 0}, 400, 50), StageAxisWall({300, 100, 0}, 50, -100, 0)});
    CollisionBody body = Body(20, 0, 25, 0, 0, 0);
    for (int frame = 0; frame < 300; ++frame) {
        body.vx = 1.5f;
        body.vy = 1.0f;  // gravity
        body.vz = 0;
        set.HitWalls(body);
        ASSERT_FALSE(set.IsAirborne(body));
        body.x += body.vx;
        body.y += body.vy;
        body.z += body.vz;
    }
    EXPECT_FLOAT_EQ(body.x, 290.0f);
    EXPECT_FLOAT_EQ(body.y, 0.0f);
}

}  // namespace
