// Bofla and ulbrosk: the shared landing command, the computer players'
// answers with their draws, and the moves frame by frame on the arena.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "chara/battle_cpu.h"
#include "chara/chara_open.h"
#include "chara/kakutou_chara.h"
#include "foundation/input_devices.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/attack_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "roster/bofla_ulbrosk.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tools/lib/assets.h"

namespace {

constexpr std::int16_t N = 0, A = INPUT_A, B = INPUT_B, D = INPUT_DOWN;

// A history from the oldest input to the newest.
void History(std::int16_t out[kInputHistory], std::initializer_list<std::int16_t> oldestFirst) {
    for (int i = 0; i < kInputHistory; ++i) out[i] = 0;
    int i = static_cast<int>(oldestFirst.size()) - 1;
    for (std::int16_t word : oldestFirst) out[i--] = word;
}

// --- The landing command --------------------------------------------------------

struct LandingCommandCase {
    const char* name;
    std::initializer_list<std::int16_t> inputs;
    bool holding;
    std::int16_t partner, cooldown;
    int answer;
};

const LandingCommandCase kLandingCommandCases[] = {
    {"A pressed now", {N, A}, false, -1, 0, 58},
    {"A pressed two frames ago and held", {N, A, A, A}, false, -1, 0, 58},
    {"A pressed three frames ago is too old", {N, A, A, A, A}, false, -1, 0, -1},
    {"A held from before the history shows no press", {A, A, A, A}, false, -1, 0, -1},
    {"B is not the button", {N, B}, false, -1, 0, -1},
    {"holding an object", {N, A}, true, -1, 0, -1},
    {"carrying a player", {N, A}, false, 2, 0, -1},
    {"in cooldown", {N, A}, false, -1, 1, -1},
};

TEST(BoflaUlbroskCommand, ALandingPressStartsTheSpecialOnlyEmptyHandedUnpairedAndCool) {
    KakutouCharaBofla bofla;
    KakutouCharaUlbrosk ulbrosk;
    for (const LandingCommandCase& c : kLandingCommandCases) {
        SCOPED_TRACE(c.name);
        PlayerRecord record;
        if (c.holding) record.SetCarried(GetFieldObjectList()->CreateItem(0));
        MotionState state = record.state;
        state.action = 8;
        state.partner = c.partner;
        state.attackCooldown = c.cooldown;
        std::int16_t history[kInputHistory];
        History(history, c.inputs);
        EXPECT_EQ(bofla.CheckSpecialCommand(&record, state, history), c.answer);
        EXPECT_EQ(ulbrosk.CheckSpecialCommand(&record, state, history), c.answer);
    }
}

// --- Computer players ------------------------------------------------------------

// Player 0 (the computer player) and its target, player 1, in the middle
// of the arena; the others far away.
struct Duel {
    std::unique_ptr<PlayerRecord[]> players{new PlayerRecord[kPlayerCount]};
    Duel() {
        for (int i = 0; i < kPlayerCount; ++i) {
            PlayerRecord& p = players[i];
            p.profile.playerIndex = static_cast<std::int16_t>(i);
            MotionState& s = p.state;
            s.inPlay = 1;
            s.hitPoints = 100;
            s.x = 100.0f + 200.0f * static_cast<float>(i);
            s.z = 200;
            s.partner = -1;
            s.lastAttacker = -1;
            s.facingRight = 1;
        }
    }
    MotionState& own() { return players[0].state; }
    MotionState& aim() { return players[1].state; }
};

// The seed of the first draw that is odd (or even).
unsigned SeedWithFirstDraw(bool odd) {
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        if ((hm::rand() % 2 == 1) == odd) return seed;
    }
}

// How many draws a call made, from the seed it started at.
int DrawsSince(unsigned seed) {
    const int next = hm::rand();
    hm::srand(seed);
    for (int n = 0; n < 8; ++n)
        if (hm::rand() == next) return n;
    return -1;
}

struct LandingHookCase {
    const char* name;
    bool facingRight;
    float d, dz;             // the target's forward offset and depth offset
    std::int16_t hitStatus;  // the target's
    bool oddDraw;
    std::uint16_t bofla, ulbrosk;
    int draws;
};

