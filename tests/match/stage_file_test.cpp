// Stage files: broken files refused with their message, the count's forms,
// objects without payload, the stage set's life, and the generated arena
// and race sections read back from the data set.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/graphics_device.h"
#include "foundation/pack_file.h"
#include "match/debug_overlay.h"
#include "match/stage_set.h"
#include "platform/d3d/headless_frame.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tests/tools/file_pixels.h"
#include "tools/lib/assets.h"

namespace {

using hm::tools::Bytes;
using hm::tools::Record;

constexpr char kBroken[] = "ステージデータ読み込み失敗。StageOpen::ParseStage(0)";

Bytes File(const std::vector<Record>& objects, const char* count = nullptr) {
    return hm::tools::MakeRecordFile(objects, count);
}

Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

const Record kFloor = hm::tools::StageBox(2, {0, 0, 0}, 100, 50);
const Record kWall = hm::tools::StageQuad(5, {100, 0, 0}, {100, 0, 50}, {100, -100, 50}, {100, -100, 0});

struct BrokenCase {
    const char* name;
    Bytes file;
};

std::vector<BrokenCase> BrokenCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Bytes two = File({kFloor, kWall});
    return {
        {"shorter than its count", Cut(two, 32)},
        {"a count of two with one object", File({kFloor}, "0002")},
        {"a payload cut short", Cut(two, two.size() - 1)},
        {"the head of a record cut short", Cut(two, 32 + 19)},
        {"three bytes only", Bytes{'0', '0', '1'}},
        {"a count far beyond the file", File({kFloor}, "9999")},
        {"a corner that is not a number", File({hm::tools::StageBox(2, {nan, 0, 0}, 100, 50)})},
        {"a payload corner at infinity", File({hm::tools::StageBox(2, {0, 0, 0}, inf, 50)})},
        {"a coordinate out of range", File({hm::tools::StageBox(2, {0, -2.0e6f, 0}, 100, 50)})},
        {"a wall corner out of range", File({hm::tools::StageQuad(5, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {3e9f, 0, 0})})},
    };
}

TEST(StageFile, BrokenFilesAreRefusedWithTheirMessage) {
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        hmtest::ResetHeadless();
        StageData stage;
        EXPECT_FALSE(StageOpen().ParseStage(&stage, c.file.data(), c.file.size()));
        EXPECT_EQ(stage.objectCount, 0);
        EXPECT_EQ(stage.objects, nullptr);
        ASSERT_EQ(hmtest::BoxTexts().size(), 1u);
        EXPECT_EQ(hmtest::BoxTexts()[0], kBroken);
    }
}

// A refused arena is a stage without floors: everything falls.
TEST(StageFile, ARefusedStageHoldsNoFloor) {
    hmtest::ResetHeadless();
    StageSet set;
    ASSERT_TRUE(set.Create(1));
    const Bytes file = Cut(File({kFloor, kWall}), 40);
    EXPECT_FALSE(StageOpen().ParseStage(&set.stages[0], file.data(), file.size()));
    CollisionBody body;
    body.x = 50;
    body.z = 25;
    body.vy = 1000;
    EXPECT_TRUE(set.IsAirborne(body));
}

struct CountCase {
    const char* count;
    int objects;
};

// The count is read as a number from the four characters: blanks, a sign,
// digits up to the first other character.
const CountCase kCountCases[] = {
    {"0000", 0}, {"0003", 3}, {"  3 ", 3}, {"+003", 3}, {"-003", 0}, {"3abc", 3}, {"abcd", 0}, {"    ", 0},
};

TEST(StageFile, TheCountReadsAsANumber) {
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(c.count);
        hmtest::ResetHeadless();
        const Bytes file = File({kFloor, kFloor, kFloor}, c.count);
        StageData stage;
        EXPECT_TRUE(StageOpen().ParseStage(&stage, file.data(), file.size()));
        EXPECT_EQ(stage.objectCount, c.objects);
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    }
}

TEST(StageFile, TypesWithoutPayloadTakeNoBytesAndStayInTheList) {
    hmtest::ResetHeadless();
    const Bytes file = File({hm::tools::StageBare(6, {1, 2, 3}), hm::tools::StageBare(99, {4, 5, 6}), kFloor,
                             hm::tools::StageAxisWall({0, 0, 0}, 50, -100, 0x100)});
    StageData stage;
    ASSERT_TRUE(StageOpen().ParseStage(&stage, file.data(), file.size()));
    ASSERT_EQ(stage.objectCount, 4);
    EXPECT_EQ(stage.objects[0].type, 6);
    EXPECT_FALSE(stage.objects[0].hasPayload);
    EXPECT_EQ(stage.objects[1].type, 99);
    EXPECT_EQ(stage.objects[1].z, 6.0f);
    EXPECT_EQ(stage.objects[2].type, 2);
    EXPECT_EQ(stage.objects[2].payload.box.xMax, 100.0f);
    // Only the orientation's lowest byte counts: this wall stands across x.
    StageSet set;
    ASSERT_TRUE(set.Create(1));
    StageOpen().ParseStage(&set.stages[0], file.data(), file.size());
    CollisionBody body;
    body.x = -15;
    body.z = 25;
    body.vx = 10;
    body.halfWidth = 10;
    EXPECT_TRUE(set.HitWalls(body));
    EXPECT_FLOAT_EQ(body.vx, 5.0f);
}

