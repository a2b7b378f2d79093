// The behaviour root: its input recognisers on a headless play scene fed by
// the keyboard, landing and getting up on a small stage, the level tables,
// the gauge trail and points, and carrying, dropping and picking up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "chara/chara_behaviour.h"
#include "chara/chara_open.h"
#include "chara/cpu_controller.h"
#include "chara/kakutou_chara.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/field_object_list.h"
#include "match/play_scene.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/sound/headless_audio.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"

namespace {

// Exercises the behaviour root through KakutouChara and small subclasses of it, at three depths.
// The play-scene test sets keys on a headless keyboard, steps a whole match frame and compares
// what the recognisers answered in the last one. The handler tests leave the scene out: they push
// inputs into a player record, call a handler once with an action code to start it, then with -1
// for each further frame. The level and bookkeeping tests call single functions on local objects.
// Behaviours are held and deleted through pointers to the root, so its destructor has to be
// virtual.
static_assert(std::has_virtual_destructor_v<CharaBehaviour>);

// ---- Recognising input on a play scene ------------------------------------------

// What each recogniser answered in the latest frame.
struct Recognised {
    // No expected row contains -2, so a case cannot pass if ChooseAction has not yet run at all.
    // The order of the fields matters, because the expected rows fill them by position.
    int walk = -2, dash = -2, jump = -2, jumpInAttack = -2, b = -2, a = -2;
};

// Player 0's behaviour: asks every recogniser each frame and keeps still.
class RecognisingBehaviour : public KakutouChara {
public:
    // State and history are fetched once, so the six answers are about the same frame. Each call
    // overwrites `last`, which leaves only the final frame of a case to compare. CheckJump is
    // asked twice, with 0 for the plain jump and 1 for a jump out of an attack, because the two
    // differ once the attack is past its start-up.
    int ChooseAction(PlayerRecord* record) override {
        MotionState state;
        record->GetState(&state);
        std::int16_t history[kInputHistory];
        record->GetInputHistory(history);
        last.walk = CheckWalk(state, history);
        // A computer player's request comes in here and not through the key history: its case has
        // no keys down and still expects dash 3.
        last.dash = CheckDash(state, history, record->inputActions[0]);
        last.jump = CheckJump(state, history, 0);
        last.jumpInAttack = CheckJump(state, history, 1);
        last.b = CheckButtonB(record, state, history);
        last.a = CheckButtonA(record, state, history);
        return -1;
    }
    Recognised last;
};

// A computer player that asks for a dash and presses nothing.
class DashRequestingCPU : public CPUController {
public:
    // 3 is the same code a double tap produces. Returning 0 leaves the keys empty, so the case can
    // show that a dash is answered while the walk stays at -1.
    std::uint16_t Think(std::int32_t* action, PlayerRecord*, PlayerRecord*) override {
        *action = 3;
        return 0;
    }
};

// The match's update step on the fight stage, one step a frame.
class InputPlayScene : public PlayScene {
public:
    // The first call only sets the match up and returns without a step, so a caller needs one
    // extra Run before the first frame that counts. After that each call makes at most one step.
    int Run() override {
        if (subState == 0) {
            GetStageSet()->Create(1);
            GetStageSet()->LoadKakutou();
            GetPlayerManager()->SetupMatch();
            GetAttackList()->Clear();
            GetFrameTimer()->Reset();
            subState = 3;
            return 0;
        }
        // Until a frame is due nothing below runs, not even the poll, so keys set for that call
        // would never enter the history. The test therefore moves to a due frame before each Run.
        if (!GetFrameTimer()->WaitFrame()) return 0;
        // Polling has to come before UpdateInput, otherwise the players would be given the keys of
        // the frame before.
        GetInputDevices()->Poll();
        PlayerManager* manager = GetPlayerManager();
        manager->UpdateInput(true, 0);
        manager->EndFrameAll();
        manager->HitTest();
        manager->LateUpdateAll();
        GetAttackList()->DeleteAll();
        return 0;
    }
};

// Has to run before the scene's first Run, whose SetupMatch needs the teams filled in. The manager
// is reset first, because a reset afterwards would undo the four profiles.
void StartFight() {
    titletest::StartGame();
    GameInfo* info = GetGameInfo();
    info->eventScene[0] = 9;
    info->progress.eventIndex = 0;
    info->humanPlayers = 1;
    PlayerManager* manager = GetPlayerManager();
    manager->Reset();
    // One member per team, with a player index equal to the team number, so player 0, whose
    // behaviour the test replaces, is the one in team 0.
    for (int i = 0; i < 4; ++i) {
        CharaOpen().GetProfile(&manager->teams[i].members[0], i);
        manager->teams[i].members[0].playerIndex = static_cast<std::int16_t>(i);
        manager->teams[i].members[0].hitPoints = 200;
    }
}

enum Held { kEmpty, kLight, kHeavy };

// Rows are filled by position and leave off the trailing defaults, so a new field belongs at the
// end; put in the middle it would silently shift the meaning of the longer rows. The state fields
// are written once before the first frame, then the frames are played, and `expect` applies to the
// last frame only.
struct InputCase {
    const char* name;
    std::vector<const char*> frames;  // keys per frame, oldest first: U D L R and buttons a b c d
    Recognised expect;
    bool facingRight = true;
    std::uint8_t airborne = 0;
    int action = 0;
    int actionFrames = 0;
    Held held = kEmpty;
    int partner = -1;
    // A cooldown of 1 is enough to silence both buttons, yet the same press still answers as a
    // jump.
    int cooldown = 0;
    bool mayAttack = true;
    bool jumpBlocked = false;
    bool jumpAfterStartup = false;
    bool requestDash = false;
};

// Recognised: walk, dash, jump, jump during an attack, B, A.
constexpr Recognised kNone = {-1, -1, -1, -1, -1, -1};
// Takes the dash separately because a dash from the keys does not replace the walk: a double tap
// answers walk 1 and dash 3 in the same frame.
constexpr Recognised Walking(int dash) { return {1, dash, -1, -1, -1, -1}; }

// Puts a measured gap between two presses. With one "R", 8 empties and a last "R", the first empty
// frame, which is the release, lies eight inputs before the final press; with 9 empties it lies
// nine before it, just outside the double-tap window.
std::vector<const char*> Frames(std::initializer_list<const char*> first, int empties, const char* last) {
    std::vector<const char*> frames(first);
    for (int i = 0; i < empties; ++i) frames.push_back("");
    frames.push_back(last);
    return frames;
}

// Many rows come in pairs on either side of a limit: a release eight or nine inputs back, B two or
// three frames after A, B held three or four frames, an attack's third or fourth frame. For
// example "a", "", "b" still joins the A from two inputs back and answers jump 5, B 12 and A 16,
// while one more empty frame leaves only B 12. The list is built once, so the returned reference
// stays valid.
const std::vector<InputCase>& InputCases() {
    static const std::vector<InputCase> cases = {
        {"no keys", {""}, kNone},
        {"forward walks", {"R"}, Walking(-1)},
        {"up walks", {"U"}, Walking(-1)},
        {"forward with D dashes", {"Rd"}, Walking(3)},
        {"backward with D only walks", {"Ld"}, Walking(-1)},
        {"a double tap dashes", {"R", "", "R"}, Walking(3)},
        {"a double tap facing left dashes", {"L", "", "L"}, Walking(3), false},
        {"a double tap with its release eight inputs back", Frames({"R"}, 8, "R"), Walking(3)},
        {"a double tap with its release nine inputs back", Frames({"R"}, 9, "R"), Walking(-1)},
        {"a release held with up still counts", {"R", "U", "R"}, Walking(3)},
        {"a tap of the other way first", {"L", "", "R"}, Walking(-1)},
        {"a release onto the other way", {"R", "L", "R"}, Walking(-1)},
        {"forward held steadily", {"R", "R", "R", "R", "R", "R", "R", "R", "R", "R", "R", "R"}, Walking(-1)},
        {"a computer player's request", {""}, {-1, 3, -1, -1, -1, -1}, true, 0, 0, 0, kEmpty, -1, 0, true, false,
         false, true},
        {"C jumps", {"c"}, {-1, -1, 5, -1, -1, -1}},
        {"C held from before", {"c", "c"}, kNone},
        {"A and B in one frame jump and attack", {"ab"}, {-1, -1, 5, 5, 12, 16}},
        {"B two frames after A", {"a", "", "b"}, {-1, -1, 5, 5, 12, 16}},
        {"B three frames after A", {"a", "", "", "b"}, {-1, -1, -1, -1, 12, -1}},
        {"B held three frames", {"b", "b", "b"}, {-1, -1, -1, -1, 12, -1}},
        {"B held four frames", {"b", "b", "b", "b"}, kNone},
        {"A and B in an attack's third frame", {"ab"}, {-1, -1, 5, 5, 12, 16}, true, 0, 12, 3},
        {"A and B in an attack's fourth frame", {"ab"}, {-1, -1, 5, -1, 12, 16}, true, 0, 12, 4},
        {"C in an attack's fourth frame", {"c"}, {-1, -1, 5, -1, -1, -1}, true, 0, 12, 4},
        {"C in an attack's fourth frame, plain after the start-up", {"c"}, {-1, -1, 5, 5, -1, -1}, true, 0, 12, 4,
         kEmpty, -1, 0, true, false, true},
        {"jumps blocked", {"ab"}, {-1, -1, -1, -1, 12, 16}, true, 0, 0, 0, kEmpty, -1, 0, true, true},
        {"dashing", {"ab"}, {-1, -1, 5, 5, 13, 17}, true, 0, 3},
        {"skidding", {"ab"}, {-1, -1, 5, 5, 13, 17}, true, 0, 4},
        {"in the air", {"ab"}, {-1, -1, 5, 5, 21, 22}, true, 1, 6},
        {"holding a light object", {"ab"}, {-1, -1, 5, 5, 45, 50}, true, 0, 0, 0, kLight},
        {"holding a heavy object", {"ab"}, {-1, -1, 5, 5, 47, 52}, true, 0, 0, 0, kHeavy},
        {"in the air with a light object", {"ab"}, {-1, -1, 5, 5, 46, 53}, true, 1, 6, 0, kLight},
        {"in the air with a heavy object", {"ab"}, {-1, -1, 5, 5, 48, 51}, true, 1, 6, 0, kHeavy},
        {"carrying a player", {"ab"}, {-1, -1, 5, 5, 41, 41}, true, 0, 0, 0, kEmpty, 1},
        {"in the air carrying a player", {"ab"}, {-1, -1, 5, 5, 42, 42}, true, 1, 6, 0, kEmpty, 1},
        {"dashing with a light object", {"ab"}, {-1, -1, 5, 5, 45, 50}, true, 0, 3, 0, kLight},
        {"attacks cooling down", {"ab"}, {-1, -1, 5, 5, -1, -1}, true, 0, 0, 0, kEmpty, -1, 1},
        {"attacks not allowed", {"ab"}, {-1, -1, 5, 5, -1, -1}, true, 0, 0, 0, kEmpty, -1, 0, false},
    };
    return cases;
}

// The codes of the keys a frame's letters name, from player 0's bindings.
std::vector<int> Codes(const KeyRecord& keys, const char* letters) {
    // Goes through the player's bindings, so the cases do not depend on which physical keys are
    // bound. An unknown letter fails the test but does not stop it, and the frame's other keys are
    // still returned.
    std::vector<int> codes;
    for (const char* c = letters; *c; ++c) switch (*c) {
        case 'U': codes.push_back(keys.keyUp); break;
        case 'D': codes.push_back(keys.keyDown); break;
        case 'L': codes.push_back(keys.keyLeft); break;
        case 'R': codes.push_back(keys.keyRight); break;
        case 'a': codes.push_back(keys.keyA); break;
        case 'b': codes.push_back(keys.keyB); break;
        case 'c': codes.push_back(keys.keyC); break;
        case 'd': codes.push_back(keys.keyD); break;
        default: ADD_FAILURE() << "unknown key " << *c;
    }
    return codes;
}

// Clears the whole keyboard first, so a key missing from the list is a released key. That is how
// an empty frame becomes the release in a double tap, and how Press({}) lets go of everything.
void Press(const std::vector<int>& codes) {
    platform::headless::ClearKeyboard();
    for (int code : codes) platform::headless::SetKey(code, true);
}

// Uses EXPECT and not ASSERT, so one failing case reports all the recognisers that differ, not
// just the first.
void Expect(const Recognised& got, const Recognised& want) {
    EXPECT_EQ(got.walk, want.walk) << "walk";
    EXPECT_EQ(got.dash, want.dash) << "dash";
    EXPECT_EQ(got.jump, want.jump) << "jump";
    EXPECT_EQ(got.jumpInAttack, want.jumpInAttack) << "jump during an attack";
    EXPECT_EQ(got.b, want.b) << "B";
    EXPECT_EQ(got.a, want.a) << "A";
}

TEST(CharaBehaviourPlay, RecognisersReadWalksDashesJumpsAndButtonsFromTheKeys) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        StartFight();
        // Copied by value, so the bindings used to press keys stay fixed for the whole test. The
        // check on the device below stops early if player 0 is not on the device these key codes
        // are meant for.
        const KeyRecord keys = GetGameInfo()->keys[0];
        ASSERT_EQ(keys.device, 0);
        InputPlayScene scene;
        // This first Run is the setup step. The behaviour is swapped and the record fetched only
        // after it, once SetupMatch has run.
        scene.Run();
        PlayerManager* manager = GetPlayerManager();
        auto* behaviour = new RecognisingBehaviour();
        // The manager owns the behaviour from here on. The raw pointer is kept only to set flags
        // and read answers, and must not be deleted.
        manager->behaviours[0].reset(behaviour);
        PlayerRecord* record = manager->GetRecord(0);
        for (const InputCase& c : InputCases()) {
            SCOPED_TRACE(c.name);
            // All cases share one record, so what the last one left behind has to go. Without
            // this, an "R" still in the history could turn the next case's single "R" into a
            // double tap. The computer player and the carried object are dropped for the same
            // reason.
            record->ClearInput();
            record->cpu.reset();
            if (c.requestDash) record->cpu = std::make_unique<DashRequestingCPU>();
            record->carried.reset();
            if (c.held != kEmpty) {
                record->SetCarried(new FieldObject());
                record->carried->heavy = c.held == kHeavy ? 1 : 0;
            }
            MotionState s;
            // Reads the whole state, changes only the fields a case controls and writes it back,
            // so the rest keeps what the match set up.
            record->GetState(&s);
            s.facingRight = c.facingRight ? 1 : 0;
            s.airborne = c.airborne;
            s.action = c.action;
            s.actionFrames = static_cast<std::int16_t>(c.actionFrames);
            s.partner = static_cast<std::int16_t>(c.partner);
            s.attackCooldown = static_cast<std::int16_t>(c.cooldown);
            record->SetState(s);
            // These three flags live on the behaviour and not in the motion state, so they are set
            // directly for each case; otherwise a blocked jump would carry over into the next one.
            behaviour->mayAttack = c.mayAttack ? 1 : 0;
            behaviour->jumpBlocked = c.jumpBlocked ? 1 : 0;
            behaviour->jumpAfterStartup = c.jumpAfterStartup ? 1 : 0;
            for (const char* keysDown : c.frames) {
                // Keys first, then a due frame, then the step, because the step polls the keyboard
                // as it starts.
                Press(Codes(keys, keysDown));
                titletest::ToDueFrame();
                scene.Run();
            }
            // Releases the keys without another Run, so `last` still holds the answers to the
            // case's final frame.
            Press({});
            Expect(behaviour->last, c.expect);
        }
        record->cpu.reset();
    });
}