const LandingHookCase kLandingHookCases[] = {
    {"ahead in the lane, odd draw", true, 50, 0, 0, true, INPUT_A, INPUT_B, 1},
    {"ahead, even draw", true, 50, 0, 0, false, 0, 0, 1},
    {"facing left, the target to the left", false, 50, 0, 0, true, INPUT_A, INPUT_B, 1},
    {"level with it", true, 0, 0, 0, true, INPUT_A, INPUT_B, 1},
    {"just behind: only ulbrosk's window holds, still one draw each", true, -1, 0, 0, true, 0, INPUT_B, 1},
    {"73 behind: ulbrosk's window's far end", true, -73, 0, 0, true, 0, INPUT_B, 1},
    {"74 behind", true, -74, 0, 0, true, 0, 0, 1},
    {"99 ahead", true, 99, 0, 0, true, INPUT_A, INPUT_B, 1},
    {"100 ahead is past both windows", true, 100, 0, 0, true, 0, 0, 1},
    {"depth 17 deeper is in the lane", true, 50, 17, 0, true, INPUT_A, INPUT_B, 1},
    {"depth 18 nearer is in the lane", true, 50, -18, 0, true, INPUT_A, INPUT_B, 1},
    {"depth 18 deeper is out, no draw", true, 50, 18, 0, true, 0, 0, 0},
    {"depth 19 nearer is out, no draw", true, 50, -19, 0, true, 0, 0, 0},
    {"the target not open, no draw", true, 50, 0, 3, true, 0, 0, 0},
};

TEST(BoflaUlbroskCPU, WhileLandingBoflaPressesAAndUlbroskBAtAnOpenTargetInTheLane) {
    for (const LandingHookCase& c : kLandingHookCases) {
        SCOPED_TRACE(c.name);
        for (int who = 0; who < 2; ++who) {
            Duel duel;
            duel.own().x = 300;
            duel.own().facingRight = c.facingRight ? 1 : 0;
            duel.aim().x = c.facingRight ? 300 + c.d : 300 - c.d;
            duel.aim().z = 200 + c.dz;
            duel.aim().hitStatus = c.hitStatus;
            std::unique_ptr<BattleCPU> cpu;
            if (who == 0)
                cpu = std::make_unique<BattleCPUBofla>();
            else
                cpu = std::make_unique<BattleCPUUlbrosk>();
            cpu->target = 1;
            std::int32_t request = -1;
            const unsigned seed = SeedWithFirstDraw(c.oddDraw);
            hm::srand(seed);
            const std::uint16_t word = cpu->AttackHook3(&request, &duel.players[0], duel.players.get());
            EXPECT_EQ(word, who == 0 ? c.bofla : c.ulbrosk) << (who == 0 ? "bofla" : "ulbrosk");
            EXPECT_EQ(DrawsSince(seed), c.draws);
            EXPECT_EQ(request, -1);
        }
    }
}

struct FollowUpCase {
    const char* name;
    std::int32_t targetAction;
    std::int16_t lastAttacker;
    bool struck, holding;
    std::int16_t partner;
    std::uint16_t word;
};

const FollowUpCase kFollowUpCases[] = {
    {"launched by its own hit", 31, 0, true, false, -1, INPUT_DOWN | INPUT_B},
    {"the target already down", 33, 0, true, false, -1, 0},
    {"last struck by another side", 31, 2, true, false, -1, 0},
    {"no hit of the current action", 31, 0, false, false, -1, 0},
    {"holding an object", 31, 0, true, true, -1, 0},
    {"carrying a player", 31, 0, true, false, 3, 0},
};

TEST(BoflaUlbroskCPU, BoflaAsksForTheDiveKickOnlyOnATargetItsOwnMoveLaunched) {
    for (const FollowUpCase& c : kFollowUpCases) {
        SCOPED_TRACE(c.name);
        Duel duel;
        duel.aim().action = c.targetAction;
        duel.aim().lastAttacker = c.lastAttacker;
        duel.aim().hitStatus = 1;
        duel.own().struck[1] = c.struck ? 1 : 0;
        duel.own().partner = c.partner;
        if (c.holding) duel.players[0].SetCarried(GetFieldObjectList()->CreateItem(0));
        BattleCPUBofla cpu;
        cpu.target = 1;
        std::int32_t request = -1;
        hm::srand(7);
        EXPECT_EQ(cpu.AttackHook4(&request, &duel.players[0], duel.players.get()), c.word);
        EXPECT_EQ(DrawsSince(7), 0);
        EXPECT_EQ(request, -1);
    }
}

}  // namespace