TEST(StageSet, IsMadeOnceUntilDestroyed) {
    hmtest::ResetHeadless();
    StageSet set;
    set.Destroy();  // nothing to destroy
    EXPECT_EQ(set.Current(), nullptr);
    EXPECT_TRUE(set.Create(1));
    EXPECT_FALSE(set.Create(1));
    ASSERT_NE(set.Current(), nullptr);
    set.Destroy();
    EXPECT_EQ(set.Current(), nullptr);
    EXPECT_TRUE(set.Create(1));
    // Filling a stage twice says so and keeps the new objects.
    set.stages[0].InitStageData(2);
    set.stages[0].InitStageData(3);
    EXPECT_EQ(set.stages[0].objectCount, 3);
    ASSERT_EQ(hmtest::BoxTexts().size(), 1u);
    EXPECT_EQ(hmtest::BoxTexts()[0], "初期化失敗。StageData::InitStageData(0)");
}

// ---- The generated stages -----------------------------------------------------

// The height a body dropped from high above (x, z) lands at, or NaN.
float GroundAt(StageSet& set, float x, float z) {
    CollisionBody body;
    body.x = x;
    body.y = -3000;
    body.z = z;
    body.vy = 4000;
    const bool quad = set.HitQuadFloors(body);
    const bool box = set.HitFloors(body);
    return quad || box ? body.y + body.vy : std::numeric_limits<float>::quiet_NaN();
}

TEST(GeneratedStages, TheArenaHoldsTheStartsTheDropsAndTheReturnPoint) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartGame();
        StageSet* set = GetStageSet();
        ASSERT_TRUE(set->Create(1));
        set->LoadKakutou();
        EXPECT_TRUE(hmtest::BoxTexts().empty());
        const StageData* stage = set->Current();
        ASSERT_EQ(stage->pictureCount, 1);
        EXPECT_EQ(stage->pictures[0].cells[0].w, 736.0f);
        EXPECT_NE(stage->pictures[0].texture, nullptr);
        const float points[][2] = {{208, 233}, {238, 163}, {548, 233}, {518, 163}, {378, 208},
                                   {120, 154}, {635, 154}, {120, 235}, {635, 235}};
        for (const auto& p : points) EXPECT_EQ(GroundAt(*set, p[0], p[1]), 0.0f) << p[0] << ", " << p[1];
        // Walking back or forward stops inside the drop area's depth.
        CollisionBody body;
        body.x = 300;
        body.z = 160;
        body.vz = -10;
        body.halfWidth = 10;
        set->HitWalls(body);
        EXPECT_FLOAT_EQ(body.z + body.vz, 154.0f);
        body.z = 230;
        body.vz = 10;
        set->HitWalls(body);
        EXPECT_FLOAT_EQ(body.z + body.vz, 236.0f);
        // Both ends are open: a player can fall off.
        EXPECT_TRUE(std::isnan(GroundAt(*set, 20, 200)));
        EXPECT_TRUE(std::isnan(GroundAt(*set, 730, 200)));
    });
}

struct SectionCase {
    float startX, startY;
    float entryFront, entryBack;   // the depths runners start on
    float goalX;
    bool heightFlag;
    float heightLimit;
    bool depthFlag;
    float depthLimit;
    float exitFront, exitBack;     // the depths the next section takes over
};

// What the race scene asks of each section: ground under its entry, a goal
// line runners can pass within the height and depth limits, and ground at
// the depths the next section takes runners from.
const SectionCase kSections[13] = {
    {-48, 0, 224, 344, 1280, false, 0, false, 0, 184, 376},
    {-24, -160, 232, 344, 1296, false, 0, false, 0, 192, 384},
    {-24, 0, 264, 408, 1296, false, 0, false, 0, 104, 248},
    {-24, 0, 104, 312, 976, false, 0, false, 0, 204, 408},
    {-24, 0, 280, 360, 1270, true, -112, true, 392, 216, 336},
    {-24, -176, 232, 360, 1286, true, -80, true, 368, 232, 360},
    {-24, 0, 216, 344, 656, false, 0, true, 312, 248, 296},
    {-24, 0, 328, 376, 1296, false, 0, false, 0, 328, 376},
    {-24, 0, 264, 376, 1296, false, 0, false, 0, 264, 376},
    {-24, 0, 784, 888, 224, true, -448, true, 672, 604, 672},
    {-24, 0, 232, 344, 1296, false, 0, false, 0, 232, 344},
    {-24, 0, 184, 336, 656, false, 0, false, 0, 152, 392},
    {-24, 0, 216, 344, 1296, false, 0, false, 0, 216, 344},
};

