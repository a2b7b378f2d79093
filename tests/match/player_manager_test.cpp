// The player records and the player manager: input histories, the recent-
// hit ring, animation frames, match set-up and the per-frame order of the
// players' steps.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "chara/chara_behaviour.h"
#include "foundation/game_info.h"
#include "foundation/input_devices.h"
#include "match/player_manager.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"

namespace {

static_assert(std::is_trivially_copyable_v<MotionState>, "a motion state is copied as a block");
static_assert(std::is_trivially_copyable_v<TeamRecord>, "team records are copied out and back whole");

TEST(PlayerRecord, InputHistoryKeepsThirtyWordsNewestFirst) {
    PlayerRecord record;
    for (int k = 0; k < kInputHistory; ++k) {
        EXPECT_EQ(record.inputMasks[k], 0);
        EXPECT_EQ(record.inputActions[k], -1);
    }
    for (int word = 1; word <= 31; ++word) record.PushInput(static_cast<std::uint16_t>(word), word % 3 ? -1 : word);
    std::int16_t history[kInputHistory];
    record.GetInputHistory(history);
    for (int k = 0; k < kInputHistory; ++k) {
        EXPECT_EQ(history[k], 31 - k);  // word 1 has been dropped
        EXPECT_EQ(record.inputActions[k], (31 - k) % 3 ? -1 : 31 - k);
    }
    record.PushInput(0x8100, -1);  // the pause bit and a high bit survive as a 16-bit word
    EXPECT_EQ(static_cast<std::uint16_t>(record.inputMasks[0]), 0x8100);
    record.ClearInput();
    EXPECT_EQ(record.inputMasks[5], 0);
    EXPECT_EQ(record.inputActions[5], -1);
}

TEST(PlayerRecord, TheHitRingRemembersTheLastFourIds) {
    PlayerRecord record;
    EXPECT_FALSE(record.WasHitBy(0));  // 0 is never an attack
    EXPECT_FALSE(record.WasHitLastBy(0));
    for (std::int16_t id : {11, 12, 13, 14}) record.PushHitId(id);
    EXPECT_EQ(record.recentHitNext, 0);
    EXPECT_TRUE(record.WasHitLastBy(14));  // the ring wrapped: entry 3 is the last
    EXPECT_FALSE(record.WasHitLastBy(13));
    record.PushHitId(15);
    EXPECT_FALSE(record.WasHitBy(11));
    EXPECT_TRUE(record.WasHitBy(12));
    EXPECT_TRUE(record.WasHitLastBy(15));
}

TEST(PlayerRecord, ADrawTransformIsMadeOnDemandWithScalesOne) {
    PlayerRecord record;
    EXPECT_EQ(record.drawTransform, nullptr);
    SpriteTransform* t = record.GetDrawTransform();
    EXPECT_EQ(t->scaleX, 1.0f);
    EXPECT_EQ(t->scaleY, 1.0f);
    EXPECT_EQ(t->angle, 0.0f);
    EXPECT_EQ(record.GetDrawTransform(), t);
    record.FreeDrawTransform();
    EXPECT_EQ(record.drawTransform, nullptr);
}

AnimationTable Table(std::vector<std::int16_t> durations, std::int16_t loop) {
    AnimationTable table;
    AnimSequence& s = *table.Sequence(1);
    AnimFrame* frames = s.Alloc(static_cast<int>(durations.size()));
    s.loopIndex = loop;
    for (std::size_t i = 0; i < durations.size(); ++i) {
        frames[i].cell = static_cast<std::int16_t>(10 + i);
        frames[i].duration = durations[i];
    }
    return table;
}

int CellAt(const AnimationTable& table, int animId, int tick) {
    MotionState state{};
    state.animId = static_cast<std::int16_t>(animId);
    state.animTick = static_cast<std::int16_t>(tick);
    AnimFrame frame;
    PlayerManager::GetAnimFrame(&frame, state, &table);
    return frame.cell;
}

TEST(PlayerManager, AnimationFramesFollowTheirDurationsAndLoop) {
    // Frames of 3, 2 and 4 ticks, then on from frame 1 (a loop of 6 ticks).
    const AnimationTable table = Table({3, 2, 4}, 1);
    const struct {
        int tick, cell;
    } cases[] = {{0, 10}, {2, 10}, {3, 11}, {4, 11}, {5, 12}, {8, 12}, {9, 11}, {10, 11}, {11, 12},
                 {15, 11}, {9 + 6 * 1000, 11}, {30000, 12}};
    for (const auto& c : cases) EXPECT_EQ(CellAt(table, 1, c.tick), c.cell) << "tick " << c.tick;
    // No such sequence, or one without frames: an empty frame, no reading
    // beyond the table.
    EXPECT_EQ(CellAt(table, 0, 5), 0);
    EXPECT_EQ(CellAt(table, 2, 5), 0);
    EXPECT_EQ(CellAt(table, -1, 5), 0);
    // A loop whose frames all last 0 ticks ends on a frame instead of turning for ever.
    const AnimationTable still = Table({2, 0}, 1);
    EXPECT_EQ(CellAt(still, 1, 30000), 11);
}

TEST(PlayerManager, HurtRectanglesAreMirroredForPlayersFacingLeft) {
    AnimFrame frame{};
    frame.hurtBox = {-5, -60, 15, 0};
    MotionState state{};
    state.x = 100.9f;
    state.y = -10.5f;
    std::int32_t rect[4];
    state.facingRight = 1;
    PlayerManager::HurtRect(rect, frame, state);
    EXPECT_EQ(std::vector<std::int32_t>(rect, rect + 4), (std::vector<std::int32_t>{95, -70, 115, -10}));
    state.facingRight = 0;
    PlayerManager::HurtRect(rect, frame, state);
    EXPECT_EQ(std::vector<std::int32_t>(rect, rect + 4), (std::vector<std::int32_t>{85, -70, 105, -10}));
}

// ---- Match set-up ------------------------------------------------------------------

// A field object that counts its deletions.
int gDeleted = 0;
class CountedObject : public FieldObject {
public:
    ~CountedObject() override { ++gDeleted; }
};

// Inside a child: the devices and the settings, a programme of one event
// (scene id 6 race or 9 fight), and teams whose member 1 plays.
void StartProgramme(int eventScene, int humans) {
    titletest::StartGame();
    GameInfo* info = GetGameInfo();
    info->eventScene[0] = static_cast<std::int16_t>(eventScene);
    info->progress.eventIndex = 0;
    info->humanPlayers = static_cast<std::int16_t>(humans);
    PlayerManager* manager = GetPlayerManager();
    manager->Reset();
    for (int i = 0; i < kPlayerCount; ++i) {
        TeamRecord& team = manager->teams[i];
        team.activeMember = 1;
        team.members[1].rosterIndex = static_cast<std::int16_t>(i);
        team.members[1].playerIndex = static_cast<std::int16_t>(i);
        team.members[1].hitPoints = static_cast<std::int16_t>(100 + i);
        team.members[1].maxHitPoints = 200;
    }
}

TEST(PlayerManagerMatch, AResetProgrammeHasEmptyTeamsAndNoBehaviours) {
    hmtest::RunInChild([] {
        StartProgramme(9, 4);
        PlayerManager* manager = GetPlayerManager();
        manager->teams[2].members[3].keptObject = new CountedObject();
        manager->SetupMatch();
        gDeleted = 0;
        manager->Reset();
        EXPECT_EQ(gDeleted, 1);  // the kept object went with its team
        for (int i = 0; i < kPlayerCount; ++i) {
            EXPECT_EQ(manager->GetBehaviour(i), nullptr);
            const TeamRecord& team = manager->teams[i];
            for (const CharaProfile& m : team.members) {
                EXPECT_EQ(m.rosterIndex, -1);
                EXPECT_EQ(m.hitPoints, 0);
                EXPECT_EQ(m.keptObject, nullptr);
            }
            for (int k = 0; k < 5; ++k) {
                EXPECT_EQ(team.memberPoints[k], 0);
                EXPECT_EQ(team.memberMatches[k], 0);
            }
            EXPECT_EQ(team.activeMember, 0);
        }
    });
}

struct SetupCase {
    int scene;
    int humans;
    float x[4], z[4];
    int facingRight[4];
};

const SetupCase kSetups[] = {
    {9, 1, {208, 238, 548, 518}, {233, 163, 233, 163}, {1, 1, 0, 0}},
    {9, 4, {208, 238, 548, 518}, {233, 163, 233, 163}, {1, 1, 0, 0}},
    {6, 2, {-48, -48, -48, -48}, {224, 264, 304, 344}, {1, 1, 1, 1}},
};

TEST(PlayerManagerMatch, SetupPlacesTheActiveMembersAtTheStarts) {
    for (const SetupCase& c : kSetups) {
        SCOPED_TRACE("scene " + std::to_string(c.scene) + ", humans " + std::to_string(c.humans));
        hmtest::RunInChild([&c] {
            StartProgramme(c.scene, c.humans);
            PlayerManager* manager = GetPlayerManager();
            manager->SetupMatch();
            for (int i = 0; i < kPlayerCount; ++i) {
                MotionState s;
                manager->GetState(&s, i);
                EXPECT_EQ(s.x, c.x[i]);
                EXPECT_EQ(s.y, 0.0f);
                EXPECT_EQ(s.z, c.z[i]);
                EXPECT_EQ(s.facingRight, c.facingRight[i]);
                EXPECT_EQ(s.inPlay, 1);
                EXPECT_EQ(s.hitPoints, 100.0f + i);
                EXPECT_EQ(s.downFrames, -1);
                EXPECT_EQ(s.partner, -1);
                EXPECT_EQ(s.tint, 0xFFFFFFFFu);
                CharaProfile p;
                manager->GetProfile(&p, i);
                EXPECT_EQ(p.rosterIndex, i);
                EXPECT_NE(manager->GetBehaviour(i), nullptr);
                PlayerRecord* record = manager->GetRecord(i);
                ASSERT_NE(record->animations, nullptr);
                EXPECT_EQ(record->animations->count, 47);
                EXPECT_EQ(record->cpu != nullptr, i >= c.humans);
            }
        });
    }
}

TEST(PlayerManagerMatch, KeptObjectsComeBackCarriedAndOldOnesAreDestroyed) {
    hmtest::RunInChild([] {
        StartProgramme(9, 4);
        PlayerManager* manager = GetPlayerManager();
        auto* kept = new CountedObject();
        manager->teams[1].members[1].keptObject = kept;
        manager->SetupMatch();
        PlayerRecord* record = manager->GetRecord(1);
        EXPECT_EQ(record->carried.get(), kept);
        EXPECT_EQ(kept->carried, 1);
        EXPECT_EQ(manager->teams[1].members[1].keptObject, nullptr);
        EXPECT_EQ(record->profile.keptObject, nullptr);  // the record's copy owns nothing
        EXPECT_EQ(manager->CountCarried(), 1);

        // An object still carried at the next set-up does not survive it.
        gDeleted = 0;
        manager->SetupMatch();
        EXPECT_EQ(gDeleted, 1);
        EXPECT_EQ(manager->CountCarried(), 0);

        // Fresh records for the next match: the same four records, emptied.
        record->SetCarried(new CountedObject());
        record->AddHitNotice(new AttackBox());
        record->gaugeTrail.push_back({});
        gDeleted = 0;
        manager->AllocPlayers();
        EXPECT_EQ(manager->GetRecord(1), record);
        EXPECT_EQ(gDeleted, 1);
        EXPECT_EQ(record->carried, nullptr);
        EXPECT_EQ(record->hitNotices, nullptr);
        EXPECT_TRUE(record->gaugeTrail.empty());
        EXPECT_EQ(record->animations, nullptr);
        EXPECT_EQ(record->state.partner, -1);
        EXPECT_EQ(record->state.lastAttackId, -1);
    });
}

// The next match of an event starts every record afresh, whatever the last
// one left in it: the gauge's draining trail, undelivered hit notices, the
// input history, a draw transform and the whole motion state, points and
// the race's flags among it.
TEST(PlayerManagerMatch, TheNextMatchStartsFromCleanRecords) {
    for (const int scene : {9, 6}) {
        SCOPED_TRACE(scene);
        hmtest::RunInChild([scene] {
            StartProgramme(scene, 2);
            PlayerManager* manager = GetPlayerManager();
            manager->SetupMatch();
            for (int i = 0; i < kPlayerCount; ++i) {
                PlayerRecord* record = manager->GetRecord(i);
                MotionState s;
                record->GetState(&s);
                CharaBehaviour::PushGaugeTrail(record, s, 12.0f + i);
                CharaBehaviour::PushGaugeTrail(record, s, 3.0f);
                record->AddHitNotice(new AttackBox());
                record->PushInput(INPUT_A | INPUT_RIGHT, 16);
                record->GetDrawTransform()->scaleX = 2.0f;
                s.matchPoints = static_cast<std::int16_t>(40 + i);
                s.pendingPoints = 5;
                s.pointsShown = 5;
                s.pointsAge = 9;
                s.place = 2;
                s.finished = s.leftField = s.struckByLightning = 1;
                s.inPlay = 0;
                s.hitStatus = 2;
                s.action = 28;
                s.actionFrames = 77;
                s.partner = static_cast<std::int16_t>(3 - i);
                s.tint = 0x80FF0000u;
                record->SetState(s);
            }
            manager->SetupMatch();
            for (int i = 0; i < kPlayerCount; ++i) {
                SCOPED_TRACE(i);
                PlayerRecord* record = manager->GetRecord(i);
                EXPECT_TRUE(record->gaugeTrail.empty());
                EXPECT_EQ(record->hitNotices, nullptr);
                EXPECT_EQ(record->inputMasks[0], 0);
                EXPECT_EQ(record->inputActions[0], -1);
                EXPECT_EQ(record->drawTransform, nullptr);
                const MotionState& s = record->state;
                EXPECT_EQ(s.matchPoints, 0);
                EXPECT_EQ(s.pendingPoints, 0);
                EXPECT_EQ(s.pointsShown, 0);
                EXPECT_EQ(s.pointsAge, 0);
                EXPECT_EQ(s.place, 0);
                EXPECT_EQ(s.finished + s.leftField + s.struckByLightning, 0);
                EXPECT_EQ(s.inPlay, 1);
                EXPECT_EQ(s.hitStatus, 0);
                EXPECT_EQ(s.action, 0);
                EXPECT_EQ(s.actionFrames, 0);
                EXPECT_EQ(s.partner, -1);
                EXPECT_EQ(s.tint, 0xFFFFFFFFu);
            }
        });
    }
}

TEST(PlayerManagerMatch, IndicesOutsideTheFourPlayersDoNothing) {
    hmtest::RunInChild([] {
        StartProgramme(9, 4);
        PlayerManager* manager = GetPlayerManager();
        manager->SetupMatch();
        MotionState s{};
        s.x = 12345;
        for (int i : {-1, 4, 100}) {
            manager->SetState(s, i);
            manager->GetState(&s, i);
            EXPECT_EQ(s.x, 12345.0f);
            EXPECT_EQ(manager->GetRecord(i), nullptr);
            EXPECT_EQ(manager->GetBehaviour(i), nullptr);
        }
        for (int i = 0; i < kPlayerCount; ++i) {
            manager->GetState(&s, i);
            EXPECT_NE(s.x, 12345.0f);
        }
    });
}

// ---- The per-frame order ------------------------------------------------------------

std::vector<std::string> gLog;

void Log(const std::string& line) { gLog.push_back(line); }

class RecordingBehaviour : public CharaBehaviour {
public:
    explicit RecordingBehaviour(int index) : index_(index) {}
    int ChooseAction(PlayerRecord* record) override {
        Log("choose " + std::to_string(index_) + " " + std::to_string(record->inputMasks[0]));
        return choice;
    }
    void RunAction(PlayerRecord*, PlayerRecord*, int action, int context) override {
        Log("run " + std::to_string(index_) + " " + std::to_string(action) + " " + std::to_string(context));
    }
    void EndFrame(PlayerRecord*, PlayerRecord*) override { Log("end " + std::to_string(index_)); }
    void ReceiveHit(PlayerRecord* record, PlayerRecord* players, AttackBox* box, const std::int32_t* hurt) override {
        Log(std::string(hurt ? "box " : "notice ") + std::to_string(index_) + " " + std::to_string(box->attackId));
        if (onHit) onHit(record, players, box);
    }
    void LateUpdate(PlayerRecord*) override { Log("late " + std::to_string(index_)); }