namespace {

// --- The moves on the arena --------------------------------------------------------

// One box of a frame, as the move tables give it: ranges relative to the
// owner's position after its move.
struct SeenBox {
    float x0, x1, y0, y1, z0, z1;
    std::int16_t attackId;
    float damage;
    std::int32_t kind, reaction;
    float knockX, knockY;
    std::int16_t launchStatus;
    float bounce;
    std::int16_t firstFollowId;
};

struct SeenFrame {
    MotionState state;
    std::vector<SeenBox> boxes;
};

// Inside a child: the arena with player 0 a fighter of the class under
// test and three base fighters (rosters 1 to 3), every one with its
// animations so that boxes meet hurt boxes.  A frame runs the fight's
// update step: inputs and actions in player order, the end-of-frame
// checks, the hit test, the late updates, then the boxes are deleted.
struct Bout {
    KakutouChara* fighters[kPlayerCount] = {};

    // The arena is loaded once a child (fighters::LoadArena).
    template <class Fighter>
    void Start(int roster) {
        GetAttackList()->DeleteAll();
        GetFieldObjectList()->Clear();
        fighters::SetUpPlayers(fighters);
        PlayerManager* manager = GetPlayerManager();
        auto own = std::make_unique<Fighter>();
        fighters[0] = own.get();
        manager->behaviours[0] = std::move(own);
        CharaOpen().GetProfile(&manager->GetRecord(0)->profile, roster);
        manager->GetRecord(0)->profile.playerIndex = 0;
        for (int i = 0; i < kPlayerCount; ++i) {
            PlayerRecord* record = manager->GetRecord(i);
            record->animations = std::make_unique<AnimationTable>();
            CharaOpen().BuildAnimationTable(*record->animations, record->profile.rosterIndex, nullptr, nullptr);
        }
    }
    PlayerRecord* Record(int i) { return GetPlayerManager()->GetRecord(i); }
    MotionState& State(int i) { return Record(i)->state; }

