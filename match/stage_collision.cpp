// The collision queries of the current stage.  Every comparison is on
// 32-bit floats exactly as written; the vector helpers keep the order of
// their operations (the build never contracts multiply-adds).
#include "match/stage_set.h"

namespace {

using Vec = D3DXVECTOR3;

// Stops a moving body at the walls and floors of the current stage. Each test compares the body's
// position with where its motion would take it and, on a hit, rewrites the motion so that adding
// it leaves the body at the surface; the position itself is not touched. The Hit functions walk
// the stage's object list and pick the test by type, so later objects see the motion already
// corrected by earlier ones. Callers therefore query first and move the body afterwards. Up is
// negative y.
constexpr float kHalfDepth = 4.0f;  // every body is 8 deep
constexpr float kWallGap = 0.0001f;

Vec Add(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Scale(const Vec& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec Position(const CollisionBody& b) { return {b.x, b.y, b.z}; }
Vec Motion(const CollisionBody& b) { return {b.vx, b.vy, b.vz}; }
void SetMotion(CollisionBody& b, const Vec& v) {
    b.vx = v.x;
    b.vy = v.y;
    b.vz = v.z;
}
Vec Corner0(const StageObject& o) { return {o.x, o.y, o.z}; }

// Corner k of the body relative to its position: 0..3 at the underside,
// 4..7 at the top; even corners on the +x side, 0, 1, 4, 5 at the front.
Vec CornerOffset(const CollisionBody& b, int k) {
    const float x = (k % 2 == 0) ? b.halfWidth : -b.halfWidth;
    // With height 60 and footOffset 5 the underside is at +5 and the top at -55.
    const float y = k < 4 ? b.footOffset : -(b.height - b.footOffset);
    const float z = (k % 4 < 2) ? -kHalfDepth : kHalfDepth;
    return {x, y, z};
}

// The line from p along d passes through the triangle (a, b, c), taken in
// the wall's winding; strict, so an edge is not inside.
bool CrossesStrict(const Vec& d, const Vec& p, const Vec& a, const Vec& b, const Vec& c) {
    // The three products share a sign only when the line passes inside, and reversing d flips them
    // all. The test is therefore one-sided, and it takes an endless line, so callers use SameSide
    // first to make sure the plane lies between the points.
    return Dot(d, Cross(Sub(b, p), Sub(a, p))) > 0 && Dot(d, Cross(Sub(c, p), Sub(b, p))) > 0 &&
           Dot(d, Cross(Sub(a, p), Sub(c, p))) > 0;
}

// A quad payload whose fourth corner is -1000 on all axes holds a triangle. The exact comparison
// works because -1000 has an exact float value. Only the wall test looks for this mark.
bool IsTriangleMark(const Vec& c3) { return c3.x == -1000.0f && c3.y == -1000.0f && c3.z == -1000.0f; }

// The two points are not on opposite sides of (or on) the plane.
bool SameSide(const Vec& n, const Vec& c0, const Vec& moved, const Vec& from) {
    // A point exactly on the plane gives 0 and so does not count as the same side; a body resting
    // on a surface is still tested.
    return Dot(n, Sub(moved, c0)) * Dot(n, Sub(from, c0)) > 0;
}

}  // namespace

bool StageSet::TestAxisWall(CollisionBody& b, const StageObject& wall, int pass) {
    const AxisWallPayload& w = wall.payload.wall;
    const bool across = (w.orientation & 0xFF) != 0;
    // Pass 1 takes the walls across the view and pass 0 those running in depth; only the low byte
    // of orientation decides.
    if (across != (pass == 1)) return false;
    // A body that moves only vertically is never pushed by these walls.
    if (b.vx == 0 && b.vz == 0) return false;
    const float h = b.y + b.vy;
    // The wall spans from top down to wall.y; top itself is outside and the lower edge inside.
    if (!(h > w.top && h <= wall.y)) return false;
    if (across) {
        // The plane z = c0.z, across x from c0.x to extent: the body stops 4 short.
        if (!(b.x + b.vx + b.halfWidth > wall.x && b.x + b.vx - b.halfWidth < w.extent)) return false;
        if (b.vz < 0) {
            if (!(b.z >= wall.z && b.z + b.vz - kHalfDepth <= wall.z)) return false;
            // From z 100 with vz -10 and a wall at 95, the front would reach 86, so vz becomes 95
            // - 86 - 10 = -1 and the front stops on 95. A body already closer than 4 gets a motion
            // away from the wall.
            b.vz = wall.z - (b.z + b.vz - kHalfDepth) + b.vz;
        } else {
            if (!(b.z <= wall.z && b.z + b.vz + kHalfDepth >= wall.z)) return false;
            b.vz = wall.z - (b.z + b.vz + kHalfDepth) + b.vz;
        }
        return true;
    }
    // The plane x = c0.x, in depth from c0.z to extent: the body's side stops on it.
    if (!(b.z + b.vz > wall.z && b.z + b.vz - kHalfDepth < w.extent)) return false;
    if (b.vx < 0) {
        if (!(b.x >= wall.x && b.x + b.vx - b.halfWidth <= wall.x)) return false;
        b.vx = wall.x - (b.x + b.vx - b.halfWidth) + b.vx;
    } else {
        // A vx of zero also comes here, so a body moving only in depth is pushed left if its right
        // side overlaps the wall.
        if (!(b.x <= wall.x && b.x + b.vx + b.halfWidth >= wall.x)) return false;
        b.vx = wall.x - (b.x + b.vx + b.halfWidth) + b.vx;
    }
    return true;
}

bool StageSet::TestQuadWall(CollisionBody& b, const StageObject& wall) {
    const QuadPayload& q = wall.payload.quad;
    const Vec c0 = Corner0(wall);
    // The normal points to the side from which the wall stops bodies; the winding test below lets
    // bodies through from the other side.
    const Vec n = Cross(Sub(q.c2, c0), Sub(q.c1, c0));
    const Vec p = Position(b);
    const Vec moved = Add(p, Motion(b));
    const bool triangle = IsTriangleMark(q.c3);
    const int corners = b.tall ? 8 : 4;
    for (int k = 0; k < corners; ++k) {
        // On a four-cornered wall the back corners of the underside are left out, so a body that
        // is not tall is tested with its two front corners only.
        if (!triangle && (k == 2 || k == 3)) continue;
        const Vec o = CornerOffset(b, k);
        const Vec corner = Add(moved, o);
        // The body's starting position, not the corner's, is compared with the moved corner, so a
        // corner already through the wall is still caught.
        if (SameSide(n, c0, corner, p)) continue;
        const Vec d = Sub(p, corner);
        const bool crossed = triangle ? CrossesStrict(d, p, c0, q.c1, q.c2)
                                      : CrossesStrict(d, p, c0, q.c1, q.c3) || CrossesStrict(d, p, q.c1, q.c2, q.c3);
        if (!crossed) continue;
        D3DXPLANE plane;
        D3DXPlaneFromPoints(&plane, &c0, &q.c1, &q.c2);
        Vec target;
        const bool foot = !b.tall || b.vz != 0;
        // A short body, or one moving in depth, has its corner projected straight onto the plane
        // along the normal, which lets it slide along the wall. A tall body without depth motion
        // is taken back to where the line from its position to the corner meets the plane.
        const Vec from = foot ? corner : p;
        const Vec to = foot ? Add(corner, n) : corner;
        if (!D3DXPlaneIntersectLine(&target, &plane, &from, &to)) continue;
        Vec unit;
        D3DXVec3Normalize(&unit, &n);
        // The corner ends on the target plus a small gap on the normal's side, so rounding does
        // not leave it on or behind the plane. The first crossing corner settles the motion and
        // the rest are not tested.
        SetMotion(b, Add(Motion(b), Sub(Sub(Add(target, Scale(unit, kWallGap)), moved), o)));
        return true;
    }
    return false;
}

bool StageSet::TestBoxFloor(CollisionBody& b, const StageObject& floor) {
    const BoxPayload& box = floor.payload.box;
    // A rising body passes up through the floor.
    if (b.vy < 0) return false;
    const float x = b.x + b.vx;
    const float z = b.z + b.vz;
    // Only the body's centre after the move counts; its width does not hold it on an edge.
    if (!(floor.z <= z && z <= box.zMax && floor.x <= x && x <= box.xMax)) return false;
    const float underside = b.y + b.footOffset;
    if (!(underside <= floor.y)) return false;
    if (!(underside + b.vy >= floor.y)) return false;
    // With the underside at 98, vy 5 and a floor at 100, vy becomes 100 - 103 + 5 = 2. A body
    // standing exactly on the floor with vy 0 also counts as a hit.
    b.vy = floor.y - (underside + b.vy) + b.vy;
    return true;
}

bool StageSet::TestTriangleFloor(CollisionBody& b, const StageObject& floor) {
    const TrianglePayload& t = floor.payload.triangle;
    if (b.vy < 0) return false;
    const Vec c0 = Corner0(floor);
    const Vec p = Position(b);
    const Vec moved = Add(p, Motion(b));
    const Vec m = Cross(Sub(t.c2, c0), Sub(t.c1, c0));
    if (SameSide(m, c0, moved, p)) return false;
    const Vec d = Sub(p, moved);
    // Zero counts as inside here, unlike the walls and quad floors.
    if (!(Dot(d, Cross(Sub(t.c1, p), Sub(c0, p))) >= 0 && Dot(d, Cross(Sub(t.c2, p), Sub(t.c1, p))) >= 0 &&
          Dot(d, Cross(Sub(c0, p), Sub(t.c2, p))) >= 0))
        return false;
    // The height comes from corner 0 alone, whatever the y of the other two corners.
    b.vy = floor.y - (b.y + b.footOffset + b.vy) + b.vy;
    return true;
}

bool StageSet::TestQuadFloor(CollisionBody& b, const StageObject& floor) {
    const QuadPayload& q = floor.payload.quad;
    const Vec c0 = Corner0(floor);
    const Vec p = Position(b);
    const Vec moved = Add(p, Motion(b));
    const Vec n = Cross(Sub(q.c2, c0), Sub(q.c1, c0));
    if (SameSide(n, c0, moved, p)) return false;
    const Vec d = Sub(p, moved);
    if (!(CrossesStrict(d, p, c0, q.c1, q.c3) || CrossesStrict(d, p, q.c1, q.c2, q.c3))) return false;
    D3DXPLANE plane;
    D3DXPlaneFromPoints(&plane, &c0, &q.c1, &q.c2);
    Vec target;
    if (!D3DXPlaneIntersectLine(&target, &plane, &p, &moved)) return false;
    // The whole motion is cut at the point where the path meets the plane, so x and z are
    // shortened too and the body's position, not its underside, ends on the slope.
    SetMotion(b, Sub(target, p));
    return true;
}

bool StageSet::HitWalls(CollisionBody& body) {
    StageData* stage = Current();
    if (!stage) return false;
    bool hit = false;
    for (int i = 0; i < stage->objectCount; ++i) {
        const StageObject o = stage->objects[i];
        if (o.type == STAGE_QUAD_WALL) hit |= TestQuadWall(body, o);
    }
    // Walls across the view correct vz before the walls in depth, whose range check reads that vz.
    for (int pass = 1; pass >= 0; --pass)
        for (int i = 0; i < stage->objectCount; ++i) {
            const StageObject o = stage->objects[i];
            if (o.type == STAGE_AXIS_WALL) hit |= TestAxisWall(body, o, pass);
        }
    return hit;
}

bool StageSet::HitFloors(CollisionBody& body) {
    StageData* stage = Current();
    if (!stage) return false;
    bool hit = false;
    // There is no early exit: a higher floor later in the list can still shorten vy further.
    for (int i = 0; i < stage->objectCount; ++i) {
        const StageObject o = stage->objects[i];
        if (o.type == STAGE_BOX_FLOOR)
            hit |= TestBoxFloor(body, o);
        else if (o.type == STAGE_TRIANGLE_FLOOR)
            hit |= TestTriangleFloor(body, o);
    }
    return hit;
}

// This is not a pure question: on a hit it changes the body's vy. Quad floors are not looked at,
// so a body over one of them still counts as airborne here.
bool StageSet::IsAirborne(CollisionBody& body) { return !HitFloors(body); }

bool StageSet::HitQuadFloors(CollisionBody& body, std::uint16_t* slope) {
    StageData* stage = Current();
    if (!stage) return false;
    for (int i = 0; i < stage->objectCount; ++i) {
        const StageObject o = stage->objects[i];
        if (o.type != STAGE_QUAD_FLOOR || !TestQuadFloor(body, o)) continue;
        // The flags compare corners with corner 0. One at the same z but another x and y gives 1
        // if higher and 2 if lower, so (0, 100, 0) and (50, 80, 0) give 1. One at the same x but
        // another z gives 4 if lower. Without a hit, slope is left as it was.
        if (slope) {
            *slope = 0;
            const Vec corners[3] = {o.payload.quad.c1, o.payload.quad.c2, o.payload.quad.c3};
            for (const Vec& c : corners) {
                if (c.y != o.y && c.x != o.x && c.z == o.z) *slope |= c.y < o.y ? 1 : 2;
                if (c.y != o.y && c.z != o.z && c.x == o.x && c.y > o.y) *slope |= 4;
            }
        }
        return true;
    }
    return false;
}

// The first area hit ends the search, and its test has then changed the body's motion just as a
// floor would.
bool StageSet::HitSlowAreas(CollisionBody& body) {
    StageData* stage = Current();
    if (!stage) return false;
    for (int i = 0; i < stage->objectCount; ++i) {
        const StageObject o = stage->objects[i];
        if ((o.type == STAGE_SLOW_BOX && TestBoxFloor(body, o)) ||
            (o.type == STAGE_SLOW_TRIANGLE && TestTriangleFloor(body, o)) ||
            (o.type == STAGE_SLOW_QUAD && TestQuadFloor(body, o)))
            return true;
    }
    return false;
}

namespace {
bool FirstBoxArea(StageData* stage, CollisionBody& body, std::int32_t type) {
    // Current() may be null, so the check sits here for both callers.
    if (!stage) return false;
    for (int i = 0; i < stage->objectCount; ++i) {
        const StageObject o = stage->objects[i];
        if (o.type == type && StageSet::TestBoxFloor(body, o)) return true;
    }
    return false;
}
}  // namespace

bool StageSet::HitWater(CollisionBody& body) { return FirstBoxArea(Current(), body, STAGE_WATER); }

bool StageSet::HitKnockbackAreas(CollisionBody& body) { return FirstBoxArea(Current(), body, STAGE_KNOCKBACK); }