// ---- Handlers on a small stage -----------------------------------------------------

// The fighting family's part of the protocol the root's handlers lean on:
// the frame counters, and a fall that takes over the record.
class CountingBehaviour : public KakutouChara {
public:
    // Clears the partner along with the counters, so a handler that begins its action through here
    // and should go on carrying a player has to put the partner back. The standing test checks for
    // that.
    void BeginAction(MotionState& state) override {
        std::memset(scratch, 0, sizeof scratch);
        state.actionFrames = 0;
        state.animTick = 0;
        state.hitStatus = 0;
        state.partner = -1;
    }
    // Counts by one a call, which lets the tests compare actionFrames directly with the number of
    // continuing calls since the start.
    void TickCounters(MotionState& state) override {
        ++state.actionFrames;
        ++state.animTick;
    }
    // Writes the fall into the record itself, so a handler must not store its own older copy of
    // the state afterwards, or the action and the airborne flag would be lost. Scratch is left
    // alone, so a test can still read the motion that was handed over.
    void Fall(PlayerRecord* record, int a) override {
        ++falls;
        MotionState state;
        record->GetState(&state);
        state.action = a;
        state.airborne = 1;
        record->SetState(state);
    }
    int falls = 0;
};

// Stage 0 of the set: one box floor at height 0 over x 0..300, depth 100..300.
void SmallStage() {
    StageSet* set = GetStageSet();
    set->Create(1);
    StageData* stage = set->Current();
    stage->InitStageData(1);
    stage->objects[0].type = STAGE_BOX_FLOOR;
    stage->objects[0].x = 0;
    stage->objects[0].y = 0;
    stage->objects[0].z = 100;
    // The payload has to be allocated, for the same type as the object, before its box is filled
    // in below.
    stage->AllocPayload(0, STAGE_BOX_FLOOR);
    stage->objects[0].payload.box = {300, 300};
}