    SeenFrame Step(std::int16_t word) {
        PlayerManager* manager = GetPlayerManager();
        for (int i = 0; i < kPlayerCount; ++i) {
            PlayerRecord* record = manager->GetRecord(i);
            record->PushInput(static_cast<std::uint16_t>(i == 0 ? word : 0), -1);
            const int chosen = fighters[i]->ChooseAction(record);
            fighters[i]->RunAction(record, manager->players.get(), chosen, 0);
        }
        SeenFrame seen{State(0), {}};
        const MotionState& s = seen.state;
        for (AttackBox* b = GetAttackList()->first; b; b = b->next) {
            if (b->owner != 0) continue;
            seen.boxes.push_back({b->x0 - s.x, b->x1 - s.x, b->y0 - s.y, b->y1 - s.y, b->z0 - s.z, b->z1 - s.z,
                                  b->attackId, b->damage, b->kind, b->reaction, b->knockX, b->knockY,
                                  b->launchStatus, b->launchRise, b->followIds[0]});
            EXPECT_EQ(b->knockDown, 1);
            EXPECT_EQ(b->sparkKind, 1);
        }
        manager->EndFrameAll();
        manager->HitTest();
        manager->LateUpdateAll();
        GetAttackList()->DeleteAll();
        return seen;
    }
    // Player 0 landing (action 8) on the floor at x, facing right.
    void Landing(float x) {
        State(0).x = x;
        fighters[0]->Land(Record(0), 8, 0);
        Step(0);
    }
};

void ExpectBox(const SeenBox& b, float x0, float x1, float y0, float y1) {
    EXPECT_FLOAT_EQ(b.x0, x0);
    EXPECT_FLOAT_EQ(b.x1, x1);
    EXPECT_FLOAT_EQ(b.y0, y0);
    EXPECT_FLOAT_EQ(b.y1, y1);
    EXPECT_FLOAT_EQ(b.z0, -18);
    EXPECT_FLOAT_EQ(b.z1, 17);
}

// The points of a B or A attack by level, the level being the rating
// while nothing raises it.
constexpr float kPoints[8] = {15, 13, 11, 9, 8, 7, 6, 5};

// Plays until player 0 leaves the action (at most `limit` frames); the
// frames of the action, its first included.
std::vector<SeenFrame> PlayAction(Bout& bout, std::int16_t first, int action, int limit = 120,
                                  std::int16_t later = 0) {
    std::vector<SeenFrame> frames;
    SeenFrame f = bout.Step(first);
    while (f.state.action == action && static_cast<int>(frames.size()) < limit) {
        frames.push_back(f);
        f = bout.Step(later);
    }
    frames.push_back(f);  // the first frame of what follows
    return frames;
}

TEST(BoflaMoves, TheUppercutHopsForwardAndStrikesFromFrameOneToTwelve) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (bool right : {true, false}) {
            SCOPED_TRACE(right ? "facing right" : "facing left");
            Bout bout;
            bout.Start<KakutouCharaBofla>(0);
            for (int i = 1; i < kPlayerCount; ++i) bout.State(i).x = 700;  // nobody to strike
            bout.State(0).facingRight = right ? 1 : 0;
            bout.Landing(300);
            const std::vector<SeenFrame> frames = PlayAction(bout, A, 58);
            ASSERT_GT(frames.size(), 14u);
            const float dir = right ? 1.0f : -1.0f;
            const float points = kPoints[bout.Record(0)->profile.ratings[1]];
            float x = 300, y = 0, vy = -2.0f;
            std::int16_t id = 0;
            for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
                SCOPED_TRACE(f);
                const SeenFrame& seen = frames[f];
                if (f > 5) vy += 0.22f;
                x += 2.0f * dir;
                y += vy;
                EXPECT_NEAR(seen.state.x, x, 1e-3);
                EXPECT_NEAR(seen.state.y, y, 1e-3);
                EXPECT_EQ(seen.state.animId, 41);
                EXPECT_EQ(seen.state.vulnerable, 1);
                EXPECT_EQ(seen.state.airborne, 1);
                ASSERT_EQ(seen.boxes.size(), f >= 1 && f <= 12 ? 1u : 0u);
                if (seen.boxes.empty()) continue;
                const SeenBox& b = seen.boxes[0];
                if (right)
                    ExpectBox(b, -3, 38, -80, -20);
                else
                    ExpectBox(b, -38, 3, -80, -20);
                if (id == 0) id = b.attackId;
                EXPECT_NE(b.attackId, 0);
                EXPECT_EQ(b.attackId, id);  // one id for the whole move
                EXPECT_FLOAT_EQ(b.damage, points * 2.8f);
                EXPECT_EQ(b.kind, 0);
                EXPECT_EQ(b.reaction, 4);
                EXPECT_FLOAT_EQ(b.knockX, 1.0f);
                EXPECT_FLOAT_EQ(b.knockY, -9.0f);
            }
            // Down on the floor it lands, with no extra frames.
            EXPECT_EQ(frames.back().state.action, 8);
            EXPECT_FLOAT_EQ(frames.back().state.y, 0.0f);
        }
    });
}

// Bofla at x 300 lands and uppercuts player 1 standing 30 ahead until
// the blow has launched it; the others stand far away.
void LaunchWithUppercut(Bout& bout) {
    bout.Start<KakutouCharaBofla>(0);
    bout.State(1).x = 330;
    for (int i = 2; i < kPlayerCount; ++i) bout.State(i).x = 700;
    bout.Landing(300);
    bout.Step(A);
    for (int f = 0; f < 12 && bout.State(1).action != 31; ++f) bout.Step(0);
    ASSERT_EQ(bout.State(1).action, 31);
    ASSERT_EQ(bout.State(0).action, 58);
    ASSERT_EQ(bout.State(0).struck[1], 1);
}

struct CancelCase {
    const char* name;
    void (*before)(Bout&);
    std::int16_t word;
    int action;
};

