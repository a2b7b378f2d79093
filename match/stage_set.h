// The ground of a match: stages read from .stg files, their pictures, and
// the collision queries every moving thing asks of the current stage.
//
// A .stg file is four ASCII digits of the object count, then the objects:
// int32 type, float x, y, z (the reference corner c0), four ignored bytes
// and a payload whose size the type fixes (1: 4 bytes; 2, 8, 10, 11: 8;
// 3, 9: 24; 4: 12; 5, 7, 12: 36; any other type none).  Coordinates: x
// across, y height (larger values lower), z depth.
//
// The StageSet is a single instance: the fight loads its arena once, the
// race every section, the scene manager destroys the stages at every scene
// change.  Main thread only; the queries keep no state between calls.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/sprite_sheet.h"
#include "match/camera.h"
#include "platform/d3d/d3dx9.h"

// Object types of a stage file.
enum StageObjectType : std::int32_t {
    STAGE_PICTURE = 1,        // a window of a stage picture behind the play area
    STAGE_BOX_FLOOR = 2,      // x..xMax, z..zMax at height y
    STAGE_TRIANGLE_FLOOR = 3, // c0, c1, c2; bodies land at c0.y
    STAGE_AXIS_WALL = 4,      // plane x = c0.x (orientation 0) or z = c0.z, from top down to y
    STAGE_QUAD_WALL = 5,      // c0..c3 around; c3 = (-1000, -1000, -1000) makes a triangle
    STAGE_NONE = 6,
    STAGE_QUAD_FLOOR = 7,     // c0..c3 around, sloped where the heights differ
    STAGE_SLOW_BOX = 8,
    STAGE_SLOW_TRIANGLE = 9,
    STAGE_WATER = 10,
    STAGE_KNOCKBACK = 11,
    STAGE_SLOW_QUAD = 12,
};

struct PicturePayload {
    std::int16_t picture;  // index into the stage's pictures
    std::int16_t cell;
};
struct BoxPayload {
    float xMax, zMax;
};
struct TrianglePayload {
    D3DXVECTOR3 c1, c2;
};
struct AxisWallPayload {
    float extent, top;
    std::int32_t orientation;  // only the lowest byte is read
};
struct QuadPayload {
    D3DXVECTOR3 c1, c2, c3;
};

// One object of a stage file.  The payload lives in the object itself, so
// an object is a plain record that is copied for every test.
struct StageObject {
    std::int32_t type;
    float x, y, z;
    bool hasPayload;
    union {
        PicturePayload picture;
        BoxPayload box;
        TrianglePayload triangle;
        AxisWallPayload wall;
        QuadPayload quad;
        std::uint8_t bytes[36];
    } payload;
};

// Payload bytes of a type in a file: 4, 8, 24, 12, 36 or 0.
int StagePayloadSize(std::int32_t type);

// One stage: its pictures and its objects, owned.
class StageData {
public:
    StageData() = default;

    // n empty pictures.  A stage that has pictures already shows
    // "初期化失敗。StageData::InitTextuer(0)" and gets the new array anyway.
    void InitTextuer(int n);
    // n zero-filled objects (n <= 0: none).  A stage that has objects
    // already shows "初期化失敗。StageData::InitStageData(0)" first.
    void InitStageData(int n);
    // Object i gets the zero-filled payload of its type (an axis wall's
    // orientation 1), or none.
    void AllocPayload(int i, std::int32_t type);

    std::int32_t pictureCount = 0;
    std::unique_ptr<SpriteSheet[]> pictures;
    std::int32_t objectCount = 0;
    std::unique_ptr<StageObject[]> objects;
};

// What moves against a stage: position, the motion of this frame (which the
// queries shorten or replace), half width along x, height, whether the upper
// corners take part in the quad-wall test, and the foot offset added to y to
// give the underside.  The box spans x +- halfWidth, z +- 4 and heights
// y + footOffset - height .. y + footOffset.
struct CollisionBody {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float halfWidth = 0;
    float height = 0;
    std::uint8_t tall = 0;
    float footOffset = 0;
};

// The loaded stages and the current one (the game only ever makes one).
class StageSet {
public:
    StageSet() = default;

    // n empty stages, current 0; false (and no change) when stages exist.
    bool Create(int n);
    // Destroys the stages; count and current index stay.  Harmless when none.
    void Destroy();
    // Stage 0 becomes the fight arena ("Kakutou00.stg" and its picture).
    void LoadKakutou();
    // Stage 0 becomes race section `section` (0..12; others read section 0).
    void LoadRace(int section);