// Player 0 of fresh records standing at (x, 0, z).
PlayerRecord* Player(float x, float z, bool facingRight = true) {
    PlayerManager* manager = GetPlayerManager();
    // Makes new records for all players and frees the old ones with whatever they carry. A record
    // pointer from before this call is dead, so tests fetch a second player's record only after
    // calling Player.
    manager->AllocPlayers();
    PlayerRecord* record = manager->GetRecord(0);
    MotionState s;
    record->GetState(&s);
    s.x = x;
    s.z = z;
    s.facingRight = facingRight ? 1 : 0;
    s.inPlay = 1;
    record->SetState(s);
    return record;
}

// Returns a copy. A test has to ask again after each handler call to see the change, and an edit
// counts only once SetState has stored it.
MotionState State(const PlayerRecord* record) {
    MotionState s;
    record->GetState(&s);
    return s;
}

// The extra frames are given only in the starting call, so the handler has to remember them
// through the -1 calls. With 5 extra, 8 + 5 = 13: continuing calls 1 to 12 are still the landing
// and the 13th stands up.
TEST(CharaBehaviourHandlers, LandingStandsAfterEightAndTheExtraFramesFacingTheHeldWay) {
    hmtest::RunInChild([] {
        SmallStage();
        const struct {
            const char* name;
            int extra;
            std::uint16_t held;
            bool heavy;
            std::uint8_t facingAfter;
            int standAnim;
        } cases[] = {
            {"no extra frames, left held", 0, INPUT_LEFT, false, 0, 0},
            {"five extra frames, nothing held", 5, 0, false, 1, 0},
            {"left and right held: right", 2, INPUT_LEFT | INPUT_RIGHT, false, 1, 0},
            {"with a heavy object, the busy stance", 0, 0, true, 1, 23},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Starts facing right, so the first case, which holds left, shows that the turn waits
            // for the stand: the loop below expects facing right on each landing frame.
            PlayerRecord* record = Player(100, 200);
            if (c.heavy) {
                record->SetCarried(new FieldObject());
                record->carried->heavy = 1;
            }
            MotionState s = State(record);
            s.airborne = 1;
            s.action = 7;
            record->SetState(s);
            // Pushed once and never replaced, so it is still the newest input when the landing
            // ends and the facing is chosen.
            record->PushInput(c.held, -1);
            CountingBehaviour behaviour;
            behaviour.Land(record, 8, c.extra);
            EXPECT_EQ(State(record).action, 8);
            EXPECT_EQ(State(record).animId, 5);
            EXPECT_EQ(State(record).airborne, 0);
            for (int frame = 1; frame < 8 + c.extra; ++frame) {
                behaviour.Land(record, -1, 0);
                ASSERT_EQ(State(record).action, 8) << "frame " << frame;
                EXPECT_EQ(State(record).facingRight, 1);
            }
            behaviour.Land(record, -1, 0);
            EXPECT_EQ(State(record).action, 0);
            EXPECT_EQ(State(record).animId, c.standAnim);
            EXPECT_EQ(State(record).facingRight, c.facingAfter);
            EXPECT_EQ(State(record).x, 100.0f);
        }
    });
}

