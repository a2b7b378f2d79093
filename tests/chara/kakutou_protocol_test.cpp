// The protocol every fight class relies on: which command checks each
// action consults and in what order, the end-of-frame follow-ups by action,
// and the order of the draw hooks around the default sprite.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chara/kakutou_chara.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "platform/core/message_box.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

// A fight class that notes each slot the base calls and answers as the
// base's defaults do.
class SlotProbe : public KakutouChara {
public:
    int CheckSpecialCommand(PlayerRecord*, const MotionState&, const std::int16_t*) override { return Note(65); }
    int CheckDownDownCommand(PlayerRecord*, const MotionState&, const std::int16_t*, int) override { return Note(66); }
    int CheckUpUpCommand(PlayerRecord*, const MotionState&, const std::int16_t*, int) override { return Note(67); }
    int CheckPriorityCommand(PlayerRecord*, const MotionState&, const std::int16_t*, int) override { return Note(68); }
    int CheckCancelCommand(PlayerRecord*, const MotionState&, const std::int16_t*) override { return Note(84); }
    int CheckJump(const MotionState&, const std::int16_t*, int cancel) override { return Note(cancel ? 1018 : 18); }
    int CheckButtonB(PlayerRecord*, const MotionState&, const std::int16_t*) override { return Note(19); }
    int CheckButtonA(PlayerRecord*, const MotionState&, const std::int16_t*) override { return Note(20); }
    bool PreEndFrame(PlayerRecord* record, PlayerRecord*) override {
        Note(79);
        heldAtPreEnd = record->carried != nullptr;
        return endAtPreEnd;
    }
    bool FollowUpAfterB(PlayerRecord*) override { return Note(77) != -1; }
    bool FollowUpAfterThrow(PlayerRecord*) override { return Note(78) != -1; }

    int Note(int slot) {
        slots.push_back(slot);
        return -1;
    }

    std::vector<int> slots;
    bool endAtPreEnd = false;
    bool heldAtPreEnd = false;
};

// 1018 stands for slot 18 asked in its attack form.
struct GroupCase {
    std::vector<int> actions;
    std::vector<int> slots;
};

const GroupCase kGroups[] = {
    {{0, 1, 2, 3, 4}, {68, 67, 66, 18, 20, 19}},
    {{6, 7, 9, 10}, {68, 20, 19}},
    {{11}, {20, 19}},
    {{8}, {68, 65}},
    {{12, 13, 14, 15, 16, 17, 18, 19, 20}, {68, 84, 1018}},
    {{21, 22, 23, 58}, {68, 84}},
    {{41, 45, 47, 49, 50, 52, 54, 56, 57}, {68, 1018}},
    {{5, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42, 43, 44, 46, 48, 51, 53, 55, 59, 60, 61},
     {}},
};

TEST(KakutouProtocol, EachActionConsultsOnlyItsGroupsChecksInOrder) {
    PlayerRecord record;
    record.state.partner = -1;
    for (const GroupCase& group : kGroups)
        for (int action : group.actions) {
            SCOPED_TRACE(action);
            SlotProbe probe;
            record.state.action = action;
            EXPECT_EQ(probe.ChooseAction(&record), -1);
            EXPECT_EQ(probe.slots, group.slots);
        }
}

// After the checks that every fighter class may answer, the base's own: a
// stand and a walk dash on forward with D, and a stand walks on any
// direction, a walk going on by itself; no other action dashes or walks.
TEST(KakutouProtocol, OnlyAStandAndAWalkDashAndOnlyAStandWalks) {
    const struct {
        int action;
        int dash, walk;  // chosen on forward with D, and on forward alone
    } cases[] = {
        {0, 3, 1}, {1, 3, -1}, {2, -1, -1}, {3, -1, -1}, {4, -1, -1}, {6, -1, -1}, {8, -1, -1}, {12, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        PlayerRecord record;
        record.state.partner = -1;
        record.state.facingRight = 1;
        record.state.action = c.action;
        SlotProbe probe;
        record.PushInput(INPUT_RIGHT | INPUT_D, -1);
        EXPECT_EQ(probe.ChooseAction(&record), c.dash);
        record.ClearInput();
        record.PushInput(INPUT_RIGHT, -1);
        EXPECT_EQ(probe.ChooseAction(&record), c.walk);
    }
}

// An object that reports itself gone.
class GoneObject : public FieldObject {
public:
    bool Alive() override { return false; }
};

struct EndCase {
    int action;
    bool chainAfter56;
    std::vector<int> slots;
};

const EndCase kEnds[] = {
    {12, false, {79, 77}}, {13, false, {79, 77}}, {15, false, {79, 77}}, {16, false, {79}},  {17, false, {79}},
    {20, false, {79}},     {50, false, {79}},     {41, false, {79, 78}}, {42, false, {79, 78}}, {56, false, {79}},
    {56, true, {79, 77}},  {0, false, {79}},      {21, false, {79}},     {45, false, {79}},
};

TEST(KakutouProtocol, TheEndOfFrameOffersTheFollowUpsOfTheCurrentAction) {
    PlayerRecord record;
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.action);
        SlotProbe probe;
        record.state.action = c.action;
        record.state.actionFrames = 1;  // past the frame the base's own checks act in
        record.state.partner = -1;
        probe.specialFollowUps = c.chainAfter56 ? 1 : 0;
        probe.EndFrame(&record, nullptr);
        EXPECT_EQ(probe.slots, c.slots);
    }
    // A held object that is gone is dropped before slot 79; slot 79 true
    // ends the end-of-frame work.
    SlotProbe probe;
    record.state.action = 12;
    record.carried = std::make_unique<GoneObject>();
    probe.endAtPreEnd = true;
    probe.EndFrame(&record, nullptr);
    EXPECT_FALSE(probe.heldAtPreEnd);
    EXPECT_EQ(probe.slots, (std::vector<int>{79}));
}