    int choice = -1;
    std::function<void(PlayerRecord*, PlayerRecord*, AttackBox*)> onHit;

private:
    int index_;
};

class ScriptedCPU : public CPUController {
public:
    ScriptedCPU(int index, std::uint16_t word, std::int32_t request) : index_(index), word_(word), request_(request) {}
    std::uint16_t Think(std::int32_t* action, PlayerRecord* record, PlayerRecord*) override {
        // The controller is asked before this frame's word is pushed, with
        // a request that starts at -1 for every player.
        Log("think " + std::to_string(index_) + " " + std::to_string(*action) + " " +
            std::to_string(record->inputMasks[0]));
        *action = request_;
        return word_;
    }

private:
    int index_;
    std::uint16_t word_;
    std::int32_t request_;
};

// A fight with one person (player 0 on the keyboard) and three computer
// players whose behaviours and controllers write what they are asked.
RecordingBehaviour* Recorders[kPlayerCount];

void StartRecordedMatch() {
    StartProgramme(9, 1);
    PlayerManager* manager = GetPlayerManager();
    manager->SetupMatch();
    for (int i = 0; i < kPlayerCount; ++i) {
        auto behaviour = std::make_unique<RecordingBehaviour>(i);
        Recorders[i] = behaviour.get();
        manager->behaviours[i] = std::move(behaviour);
        if (i > 0) manager->GetRecord(i)->cpu = std::make_unique<ScriptedCPU>(i, 0x10 * i, i == 2 ? 59 : -1);
    }
    gLog.clear();
}

TEST(PlayerManagerFrame, InputComesBeforeEachPlayersChoiceAndRun) {
    hmtest::RunInChild([] {
        StartRecordedMatch();
        PlayerManager* manager = GetPlayerManager();
        Recorders[1]->choice = 7;
        MotionState s;
        manager->GetState(&s, 3);
        s.inPlay = 0;
        manager->SetState(s, 3);
        titletest::Keys({GetGameInfo()->keys[0].keyRight});
        GetInputDevices()->Poll();
        manager->GetRecord(2)->PushInput(0x55, -1);  // last frame's word

        manager->UpdateInput(true, 5);
        const std::vector<std::string> expected = {
            "choose 0 8",  "run 0 -1 5",       // the keyboard's right
            "think 1 -1 0", "choose 1 16", "run 1 7 5",
            "think 2 -1 85", "choose 2 32", "run 2 -1 5",
            "think 3 -1 0", "run 3 -1 5",     // out of play: no choice, the inactive handler
        };
        EXPECT_EQ(gLog, expected);
        EXPECT_EQ(manager->GetRecord(2)->inputActions[0], 59);
        EXPECT_EQ(manager->GetRecord(2)->inputMasks[1], 0x55);
        EXPECT_EQ(manager->GetRecord(1)->inputActions[0], -1);

        // Without polling every word is 0 and no controller is asked.
        gLog.clear();
        manager->UpdateInput(false, 0);
        EXPECT_EQ(gLog.front(), "choose 0 0");
        for (const std::string& line : gLog) EXPECT_NE(line.rfind("think", 0), 0u) << line;

        // While paused only the person's keys go into the history.
        gLog.clear();
        manager->FeedPadInput();
        EXPECT_TRUE(gLog.empty());
        EXPECT_EQ(manager->GetRecord(0)->inputMasks[0], 8);
        EXPECT_EQ(manager->GetRecord(1)->inputMasks[0], 0);  // from the unpolled frame

        gLog.clear();
        manager->EndFrameAll();
        manager->LateUpdateAll();
        EXPECT_EQ(gLog, (std::vector<std::string>{"end 0", "end 1", "end 2", "late 0", "late 1", "late 2"}));
    });
}

// With one to four people at keys of their own, each person's word goes
// into that person's own history, polled or fed while paused, and each
// computer's word comes from its controller, never from its seat's keys.
TEST(PlayerManagerFrame, EachPersonsKeysGoIntoTheirOwnHistory) {
    for (int humans = 1; humans <= 4; ++humans) {
        SCOPED_TRACE(testing::Message() << humans << " people");
        hmtest::RunInChild([humans] {
            StartProgramme(9, humans);
            PlayerManager* manager = GetPlayerManager();
            manager->SetupMatch();
            for (int i = 0; i < kPlayerCount; ++i) {
                manager->behaviours[i] = std::make_unique<RecordingBehaviour>(i);
                if (i >= humans) manager->GetRecord(i)->cpu = std::make_unique<ScriptedCPU>(i, 0x10 * i, -1);
            }
            titletest::GiveEverySeatItsOwnKeys();
            // Seat i holds its up, down, left or right: a word of its own.
            platform::headless::ClearKeyboard();
            for (int i = 0; i < kPlayerCount; ++i) platform::headless::SetKey(titletest::kSeatKeys[i][i], true);
            GetInputDevices()->Poll();
            const auto newest = [manager](int i) { return manager->GetRecord(i)->inputMasks[0]; };
            manager->UpdateInput(true, 0);
            for (int i = 0; i < kPlayerCount; ++i)
                EXPECT_EQ(newest(i), i < humans ? 1 << i : 0x10 * i) << "player " << i;
            manager->UpdateInput(false, 0);
            manager->FeedPadInput();
            for (int i = 0; i < kPlayerCount; ++i) {
                EXPECT_EQ(newest(i), i < humans ? 1 << i : 0) << "player " << i << ", fed";
                EXPECT_EQ(manager->GetRecord(i)->inputMasks[1], i < humans ? 0 : 0x10 * i)
                    << "player " << i << ", the unpolled word or, fed nothing, the polled one";
            }
        });
    }
}

AttackBox* Box(std::int16_t id, std::int32_t kind, float x0, float x1) {
    auto* box = new AttackBox();
    box->attackId = id;
    box->kind = kind;
    box->x0 = x0;
    box->x1 = x1;
    box->y0 = -100;
    box->y1 = 0;
    box->z0 = 0;
    box->z1 = 400;
    return box;
}

TEST(PlayerManagerFrame, HitTestDeliversNoticesThenBoxesPlayerByPlayer) {
    hmtest::RunInChild([] {
        StartRecordedMatch();
        PlayerManager* manager = GetPlayerManager();
        AttackList* list = GetAttackList();
        list->Clear();
        // Players stand at x 208, 238, 548 and 518 with 24-wide hurt boxes.
        list->Add(Box(1, 0, 200, 250));  // over players 0 and 1
        list->Add(Box(2, 1, 500, 560));  // kind 1 over players 2 and 3
        list->Add(Box(3, 0, 500, 560));
        manager->GetRecord(3)->PushHitId(3);  // player 3 was hit by box 3 already...
        manager->GetRecord(3)->PushHitId(2);  // ...and by box 2, which is tested anyway
        manager->GetRecord(1)->AddHitNotice(Box(40, 0, 0, 0));
        manager->GetRecord(1)->AddHitNotice(Box(41, 0, 0, 0));
        // Player 0's handler moves player 1 away: player 1's test sees it.
        Recorders[0]->onHit = [](PlayerRecord*, PlayerRecord* players, AttackBox*) { players[1].state.x = 900; };
        // A notice queued while notices are delivered comes behind them in
        // the same pass.
        Recorders[1]->onHit = [](PlayerRecord* record, PlayerRecord*, AttackBox* box) {
            if (box->attackId == 40) record->AddHitNotice(Box(42, 0, 0, 0));
        };

        manager->HitTest();
        const std::vector<std::string> expected = {
            "box 0 1", "notice 1 40", "notice 1 41", "notice 1 42", "box 2 2", "box 2 3", "box 3 2",
        };
        EXPECT_EQ(gLog, expected);
        EXPECT_EQ(manager->GetRecord(1)->hitNotices, nullptr);
        gLog.clear();
        Recorders[0]->onHit = nullptr;
        // A handler that queues a notice on every delivery never holds up
        // the hit test: the rest wait for the next one.
        Recorders[1]->onHit = [](PlayerRecord* record, PlayerRecord*, AttackBox*) {
            record->AddHitNotice(Box(43, 0, 0, 0));
        };
        manager->GetRecord(1)->AddHitNotice(Box(43, 0, 0, 0));
        manager->HitTest();
        EXPECT_EQ(gLog[0], "box 0 1");
        EXPECT_GT(gLog.size(), 2u);
        EXPECT_NE(manager->GetRecord(1)->hitNotices, nullptr);
        Recorders[1]->onHit = nullptr;
        manager->GetRecord(1)->hitNotices.reset();
        list->Clear();
    });
}

}  // namespace