TEST(CharaBehaviourHandlers, LandingIsHeardAsTheStepSound) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartGame();
        SoundEffectBank* bank = GetSoundEffectBank();
        ASSERT_TRUE(bank->LoadEffects());
        SmallStage();
        PlayerRecord* record = Player(100, 200);
        // Sleeps to give the mixer time to produce output, then takes what was mixed; one non-zero
        // sample counts as sound.
        auto heard = [] {
            Sleep(50);
            bool any = false;
            for (std::int16_t sample : platform::headless::TakeMixedAudio()) any = any || sample != 0;
            return any;
        };
        // Checks for silence before the landing, so the sound heard later can be put down to it.
        EXPECT_FALSE(heard());
        CountingBehaviour behaviour;
        behaviour.Land(record, 8, 0);
        for (int i = 0; i < kSoundEffectCount; ++i) {
            // An effect without a buffer keeps status 0 and counts as not playing. If effect 18
            // itself had no buffer the test would fail, not pass unnoticed.
            DWORD status = 0;
            if (bank->effects[i].buffer) bank->effects[i].buffer->GetStatus(&status);
            EXPECT_EQ((status & DSBSTATUS_PLAYING) != 0, i == 18) << "effect " << i;
        }
        EXPECT_TRUE(heard());
        // The landing's later frames play nothing more.
        bank->StopEffect(18);
        // Effect 18 was stopped just before, so its remaining tail cannot be mistaken for a second
        // start by this call.
        behaviour.Land(record, -1, 0);
        EXPECT_FALSE(heard());
    });
}

// The starting call already moves, so it and the nine calls after it make ten moves, and the next
// call only stands. Up and left goes 6 across and 3 in depth a frame: 100 - 60 = 40 and 200 - 30 =
// 170. Toward the left edge x goes 10, 4, -2 and then stays.
TEST(CharaBehaviourHandlers, GettingUpMovesTheHeldWayAndNeverOffALedge) {
    hmtest::RunInChild([] {
        SmallStage();
        const struct {
            const char* name;
            float x, z;
            std::uint16_t held;
            float endX, endZ;
        } cases[] = {
            {"in place", 100, 200, 0, 100, 200},
            {"right: 6 a frame for ten frames", 100, 200, INPUT_RIGHT, 160, 200},
            {"up and left", 100, 200, INPUT_UP | INPUT_LEFT, 40, 170},
            {"left and right: right", 100, 200, INPUT_LEFT | INPUT_RIGHT, 160, 200},
            {"up and down: down", 100, 200, INPUT_UP | INPUT_DOWN, 100, 230},
            // From 302 on, the probes at 308 and 314 find no floor: it stays.
            {"toward the right edge", 290, 200, INPUT_RIGHT, 302, 200},
            {"toward the left edge", 10, 200, INPUT_LEFT, -2, 200},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            PlayerRecord* record = Player(c.x, c.z);
            // Gives the fields a get-up must clear a value other than their resting one, so the
            // checks after the first call can tell clearing from never having been set.
            MotionState s = State(record);
            s.action = 33;
            s.hitStatus = 2;
            s.reviveSet = 1;
            s.specialFlag = 1;
            s.animId = 19;
            record->SetState(s);
            // The result is not used; the call is there so that the record has a draw transform
            // for the get-up to remove.
            record->GetDrawTransform();
            record->PushInput(c.held, -1);
            CountingBehaviour behaviour;
            behaviour.GetUp(record, 38);
            EXPECT_EQ(State(record).hitStatus, 1);
            EXPECT_EQ(State(record).reviveSet, 0);
            EXPECT_EQ(State(record).specialFlag, 0);
            EXPECT_EQ(record->drawTransform, nullptr);
            EXPECT_EQ(State(record).animId, 19);
            for (int frame = 1; frame < 10; ++frame) {
                record->PushInput(0, -1);  // only the first frame's keys steer
                behaviour.GetUp(record, -1);
                ASSERT_EQ(State(record).action, 38) << "frame " << frame;
                EXPECT_EQ(State(record).actionFrames, frame);
                // The lying animation 19 lasts through the first continuing frame, and 21 takes
                // over from the second.
                EXPECT_EQ(State(record).animId, frame >= 2 ? 21 : 19);
            }
            EXPECT_FLOAT_EQ(State(record).x, c.endX);
            EXPECT_FLOAT_EQ(State(record).z, c.endZ);
            behaviour.GetUp(record, -1);
            EXPECT_EQ(State(record).action, 0);
            EXPECT_EQ(State(record).animId, 0);
            EXPECT_FLOAT_EQ(State(record).x, c.endX);  // the standing frame does not move
            EXPECT_EQ(State(record).airborne, 0);
        }
    });
}