const CancelCase kCancelCases[] = {
    {"down and B on the launched target", [](Bout&) {}, static_cast<std::int16_t>(D | B), 55},
    {"down with left and B", [](Bout&) {}, static_cast<std::int16_t>(D | INPUT_LEFT | B), 55},
    {"B without down", [](Bout&) {}, B, 58},
    {"down without B", [](Bout&) {}, D, 58},
    {"the target already down", [](Bout& b) { b.State(1).action = 33; }, static_cast<std::int16_t>(D | B), 58},
    {"the target last struck by another side", [](Bout& b) { b.State(1).lastAttacker = 2; },
     static_cast<std::int16_t>(D | B), 58},
    {"no hit of the current action", [](Bout& b) { b.State(0).struck[1] = 0; }, static_cast<std::int16_t>(D | B),
     58},
    {"in cooldown", [](Bout& b) { b.State(0).attackCooldown = 5; }, static_cast<std::int16_t>(D | B), 58},
    {"holding an object",
     [](Bout& b) { b.Record(0)->SetCarried(GetFieldObjectList()->CreateItem(0)); },
     static_cast<std::int16_t>(D | B), 58},
};

TEST(BoflaMoves, DownAndBCancelIntoTheDiveKickOnlyOnATargetTheMoveLaunched) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (const CancelCase& c : kCancelCases) {
            SCOPED_TRACE(c.name);
            Bout bout;
            LaunchWithUppercut(bout);
            c.before(bout);
            bout.Step(c.word);
            EXPECT_EQ(bout.State(0).action, c.action);
            if (c.action == 55) {
                EXPECT_EQ(bout.fighters[0]->scratch[0], 1);  // the target
            }
        }
    });
}

// The vanishing frames (0 to 7) and the reappearing ones (8 to 12).
struct VanishRow {
    float scaleX, scaleY, offsetY;
    std::uint32_t alpha;
};
const VanishRow kVanish[13] = {
    {0.875f, 1.045f, 25, 255}, {0.75f, 1.18f, 25, 230}, {0.625f, 1.405f, 25, 205}, {0.5f, 1.72f, 25, 180},
    {0.375f, 2.125f, 25, 155}, {0.25f, 2.62f, 25, 130}, {0.125f, 3.205f, 25, 105}, {0.0f, 3.88f, 25, 80},
    {0.0f, 1.0f, 0, 55},       {0.2f, 1.0f, 0, 95},     {0.4f, 1.0f, 0, 135},     {0.6f, 1.0f, 0, 175},
    {0.8f, 1.0f, 0, 215},
};

TEST(BoflaMoves, TheDiveKickVanishesReappearsBehindTheTargetAndDivesOntoIt) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        Bout bout;
        LaunchWithUppercut(bout);
        const std::int16_t tick = bout.State(0).animTick;
        std::vector<SeenFrame> frames;
        std::vector<MotionState> target;  // the target as each frame found it
        std::vector<SpriteTransform> drawn;
        std::vector<bool> plainDrawing;
        for (int f = 0; f < 60; ++f) {
            target.push_back(bout.State(1));
            frames.push_back(bout.Step(f == 0 ? static_cast<std::int16_t>(D | B) : 0));
            const SpriteTransform* t = bout.Record(0)->drawTransform.get();
            drawn.push_back(t ? *t : SpriteTransform{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            plainDrawing.push_back(t == nullptr);
            if (frames.back().state.action != 55) break;
        }
        ASSERT_GT(frames.size(), 14u);
        std::int16_t id = 0;
        for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
            SCOPED_TRACE(f);
            const MotionState& s = frames[f].state;
            EXPECT_EQ(s.action, 55);
            EXPECT_EQ(s.hitStatus, f < 8 ? 1 : 0);
            EXPECT_EQ(s.animId, f < 8 ? 41 : 13);  // the uppercut's picture goes on while vanishing
            if (f < 8) {
                EXPECT_EQ(s.animTick, tick);  // held while vanishing
            }
            if (f < 13) {
                const VanishRow& row = kVanish[f];
                EXPECT_NEAR(drawn[f].scaleX, row.scaleX, 1e-5);
                EXPECT_NEAR(drawn[f].scaleY, row.scaleY, 1e-5);
                EXPECT_FLOAT_EQ(drawn[f].offsetY, row.offsetY);
                EXPECT_EQ(s.tint, row.alpha << 24 | 0xFFFFFFu);
            } else {
                EXPECT_TRUE(plainDrawing[f]);
                EXPECT_EQ(s.tint, 0xFFFFFFFFu);
            }
            if (f == 8) {
                // 52.5 beyond the target, 28 above it (and the frame's rise of 1), turned back to it.
                EXPECT_FLOAT_EQ(s.x, target[8].x + 52.5f);
                EXPECT_FLOAT_EQ(s.y, target[8].y - 29.0f);
                EXPECT_FLOAT_EQ(s.z, target[8].z + 0.5f);
                EXPECT_EQ(s.facingRight, 0);
            }
            if (f >= 10) {
                EXPECT_NEAR(s.y - frames[f - 1].state.y, 8.0f, 1e-4);
                EXPECT_NEAR(s.x - frames[f - 1].state.x, -1.8f, 1e-4);
            }
            ASSERT_EQ(frames[f].boxes.size(), f >= 10 ? 1u : 0u);
            if (f < 10) continue;
            const SeenBox& b = frames[f].boxes[0];
            ExpectBox(b, -38, -5, -20, 0);  // facing left
            if (id == 0) id = b.attackId;
            EXPECT_NE(b.attackId, 0);
            EXPECT_EQ(b.attackId, id);
            EXPECT_FLOAT_EQ(b.damage, kPoints[bout.Record(0)->profile.ratings[1]] * 1.1f);
            EXPECT_EQ(b.kind, 3);
            EXPECT_EQ(b.reaction, 1);
            EXPECT_FLOAT_EQ(b.knockX, 2.0f);
            EXPECT_FLOAT_EQ(b.knockY, 9.5f);
            EXPECT_FLOAT_EQ(b.bounce, -4.75f);
        }
        // It lands with eight extra frames: standing only 16 frames later.
        EXPECT_EQ(frames.back().state.action, 8);
        for (int f = 0; f < 15; ++f) bout.Step(0);
        EXPECT_EQ(bout.State(0).action, 8);
        bout.Step(0);
        EXPECT_EQ(bout.State(0).action, 0);
    });
}