// A fight class whose draw hooks note their order; PreDraw may draw the
// player itself from the sheets of its facing.
class DrawProbe : public KakutouChara {
public:
    bool DrawShadow(PlayerRecord*, const Camera&) override { return Note(8, ownShadow); }
    bool PreDraw(PlayerRecord* record, const Camera&) override {
        if (ownSprite) sheetFound = PlayerManager::FacingSheets(*record, record->state.facingRight != 0) != nullptr;
        return Note(5, ownSprite);
    }
    bool PostDraw(PlayerRecord*, const Camera&) override { return Note(6, keepHeld); }
    void FollowCarried(PlayerRecord* record) override {
        KakutouChara::FollowCarried(record);
        if (record->carried) record->carried->drawBehind = heldBehind ? 1 : 0;
    }
    bool DrawOverEffects(PlayerRecord*, const Camera&) override { return Note(7, false); }
    void DrawOverHud(PlayerRecord*, const Camera&, int) override { Note(9, false); }

    bool Note(int slot, bool answer) {
        hooks.push_back(slot);
        return answer;
    }

    std::vector<int> hooks;
    bool ownShadow = false, ownSprite = false, sheetFound = false;
    bool keepHeld = false, heldBehind = false;
};

int DrawsOf(const char* sheet) {
    return static_cast<int>(platform::headless::LastDrawnFrame().Of(sheet).size());
}

// Player 0's sprite and the held item in the order the last frame drew them.
std::vector<std::string> SpriteAndItemOrder() {
    std::vector<std::string> order;
    for (const platform::headless::Draw& d : platform::headless::LastDrawnFrame().draws)
        if (d.textureName == "bofla00r.bmp" || d.textureName == "Item.bmp") order.push_back(d.textureName);
    return order;
}

TEST(KakutouProtocol, TheDrawHooksAroundTheDefaultSpriteAndShadow) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = 0, .draw = true});
        auto owned = std::make_unique<DrawProbe>();
        DrawProbe* probe = owned.get();
        GetPlayerManager()->behaviours[0] = std::move(owned);

        fight.Step();
        EXPECT_EQ(probe->hooks, (std::vector<int>{8, 5, 6, 7, 9}));
        EXPECT_EQ(DrawsOf("bofla00r.bmp"), 2);  // the default shadow and sprite

        probe->hooks.clear();
        probe->ownShadow = true;
        fight.Step();
        EXPECT_EQ(DrawsOf("bofla00r.bmp"), 1);

        // A held object behind the player, in front of it, or kept back by slot 6.
        FieldObject* item = GetFieldObjectList()->CreateItem(0);
        ASSERT_NE(item, nullptr);
        item->sheet = &GetFieldObjectList()->sheet[0];
        fight.Record(0).SetCarried(item);
        probe->ownShadow = true;
        probe->heldBehind = true;
        fight.Step();
        EXPECT_EQ(SpriteAndItemOrder(), (std::vector<std::string>{"Item.bmp", "bofla00r.bmp"}));
        probe->heldBehind = false;
        fight.Step();
        EXPECT_EQ(SpriteAndItemOrder(), (std::vector<std::string>{"bofla00r.bmp", "Item.bmp"}));
        probe->keepHeld = true;
        fight.Step();
        EXPECT_EQ(DrawsOf("Item.bmp"), 0);
        fight.Record(0).carried.reset();

        // A PreDraw that draws the player itself: no default sprite, no slot 6.
        probe->hooks.clear();
        probe->ownSprite = true;
        fight.Step();
        EXPECT_EQ(probe->hooks, (std::vector<int>{8, 5, 7, 9}));
        EXPECT_EQ(DrawsOf("bofla00r.bmp"), 0);
        EXPECT_TRUE(probe->sheetFound);
        EXPECT_TRUE(hmtest::BoxTexts().empty());

        // Its sheet missing: the box, and nothing of the player drawn.
        fight.Record(0).rightSheets.reset();
        fight.Step();
        EXPECT_FALSE(probe->sheetFound);
        const std::vector<platform::headless::RecordedMessageBox> boxes = platform::headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "NULLポインタ");
        EXPECT_EQ(boxes[0].caption, "ERROR!");
        EXPECT_EQ(boxes[0].type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
    });
}

}  // namespace

namespace {

// A handler that hands over writes its frame's copy back first: the last
// frame of getting up keeps the poison's hit point and the cooldown's tick.
TEST(KakutouProtocol, GettingUpHandsOverWithItsLastFramesCounters) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        hmtest::MoveTimeline fight({.roster = 0});
        MotionState& s = fight.State(0);
        s.action = 38;
        s.actionFrames = 9;
        s.hitStatus = 1;
        s.attackCooldown = 5;
        fight.Behaviour(0)->poisonFrames = 227;  // 226 left after this frame: a hit point
        const float before = s.hitPoints;
        fight.Step();
        EXPECT_EQ(fight.Last().player[0].action, 0);
        EXPECT_EQ(fight.Last().player[0].hitPoints, before - 1.0f);
        EXPECT_EQ(fight.Last().player[0].attackCooldown, 4);
    });
}

}  // namespace