TEST(GeneratedStages, EverySectionHasItsEntryGoalAndExit) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartGame();
        StageSet* set = GetStageSet();
        for (int n = 0; n < 13; ++n) {
            SCOPED_TRACE("section " + std::to_string(n));
            const SectionCase& c = kSections[n];
            set->Destroy();
            ASSERT_TRUE(set->Create(1));
            set->LoadRace(n);
            EXPECT_NE(set->Current()->pictures[0].texture, nullptr);
            for (float z : {c.entryFront, (c.entryFront + c.entryBack) / 2, c.entryBack})
                EXPECT_EQ(GroundAt(*set, c.startX, z), c.startY) << "entry at depth " << z;
            // Somewhere past the goal line, within the limits, there is ground.
            const float z = c.depthFlag ? std::min(c.depthLimit, c.exitBack) : (c.exitFront + c.exitBack) / 2;
            bool passed = false;
            float x = c.goalX + 1;
            for (; x < c.goalX + 400 && !passed; x += 8) {
                const float y = GroundAt(*set, x, z);
                passed = !std::isnan(y) && (!c.heightFlag || y <= c.heightLimit);
            }
            EXPECT_TRUE(passed) << "no ground past the goal within its limits";
            // Where the runners finish, the ground reaches the depths the
            // next section takes them from.
            for (float exitZ : {c.exitFront, c.exitBack})
                EXPECT_FALSE(std::isnan(GroundAt(*set, x + 40, exitZ))) << "exit at depth " << exitZ;
        }
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

}  // namespace

namespace {

// The race's scenery window comes from higher in the picture by the
// section's offset; the collision view draws triangle floors and quad walls
// as fans in their colours.
TEST(GeneratedStages, TheRaceSceneryScrollsAndTheViewDrawsFans) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartGame();
        StageSet* set = GetStageSet();
        ASSERT_TRUE(set->Create(1));
        StageData& stage = set->stages[0];
        stage.InitTextuer(1);
        ASSERT_TRUE(StageOpen().GetRaceTex(&stage.pictures[0], 0));
        const Bytes file = File({hm::tools::StagePicture(0, 0),
                                 hm::tools::StageTriangle(3, {300, 0, 100}, {300, 0, 200}, {400, 0, 100}),
                                 hm::tools::StageQuad(5, {450, 0, 150}, {550, 0, 150}, {550, -100, 150},
                                                      {450, -100, 150})});
        ASSERT_TRUE(StageOpen().ParseStage(&stage, file.data(), file.size()));
        DebugOverlay* overlay = GetDebugOverlay();
        overlay->showInfo = true;
        overlay->collisionView = 1;

        IDirect3DDevice9* device = GetGraphicsDevice()->device;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        set->DrawSceneryAt(Camera{200, 40}, 32);
        device->EndScene();
        GetGraphicsDevice()->Present();
        const platform::headless::PresentedFrame f = platform::headless::LastPresentedFrame();
        ASSERT_FALSE(f.Empty());
        // Screen (8 + i, 24 + j) shows picture (200 + i, 8 + j).
        std::unique_ptr<BYTE[]> data;
        const DWORD size = PackFile().Load("data/sgra.vuk", "1map01.bmp", data);
        const text_test::Texels picture = FilePixels(std::vector<BYTE>(data.get(), data.get() + size));
        ASSERT_GT(picture.width, 0u);
        auto scenery = [&picture](int px, int py) { return picture.At(px, py); };
        EXPECT_EQ(f.At(13, 154), scenery(205, 138));
        EXPECT_EQ(f.At(600, 300), scenery(792, 284));
        // The triangle lies at screen (108, 84), (108, 184), (208, 84): blue
        // over the scenery; the wall from (258, 34) to (358, 134), wound to
        // face the screen (a fan wound the other way is culled): green.
        const std::uint32_t inTriangle = f.At(130, 110), inWall = f.At(300, 80);
        EXPECT_GT(inTriangle & 0xFF, scenery(322, 94) & 0xFF);
        EXPECT_NE(inTriangle, scenery(322, 94));
        EXPECT_GT((inWall >> 8) & 0xFF, ((scenery(492, 64) >> 8) & 0xFF) / 2 + 0x40);
        EXPECT_EQ(f.At(230, 200), scenery(422, 184));  // outside both
    });
}

}  // namespace