// A skid toward a ledge never slides off it: at the edge it goes on in
// place, its ten frames counted on, and stands on the floor.
TEST(CharaBehaviourHandlers, ASkidStopsAtALedge) {
    hmtest::RunInChild([] {
        SmallStage();
        const struct {
            const char* name;
            // The starts at 302 and -2 are already two units past the box's 0 and 300, yet the
            // skid is expected to move a little further before it stops. The edge it respects is
            // therefore not the bare edge of the box.
            float x;
            bool facingRight;
            bool reversed;  // a skid out of a dash the other way
        } cases[] = {
            {"toward the right edge", 302, true, false},
            {"toward the left edge", -2, false, false},
            {"backward toward the right edge", 302, false, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            PlayerRecord* record = Player(c.x, 200, c.facingRight);
            // Uses the real family class and not the counting one, so an actual fall would show as
            // a changed action or airborne flag.
            KakutouChara behaviour;
            record->PushInput(0, -1);
            behaviour.Skid(record, 4);
            // Set after the starting call, so that the nine calls that follow run as the reversed
            // skid, which slides against the way the player faces.
            if (c.reversed) behaviour.scratch[0] = 1;
            for (int frame = 1; frame < 10; ++frame) {
                behaviour.Skid(record, -1);
                ASSERT_EQ(State(record).action, 4) << "frame " << frame;
                EXPECT_EQ(State(record).actionFrames, frame);
                EXPECT_EQ(State(record).airborne, 0);
            }
            const float edgeX = State(record).x;
            EXPECT_NE(edgeX, c.x) << "it skidded up to the edge";
            // The tenth continuing call ends the skid even though the edge held it up, and the
            // change to standing does not move the player.
            behaviour.Skid(record, -1);
            EXPECT_EQ(State(record).action, 0);
            EXPECT_EQ(State(record).airborne, 0);
            EXPECT_EQ(State(record).x, edgeX);
        }
    });
}

TEST(CharaBehaviourHandlers, GettingUpWithNoFloorUnderItFalls) {
    hmtest::RunInChild([] {
        SmallStage();
        // x 400 is well beyond the floor, which ends at 300. The fall has to come in the very
        // first call and before any move, so x is still 400 although right is held.
        PlayerRecord* record = Player(400, 200);
        record->PushInput(INPUT_RIGHT, -1);
        CountingBehaviour behaviour;
        behaviour.GetUp(record, 38);
        EXPECT_EQ(behaviour.falls, 1);
        EXPECT_EQ(State(record).action, 9);
        EXPECT_EQ(State(record).x, 400.0f);
        // The fall keeps the motion the get-up had.
        EXPECT_EQ(behaviour.ScratchFloat(10), 6.0f);
        EXPECT_EQ(behaviour.ScratchFloat(11), 0.0f);
    });
}

TEST(CharaBehaviourHandlers, StandingStartsStillAndKeepsACarriedPlayer) {
    hmtest::RunInChild([] {
        PlayerRecord* record = Player(100, 200);
        // Fetched after Player, which has just replaced all the records.
        PlayerRecord* other = GetPlayerManager()->GetRecord(1);
        // Sets up a player coming out of a landing in the air with somebody on its shoulders.
        // Standing has to clear the airborne flag and restart the counters but keep the partner.
        MotionState s = State(record);
        s.action = 8;
        s.airborne = 1;
        s.partner = 1;
        s.animTick = 7;
        record->SetState(s);
        record->GetDrawTransform();
        CountingBehaviour behaviour;
        behaviour.Stand(record, 0);
        EXPECT_EQ(State(record).action, 0);
        EXPECT_EQ(State(record).animId, 23);  // busy: the player above the head
        EXPECT_EQ(State(record).partner, 1);
        EXPECT_EQ(State(record).airborne, 0);
        EXPECT_EQ(record->drawTransform, nullptr);
        // The carried player is held 58 above, just in front.
        EXPECT_EQ(State(other).x, 100.0f);
        // Heights grow downwards, so 58 above is -58. The tiny addition to z below is what puts
        // the carried player just in front of the carrier.
        EXPECT_EQ(State(other).y, -58.0f);
        EXPECT_FLOAT_EQ(State(other).z, 200.0001f);
        // The starting call leaves the frame counter at 0, so five continuing calls give exactly
        // 5.
        for (int i = 0; i < 5; ++i) behaviour.Stand(record, -1);
        EXPECT_EQ(State(record).actionFrames, 5);
        EXPECT_EQ(State(record).x, 100.0f);
    });
}

// ---- Level tables ------------------------------------------------------------------

TEST(CharaBehaviourLevels, RatingsBurstsAndBoostsPickTheTableEntries) {
    KakutouChara b;
    // Zeroed, so the boosts start at 0 and each one is put back to 0 after its check. One left set
    // would shift the table index in the checks that follow.
    MotionState s{};
    // The points passed in are added to the table entry: 10 given and 15 back means the entry adds
    // 5.
    EXPECT_EQ(b.AttackPointsB(5, s, 10, 1), 15);  // index 5
    EXPECT_EQ(b.AttackPointsA(5, s, 10, 0), 17);  // 2 more for the weak form
    EXPECT_EQ(b.AttackPointsB(0, s, 0, 1), 13);
    // The boost is subtracted from the rating, so 5 - (-3) = 8; a positive boost moves toward
    // index 0, where the entries are higher.
    s.boostAttack = -3;                            // a lowered boost: index 8, beyond
    EXPECT_EQ(b.AttackPointsB(5, s, 0, 1), 2);
    s.boostAttack = 0;
    // The burst counter is subtracted as well. 4 - 7 = -3 is held at index 0, which gives the same
    // 13 as rating 0.
    b.burstCounter = 7;                            // more bursts than the rating: index 0
    EXPECT_EQ(b.AttackPointsB(4, s, 0, 1), 13);
    b.burstCounter = 0;

    const float scale[] = {2, 1.75f, 1.5f, 1.25f, 1, 0.8f, 0.6f, 0.5f, 0.5f, 0.5f};
    for (int r = 0; r < 10; ++r) EXPECT_FLOAT_EQ(b.ScaleByLevel(r, s, 10.0f), 10.0f * scale[r]) << r;
    // 3 - 2 = 1 picks the factor 1.75, so 10 becomes 17.5.
    s.boostThrow = 2;
    EXPECT_FLOAT_EQ(b.ScaleByLevel(3, s, 10.0f), 17.5f);
    s.boostThrow = 0;

    // The divisors at ratings 0, 5 and 9 are 3, 2 and 1.8, so a better rating takes more off the
    // damage. 0.5 / 3 would be about 0.17 and is raised to 1, while 0 must stay 0 or a harmless
    // hit would begin to cost something.
    EXPECT_FLOAT_EQ(b.DivideByLevel(0, s, 30.0f), 10.0f);
    EXPECT_FLOAT_EQ(b.DivideByLevel(5, s, 30.0f), 15.0f);
    EXPECT_FLOAT_EQ(b.DivideByLevel(9, s, 18.0f), 10.0f);
    EXPECT_FLOAT_EQ(b.DivideByLevel(0, s, 0.5f), 1.0f);  // never below 1
    EXPECT_FLOAT_EQ(b.DivideByLevel(0, s, 0.0f), 0.0f);  // no damage stays none
    // 5 - 5 = 0 picks the divisor 3, so 30 becomes 10 where it was 15 without the boost.
    s.boostDefence = 5;
    EXPECT_FLOAT_EQ(b.DivideByLevel(5, s, 30.0f), 10.0f);
    s.boostDefence = 0;

    // The index is the rating minus the step, and unlike the other tables it may go below zero: 0
    // - 3 = -3 gives 21 and 5 - 5 = 0 gives 12.5. Beyond either end the speed is 3 and not the
    // nearest entry, so step 4 at rating 0 launches far more weakly than step 3.
    const struct {
        int rating, step;
        float speed;
    } launches[] = {{0, 3, 21}, {0, 2, 17.5f}, {0, 1, 15}, {0, 0, 12.5f}, {3, 0, 7.5f},
                    {7, 0, 4.5f}, {8, 0, 3}, {0, 4, 3}, {0, 9, 3}, {5, 5, 12.5f}};
    for (const auto& l : launches)
        EXPECT_FLOAT_EQ(b.LaunchByLevel(l.rating, nullptr, l.step), l.speed) << l.rating << " " << l.step;
    // With a state passed in, the throw boost counts too: 1 - 1 = 0 gives 12.5. The loop above
    // passes null, which means no boost.
    s.boostThrow = 1;
    EXPECT_FLOAT_EQ(b.LaunchByLevel(1, &s, 0), 12.5f);
}

// ---- The gauge trail and points -------------------------------------------------

TEST(CharaBehaviourBookkeeping, GaugeTrailSegmentsAreTrimmedAlternateAndDrainOneAtATime) {
    PlayerRecord record;
    MotionState s{};
    // The hit points are those after the loss. -3 after losing 10 means 7 were left before it, so
    // the segment is 7 long; -12 after losing 10 means there were already none, so nothing is
    // added.
    s.hitPoints = -3;
    CharaBehaviour::PushGaugeTrail(&record, s, 10);  // 7 of the 10 were still shown
    s.hitPoints = -12;
    CharaBehaviour::PushGaugeTrail(&record, s, 10);  // none left: no segment
    s.hitPoints = 50;
    CharaBehaviour::PushGaugeTrail(&record, s, 2);
    CharaBehaviour::PushGaugeTrail(&record, s, 4);
    ASSERT_EQ(record.gaugeTrail.size(), 3u);
    std::vector<float> amounts;
    std::vector<int> shades;
    for (const GaugeTrailSegment& g : record.gaugeTrail) {
        amounts.push_back(g.amount);
        shades.push_back(g.shade);
        EXPECT_EQ(g.delay, 60);
        EXPECT_EQ(g.released, 0);
    }
    EXPECT_EQ(amounts, (std::vector<float>{7, 2, 4}));
    // The push that added no segment does not use up a shade, so the two that follow go on with 0
    // and 1.
    EXPECT_EQ(shades, (std::vector<int>{1, 0, 1}));

    // Not released while the player is busy (action 12): nothing changes.
    s.action = 12;
    // 100 ticks are more than the delay of 60, so a delay that ran while the player is busy would
    // show here.
    for (int i = 0; i < 100; ++i) CharaBehaviour::TickGaugeTrail(&record, s);
    EXPECT_EQ(record.gaugeTrail.front().delay, 60);
    // Standing releases them: 60 frames of delay, then 7 frames draining the
    // oldest, which goes; the next one has waited out its delay meanwhile.
    s.action = 0;
    int frames = 0;
    while (record.gaugeTrail.size() == 3 && frames < 200) {
        CharaBehaviour::TickGaugeTrail(&record, s);
        ++frames;
    }
    // The tick that ends the delay already takes off the first unit, so ticks 60 to 66 remove the
    // 7. The limit of 200 in the loop only keeps a trail that never drains from hanging the test.
    EXPECT_EQ(frames, 60 + 6);
    ASSERT_EQ(record.gaugeTrail.size(), 2u);
    // Still the full 2: its delay ran out in the meantime, but only the front segment drains. Two
    // more ticks remove it, with no new delay.
    EXPECT_EQ(record.gaugeTrail.front().amount, 2.0f);
    CharaBehaviour::TickGaugeTrail(&record, s);
    CharaBehaviour::TickGaugeTrail(&record, s);
    EXPECT_EQ(record.gaugeTrail.size(), 1u);
    EXPECT_EQ(record.gaugeTrail.front().amount, 4.0f);
}

// The trail starts draining, 60 frames on, only once the player stands,
// jumps, falls or lies down; while it attacks, flinches or flies it waits.
TEST(CharaBehaviourBookkeeping, TheTrailDrainsOnceThePlayerStandsJumpsFallsOrLiesDown) {
    // Sixty ticks are just enough to tell the two groups apart. In the actions that release the
    // trail the sixtieth takes the first unit, 2 - 1 = 1; in the others the segment is still 2.
    const struct {
        int action;
        float left;  // of a segment of 2 after 60 frames
    } cases[] = {{0, 1}, {6, 1}, {9, 1}, {33, 1}, {12, 2}, {28, 2}, {31, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        PlayerRecord record;
        MotionState s{};
        s.hitPoints = 50;
        CharaBehaviour::PushGaugeTrail(&record, s, 2);
        s.action = c.action;
        for (int f = 0; f < 60; ++f) CharaBehaviour::TickGaugeTrail(&record, s);
        ASSERT_EQ(record.gaugeTrail.size(), 1u);
        EXPECT_EQ(record.gaugeTrail.front().amount, c.left);
    }
}

// Pending points are moved into the match points in every case, and only the shown run depends on
// its age and sign. At age 38 a gain of 3 joins the 5 to show 8; at 39 it replaces them with 3.
// Either way the age restarts at 1. Reaching 120 clears both the run and its age.
TEST(CharaBehaviourBookkeeping, PointsAddToTheShownRunWithinItsWindow) {
    const struct {
        const char* name;
        int shown, age, pending;
        int shownAfter, ageAfter;
    } cases[] = {
        {"a first hit", 0, 0, 5, 5, 1},
        {"a hit 38 frames into the run adds", 5, 38, 3, 8, 1},
        {"a hit 39 frames into the run starts anew", 5, 39, 3, 3, 1},
        {"a loss after gains starts anew", 5, 2, -4, -4, 1},
        {"nothing pending: the run ages", 5, 10, 0, 5, 11},
        {"after 120 frames the run disappears", 5, 119, 0, 0, 0},
        {"after 119 it is still shown", 5, 118, 0, 5, 119},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRecord record;
        MotionState s{};
        s.matchPoints = 100;
        s.pointsShown = static_cast<std::int16_t>(c.shown);
        s.pointsAge = static_cast<std::int16_t>(c.age);
        s.pendingPoints = static_cast<std::int16_t>(c.pending);
        // The result is read from the record, which was never given this state, so the check also
        // covers that the function stores what it worked out.
        CharaBehaviour::UpdateCombo(&record, s);
        EXPECT_EQ(record.state.pointsShown, c.shownAfter);
        EXPECT_EQ(record.state.pointsAge, c.ageAfter);
        EXPECT_EQ(record.state.matchPoints, 100 + c.pending);
        EXPECT_EQ(record.state.pendingPoints, 0);
    }
}

// ---- Carrying, dropping, picking up ---------------------------------------------

int gObjectsDeleted = 0;
// The destructor can be marked `override` only because FieldObject's is virtual, which also makes
// the count hold when the object is freed through a FieldObject pointer.
class CountedObject : public FieldObject {
public:
    ~CountedObject() override { ++gObjectsDeleted; }
};

// Table with one frame in sequence 0 that holds an object at (-16, -35), -70 degrees.
void HoldingTable(PlayerRecord* record, std::uint8_t mirror) {
    // The record owns the new table. The frame has to be allocated before its hand position is
    // written.
    record->animations = std::make_unique<AnimationTable>();
    AnimSequence& seq = *record->animations->Sequence(0);
    seq.Alloc(1);
    seq.frames[0].duration = 1000;
    seq.frames[0].itemDx = -16;
    seq.frames[0].itemDy = -35;
    seq.frames[0].itemAngle = -70.0f;
    seq.frames[0].itemMirror = mirror;
    seq.frames[0].itemBehind = 1;
}

// The object's grip and the frame's hand add up to 4 - 16 = -12, taken away when the object faces
// right and added when it faces left, so x is 112 or 88 for a player at 100. The angle and the
// pivot's x change sign with it. A mirrored frame flips the object against the player, so facing
// right with a mirror gives the same placement as facing left.
TEST(CharaBehaviourCarrying, TheHeldObjectSitsInTheFramesHandMirroredByFacing) {
    const struct {
        bool facingRight;
        std::uint8_t mirror;
        std::uint8_t objectFacing;
        float x, angle, pivotX;
    } cases[] = {
        {true, 0, 1, 100 - (4 - 16), -70 * 3.14159f / 180, 4},
        {false, 0, 0, 100 + (4 - 16), 70 * 3.14159f / 180, -4},
        {true, 1, 0, 100 + (4 - 16), 70 * 3.14159f / 180, -4},
    };
    for (const auto& c : cases) {
        PlayerRecord record;
        HoldingTable(&record, c.mirror);
        record.SetCarried(new FieldObject());
        record.carried->holdX = 4;
        record.carried->holdY = -6;
        record.state.x = 100;
        record.state.y = -10;
        record.state.z = 200;
        record.state.facingRight = c.facingRight ? 1 : 0;
        CharaBehaviour::PlaceHeldItem(record.state, record.animations.get(), record.carried.get());
        const FieldObject& o = *record.carried;
        EXPECT_EQ(o.facingRight, c.objectFacing);
        EXPECT_FLOAT_EQ(o.x, c.x);
        // The height is a plain sum of player, grip and hand, -10 - 6 - 35 = -51, and is not
        // mirrored.
        EXPECT_FLOAT_EQ(o.y, -10 - 6 - 35);
        EXPECT_EQ(o.z, 200.0f);
        EXPECT_FLOAT_EQ(o.transform.angle, c.angle);
        EXPECT_EQ(o.transform.pivotX, c.pivotX);
        EXPECT_EQ(o.transform.pivotY, -6.0f);
        EXPECT_EQ(o.drawBehind, 1);
    }
}

TEST(CharaBehaviourCarrying, ADroppedObjectGoesBackToTheFieldOnceAndAPressPicksItUp) {
    hmtest::RunInChild([] {
        GetFieldObjectList()->Clear();  // the field it counts starts empty
        gObjectsDeleted = 0;
        PlayerRecord* record = Player(100, 200);
        // Ownership passes from the record to the field list on a drop and back on a pick-up. The
        // raw pointer only watches, and stays usable until the record is freed at the end.
        auto* object = new CountedObject();
        record->SetCarried(object);
        // Marks the object as one in use for an attack, so the checks after the drop can see that
        // owner, attack and pivot are all cleared.
        object->owner = 2;
        object->attackOn = 1;
        object->damage = 9;
        object->transform.pivotX = 5;
        object->y = -40;
        object->z = 200;  // where the hand held it
        MotionState s = State(record);
        s.lastHitFacing = 1;
        record->SetState(s);
        KakutouChara behaviour;
        behaviour.DropItem(record);
        EXPECT_EQ(record->carried, nullptr);
        FieldObjectList* list = GetFieldObjectList();
        ASSERT_EQ(list->Count(), 1);
        // Nth counts from 1, so this is the first object in the list.
        EXPECT_EQ(list->Nth(1), object);
        // The object's x was never set here, so the 100 comes from the player.
        EXPECT_EQ(object->x, 100.0f);
        EXPECT_EQ(object->vx, -1.0f);
        EXPECT_EQ(object->vy, -3.0f);
        // -0.8727 radians is a turn of 50 degrees a step.
        EXPECT_FLOAT_EQ(object->spin, -0.8727f);
        EXPECT_EQ(object->inFlight, 1);
        EXPECT_EQ(object->airborne, 1);
        EXPECT_EQ(object->attackOn, 0);
        EXPECT_EQ(object->damage, 0.0f);
        EXPECT_EQ(object->owner, -1);
        EXPECT_EQ(object->transform.pivotX, 0.0f);
        behaviour.DropItem(record);  // empty hands: nothing
        EXPECT_EQ(list->Count(), 1);
        EXPECT_EQ(gObjectsDeleted, 0);

        // Come to rest, a press of B picks it up at the start of an attack.
        object->inFlight = 0;
        object->pickable = 1;
        // An input without B comes first, so the B after it is a new press and not a button still
        // held.
        record->PushInput(0, -1);
        record->PushInput(INPUT_B, -1);
        EXPECT_TRUE(behaviour.TryPickUp(record));
        EXPECT_EQ(record->carried.get(), object);
        EXPECT_EQ(object->carried, 1);
        EXPECT_EQ(list->Count(), 0);
        // Out of reach, or a second frame of the attack: nothing.
        behaviour.DropItem(record);
        object->pickable = 1;
        // The player stands at 100 and 132 is still in reach, so the limit is 32 and includes its
        // end. Moving the object to 132 before the next checks leaves the frame counter, and then
        // the block flag, as the only thing that can refuse.
        object->x = 133;
        EXPECT_FALSE(behaviour.TryPickUp(record));
        object->x = 132;
        s = State(record);
        s.actionFrames = 1;
        record->SetState(s);
        EXPECT_FALSE(behaviour.TryPickUp(record));
        s.actionFrames = 0;
        record->SetState(s);
        behaviour.pickUpBlocked = 1;
        EXPECT_FALSE(behaviour.TryPickUp(record));
        behaviour.pickUpBlocked = 0;
        EXPECT_TRUE(behaviour.TryPickUp(record));

        // The record frees what it holds exactly once.
        GetPlayerManager()->AllocPlayers();
        EXPECT_EQ(gObjectsDeleted, 1);
        list->Clear();
        EXPECT_EQ(gObjectsDeleted, 1);
    });
}

// A light object let go of flies off away from the blow that made the
// player drop it; a heavy one drops straight down.
TEST(CharaBehaviourCarrying, ADroppedHeavyObjectFallsStraightDown) {
    const struct {
        bool heavy;
        std::uint8_t hitFacing;
        float vx;
    } cases[] = {{false, 0, 1}, {false, 1, -1}, {true, 0, 0}, {true, 1, 0}};
    hmtest::RunInChild([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (c.heavy ? "heavy" : "light") << ", struck facing " << int(c.hitFacing));
            GetFieldObjectList()->Clear();
            PlayerRecord* record = Player(100, 200);
            auto* object = new FieldObject();
            object->heavy = c.heavy ? 1 : 0;
            record->SetCarried(object);
            // Written straight into the record's own state, where DropItem reads it.
            record->state.lastHitFacing = c.hitFacing;
            KakutouChara().DropItem(record);
            EXPECT_EQ(object->vx, c.vx);
            // Heavy or light, the object starts with the same small upward speed; only the
            // sideways part is missing from a heavy one.
            EXPECT_EQ(object->vy, -3.0f);
        }
        // The dropped object belongs to the list now, so the last round's is cleared here; earlier
        // ones go at the start of the next round.
        GetFieldObjectList()->Clear();
    });
}