// Inside a child, after the arena: a floor 0..1000 across and 0..500 deep
// at height 0 with a wall across at x, instead of the open arena.
void WalledArena(float wallX) {
    StageSet* stage = GetStageSet();
    stage->Destroy();
    ASSERT_TRUE(stage->Create(1));
    const hm::tools::Bytes file = hm::tools::MakeRecordFile(
        {hm::tools::StageBox(2, {0, 0, 0}, 1000, 500), hm::tools::StageAxisWall({wallX, 16, 0}, 500, -300, 0)});
    ASSERT_TRUE(StageOpen().ParseStage(&stage->stages[0], file.data(), file.size()));
}

struct TeleportCase {
    const char* name;
    bool facingRight;
    float wall;     // from the target
    float landsAt;  // from the target, on the frame of the reappearance
};

const TeleportCase kTeleportCases[] = {
    {"no wall near: three steps beyond", true, 200, 52.5f},
    {"the wall stops the second step, half of what it allowed kept", true, 30, 17.5f + 1.25f},
    {"the wall stops the first step", true, 20, 5.0f},
    {"the wall stops the third step", true, 60, 35.0f + 7.5f},
    {"facing left, to the left", false, -30, -18.75f},
};

TEST(BoflaMoves, TheDiveKickReappearsBehindTheTargetAsFarAsTheWallLets) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        for (const TeleportCase& c : kTeleportCases) {
            SCOPED_TRACE(c.name);
            WalledArena(500 + c.wall);
            Bout bout;
            bout.Start<KakutouCharaBofla>(0);
            MotionState& target = bout.State(1);
            target.x = 500;
            target.y = -60;
            target.z = 220;  // standing in the air: it stays where it is
            bout.State(0).x = 470;
            bout.State(0).facingRight = c.facingRight ? 1 : 0;
            for (int i = 2; i < kPlayerCount; ++i) bout.State(i).x = c.facingRight ? 100 : 900;
            bout.fighters[0]->scratch[0] = 1;  // the target, as the cancel leaves it
            bout.fighters[0]->SpecialMove55(bout.Record(0), 55);
            const MotionState before = target;
            for (int f = 1; f <= 8; ++f) bout.Step(0);
            const MotionState& s = bout.State(0);
            EXPECT_EQ(s.actionFrames, 8);
            EXPECT_NEAR(s.x, before.x + c.landsAt, 1e-3);
            EXPECT_FLOAT_EQ(s.y, before.y - 29.0f);
            EXPECT_FLOAT_EQ(s.z, before.z + 0.5f);
            EXPECT_EQ(s.facingRight, c.facingRight ? 0 : 1);
        }
    });
}

}  // namespace