    // The picture layers of the current stage scrolled by the camera, and
    // the collision view when the debug overlay shows it.
    void DrawScenery(const Camera& camera);
    // The race's form: the layers' window taken `offset` higher in the
    // picture, always 384 high.
    void DrawSceneryAt(const Camera& camera, float offset);

    // The queries: true when an object stopped the body; only the body's
    // motion changes.  Walls: every quad wall, then the axis walls of
    // orientation not 0, then those of orientation 0.
    bool HitWalls(CollisionBody& body);
    // Every box and triangle floor in file order (the motion ends on the
    // highest floor met).
    bool HitFloors(CollisionBody& body);
    // The first quad floor that catches the body; `slope` (optional) gets
    // bit 1 when the floor rises along x from its corner, 2 when it falls,
    // 4 when it falls away in depth.
    bool HitQuadFloors(CollisionBody& body, std::uint16_t* slope = nullptr);
    // True when no box or triangle floor catches the body.
    bool IsAirborne(CollisionBody& body);
    bool HitSlowAreas(CollisionBody& body);
    bool HitWater(CollisionBody& body);
    bool HitKnockbackAreas(CollisionBody& body);

    // The per-object tests, each true when it stopped the body.
    static bool TestAxisWall(CollisionBody& body, const StageObject& wall, int pass);
    static bool TestQuadWall(CollisionBody& body, const StageObject& wall);
    static bool TestBoxFloor(CollisionBody& body, const StageObject& floor);
    static bool TestTriangleFloor(CollisionBody& body, const StageObject& floor);
    static bool TestQuadFloor(CollisionBody& body, const StageObject& floor);

    // The current stage, or null when none is loaded.
    StageData* Current();

    std::int16_t current = 0;
    std::int16_t count = 0;
    std::unique_ptr<StageData[]> stages;

private:
    void DrawLayers(const Camera& camera, bool race, float offset);
    void DrawCollisionView(const Camera& camera);
};

StageSet* GetStageSet();

// The stateless loader of stage pictures and stage files; make one on the
// stack.
class RaceCPUData;

class StageOpen {
public:
    // "KakutouStage00.bmp" of "data\sgra.vuk" into the sheet, one cell of
    // 736 x 384.  A null sheet: "テクスチャ読み込み失敗。StageOpen::GetKakutouTex(0)"
    // and false.
    bool GetKakutouTex(SpriteSheet* sheet);
    // The section's "Nmap01.bmp" with its cell size; sections outside 0..12
    // take section 0's.
    bool GetRaceTex(SpriteSheet* sheet, int section);
    // "Kakutou00.stg" of "data\stage.vuk" into the stage.
    void LoadKakutouStage(StageData* stage);
    // "race01.stg" .. "race13.stg" of "data\stage2.vuk" for sections 0..12
    // (any other section reads "race01.stg").
    void LoadRaceStage(StageData* stage, int section);
    // Reads the objects of a file in memory into the stage.  A file that is
    // shorter than its count says, or holds a coordinate that is not a
    // number or lies beyond +-1000000, is refused whole: the message
    // "ステージデータ読み込み失敗。StageOpen::ParseStage(0)", false, and the stage
    // takes none of its objects (a fresh stage then has no floor at all).  An
    // empty file (the pack reader has reported it) is refused without a
    // message.  A count of 0 or less gives a stage without objects.
    bool ParseStage(StageData* stage, const std::uint8_t* bytes, std::size_t size);
    // "race01.rcd" .. "race13.rcd" of "data\RaceData.vuk" for sections 0..12
    // (any other section reads "race01.rcd") into the course data.
    void LoadRaceCPUData(RaceCPUData* data, int section);
    // Reads the zones of a course file in memory.  A file shorter than its
    // count says is refused whole: "コースデータ読み込み失敗。StageOpen::ParseRaceCPUData(0)",
    // false, and the data takes none of it.  An empty file (the pack reader
    // has reported it) is refused without a message; a count of 0 or less
    // gives a course without zones.
    bool ParseRaceCPUData(RaceCPUData* data, const std::uint8_t* bytes, std::size_t size);
};

// The file name of race section `section`'s stage ("race01.stg" for any
// section outside 0..12).
const char* RaceStageName(int section);