// A press over an object at the feet, in an attack's first frame, picks it
// up only on the ground with the hands free and nobody carried; a heavy
// object is lifted with the heavy pick-up.
TEST(CharaBehaviourCarrying, APressPicksUpOnlyOnTheGroundWithHandsFree) {
    const struct {
        const char* name;
        std::uint8_t airborne;
        std::int16_t partner;
        bool holding, heavyOnTheFloor;
        int action;  // afterwards; 12 (the attack): nothing picked up
    } cases[] = {
        {"standing", 0, -1, false, false, 43},
        {"a heavy object", 0, -1, false, true, 44},
        {"in the air", 1, -1, false, false, 12},
        {"carrying a player", 0, 2, false, false, 12},
        {"holding an object", 0, -1, true, false, 12},
    };
    hmtest::RunInChild([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            FieldObjectList* list = GetFieldObjectList();
            list->Clear();
            PlayerRecord* record = Player(100, 200);
            auto* object = new FieldObject();
            // 10 away from the player and so well within reach, which leaves the player's own
            // condition to decide each case.
            object->x = 110;
            object->z = 200;
            object->pickable = 1;
            object->heavy = c.heavyOnTheFloor ? 1 : 0;
            list->Add(object);
            FieldObject* held = c.holding ? new FieldObject() : nullptr;
            if (held) record->SetCarried(held);
            MotionState s = State(record);
            s.action = 12;
            s.airborne = c.airborne;
            s.partner = c.partner;
            record->SetState(s);
            record->PushInput(0, -1);
            record->PushInput(INPUT_B, -1);
            KakutouChara behaviour;
            // The expected action stands for the whole outcome. 43 or 44 means the object left the
            // field for the hands; 12 means it stays in the list and the hands keep what they had,
            // which is nothing or the object already held.
            EXPECT_EQ(behaviour.TryPickUp(record), c.action != 12);
            EXPECT_EQ(State(record).action, c.action);
            EXPECT_EQ(record->carried.get(), c.action != 12 ? object : held);
            EXPECT_EQ(list->Count(), c.action != 12 ? 0 : 1);
        }
        GetFieldObjectList()->Clear();
    });
}