namespace {

// A box whose attack already hit a player (its id among the last four the
// player remembers) passes that player by, whatever its kind but kind 1,
// which is handed to the player's hit rules again every step; a player it
// did not hit yet gets it in every case.  After four newer hits the id is
// forgotten and the box hits again.
TEST(PlayerManagerFrame, OnlyKindOneBoxesReachAPlayerTheirAttackHitAlready) {
    hmtest::RunInChild([] {
        StartRecordedMatch();
        PlayerManager* manager = GetPlayerManager();
        AttackList* list = GetAttackList();
        list->Clear();
        for (std::int32_t kind = 0; kind <= 12; ++kind) {
            SCOPED_TRACE(kind);
            manager->GetRecord(0)->PushHitId(50);
            list->Add(Box(50, kind, 200, 250));  // over players 0 and 1
            gLog.clear();
            manager->HitTest();
            const bool again = std::find(gLog.begin(), gLog.end(), "box 0 50") != gLog.end();
            EXPECT_EQ(again, kind == 1);
            EXPECT_NE(std::find(gLog.begin(), gLog.end(), "box 1 50"), gLog.end());
            list->DeleteAll();
        }
        const struct {
            int newer;
            bool hits;
        } depths[] = {{0, false}, {3, false}, {4, true}};
        for (const auto& d : depths) {
            SCOPED_TRACE(d.newer);
            PlayerRecord* record = manager->GetRecord(0);
            record->PushHitId(70);
            for (int k = 0; k < d.newer; ++k) record->PushHitId(static_cast<std::int16_t>(100 + k));
            list->Add(Box(70, 0, 200, 250));
            gLog.clear();
            manager->HitTest();
            EXPECT_EQ(std::find(gLog.begin(), gLog.end(), "box 0 70") != gLog.end(), d.hits);
            list->DeleteAll();
        }
        list->Clear();
    });
}

}  // namespace