// SetFacing works on the caller's copy of the state but reaches the partner's record directly
// through the manager. The carrier's own record is never written here, so its caller has to store
// the copy. With partner -1 the copy still turns, and the player carried before keeps its facing.
TEST(CharaBehaviourCarrying, TurningRoundTurnsTheCarriedPlayer) {
    hmtest::RunInChild([] {
        PlayerRecord* record = Player(100, 200);
        PlayerRecord* other = GetPlayerManager()->GetRecord(2);
        other->state.facingRight = 1;
        MotionState s = State(record);
        s.partner = 2;
        CharaBehaviour::SetFacing(s, true);  // unchanged: nothing
        EXPECT_EQ(other->state.facingRight, 1);
        CharaBehaviour::SetFacing(s, false);
        EXPECT_EQ(s.facingRight, 0);
        EXPECT_EQ(other->state.facingRight, 0);
        s.partner = -1;
        CharaBehaviour::SetFacing(s, true);
        EXPECT_EQ(other->state.facingRight, 0);
    });
}

// ---- Ownership --------------------------------------------------------------------

int gBehavioursDeleted = 0;
// Counts its own destructor, so the test can tell a full deletion from one that stops at the root.
class CountedBehaviour : public KakutouChara {
public:
    ~CountedBehaviour() override { ++gBehavioursDeleted; }
};

TEST(CharaBehaviourOwnership, ABehaviourDeletedThroughTheRootRunsItsOwnDestructorAndFreesItsSheets) {
    gBehavioursDeleted = 0;
    std::unique_ptr<CharaBehaviour> behaviour = std::make_unique<CountedBehaviour>();
    // The count and the array have to agree. Rectangles are allocated in the second sheet, so
    // freeing the behaviour has to destroy each element and not just the first.
    behaviour->extraSheetCount = 2;
    behaviour->extraSheets = std::make_unique<SpriteSheet[]>(2);
    behaviour->extraSheets[1].AllocRects(4);
    behaviour.reset();
    EXPECT_EQ(gBehavioursDeleted, 1);  // leaks would show under the sanitiser
}

}  // namespace
