// The race scene on the generated data: places and points, the clock and
// its lightning, runners left behind the view, and a scripted race through
// all thirteen sections to the results and the scores, run twice with the
// same pictures and results.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "chara/chara_open.h"
#include "chara/cpu_controller.h"
#include "chara/race_cpu_data.h"
#include "chara/race_variants.h"
#include "foundation/game_info.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/stream_sound.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "match/race_scene.h"
#include "match/stage_set.h"
#include "match/supply_items.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/sound/dsound.h"
#include "platform/d3d/draw_record.h"
#include "platform/sound/headless_audio.h"
#include "tests/chara/race_runner_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/kept_items.h"
#include "tests/match/pause_closing.h"
#include "tests/support/harness.h"

namespace {

// A programme of one race; the first `humans` seats people, the others
// computer runners, each seat playing its roster index.
void SetUpProgramme(int humans = 1, const std::array<int, 4>& rosters = {0, 1, 2, 3}) {
    GameInfo* info = GetGameInfo();
    info->eventScene[0] = 6;
    info->eventScene[1] = 9;
    info->eventMatches[0] = 1;
    info->progress = GameProgress{};
    info->progress.scoreRate = 1.0f;
    info->humanPlayers = humans;
    PlayerManager* manager = GetPlayerManager();
    manager->Reset();
    for (int i = 0; i < 4; ++i) {
        TeamRecord& team = manager->teams[i];
        CharaOpen().GetProfile(&team.members[0], rosters[i]);
        team.members[0].playerIndex = static_cast<std::int16_t>(i);
        team.members[0].hitPoints = team.members[0].maxHitPoints;
    }
    manager->AllocPlayers();
    GetAttackList()->Clear();
    GetFieldObjectList()->Clear();
    GetStageSet()->Destroy();
    GetRaceCPUDataSet()->Destroy();
}

// The tests of one runner keep the computer seats standing still: a base
// controller presses nothing.
void StandComputerSeats() {
    PlayerManager* manager = GetPlayerManager();
    for (int i = 1; i < 4; ++i) manager->players[i].cpu = std::make_unique<CPUController>();
}

void WithRace(const std::function<void(RaceScene&)>& body, const std::array<int, 4>& rosters = {0, 1, 2, 3}) {
    titletest::DataFolder();
    hmtest::RunInChild([&body, &rosters] {
        titletest::StartTitle();
        SetUpProgramme(1, rosters);
        RaceScene scene;
        ASSERT_EQ(scene.Run(), 0);  // the load
        ASSERT_EQ(scene.subState, RaceScene::kStart);
        StandComputerSeats();
        body(scene);
    });
}

MotionState State(int i) {
    MotionState s;
    GetPlayerManager()->GetState(&s, i);
    return s;
}

void Edit(int i, const std::function<void(MotionState&)>& change) {
    MotionState s = State(i);
    change(s);
    GetPlayerManager()->SetState(s, i);
}

// Every runner on the course, none placed, no points, at x 200.
void Runners(RaceScene& scene, int section) {
    scene.subState = RaceScene::kRace;
    scene.section = static_cast<std::int16_t>(section);
    scene.sectionTimer = 3000;
    for (int i = 0; i < 4; ++i)
        Edit(i, [&](MotionState& s) {
            s.inPlay = 1;
            s.place = 0;
            s.finished = s.leftField = s.struckByLightning = 0;
            s.matchPoints = s.pendingPoints = s.pointsShown = 0;
            s.x = 200;
            s.y = 0;
            s.z = 250;
        });
}

// Player i past the section's goal in the next frame.
void PastTheGoal(RaceScene& scene, int i = 0) {
    D3DXVECTOR3 goal;
    bool heightFlag, depthFlag;
    scene.GetGoal(&goal, &heightFlag, &depthFlag);
    Edit(i, [&](MotionState& s) {
        s.x = goal.x + 1;
        s.y = heightFlag ? goal.y : 0;
        s.z = depthFlag ? goal.z : 250;
    });
}

// The first k places taken, by players 3, 2, ... in that order.
void AlreadyFinished(int k) {
    for (int n = 0; n < k; ++n)
        Edit(3 - n, [&](MotionState& s) {
            s.finished = 1;
            s.place = static_cast<std::int16_t>(n + 1);
        });
}

struct PlaceCase {
    const char* name;
    int section;
    std::vector<int> crossing;  // players past the goal this frame
    std::vector<int> gone;      // players that left the field
    int alreadyFinished;        // runners finished before, from player 3 down
    int place[4];
    int points[4];
};

TEST(RaceScene, PlacesAndPointsAsATable) {
    const PlaceCase cases[] = {
        {"two in the same frame share the place", 0, {0, 1}, {}, 0, {1, 1, 0, 0}, {20, 20, 0, 0}},
        {"second behind a finisher", 3, {0}, {}, 1, {2, 0, 0, 1}, {10, 0, 0, 0}},
        {"fourth in section 11", 11, {0}, {}, 3, {4, 3, 2, 1}, {1, 0, 0, 0}},
        {"first of the last section", 12, {2}, {}, 0, {0, 0, 1, 0}, {0, 0, 100, 0}},
        {"leaving gives a place from the back, no points", 5, {}, {1}, 0, {0, 4, 0, 0}, {0, 0, 0, 0}},
        {"leaving the last section scores its place", 12, {}, {1}, 0, {0, 4, 0, 0}, {0, 10, 0, 0}},
        {"everyone gone at once", 12, {}, {0, 1, 2, 3}, 0, {1, 1, 1, 1}, {100, 100, 100, 100}},
    };
    WithRace([&](RaceScene& scene) {
        for (const PlaceCase& c : cases) {
            SCOPED_TRACE(c.name);
            Runners(scene, c.section);
            // The points of the sections before, and of blows and tokens.
            const std::int16_t before[4] = {35, -10, 120, 6};
            for (int i = 0; i < 4; ++i) Edit(i, [&](MotionState& s) { s.matchPoints = before[i]; });
            AlreadyFinished(c.alreadyFinished);
            for (int i : c.crossing) PastTheGoal(scene, i);
            for (int i : c.gone) Edit(i, [](MotionState& s) { s.leftField = 1; });
            titletest::Frame(scene);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(State(i).place, c.place[i]) << "player " << i;
                EXPECT_EQ(State(i).matchPoints, before[i] + c.points[i]) << "player " << i;
            }
            if (!c.crossing.empty()) {
                EXPECT_EQ(scene.sectionTimer, 599);  // held at 600, then counted
            }
        }
    });
}

// A runner exactly on the goal line has not passed it; a section with a
// depth limit wants the runner at or before it.  Only a runner still in the
// race passes: not one out of play (a knock-out leaves it 10000 up, over
// every height limit), off the field, or knocked out.
TEST(RaceScene, GoalLinesAndTheirLimits) {
    RaceScene scene;
    MotionState s{};
    s.inPlay = 1;
    s.hitPoints = 50;
    struct Case {
        int section;
        float x, y, z;
        bool passed;
    };
    const Case cases[] = {
        {0, 1280, 0, 250, false}, {0, 1281, 0, 250, true},    {6, 700, -300, 312, true},
        {6, 700, 0, 313, false},  {9, 300, -448, 672, true},  {9, 300, -447, 600, false},
        {4, 1271, -112, 392, true}, {4, 1271, -100, 392, false},
    };
    for (const Case& c : cases) {
        scene.section = static_cast<std::int16_t>(c.section);
        s.finished = 0;
        s.x = c.x;
        s.y = c.y;
        s.z = c.z;
        EXPECT_EQ(scene.CheckGoal(s), c.passed) << c.section << " " << c.x;
        EXPECT_EQ(s.finished, c.passed ? 1 : 0);
        EXPECT_FALSE(scene.CheckGoal(s) && c.passed);  // once only
    }
    const struct {
        const char* name;
        std::uint8_t inPlay, leftField;
        int action;
        float hitPoints, y;
        bool passed;
    } runners[] = {
        {"out of play, 10000 up", 0, 0, 0, 20, -10000, false},
        {"off the field", 1, 1, 65, 50, -112, false},
        {"fading", 1, 0, 61, -3, -112, false},
        {"flying with no points left", 1, 0, 31, 0, -112, false},
        {"lying with no points left", 1, 0, 33, -3, -112, false},
        {"flying with points left", 1, 0, 31, 5, -112, true},
        {"dashing on with no points left", 1, 0, 3, 0, -112, true},
    };
    scene.section = 4;
    for (const auto& r : runners) {
        SCOPED_TRACE(r.name);
        s.finished = 0;
        s.inPlay = r.inPlay;
        s.leftField = r.leftField;
        s.action = r.action;
        s.hitPoints = r.hitPoints;
        s.x = 1300;
        s.y = r.y;
        s.z = 300;
        EXPECT_EQ(scene.CheckGoal(s), r.passed);
        EXPECT_EQ(s.finished, r.passed ? 1 : 0);
    }
    D3DXVECTOR3 p;
    scene.section = 9;
    ASSERT_TRUE(scene.GetDropPoint(&p, 3));
    EXPECT_EQ(p.z, 0.75f);
    EXPECT_FALSE(scene.GetDropPoint(&p, 12));
    EXPECT_FALSE(scene.GetDropPoint(&p, -1));
}

// The camera follows the leader to the right only, up to the section's
// limit; section 1 ramps up from -96 to 0 and section 9 climbs 4 a frame to
// the band of the highest runner; neither ever moves back.
TEST(RaceScene, TheCameraFollowsTheLeaderAndNeverMovesBack) {
    struct Step {
        float leaderX, topY;  // the leader's x, the highest runner's y
        float x, y;           // the camera afterwards
    };
    struct Case {
        int section;
        Camera start;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {0, {0, 0}, {{300, 0, 0, 0}, {700, 0, 300, 0}, {500, 0, 300, 0}, {2000, 0, 960, 0}}},
        {1,
         {0, -96},
         {{192, 0, 0, -96}, {576, 0, 176, -48}, {300, 0, 176, -48}, {960, 0, 560, 0}}},
        {3, {0, 0}, {{1500, 0, 640, 32}}},
        {9,
         {0, 512},
         {{100, -500, 0, 508}, {100, -500, 0, 504}, {100, -100, 0, 504}, {100, -300, 0, 500}}},
        {9, {0, 66}, {{100, -500, 0, 64}, {100, -500, 0, 64}, {100, -200, 0, 64}}},
    };
    // Each case again with the runners moved on by one seat, two and three,
    // so that the first runner too leads, climbs highest or is out of play.
    for (int turn = 0; turn < 4; ++turn) {
        const int leader = (1 + turn) % 4, highest = (2 + turn) % 4, out = (3 + turn) % 4;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "section " << c.section << ", runners moved on by " << turn);
            RaceScene scene;
            scene.section = static_cast<std::int16_t>(c.section);
            scene.camera = c.start;
            MotionState states[4] = {};
            for (int i = 0; i < 4; ++i) {
                states[i].inPlay = 1;
                states[i].x = 10;
                states[i].y = 0;
            }
            states[out].inPlay = 0;
            states[out].x = 5000;  // out of play: neither leads nor counts as highest
            states[out].y = -5000;
            for (const Step& step : c.steps) {
                SCOPED_TRACE(step.leaderX);
                states[leader].x = step.leaderX;
                states[highest].y = step.topY;
                scene.UpdateCamera(states);
                EXPECT_NEAR(scene.camera.x, step.x, 1e-3f);
                EXPECT_NEAR(scene.camera.y, step.y, 1e-3f);
            }
        }
    }
}

TEST(RaceScene, TheClockRunsOutIntoLightningAndPlacesByPosition) {
    WithRace([](RaceScene& scene) {
        scene.subState = RaceScene::kRace;
        scene.sectionTimer = 0;
        const float xs[4] = {300, 100, 400, 200};
        for (int i = 0; i < 4; ++i) Edit(i, [&](MotionState& s) { s.x = xs[i]; });
        titletest::Frame(scene);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(State(i).struckByLightning, 1) << i;
            EXPECT_EQ(State(i).matchPoints, -10) << i;  // struck once
        }
        // The clock shows 0 from the digit strip of the last ten seconds.
        const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
        EXPECT_EQ(f.Of("gauge.bmp", 493, 170, 11, 14).size(), 1u);
        int frames = 0;
        while (scene.subState == RaceScene::kRace && frames++ < 100) titletest::Frame(scene);
        EXPECT_EQ(frames, 61);  // on to the forced end at -61
        EXPECT_EQ(scene.subState, RaceScene::kNextSection);
        const int places[4] = {2, 4, 1, 3};  // by increasing x from the back
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(State(i).place, places[i]) << i;
            EXPECT_EQ(State(i).matchPoints, -10) << i;
        }
    });
}

// A runner knocked out as the clock runs out (fading, or flying from the
// blow that took its last hit points) is out, not on the course: the bolt
// passes it by and it loses no points, going out with the last place.  One
// standing on with no hit points left is still running, and is struck.
TEST(RaceScene, TheClocksBoltPassesARunnerKnockedOutBy) {
    const struct {
        const char* name;
        bool fading;
    } cases[] = {
        {"fading", true},
        {"flying with no points left", false},
    };
    WithRace([&cases](RaceScene& scene) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Runners(scene, 0);
            scene.sectionTimer = 0;
            AlreadyFinished(2);
            Edit(1, [](MotionState& s) {
                s.hitPoints = 0;
                s.action = 0;
                s.actionFrames = 0;
            });
            Edit(0, [](MotionState& s) {
                s.x = 600;
                s.hitPoints = 0;
                s.action = 0;
                s.actionFrames = 0;
                s.hitStatus = 0;
            });
            PlayerManager* manager = GetPlayerManager();
            if (c.fading) {
                manager->RunActionOf(61, 0);
            } else {
                AttackBox blow;
                blow.knockDown = 1;
                blow.noDamage = 1;
                blow.knockX = 1;
                blow.knockY = -3;
                manager->behaviours[0]->ReceiveHit(manager->GetRecord(0), manager->players.get(), &blow, nullptr);
                ASSERT_EQ(State(0).action, 31);
            }
            int frames = 0;
            while (State(0).inPlay && frames++ < 100) titletest::Frame(scene);
            ASSERT_EQ(State(0).inPlay, 0);
            titletest::Frame(scene);  // placed in the next frame
            EXPECT_EQ(State(0).struckByLightning, 0);
            EXPECT_EQ(State(0).matchPoints, 0);
            EXPECT_EQ(State(0).place, 4);
            EXPECT_EQ(State(1).struckByLightning, 1);
            EXPECT_EQ(State(1).matchPoints, -10);
        }
    });
}

// A runner struck as the clock runs out takes the bolt's blow, whether the
// pause menu opens in that frame or not: under the menu the bolt waits, and
// strikes once it closes, each runner once.
TEST(RaceScene, TheClocksBoltStrikesAlsoThroughAPauseOpenedAsItRunsOut) {
    const struct {
        const char* name;
        int pausedFrames;  // -1 no pause
    } cases[] = {{"no pause", -1}, {"the menu open for a frame", 1}, {"paused for 30 frames", 30}};
    WithRace([&](RaceScene& scene) {
        titletest::GiveEverySeatItsOwnKeys();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Runners(scene, 0);
            GetEffectManager()->Clear();
            for (int i = 0; i < 4; ++i)
                Edit(i, [&](MotionState& s) {
                    s.x = 200.0f + 150.0f * static_cast<float>(i);
                    s.action = 0;
                    s.actionFrames = 0;
                    s.hitStatus = 0;  // the case before knocked everybody down
                    s.airborne = 0;
                    s.hitPoints = 100;
                });
            scene.sectionTimer = 1;
            titletest::Keys({});
            titletest::Frame(scene);
            ASSERT_EQ(scene.sectionTimer, 0) << "runs out in the next frame";
            if (c.pausedFrames >= 0) {
                titletest::SeatKeys(3, {titletest::kSeatPause});
                titletest::Frame(scene);
                ASSERT_TRUE(scene.pauseMenu->paused);
                titletest::Keys({});
                for (int k = 0; k < c.pausedFrames; ++k) titletest::Frame(scene);
                for (int i = 0; i < 4; ++i) EXPECT_EQ(State(i).hitPoints, 100.0f) << "runner " << i << " under the menu";
                titletest::SeatKeys(3, {titletest::kSeatPause});
            }
            titletest::Frame(scene);
            ASSERT_FALSE(scene.pauseMenu->paused);
            titletest::Keys({});
            for (int k = 0; k < 5; ++k) titletest::Frame(scene);
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(testing::Message() << "runner " << i);
                const MotionState s = State(i);
                EXPECT_EQ(s.struckByLightning, 1);
                EXPECT_LT(s.hitPoints, 100.0f - 10.0f) << "the blow of 30";
                EXPECT_EQ(s.action, 31) << "knocked down";
                EXPECT_EQ(s.matchPoints, -10) << "struck once";
            }
        }
    });
}

// The section's stage and course data, as a new section loads them.
void LoadSection(RaceScene& scene, int section) {
    scene.section = static_cast<std::int16_t>(section);
    StageSet* stages = GetStageSet();
    stages->Destroy();
    ASSERT_TRUE(stages->Create(1));
    stages->LoadRace(section);
}

// The race of that section running, its clock at 50 seconds.
void RaceOn(RaceScene& scene, int section) {
    LoadSection(scene, section);
    scene.subState = RaceScene::kRace;
    scene.sectionTimer = 3000;
}

bool EffectPlaying(int index) {
    DWORD status = 0;
    GetSoundEffectBank()->effects[index].buffer->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}

// The section's clock about to run out with no effect playing and only the
// runner of seat 0 still on the course, the view at the section's start.
void ClockRunningOutAlone(RaceScene& scene, int section) {
    LoadSection(scene, section);
    GetEffectManager()->Clear();
    scene.subState = RaceScene::kRace;
    scene.sectionTimer = 0;
    scene.camera = {0, 0};
    for (int i = 1; i < 4; ++i) Edit(i, [](MotionState& s) {
        s.inPlay = 0;
        s.place = 4;
    });
}

// When the clock runs out, a runner still on the course is struck where it
// stands: a bolt from the thunder sheet stands on the floor below it (the
// ledge over section 2's ramp, not the ramp under the ledge), lives 28
// frames, turns grey from frame 20 and thunders at its frame 4; its blow of
// 30 knocks the runner down, thrown back 2.1 a frame and up with 6.
TEST(RaceScene, TheLightningStrikesWithABoltThunderAndABlow) {
    struct Case {
        int section;
        float x, y, z;
        float floor;
    };
    const Case cases[] = {
        {0, 300, 0, 250, 0},
        {2, 870, -16, 192, -16},  // a box floor above the ramp
        {2, 880, 16, 300, 16},    // on the ramp itself
    };
    WithRace([&](RaceScene& scene) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "section " << c.section << " x " << c.x);
            ClockRunningOutAlone(scene, c.section);
            GetSoundEffectBank()->effects[24].StopRewind();
            Edit(0, [&](MotionState& s) {
                s.action = 0;
                s.actionFrames = 0;
                s.hitStatus = 0;
                s.airborne = 0;
                s.place = 0;
                s.struckByLightning = 0;
                s.hitPoints = 100;
                s.x = c.x;
                s.y = c.y;
                s.z = c.z;
            });
            titletest::Frame(scene);
            EXPECT_EQ(State(0).action, 31);  // knocked down at once
            float lastX = c.x, top = c.floor;
            EXPECT_LT(State(0).hitPoints, 100.0f - 10.0f);
            for (int f = 1; f <= 30; ++f) {
                SCOPED_TRACE(f);
                const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
                const auto bolts = drawn.Of("thunder.bmp");
                if (f > 28) {
                    EXPECT_TRUE(bolts.empty());
                } else {
                    ASSERT_EQ(bolts.size(), 1u);
                    const platform::headless::Draw& bolt = *bolts[0];
                    const float cell = static_cast<float>((const int[]){0, 1, 2, 3, 1, 2, 3, 0, 3}[(f - 1) / 3 % 9]);
                    EXPECT_EQ(bolt.Source(), (platform::headless::TexelRect{124 * cell, 0, 124, 480}));
                    EXPECT_EQ(bolt.Left(), c.x - scene.camera.x + 8 - 62 - 0.5f);
                    EXPECT_EQ(bolt.Bottom(), c.floor + 24 + c.z + 8 - scene.camera.y + 24 - 0.5f);
                    EXPECT_EQ(bolt.destBlend, static_cast<DWORD>(D3DBLEND_ONE));  // additive
                    // Grey from frame 20 on: 255 less 255 / 8 for every frame past it.
                    const int grey = f <= 21 ? 255 : 255 - 31 * (f - 21);
                    EXPECT_EQ(bolt.Colour(), 0xFF000000u | grey * 0x010101u);
                }
                if (f <= 5) {
                    EXPECT_EQ(EffectPlaying(24), f == 5);  // the thunder starts in the bolt's frame 4
                }
                // Thrown back 2.1 a frame while in the air.
                if (f <= 10) {
                    EXPECT_NEAR(State(0).x - lastX, -2.1f, 1e-3f);
                }
                lastX = State(0).x;
                top = std::min(top, State(0).y);
                titletest::Frame(scene);
            }
            // And up with 6, some 42 over the floor at its highest.
            EXPECT_NEAR(top, c.floor - 42.0f, 1.0f);
        }
    });
}

// A runner that crossed the goal line in the air as the clock runs out is
// done with the race before its goal run begins: the bolt that strikes the
// runner just behind it (within the bolt's reach of 60) leaves it alone in
// the air and as it lands, and it runs on, its hit points whole.
TEST(RaceScene, ARunnerThatHasFinishedIsNotStruckByTheBoltBesideIt) {
    const struct {
        const char* name;
        int action;
        std::uint8_t airborne;
        float y;
    } cases[] = {
        {"in the air", 6, 1, -30},
        {"landing", 8, 0, 0},
    };
    WithRace([&cases](RaceScene& scene) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Runners(scene, 0);
            scene.sectionTimer = 1;
            GetEffectManager()->Clear();
            AlreadyFinished(2);
            Edit(1, [](MotionState& s) {
                s.x = 1250;
                s.action = 0;
                s.hitStatus = 0;
                s.hitPoints = 100;
            });
            Edit(0, [&c](MotionState& s) {
                s.x = 1281;
                s.y = c.y;
                s.airborne = c.airborne;
                s.action = c.action;
                s.actionFrames = 5;
                s.hitStatus = 0;
                s.hitPoints = 100;
            });
            titletest::Frame(scene);
            ASSERT_EQ(State(0).place, 3) << "over the line";
            titletest::Frame(scene);
            EXPECT_EQ(State(1).struckByLightning, 1);
            EXPECT_EQ(State(1).action, 31) << "the runner behind is struck";
            EXPECT_LT(State(1).hitPoints, 100.0f);
            bool launched = false;
            for (int f = 0; f < 40; ++f) {
                launched = launched || State(0).action == 31;
                titletest::Frame(scene);
            }
            EXPECT_FALSE(launched);
            EXPECT_EQ(State(0).hitPoints, 100.0f);
            EXPECT_EQ(State(0).action, 62);
            EXPECT_EQ(State(0).struckByLightning, 0);
            EXPECT_EQ(State(0).matchPoints, 6);
        }
    });
}

// A runner in the air when the clock runs out is struck from the floor
// below it: the ground, a ramp with no box floor over it, or a ledge.
TEST(RaceScene, ARunnerInTheAirIsStruckFromTheFloorBelowIt) {
    struct Case {
        int section;
        float x, y, z;
        float floor;
    };
    const Case cases[] = {
        {0, 300, -60, 250, 0},
        {2, 880, -30, 300, 16},   // over the ramp
        {2, 870, -50, 192, -16},  // over the box floor above the ramp
    };
    WithRace([&](RaceScene& scene) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "section " << c.section << " x " << c.x);
            ClockRunningOutAlone(scene, c.section);
            Edit(0, [&](MotionState& s) {
                s.action = 6;
                s.airborne = 1;
                s.place = 0;
                s.struckByLightning = 0;
                s.x = c.x;
                s.y = c.y;
                s.z = c.z;
            });
            titletest::Frame(scene);
            titletest::Frame(scene);
            const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
            const auto bolts = drawn.Of("thunder.bmp");
            ASSERT_EQ(bolts.size(), 1u);
            EXPECT_EQ(bolts[0]->Bottom(), c.floor + 24 + c.z + 8 - scene.camera.y + 24 - 0.5f);
        }
    });
}

// The decorations of each section, drawn bottom-aligned at their world x and
// ground line: the course's own parts, the map objects, and the two signs of
// section 2 leaning back into the course (upright on the screen, deeper at
// the top than at the bottom).
TEST(RaceScene, EachSectionsDecorationsStandOnTheirGroundLines) {
    struct Piece {
        const char* sheet;
        platform::headless::TexelRect cell;
        float x, ground;
    };
    struct Case {
        int section;
        std::vector<Piece> pieces;
    };
    const platform::headless::TexelRect marker{0, 80, 64, 48};
    const Case cases[] = {
        {0, {{"raceparts.bmp", marker, 416, 208}, {"raceparts.bmp", marker, 640, 256},
             {"raceparts.bmp", marker, 864, 208}, {"raceparts.bmp", marker, 864, 304}}},
        {1, {{"2mapobj.bmp", {0, 0, 1123, 208}, 0, 384}}},
        {2, {{"raceparts.bmp", {102, 160, 90, 55}, 434, 266 + 55}, {"raceparts.bmp", {102, 160, 90, 55}, 819, 139 + 55}}},
        {5, {{"6mapobj.bmp", {0, 0, 831, 36}, 256, 372}}},
        {6, {{"7mapobj.bmp", {192, 176, 192, 128}, 192, 304}, {"7mapobj.bmp", {584, 0, 376, 384}, 584, 384}}},
        {7, {{"8mapobj.bmp", {0, 0, 1600, 384}, 0, 416}}},
        {8, {{"raceparts.bmp", {1, 199, 71, 16}, 192, 287}}},
        {11, {{"12mapobj.bmp", {0, 0, 296, 416}, 664, 416}}},
        {12, {{"raceparts.bmp", marker, 416, 208}, {"raceparts.bmp", marker, 416, 304},
              {"raceparts.bmp", marker, 640, 256}, {"raceparts.bmp", marker, 864, 208},
              {"13mapobj.bmp", {0, 0, 199, 384}, 0, 384}}},
    };
    WithRace([&](RaceScene& scene) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.section);
            LoadSection(scene, c.section);
            if (scene.mapObjectSheet) scene.mapObjectSheet->Release();
            scene.mapObjectSheet.reset();
            scene.LoadMapObjects();
            scene.subState = RaceScene::kRace;
            scene.sectionTimer = 3000;
            titletest::Frame(scene);
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            for (const Piece& p : c.pieces) {
                SCOPED_TRACE(testing::Message() << p.sheet << " " << p.x);
                bool found = false;
                for (const platform::headless::Draw* d : f.Of(p.sheet, p.cell.x, p.cell.y, p.cell.w, p.cell.h)) {
                    if (d->Left() != p.x - scene.camera.x + 8 - 0.5f ||
                        d->Bottom() != p.ground - scene.camera.y + 24 - 0.5f)
                        continue;
                    found = true;
                    EXPECT_EQ(d->Width(), p.cell.w);
                    const auto& v = d->vertices;
                    if (c.section == 2) {
                        EXPECT_GT(v[0].z, v[3].z);  // the top lies deeper
                        EXPECT_EQ(v[0].y, v[1].y);  // upright on the screen
                    } else {
                        EXPECT_EQ(v[0].z, v[3].z);
                    }
                }
                EXPECT_TRUE(found);
            }
        }
    });
}

// The intro's last step to the race is a frame of its own: it waits for the
// frame timer, and Escape held then still leaves for the title.
TEST(RaceScene, TheIntroEndsOnAFrameOfItsOwnWhereEscapeCounts) {
    WithRace([](RaceScene& scene) {
        scene.subState = RaceScene::kSectionIntro;
        scene.phaseFrames = 25;
        titletest::Frame(scene);
        EXPECT_EQ(scene.subState, RaceScene::kRace);
        scene.subState = RaceScene::kSectionIntro;
        scene.phaseFrames = 25;
        EXPECT_EQ(scene.Run(), 0);  // no frame due yet
        EXPECT_EQ(scene.subState, RaceScene::kSectionIntro);
        titletest::Keys({DIK_ESCAPE});
        EXPECT_EQ(titletest::Frame(scene), 2);
    });
}

// The press that closes the pause menu is the menu's: the two runners at
// the shared keys stand while it is held, and only a later press swings.
TEST(RaceScene, ThePressThatClosesThePauseMenuStartsNoMove) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        SetUpProgramme(2);
        RaceScene scene;
        ASSERT_EQ(scene.Run(), 0);
        for (int i = 2; i < 4; ++i) GetPlayerManager()->players[i].cpu = std::make_unique<CPUController>();
        Runners(scene, 0);
        // Apart, so that neither swing reaches the other.
        for (int i = 0; i < 4; ++i) Edit(i, [&](MotionState& s) { s.x = 200.0f + 150.0f * static_cast<float>(i); });
        for (const pausetest::Closing& c : pausetest::Closings()) {
            SCOPED_TRACE(c.name);
            pausetest::CloseAndStand(scene, *scene.pauseMenu, c);
        }
        EXPECT_EQ(scene.subState, RaceScene::kRace);
    });
}

// Escape leaves for the title from every state of the race; so does a quit
// confirmed in the pause menu, which the results do not open.
TEST(RaceScene, EscapeAndThePauseMenusQuitLeaveForTheTitle) {
    struct Case {
        int state;
        std::int16_t phase;
        bool pauses;
    };
    const Case cases[] = {
        {RaceScene::kStart, 10, true},         {RaceScene::kRace, 0, true},     {RaceScene::kNextSection, 0, true},
        {RaceScene::kSectionIntro, 0, true}, {RaceScene::kResults, 0, false},
    };
    WithRace([&](RaceScene& scene) {
        auto enter = [&scene](const Case& c) {
            scene.subState = c.state;
            scene.phaseFrames = c.phase;
            scene.sectionTimer = 3000;
            scene.pauseMenu->paused = 0;
            scene.pauseMenu->confirming = 0;
            scene.pauseMenu->choice = 0;
            titletest::Keys({});
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.state);
            enter(c);
            titletest::Keys({DIK_ESCAPE});
            EXPECT_EQ(titletest::Frame(scene), 2);
            enter(c);
            int result = 0;
            for (int key : {DIK_B, DIK_DOWN, DIK_Z, DIK_RIGHT, DIK_Z}) {
                titletest::Keys({key});
                if (result == 0) result = titletest::Frame(scene);
                titletest::Keys({});
                if (result == 0) result = titletest::Frame(scene);
                if (key == DIK_B) {
                    EXPECT_EQ(scene.pauseMenu->paused != 0, c.pauses);
                }
            }
            EXPECT_EQ(result, c.pauses ? 2 : 0);
        }
    });
}

// The plays of one sound effect since the last clear, and whether all of
// them belong to the frame `frame` of the draw record.
int Plays(const char* name, int frame, bool* inFrame = nullptr) {
    int n = 0;
    if (inFrame) *inFrame = true;
    for (const platform::headless::PlayedSound& s : platform::headless::PlayedSounds())
        if (s.name == name) {
            ++n;
            if (inFrame && s.frame != frame) *inFrame = false;
        }
    return n;
}

// A charged stat wand raises the one stat with room: its icon (the effect
// sheet's cell of that stat) rises over the runner's head, and the runner
// flashes in the stat's colour.
TEST(RaceScene, TheStatWandShowsItsStatsIconAndColour) {
    const std::uint32_t colours[4] = {0xC80000, 0x7D7D00, 0x0000C8, 0x00C800};
    WithRace([&](RaceScene& scene) {
        scene.subState = RaceScene::kRace;
        scene.sectionTimer = 3000;
        PlayerManager* manager = GetPlayerManager();
        for (int stat = 0; stat < 4; ++stat) {
            SCOPED_TRACE(stat);
            PlayerRecord& runner = manager->players[0];
            for (int k = 0; k < 8; ++k) runner.profile.ratings[k] = k / 2 == stat ? 3 : 0;
            Edit(0, [](MotionState& s) {
                s.boostAttack = s.boostThrow = s.boostSpeed = s.boostDefence = 0;
                s.flashTimer = 0;
                s.action = 0;
                s.x = 300;
            });
            auto* wand = static_cast<FieldObject6*>(GetFieldObjectList()->CreateItem(6));
            wand->charged = 1;
            runner.SetCarried(wand);
            manager->RunActionOf(49, 0);
            platform::headless::ClearPlayedSounds();
            const SpriteCell icon = GetEffectManager()->sheets[0].sheet->cells[20 + stat];
            bool shown = false;
            int flashFrame = 0;
            for (int f = 0; f < 12 && !shown; ++f) {
                titletest::Frame(scene);
                if (!flashFrame && State(0).flashTimer) flashFrame = platform::headless::LastDrawnFrame().number;
                shown = !platform::headless::LastDrawnFrame().Of("effect.bmp", icon.x, icon.y, icon.w, icon.h).empty();
            }
            EXPECT_TRUE(shown);
            bool inFrame = false;
            EXPECT_EQ(Plays("stateup.wav", flashFrame, &inFrame), 1);  // as the flash begins
            EXPECT_TRUE(inFrame);
            EXPECT_EQ(State(0).flashColour, colours[stat]);
            const std::int16_t boosts[4] = {State(0).boostAttack, State(0).boostThrow, State(0).boostSpeed,
                                            State(0).boostDefence};
            for (int k = 0; k < 4; ++k) EXPECT_EQ(boosts[k], k == stat ? 1 : 0) << k;
            for (int f = 0; f < 20; ++f) titletest::Frame(scene);
            std::unique_ptr<FieldObject> spent(runner.TakeCarried());
            GetEffectManager()->Clear();
        }
    });
}

// The results: the fanfare from frame 60, the score rate applied at frame
// 120, a button read only from frame 260 (one held from before ends them
// there), the wait held at frame 500 without one; then the points, hit points
// and kept objects go to the team records and the scene leads on by the
// programme.
TEST(RaceScene, TheResultsWaitThenScoreAndLeadOnByTheProgramme) {
    struct Case {
        const char* name;
        int eventIndex, matchesPlayed, eventMatches;
        float rate;
        bool held;  // a button held from the start
        int seat;   // whose button: any button of any seat's keys
        titletest::SeatKey key;
        int result;
        int frames;  // frames until the result
    };
    const Case cases[] = {
        {"more matches in the event", 0, 0, 3, 1.0f, true, 0, titletest::kSeatA, 5, 261},
        {"the event is over", 0, 1, 2, 1.5f, true, 2, titletest::kSeatB, 10, 261},
        {"the last event is over", 1, 0, 1, 2.0f, true, 3, titletest::kSeatPause, 11, 261},
        {"nobody presses: held at 500", 0, 0, 3, 1.0f, false, 1, titletest::kSeatLeft, 5, 651},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WithRace([&](RaceScene& scene) {
            GameInfo* info = GetGameInfo();
            titletest::GiveEverySeatItsOwnKeys();
            info->progress.eventIndex = static_cast<std::int16_t>(c.eventIndex);
            info->progress.matchesPlayed = static_cast<std::int16_t>(c.matchesPlayed);
            info->progress.scoreRate = c.rate;
            info->eventMatches[c.eventIndex] = static_cast<std::int16_t>(c.eventMatches);
            for (int i = 0; i < 4; ++i) {
                info->progress.teamPoints[i] = 100;
                GetPlayerManager()->teams[i].memberPoints[0] = 9;
                Edit(i, [&](MotionState& s) {
                    s.matchPoints = static_cast<std::int16_t>(11 * (i + 1));
                    s.hitPoints = i == 3 ? -5.0f : 40.5f;
                });
            }
            auto* kept = GetFieldObjectList()->CreateItem(2);
            GetPlayerManager()->players[1].SetCarried(kept);
            // A wrapped bundle in player 2's hands is never kept.
            FieldObjectList* list = GetFieldObjectList();
            GetPlayerManager()->players[2].SetCarried(list->WrapObject(list->CreateItem(0)));
            scene.subState = RaceScene::kResults;
            scene.phaseFrames = 0;
            if (c.held) titletest::SeatKeys(c.seat, {c.key});  // held from before the results
            int result = 0, frames = 0;
            while (result == 0 && frames < 800) {
                if (!c.held && frames == 650) titletest::SeatKeys(c.seat, {c.key});
                if (!c.held && frames == 651) titletest::Keys({});
                result = titletest::Frame(scene);
                ++frames;
                if (frames == 60) {
                    EXPECT_FALSE(scene.stream->playing.load());
                }
                if (frames == 61) {
                    EXPECT_TRUE(scene.stream->playing.load());
                }
                if (frames == 120) {
                    EXPECT_EQ(State(1).matchPoints, 22);
                }
                if (frames == 121) {
                    EXPECT_EQ(State(1).matchPoints, hm::TruncTo<std::int16_t>(22 * c.rate));
                }
                if (frames == 600) {
                    EXPECT_EQ(scene.phaseFrames, 501);
                }
            }
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(frames, c.frames);
            EXPECT_EQ(scene.handOnStream, c.result == 10);
            const TeamRecord& team = GetPlayerManager()->teams[1];
            const int points = hm::TruncTo<std::int16_t>(22 * c.rate);
            EXPECT_EQ(info->progress.teamPoints[1], 100 + points);
            EXPECT_EQ(team.memberPoints[0], 9 + points);
            EXPECT_EQ(team.members[0].hitPoints, 40 + 16);  // the player's own, then the rest a match gives
            EXPECT_EQ(GetPlayerManager()->teams[3].members[0].hitPoints, 0 + 16);
            EXPECT_EQ(team.members[0].keptObject, kept);
            EXPECT_EQ(GetPlayerManager()->players[1].carried, nullptr);
            EXPECT_EQ(GetPlayerManager()->teams[2].members[0].keptObject, nullptr);
            EXPECT_EQ(GetPlayerManager()->players[2].carried, nullptr);
            EXPECT_EQ(GetPlayerManager()->teams[0].members[0].keptObject, nullptr) << "empty hands keep nothing";
            const int played = c.result == 10 ? 0 : c.matchesPlayed + 1;
            EXPECT_EQ(info->progress.matchesPlayed, played);
            EXPECT_EQ(info->progress.eventIndex, c.result == 10 ? c.eventIndex + 1 : c.eventIndex);
        });
    }
}

// In the results the runners go on moving up to the results' frame 160,
// then stand where they are until a button ends them.
TEST(RaceScene, TheRunnersMoveOnInTheResultsUpToFrame160) {
    WithRace([](RaceScene& scene) {
        scene.subState = RaceScene::kResults;
        scene.phaseFrames = 0;
        int last = State(1).actionFrames;
        while (scene.phaseFrames < 200) {
            titletest::Frame(scene);
            const int now = State(1).actionFrames;
            EXPECT_EQ(now != last, scene.phaseFrames < 160) << "results frame " << scene.phaseFrames;
            last = now;
        }
    });
}

// A pause opened in the frame a section ends: the closing frames of a
// section run the menu, so it stays open there until its owner resumes;
// the results run none, so they close it as they begin, and the runners go
// on moving under no menu.
TEST(RaceScene, APauseAsTheLastSectionEndsIsClosedByTheResults) {
    const struct {
        int section;
        int last;    // the last runner over the line
        int pauser;  // whose pause key, in that frame
        int state;   // the state the race ends into
    } cases[] = {{12, 1, 3, RaceScene::kResults}, {5, 2, 0, RaceScene::kNextSection}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "section " << c.section);
        WithRace([&](RaceScene& scene) {
            titletest::GiveEverySeatItsOwnKeys();
            Runners(scene, c.section);
            for (int i = 0, place = 1; i < 4; ++i)
                if (i != c.last)
                    Edit(i, [&](MotionState& s) {
                        s.finished = 1;
                        s.place = static_cast<std::int16_t>(place++);
                    });
            PastTheGoal(scene, c.last);
            titletest::SeatKeys(c.pauser, {titletest::kSeatPause});
            ASSERT_EQ(titletest::Frame(scene), 0);
            ASSERT_EQ(scene.subState, c.state);
            EXPECT_TRUE(scene.pauseMenu->paused) << "opened in the race's last frame";
            EXPECT_EQ(platform::headless::LastDrawnFrame().Of("pausemenu.bmp", 1, 1, 310, 58).size(), 1u);
            titletest::Keys({});
            const bool closes = c.state == RaceScene::kResults;
            for (int f = 1; f <= 30; ++f) {
                SCOPED_TRACE(f);
                const MotionState before = State(c.last);
                ASSERT_EQ(titletest::Frame(scene), 0);
                EXPECT_EQ(scene.pauseMenu->paused == 0, closes);
                EXPECT_EQ(scene.phaseFrames, closes ? f : 0);
                const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
                EXPECT_EQ(drawn.Of("pausemenu.bmp").empty(), closes);
                std::size_t shades = 0;
                for (const platform::headless::Draw* d : drawn.Untextured()) shades += d->Colour() == 0x80000000u;
                EXPECT_EQ(shades, closes ? 0u : 1u);
                const MotionState now = State(c.last);
                EXPECT_EQ(now.action != before.action || now.actionFrames != before.actionFrames, closes)
                    << "the runner moves on";
            }
            if (closes) return;
            // The menu of the closing frames still answers its owner.
            titletest::SeatKeys(c.pauser, {titletest::kSeatPause});
            ASSERT_EQ(titletest::Frame(scene), 0);
            EXPECT_FALSE(scene.pauseMenu->paused);
            EXPECT_EQ(scene.phaseFrames, 1);
        });
    }
}

// Entering a section: every runner at the start point (one out of play 1000
// further back), its depth mapped from the range it came from to the new
// one, facing right and dashing in; the runner placed p-th is held back,
// unseen, for 25p + 1 frames, the winner first.  Whatever ended the last
// section (finished, struck, left behind, the gain shown) is gone: a runner
// left behind once runs the next section.  The black wipe closes over the
// closing frames and opens over the intro.
TEST(RaceScene, ANewSectionTakesTheRunnersInByTheirPlaces) {
    WithRace([](RaceScene& scene) {
        scene.subState = RaceScene::kNextSection;
        scene.phaseFrames = 0;
        const int places[4] = {2, 1, 4, 3};
        const float depths[4] = {184, 280, 376, 500};  // section 0 hands over 184..376
        for (int i = 0; i < 4; ++i)
            Edit(i, [&](MotionState& s) {
                s.place = static_cast<std::int16_t>(places[i]);
                s.finished = i != 1;
                s.struckByLightning = i == 2;
                s.leftField = i == 1;
                s.pointsShown = static_cast<std::int16_t>(20 - 5 * i);
                s.z = depths[i];
                s.facingRight = 0;
                s.inPlay = i != 3;
            });
        for (int f = 1; f <= 25; ++f) {
            titletest::Frame(scene);
            // The wipe's soft edge from x = 640 - 40 f, opaque from 320 on.
            const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
            const auto plain = drawn.Untextured();
            bool edge = false;
            for (const platform::headless::Draw* d : plain)
                if (d->Left() == 640.0f - 40.0f * f && d->Width() == 320.0f && d->vertices[0].colour == 0 &&
                    d->vertices[1].colour == 0xFF000000u)
                    edge = true;
            EXPECT_TRUE(edge) << "closing frame " << f;
        }
        ASSERT_EQ(scene.subState, RaceScene::kNextSection);
        titletest::Frame(scene);  // the reload
        ASSERT_EQ(scene.subState, RaceScene::kSectionIntro);
        EXPECT_EQ(scene.section, 1);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const MotionState s = State(i);
            if (i == 3) {
                EXPECT_EQ(s.x, -1024.0f);
                EXPECT_EQ(s.y, -160.0f);
            } else {
                // The dash's first step from the start point.
                EXPECT_GT(s.x, -24.0f);
                EXPECT_LT(s.x, -18.0f);
                EXPECT_NEAR(s.y, -160.0f, 1.0f);
                EXPECT_EQ(s.action, 3);
            }
            // [184, 376] onto [232, 344]; beyond the range it is clamped.
            const float z = std::min(depths[i], 376.0f);
            EXPECT_NEAR(s.z, 232.0f + (z - 184.0f) / 192.0f * 112.0f, 1e-4f);
            EXPECT_EQ(s.facingRight, 1);
            EXPECT_EQ(s.place, 0);
            EXPECT_EQ(s.finished, 0);
            EXPECT_EQ(s.struckByLightning, 0);
            EXPECT_EQ(s.leftField, 0);
            EXPECT_EQ(s.pointsShown, 0);
            EXPECT_EQ(s.actionFrames, -1 - 25 * places[i]);
        }
        EXPECT_EQ(scene.sectionTimer, 3600);
        EXPECT_EQ(scene.camera.y, -96.0f);
        // The intro: the wipe opens toward the left.
        for (int f = 1; f <= 25; ++f) {
            titletest::Frame(scene);
            const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
            bool edge = false;
            for (const platform::headless::Draw* d : drawn.Untextured())
                if (d->Left() == 640.0f - 40.0f * f && d->Width() == 320.0f &&
                    d->vertices[0].colour == 0xFF000000u && d->vertices[1].colour == 0)
                    edge = true;
            EXPECT_TRUE(edge) << "intro frame " << f;
        }
        titletest::Frame(scene);
        ASSERT_EQ(scene.subState, RaceScene::kRace);
        // Entering runners show themselves one after another, winner first.
        int shownAt[4] = {-1, -1, -1, -1};
        for (int f = 0; f < 120; ++f) {
            titletest::Frame(scene);
            for (int i = 0; i < 4; ++i)
                if (shownAt[i] == -1 && State(i).actionFrames >= 0) shownAt[i] = f;
        }
        EXPECT_EQ(shownAt[0] - shownAt[1], 25);
        EXPECT_EQ(shownAt[2] - shownAt[1], 75);
        // Nobody has been placed: the runner left behind last time runs too.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(State(i).place, 0) << i;
    });
}

// Over the runners and along the bottom of a race frame: a turning halo over
// a finished runner; the dimming of sections 2 and 3; each player's place
// label (a place, struck by lightning, left the field, out of play; the last
// section's own labels) and a hit-point gauge only for those still running;
// and the goal line's strip scrolling in two pieces.
TEST(RaceScene, HalosDimmingPlacesGaugesAndTheGoalLine) {
    struct Label {
        platform::headless::TexelRect cell;
        float x, y;  // -1: no label
    };
    struct Case {
        int section;
        std::uint32_t dim;  // 0: none
        Label labels[4];    // players: finished 2nd, struck, left 3rd, running
    };
    const Case cases[] = {
        {0, 0,
         {{{515, 168 + 41, 114, 42}, 45, 415},
          {{515, 373, 114, 42}, 157 + 45, 415},
          {{515, 332, 114, 42}, 314 + 45, 415},
          {{}, -1, -1}}},
        {2, 0x50000000u, {{{515, 168 + 41, 114, 42}, 45, 415}, {{515, 373, 114, 42}, 157 + 45, 415}, {{515, 332, 114, 42}, 314 + 45, 415}, {{}, -1, -1}}},
        {3, 0x8F000000u, {{{515, 168 + 41, 114, 42}, 45, 415}, {{515, 373, 114, 42}, 157 + 45, 415}, {{515, 332, 114, 42}, 314 + 45, 415}, {{}, -1, -1}}},
        {12, 0, {{{431, 314 + 41, 84, 42}, 60, 417}, {{}, -1, -1}, {{431, 314 + 82, 84, 42}, 314 + 60, 417}, {{}, -1, -1}}},
    };
    WithRace([&](RaceScene& scene) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.section);
            RaceOn(scene, c.section);
            scene.camera = {0, 0};
            scene.scrollCountdown = 24800 - 29;  // one less in the frame: the strip scrolled to 100
            for (int i = 0; i < 4; ++i)
                Edit(i, [&](MotionState& s) {
                    s.inPlay = 1;
                    s.x = 200 + 40.0f * i;
                    s.y = 0;
                    s.z = 300;
                    s.finished = i == 0;
                    s.place = static_cast<std::int16_t>(i == 0 ? 2 : i == 2 ? 3 : 0);
                    s.struckByLightning = i == 1;
                    s.leftField = i == 2;
                    s.actionFrames = 10;
                    s.hitPoints = 100;
                });
            titletest::Frame(scene);
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            const MotionState winner = State(0);
            const auto halos = f.Of("raceparts.bmp", 66, 34, 124, 124);
            ASSERT_EQ(halos.size(), 1u);
            EXPECT_EQ(halos[0]->Colour(), 0x50FFFFFFu);
            EXPECT_EQ(halos[0]->destBlend, static_cast<DWORD>(D3DBLEND_ONE));
            EXPECT_TRUE(halos[0]->linearFilter);
            const float cx = (halos[0]->Left() + halos[0]->Right()) / 2, cy = (halos[0]->Top() + halos[0]->Bottom()) / 2;
            EXPECT_NEAR(cx, winner.x - scene.camera.x + 8 - 0.5f, 0.01f);
            EXPECT_NEAR(cy, winner.y + winner.z - scene.camera.y + 24 - 38 - 0.5f, 0.01f);
            bool dimmed = false;
            for (const platform::headless::Draw* d : f.Untextured())
                if (d->Left() == 0 && d->Top() == 24 && d->Width() == 640 && d->Height() == 384 && d->Colour() == c.dim)
                    dimmed = true;
            EXPECT_EQ(dimmed, c.dim != 0);
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                const Label& label = c.labels[i];
                const float x0 = 157.0f * i;
                int shown = 0;
                for (const platform::headless::Draw* d : f.Of("gauge.bmp"))
                    if (d->Left() >= x0 + 39 && d->Left() < x0 + 61 && d->Top() > 410 &&
                        (d->Source().w == 114 || d->Source().w == 84 || d->Source().w == 128)) {
                        ++shown;
                        EXPECT_EQ(d->Source(), label.cell);
                        EXPECT_EQ(d->Left(), label.x - 0.5f);
                        EXPECT_EQ(d->Top(), label.y - 0.5f);
                    }
                EXPECT_EQ(shown, label.x < 0 ? 0 : 1);
                bool gauge = false;
                for (const platform::headless::Draw* d : f.Of("gauge.bmp"))
                    if (d->Source().y == 357 && d->Left() >= x0 && d->Left() < x0 + 157) gauge = true;
                EXPECT_EQ(gauge, i == 3) << "only the runner still running shows its hit points";
            }
            // The goal line: s = 2 x 24770 mod 480 = 100; the strip's top 100
            // rows show from source row 380, the rest from row 0 below them.
            std::vector<const platform::headless::Draw*> strip;
            for (const platform::headless::Draw* d : f.Of("raceparts.bmp"))
                if (d->Source().x == 192 && d->Source().w == 64) strip.push_back(d);
            if (c.section != 0) {
                ASSERT_EQ(strip.size(), 2u);
                EXPECT_EQ(strip[0]->Source().y, 380.0f);
                EXPECT_EQ(strip[0]->Source().h, 100.0f);
                EXPECT_EQ(strip[1]->Source().y, 0.0f);
                EXPECT_EQ(strip[1]->Top(), strip[0]->Top() + 100);
                EXPECT_EQ(strip[0]->destBlend, static_cast<DWORD>(D3DBLEND_ONE));
            }
            // The halo turns a degree a frame.
            titletest::Frame(scene);
            const platform::headless::DrawnFrame next = platform::headless::LastDrawnFrame();
            const auto turned = next.Of("raceparts.bmp", 66, 34, 124, 124);
            ASSERT_EQ(turned.size(), 1u);
            const float angle = static_cast<float>(State(0).actionFrames) * 0.01745328f;
            EXPECT_NEAR(turned[0]->Width(), 124 * (std::cos(angle) + std::sin(angle)), 0.05f);
        }
    });
}

// A wading runner's legs are covered by the water: a strip of the section's
// own picture, 130 wide, redrawn over it with its depth just in front, its
// height and lift set by how deep the runner stands (64 minus the water
// distance); a runner out of the water gets none.
TEST(RaceScene, TheWaterSurfaceCoversAWadingRunnersLegs) {
    struct Case {
        std::int16_t water;
        float rows, lift;  // the strip's height (none drawn below 0) and how far it is lifted
    };
    const Case cases[] = {
        {0, 0, 0},     // dry: no strip
        {40, 24, 32},  // deep: 64 - 40 rows lifted by 32
        {64, 0, 32},
        {20, 32, 20},  // shallow: 32 rows lifted by the distance
        {-1, 32, 0},   // over water too deep to reach
        {70, -6, 32},  // a height below 0 shows nothing but keeps its place
    };
    WithRace([&](RaceScene& scene) {
        LoadSection(scene, 2);
        scene.subState = RaceScene::kRace;
        scene.sectionTimer = 3000;
        scene.camera = {100, 8};
        scene.pauseMenu->paused = 1;  // the world stands still, the frame is drawn
        for (const Case& c : cases) {
            SCOPED_TRACE(c.water);
            Edit(1, [&](MotionState& s) {
                s.inPlay = 1;
                s.x = 500;
                s.y = -20;
                s.z = 250;
                s.waterDistance = c.water;
            });
            titletest::Frame(scene);
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            std::vector<const platform::headless::Draw*> strips;
            for (const platform::headless::Draw* d : f.Of("3map01.bmp"))
                if (d->Source().w == 130) strips.push_back(d);
            if (c.water == 0) {
                EXPECT_TRUE(strips.empty());
                continue;
            }
            ASSERT_EQ(strips.size(), 1u);
            const platform::headless::Draw& d = *strips[0];
            const float o = c.lift;
            const float base = -20 + 250;
            EXPECT_EQ(d.Source().x, 500 - 65);
            EXPECT_EQ(d.Source().y, base - c.rows + o + 1);
            EXPECT_EQ(d.Source().h, std::max(c.rows, 0.0f));
            EXPECT_EQ(d.Left(), 500 - 100 + 8 - 65 - 0.5f);
            EXPECT_EQ(d.Bottom(), base - 8 + 24 + o + 1 - 0.5f);
            EXPECT_EQ(d.Colour(), 0xFFFFFFFFu);
            EXPECT_FALSE(d.zWrite);
            // Just in front of the runner's own sprite at the same depth.
            const float depthOfRunner = 1.0f - 250.0f / 1000.0f;
            EXPECT_LT(d.vertices[0].z, depthOfRunner);
            EXPECT_GT(d.vertices[0].z, depthOfRunner - 0.0001f);
        }
    });
}

// Section 10's picture fades in and drops out: its alpha is 128 - 21c below
// 50 (not below 0) and c - 50 up to 128 above, the counter moving on by one
// each frame as the picture is drawn and wrapping after 178; the goal line
// shares the flicker at the counter's new value.
TEST(RaceScene, SectionTensPictureAndGoalLineShareOneFlicker) {
    struct Case {
        std::int16_t counter;
        int picture, goal;  // alphas
        std::int16_t next;
    };
    const Case cases[] = {
        {0, 128, 107, 1}, {5, 23, 2, 6}, {49, 0, 0, 50}, {100, 50, 51, 101}, {177, 127, 128, 178}, {178, 128, 128, 0},
    };
    WithRace([&](RaceScene& scene) {
        LoadSection(scene, 10);
        if (scene.mapObjectSheet) scene.mapObjectSheet->Release();
        scene.mapObjectSheet.reset();
        scene.LoadMapObjects();
        scene.subState = RaceScene::kRace;
        scene.sectionTimer = 3000;
        scene.pauseMenu->paused = 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.counter);
            scene.flickerCounter = c.counter;
            titletest::Frame(scene);
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            const auto picture = f.Of("11mapobj.bmp", 0, 0, 1600, 384);
            ASSERT_EQ(picture.size(), 1u);
            EXPECT_EQ(picture[0]->Colour(), static_cast<std::uint32_t>(c.picture) << 24 | 0xFFFFFFu);
            std::vector<const platform::headless::Draw*> strip;
            for (const platform::headless::Draw* d : f.Of("raceparts.bmp"))
                if (d->Source().x == 192 && d->Source().w == 64) strip.push_back(d);
            ASSERT_FALSE(strip.empty());
            for (const platform::headless::Draw* d : strip)
                EXPECT_EQ(d->Colour(), static_cast<std::uint32_t>(c.goal) << 24 | 0xFFFFFFu);
            EXPECT_EQ(scene.flickerCounter, c.next);
        }
    });
}

// The race's own sounds in their frames: the wall of a false start, the gun
// as the start ends (a frame not drawn), the goal and the runner leaving.
TEST(RaceScene, TheStartGoalAndLeavingSoundInTheirFrames) {
    WithRace([](RaceScene& scene) {
        while (scene.phaseFrames < 141) titletest::Frame(scene);
        Edit(0, [](MotionState& s) {
            s.x = 200;
            s.action = 3;
        });
        platform::headless::ClearPlayedSounds();
        titletest::Frame(scene);
        bool inFrame = false;
        EXPECT_EQ(Plays("wall00.wav", platform::headless::LastDrawnFrame().number, &inFrame), 1);
        EXPECT_TRUE(inFrame);
        platform::headless::ClearPlayedSounds();
        while (scene.subState == RaceScene::kStart) {
            EXPECT_EQ(Plays("gun00.wav", 0), 0) << scene.phaseFrames;
            titletest::Frame(scene);
        }
        EXPECT_EQ(scene.phaseFrames, 181);
        EXPECT_EQ(Plays("gun00.wav", platform::headless::LastDrawnFrame().number + 1, &inFrame), 1);
        EXPECT_TRUE(inFrame);

        D3DXVECTOR3 goal;
        bool heightFlag, depthFlag;
        scene.GetGoal(&goal, &heightFlag, &depthFlag);
        Edit(1, [&](MotionState& s) { s.x = goal.x + 1; });
        platform::headless::ClearPlayedSounds();
        titletest::Frame(scene);
        EXPECT_EQ(Plays("coursegoal.wav", platform::headless::LastDrawnFrame().number, &inFrame), 1);
        EXPECT_TRUE(inFrame);
        EXPECT_EQ(Plays("courseout.wav", 0), 0);
        Edit(2, [](MotionState& s) { s.leftField = 1; });
        platform::headless::ClearPlayedSounds();
        titletest::Frame(scene);
        EXPECT_EQ(Plays("courseout.wav", platform::headless::LastDrawnFrame().number, &inFrame), 1);
        EXPECT_TRUE(inFrame);
        EXPECT_EQ(Plays("coursegoal.wav", 0), 0);  // once only
    });
}

// Frames until player 0's runner is in `action`, at most `limit`: the draw
// record's number of the frame it entered it in, 0 when it did not.
int FrameEntering(RaceScene& scene, int action, int limit) {
    for (int f = 0; f < limit; ++f) {
        titletest::Frame(scene);
        if (State(0).action == action) return platform::headless::LastDrawnFrame().number;
    }
    return 0;
}

// A person's runner: the jump sounds as it leaves the ground, two frames
// after the press; a dash sounds its step in its first frame.
TEST(RaceScene, ARunnersJumpAndDashSoundInTheirFrames) {
    WithRace([](RaceScene& scene) {
        scene.subState = RaceScene::kRace;
        scene.sectionTimer = 3000;
        for (int f = 0; f < 5; ++f) titletest::Frame(scene);
        platform::headless::ClearPlayedSounds();
        titletest::Keys({DIK_C});
        const int leftAt = FrameEntering(scene, 6, 4);
        ASSERT_NE(leftAt, 0);
        bool inFrame = false;
        EXPECT_EQ(Plays("jamp00.wav", leftAt, &inFrame), 1);
        EXPECT_TRUE(inFrame);
        titletest::Keys({});
        for (int f = 0; f < 80 && State(0).action != 0; ++f) titletest::Frame(scene);
        ASSERT_EQ(State(0).action, 0);
        platform::headless::ClearPlayedSounds();
        titletest::Keys({DIK_V, DIK_RIGHT});
        const int dashAt = FrameEntering(scene, 3, 6);
        ASSERT_NE(dashAt, 0);
        for (int f = 0; f < 5; ++f) titletest::Frame(scene);
        titletest::Keys({});
        EXPECT_EQ(Plays("step00.wav", dashAt, &inFrame), 1);
        EXPECT_TRUE(inFrame);
    });
}

// A person's blows swing with their sound on their strike frame (B on its
// 5th frame, A on its 8th); a box that names a hit sound plays it in the
// frame it strikes a runner, one that names none strikes silently.
TEST(RaceScene, BlowsSwingOnTheirStrikeFrameAndBoxesSoundTheirHits) {
    WithRace([](RaceScene& scene) {
        scene.subState = RaceScene::kRace;
        scene.sectionTimer = 3000;
        for (int f = 0; f < 5; ++f) titletest::Frame(scene);
        for (const auto& [key, action, strike] : {std::tuple{DIK_X, 12, 5}, std::tuple{DIK_Z, 16, 8}}) {
            SCOPED_TRACE(action);
            platform::headless::ClearPlayedSounds();
            titletest::Keys({key});
            titletest::Frame(scene);
            titletest::Keys({});
            ASSERT_EQ(State(0).action, action);
            int struckAt = 0;
            for (int f = 0; f < 20 && State(0).action == action; ++f) {
                titletest::Frame(scene);
                if (State(0).actionFrames == strike) struckAt = platform::headless::LastDrawnFrame().number;
            }
            ASSERT_NE(struckAt, 0);
            bool inFrame = false;
            EXPECT_EQ(Plays("swing00.wav", struckAt, &inFrame), 1);
            EXPECT_TRUE(inFrame);
            for (int f = 0; f < 30 && State(0).action != 0; ++f) titletest::Frame(scene);
        }
        for (const std::int16_t sound : {std::int16_t{8}, std::int16_t{-1}}) {
            SCOPED_TRACE(sound);
            platform::headless::ClearPlayedSounds();
            const MotionState victim = State(1);
            auto* box = new AttackBox;
            box->x0 = victim.x - 20;
            box->x1 = victim.x + 20;
            box->y0 = victim.y - 60;
            box->y1 = victim.y;
            box->z0 = victim.z - 18;
            box->z1 = victim.z + 17;
            box->owner = 3;
            box->attackId = static_cast<std::int16_t>(GetAttackList()->NextId());
            box->damage = 5;
            box->vulnerableBonus = 5;
            box->hitSound = sound;
            GetAttackList()->Add(box);
            titletest::Frame(scene);
            ASSERT_EQ(State(1).action, 28) << "struck";
            const int frame = platform::headless::LastDrawnFrame().number;
            bool inFrame = false;
            EXPECT_EQ(Plays("hit02.wav", frame, &inFrame), sound == 8 ? 1 : 0);
            EXPECT_TRUE(inFrame);
            for (int f = 0; f < 40 && State(1).action != 0; ++f) titletest::Frame(scene);
        }
    });
}

// A runner in water 20 deep: its dash steps with the water's sound instead
// of the dry one, in the dash's first frame; a jump splashes in the first
// airborne frame that starts with its feet at most 32 under the surface and
// not again until they have been out of that reach: once as it leaves the
// water, once as it comes back down.  On dry ground it never splashes.
TEST(RaceScene, ARunnerInWaterStepsAndSplashesWithItsOwnSounds) {
    struct Case {
        float x;
        const char* step;
        std::vector<int> splashes;  // frames after the one the runner leaves the ground in
    };
    const Case cases[] = {
        {500, "waterdash.wav", {0, 18}},
        {200, "step00.wav", {}},
    };
    WithRace([&](RaceScene& scene) {
        scene.subState = RaceScene::kRace;
        scene.sectionTimer = 3000;
        racetest::LoadCourse(racetest::Course({hm::tools::StageBox(10, {450, -20, racetest::kFront}, 3000,
                                                                   racetest::kBack)}));
        auto placeAt = [&](float x) {
            Edit(0, [x](MotionState& s) {
                s.x = x;
                s.y = 0;
                s.z = 250;
            });
            for (int f = 0; f < 5; ++f) titletest::Frame(scene);
            platform::headless::ClearPlayedSounds();
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.x);
            placeAt(c.x);
            titletest::Keys({DIK_C});
            int leftAt = 0;
            for (int f = 0; f < 60; ++f) {
                titletest::Frame(scene);
                titletest::Keys({});
                if (!leftAt && State(0).action == 6) leftAt = platform::headless::LastDrawnFrame().number;
            }
            ASSERT_NE(leftAt, 0);
            std::vector<int> splashes;
            for (const platform::headless::PlayedSound& s : platform::headless::PlayedSounds())
                if (s.name == "waterland.wav") splashes.push_back(s.frame - leftAt);
            EXPECT_EQ(splashes, c.splashes);

            placeAt(c.x);
            titletest::Keys({DIK_V, DIK_RIGHT});
            const int dashAt = FrameEntering(scene, 3, 6);
            ASSERT_NE(dashAt, 0);
            titletest::Keys({});
            bool inFrame = false;
            EXPECT_EQ(Plays(c.step, dashAt, &inFrame), 1);
            EXPECT_TRUE(inFrame);
            EXPECT_EQ(Plays(std::strcmp(c.step, "step00.wav") == 0 ? "waterdash.wav" : "step00.wav", dashAt), 0);
            titletest::Keys({DIK_LEFT});  // skids to a stand
            titletest::Frame(scene);
            titletest::Keys({});
            for (int f = 0; f < 30 && State(0).action != 0; ++f) titletest::Frame(scene);
            ASSERT_EQ(State(0).action, 0);
        }
    });
}

// The sprite that follows roster 19's runner: its cell of the pose drawn
// white where it hovers, and its shadow, the same cell squashed to 0.7 by
// 0.2 in black that fades with its height, standing on the floor below it,
// 32 higher over water.
TEST(RaceScene, TheSpriteAndItsShadowFollowTheirRunner) {
    WithRace(
        [](RaceScene& scene) {
            scene.subState = RaceScene::kRace;
            scene.sectionTimer = 3000;
            auto* sprite = dynamic_cast<RaceCharaHovastri*>(GetPlayerManager()->GetBehaviour(0));
            ASSERT_NE(sprite, nullptr);
            for (bool water : {false, true}) {
                SCOPED_TRACE(water);
                std::vector<hm::tools::Record> extra;
                if (water) extra.push_back(hm::tools::StageBox(10, {-200, 0, racetest::kFront}, 3000, racetest::kBack));
                racetest::LoadCourse(racetest::Course(extra));
                Edit(0, [](MotionState& s) {
                    s.x = 300;
                    s.y = 0;
                    s.z = 250;
                    s.facingRight = 1;
                });
                for (int f = 0; f < 3; ++f) titletest::Frame(scene);
                const platform::headless::DrawnFrame frame = platform::headless::LastDrawnFrame();
                const platform::headless::TexelRect cell{static_cast<float>(40 * sprite->pose), 880, 40, 40};
                std::vector<const platform::headless::Draw*> drawn;
                for (const platform::headless::Draw& d : frame.draws)
                    if (d.Textured() && d.Source() == cell) drawn.push_back(&d);
                ASSERT_EQ(drawn.size(), 2u);  // the shadow, then the sprite
                const float x = sprite->companion[0] - scene.camera.x + 8;
                const platform::headless::Draw& body = *drawn[1];
                EXPECT_EQ(body.Colour(), 0xFFFFFFFFu);
                EXPECT_NEAR(body.Left(), x - 20 - 0.5f, 0.01f);
                EXPECT_NEAR(body.Bottom(), sprite->companion[1] + sprite->companion[2] - scene.camera.y + 24 - 0.5f,
                            0.01f);
                const platform::headless::Draw& shadow = *drawn[0];
                const int alpha = 180 - hm::Trunc(std::fabs(sprite->companion[1]));
                EXPECT_EQ(shadow.Colour(), static_cast<std::uint32_t>(alpha) << 24);
                EXPECT_NEAR(shadow.Width(), 28, 0.01f);
                EXPECT_NEAR(shadow.Height(), 8, 0.01f);
                EXPECT_NEAR((shadow.Left() + shadow.Right()) / 2, x - 0.5f, 0.01f);
                // Its foot on the floor line below the sprite, whatever the sprite's height.
                const float floor = sprite->companion[2] - scene.camera.y + 24 - (water ? 32 : 0);
                EXPECT_NEAR(shadow.Bottom(), floor - 0.5f, 0.01f);
            }
        },
        {19, 1, 2, 3});
}

// A supply item dropped on the course: every kind turns up, the wand (kind
// 6) far more rarely than the others, as it is kept only one draw in
// three; each lies where it was put (kind 4 16 higher), to be picked up.
TEST(RaceScene, ASupplyDropDrawsItsKindAndLiesWhereItFalls) {
    WithRace([](RaceScene& scene) {
        FieldObjectList* list = GetFieldObjectList();
        int kinds[7] = {};
        constexpr int kDrops = 350;
        hm::srand(5);
        for (int n = 0; n < kDrops; ++n) {
            list->Clear();
            scene.DropItem(D3DXVECTOR3{300, -20, 250});
            ASSERT_EQ(list->Count(), 1);
            const FieldObject* item = list->Nth(1);
            ASSERT_GE(item->kind, 0);
            ASSERT_LE(item->kind, 6);
            ++kinds[item->kind];
            EXPECT_EQ(item->x, 300.0f);
            EXPECT_EQ(item->y, item->kind == 4 ? -36.0f : -20.0f);
            EXPECT_EQ(item->z, 250.0f);
            EXPECT_EQ(item->inFlight + item->airborne, 0);
            EXPECT_EQ(item->pickable, 1);
            EXPECT_EQ(item->launchPending, 1);
        }
        // Kept one time in three a wand comes about one drop in nineteen,
        // each other kind three in nineteen.
        EXPECT_GT(kinds[6], 0);
        EXPECT_LT(kinds[6], kDrops / 10);
        for (int k = 0; k < 6; ++k) EXPECT_GT(kinds[k], kDrops / 10) << k;
        list->Clear();
    });
}

// The last runner on the course flown over the goal line by the blow that
// took its last hit points is knocked out, not finished: no place, no
// points and no goal sound for it there, and the section waits for it to
// go out (last, with nothing) instead of ending as it crossed, so that it
// does not run the next section with no hit points.  With points left the
// same blow carries it over the line fourth, and on into the next section.
TEST(RaceScene, ARunnerKnockedOutOverTheGoalLineHasNotFinishedAndGoesOut) {
    const struct {
        const char* name;
        float hitPoints;
        bool finishes;
    } cases[] = {
        {"knocked out", 1, false},
        {"with points left", 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithRace([&c](RaceScene& scene) {
            Runners(scene, 0);
            GetEffectManager()->Clear();
            AlreadyFinished(3);
            Edit(0, [&c](MotionState& s) {
                s.x = 1270;
                s.hitPoints = c.hitPoints;
                s.action = 0;
                s.actionFrames = 0;
                s.hitStatus = 0;
            });
            AttackBox blow;
            blow.owner = 2;
            blow.knockDown = 1;
            blow.fullDamage = 1;
            blow.damage = 10;
            blow.knockX = 3;
            blow.knockY = -4;
            blow.facingRight = 1;
            PlayerManager* manager = GetPlayerManager();
            manager->behaviours[0]->ReceiveHit(manager->GetRecord(0), manager->players.get(), &blow, nullptr);
            ASSERT_EQ(State(0).action, 31);
            int frames = 0;
            bool goalSound = false, crossed = false;
            while (scene.subState == RaceScene::kRace && frames++ < 300) {
                titletest::Frame(scene);
                crossed = crossed || State(0).x > 1280;
                goalSound = goalSound || EffectPlaying(21);
            }
            ASSERT_TRUE(crossed);
            ASSERT_EQ(scene.subState, RaceScene::kNextSection);
            EXPECT_EQ(State(0).finished, c.finishes ? 1 : 0);
            EXPECT_EQ(State(0).inPlay, c.finishes ? 1 : 0);
            EXPECT_EQ(State(0).place, 4);
            EXPECT_EQ(State(0).matchPoints, c.finishes ? 1 : 0);
            EXPECT_EQ(goalSound, c.finishes);
            while (scene.subState != RaceScene::kRace && frames++ < 400) titletest::Frame(scene);
            ASSERT_EQ(scene.section, 1);
            EXPECT_EQ(State(0).inPlay, c.finishes ? 1 : 0) << "in the next section";
        });
    }
}

TEST(RaceScene, RunnersLeftBehindTheViewLeaveTheField) {
    WithRace([](RaceScene& scene) {
        scene.subState = RaceScene::kRace;
        Edit(0, [](MotionState& s) { s.x = 1000; });
        for (int f = 0; f < 310; ++f) titletest::Frame(scene);
        EXPECT_EQ(scene.camera.x, 600.0f);
        EXPECT_EQ(State(0).leftField, 0);
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(State(i).leftField, 1) << i;
            EXPECT_EQ(State(i).x, -1000.0f);
            EXPECT_EQ(State(i).place, 2) << i;  // three gone in one frame share the place
        }
    });
}

// What a run leaves for comparing: a digest of every drawn frame and the
// programme's results.
struct RaceRun {
    std::uint64_t drawn = 1469598103934665603ull;
    std::vector<int> finishedSections;
    int result = 0;
    bool knockedBack = false;  // by the knock-back area of section 3
    bool waded = false;        // through the water of section 2
    std::vector<int> teamPoints;
    std::vector<int> memberPoints;
};

void Mix(std::uint64_t& h, std::uint64_t v) { h = (h ^ v) * 1099511628211ull; }

RaceRun ScriptedRace() {
    SetUpProgramme();
    hm::srand(7);
    RaceRun run;
    {
        RaceScene scene;
        scene.Run();
        StandComputerSeats();
        int section = 0;
        bool finishedHere = false;
        for (int frame = 0; frame < 30000 && run.result == 0; ++frame) {
            // Nothing before the gun, then a dash to the right and up the
            // course; any key ends the results.
            if (scene.subState == RaceScene::kStart)
                titletest::Keys({});
            else
                titletest::Keys({DIK_RIGHT, DIK_UP, DIK_V});
            run.result = titletest::Frame(scene);
            if (State(0).finished) finishedHere = true;
            run.knockedBack = run.knockedBack || State(0).action == 37;
            run.waded = run.waded || State(0).waterDistance != 0;
            if (scene.section != section || scene.subState == RaceScene::kResults) {
                if (finishedHere && static_cast<int>(run.finishedSections.size()) == section)
                    run.finishedSections.push_back(section);
                section = scene.section;
                finishedHere = false;
            }
            for (const platform::headless::Draw& d : platform::headless::LastDrawnFrame().draws) {
                for (char ch : d.textureName) Mix(run.drawn, static_cast<unsigned char>(ch));
                Mix(run.drawn, static_cast<std::uint64_t>(static_cast<std::int64_t>(d.Left() * 4)) ^
                                   (static_cast<std::uint64_t>(static_cast<std::int64_t>(d.Top() * 4)) << 20));
                Mix(run.drawn, d.Colour());
            }
        }
        EXPECT_TRUE(scene.handOnStream);
        // The fanfare goes on into the scores.
        scene.handOnStream = false;
    }
    const GameInfo* info = GetGameInfo();
    for (int i = 0; i < 4; ++i) {
        run.teamPoints.push_back(info->progress.teamPoints[i]);
        const TeamRecord& team = GetPlayerManager()->teams[i];
        run.memberPoints.push_back(team.memberPoints[team.activeMember]);
    }
    return run;
}

TEST(RaceScene, AScriptedRaceCrossesEverySectionToTheScoresTheSameTwice) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            platform::headless::ClearMixedAudio();
            const RaceRun first = ScriptedRace();
            EXPECT_EQ(first.result, 10);
            const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
            EXPECT_EQ(first.finishedSections, all);
            EXPECT_GT(first.teamPoints[0], 0);
            EXPECT_TRUE(first.knockedBack);
            EXPECT_TRUE(first.waded);
            EXPECT_EQ(first.teamPoints[0], first.memberPoints[0]);
            const GameInfo* info = GetGameInfo();
            EXPECT_EQ(info->progress.eventIndex, 1);
            EXPECT_EQ(info->progress.matchesPlayed, 0);
            // The race was heard: its music, its steps and the gun.
            bool heard = false;
            for (std::int16_t sample : platform::headless::TakeMixedAudio()) heard = heard || sample != 0;
            EXPECT_TRUE(heard);

            const RaceRun second = ScriptedRace();
            EXPECT_EQ(second.drawn, first.drawn);
            EXPECT_EQ(second.finishedSections, first.finishedSections);
            EXPECT_EQ(second.teamPoints, first.teamPoints);
            EXPECT_EQ(second.result, first.result);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

// Four computer runners, nobody at the keys: in every section each of them
// follows the course data past the goal, and the race ends in its results
// the same way twice.
struct ComputerRace {
    std::vector<std::vector<int>> finished;  // per player, the sections finished
    std::vector<int> teamPoints;
    std::uint64_t drawn = 1469598103934665603ull;
    int result = 0;
};

ComputerRace RunComputerRace() {
    SetUpProgramme(0);
    hm::srand(11);
    ComputerRace run;
    run.finished.resize(4);
    {
        RaceScene scene;
        scene.Run();
        titletest::Keys({});
        int section = scene.section;
        std::vector<bool> here(4, false);
        for (int frame = 0; frame < 40000 && run.result == 0; ++frame) {
            run.result = titletest::Frame(scene);
            for (int i = 0; i < 4; ++i) here[i] = here[i] || State(i).finished;
            if (scene.section != section || scene.subState == RaceScene::kResults) {
                for (int i = 0; i < 4; ++i) {
                    if (here[i] && (run.finished[i].empty() || run.finished[i].back() != section))
                        run.finished[i].push_back(section);
                    here[i] = false;
                }
                section = scene.section;
            }
            // The results wait for a key.
            if (scene.subState == RaceScene::kResults) titletest::Keys({DIK_V});
            for (const platform::headless::Draw& d : platform::headless::LastDrawnFrame().draws) {
                Mix(run.drawn, static_cast<std::uint64_t>(static_cast<std::int64_t>(d.Left() * 4)) ^
                                   (static_cast<std::uint64_t>(static_cast<std::int64_t>(d.Top() * 4)) << 20));
                Mix(run.drawn, d.Colour());
            }
        }
        scene.handOnStream = false;
    }
    for (int i = 0; i < 4; ++i) run.teamPoints.push_back(GetGameInfo()->progress.teamPoints[i]);
    return run;
}

TEST(RaceScene, ComputerRunnersFinishEverySectionTheSameTwice) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            const ComputerRace first = RunComputerRace();
            EXPECT_EQ(first.result, 10);
            const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
            for (int i = 0; i < 4; ++i) EXPECT_EQ(first.finished[i], all) << "runner " << i;
            const ComputerRace second = RunComputerRace();
            EXPECT_EQ(second.finished, first.finished);
            EXPECT_EQ(second.teamPoints, first.teamPoints);
            EXPECT_EQ(second.drawn, first.drawn);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        900);
}

}  // namespace

namespace {

// After frame 140 of the start nobody may pass the start line; a runner
// who dashes over it has made a false start.
TEST(RaceScene, AFalseStartCostsFifteenPoints) {
    WithRace([](RaceScene& scene) {
        while (scene.phaseFrames < 141) titletest::Frame(scene);
        Edit(0, [](MotionState& s) {
            s.x = 200;
            s.action = 3;
        });
        Edit(1, [](MotionState& s) {
            s.x = 200;
            s.action = 1;
        });
        titletest::Frame(scene);
        EXPECT_EQ(State(0).action, 64);
        EXPECT_EQ(State(0).matchPoints, -15);
        EXPECT_LT(State(0).x, 128.0f);
        EXPECT_NE(State(1).action, 64);
        EXPECT_EQ(State(1).matchPoints, 0);
        EXPECT_LE(State(1).x, 130.0f);
        // The runner comes down, lies a while and gets up before the gun.
        titletest::FramesUntil(scene, RaceScene::kRace, 100);
        for (int f = 0; f < 300 && State(0).action != 0; ++f) titletest::Frame(scene);
        EXPECT_EQ(State(0).action, 0);
        EXPECT_NEAR(State(0).y, 0.0f, 1.0f);
    });
}

}  // namespace

namespace {

bool HasSourceX(const platform::headless::DrawnFrame& f, const char* name, float x) {
    for (const platform::headless::Draw* d : f.Of(name))
        if (d->Source().x == x) return true;
    return false;
}

// The start banner meets in the middle at frame 120; the start line shows
// its own pattern until the gun; the clock shows whole seconds.
TEST(RaceScene, StartBannerStartLineAndClock) {
    WithRace([](RaceScene& scene) {
        while (scene.phaseFrames < 120) titletest::Frame(scene);
        platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
        const auto strips = f.Of("stateparts.bmp");
        ASSERT_EQ(strips.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(strips[k]->Left(), 283.5f) << k;
            EXPECT_EQ(strips[k]->Top(), 104.5f + 56.0f * static_cast<float>(k)) << k;
            EXPECT_EQ(strips[k]->Source().y, 56.0f * static_cast<float>(k)) << k;
            EXPECT_EQ(strips[k]->Alpha(), 255);
        }
        EXPECT_TRUE(HasSourceX(f, "raceparts.bmp", 256));  // the start pattern
        // 3600 frames: "60" from the normal digit strip.
        EXPECT_EQ(f.Of("gauge.bmp", 504, 170 + 13 * 6, 11, 14).size(), 1u);
        EXPECT_EQ(f.Of("gauge.bmp", 504, 170, 11, 14).size(), 1u);
        titletest::FramesUntil(scene, RaceScene::kRace, 100);
        titletest::Frame(scene);
        f = platform::headless::LastDrawnFrame();
        EXPECT_TRUE(f.Of("stateparts.bmp").empty());
        EXPECT_FALSE(HasSourceX(f, "raceparts.bmp", 256));
        EXPECT_TRUE(HasSourceX(f, "raceparts.bmp", 192));
    });
}

// A picture that could not be loaded leaves its sheet without a texture:
// the race then draws nothing in its place, no white quads over it (the
// frame and the clock's strip, the start banner and the start and goal
// lines, the course's markers, signs and map objects, a finished runner's
// halo, the display), and what it draws plain stays as it was (the gauges'
// backings, the dimming of section 2, the wipe of the closing frames).
TEST(RaceScene, PicturesLeftWithoutATextureDrawNothing) {
    using Colours = std::vector<D3DCOLOR>;
    const auto plainColours = [] {
        Colours colours;
        const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
        for (const platform::headless::Draw* d : drawn.Untextured()) colours.push_back(d->Colour());
        return colours;
    };
    WithRace([&](RaceScene& scene) {
        // A frame as it is, then the next one with every sheet of the scene
        // left without its picture (given back afterwards): the same plain draws.
        const auto withoutPictures = [&](const char* where) {
            SCOPED_TRACE(where);
            titletest::Frame(scene);
            const Colours plain = plainColours();
            std::vector<SpriteSheet*> sheets = {&scene.hudSheets[0],        &scene.hudSheets[1],
                                                scene.chipSheet.get(),      scene.stateSheet.get(),
                                                scene.partsSheet->sheet.get(), scene.thunderSheet->sheet.get()};
            if (scene.mapObjectSheet) sheets.push_back(scene.mapObjectSheet.get());
            for (int i = 0; i < 4; ++i) sheets.push_back(&scene.cardSheets[i]);
            std::vector<IDirect3DTexture9*> kept;
            for (SpriteSheet* sheet : sheets) {
                kept.push_back(sheet->texture);
                sheet->texture = nullptr;
            }
            titletest::Frame(scene);
            for (std::size_t i = 0; i < sheets.size(); ++i) sheets[i]->texture = kept[i];
            EXPECT_EQ(plainColours(), plain);
        };
        while (scene.phaseFrames < 69) titletest::Frame(scene);
        withoutPictures("the start, its banner showing");
        // The last section's markers and map object, section 2's signs and
        // dimming, a runner over the line.
        for (const int section : {12, 2}) {
            SCOPED_TRACE(section);
            RaceOn(scene, section);
            if (scene.mapObjectSheet) scene.mapObjectSheet->Release();
            scene.mapObjectSheet.reset();
            scene.LoadMapObjects();
            Edit(2, [](MotionState& s) {
                s.finished = 1;
                s.place = 1;
            });
            withoutPictures("a section's race");
        }
        scene.section = 5;
        scene.subState = RaceScene::kNextSection;
        scene.phaseFrames = 3;
        withoutPictures("the closing frames");
        scene.section = 12;
        scene.subState = RaceScene::kResults;
        scene.phaseFrames = 0;
        withoutPictures("the results");
    });
}

// Any seat may pause the start in any of its frames, the one that starts the
// music (175) among them: the music starts once, in that frame, and plays on
// under the menu; each paused frame takes one frame's 16 ms and is drawn
// with the menu over it while the start's count stands.  Resumed, the start
// goes on to its gun at frame 181.
TEST(RaceScene, APausedStartCostsAFrameAFrameAlsoWhereTheMusicStarts) {
    const struct {
        int seat;   // whose pause key
        int frame;  // the start's frame the menu opens in
    } cases[] = {{2, 175}, {1, 174}, {3, 176}};
    constexpr int kPausedFrames = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seat " << c.seat << " pauses in frame " << c.frame);
        WithRace([&](RaceScene& scene) {
            titletest::GiveEverySeatItsOwnKeys();
            while (scene.phaseFrames < c.frame) titletest::Frame(scene);
            platform::headless::ClearPlayedSounds();
            const bool music = c.frame >= 175;
            int openedIn = 0;  // the draw record's number of the frame the menu opened in
            DWORD before = timeGetTime();
            for (int k = 0; k <= kPausedFrames; ++k) {
                SCOPED_TRACE(testing::Message() << "paused frame " << k);
                // The press opens the menu in frame 0; the frames after it are paused.
                if (k == 0)
                    titletest::SeatKeys(c.seat, {titletest::kSeatPause});
                else
                    titletest::Keys({});
                ASSERT_EQ(titletest::Frame(scene), 0);
                const DWORD now = timeGetTime();
                EXPECT_EQ(now - before, 16u);
                before = now;
                ASSERT_TRUE(scene.pauseMenu->paused);
                EXPECT_EQ(scene.pauseMenu->ownerPlayer, c.seat);
                EXPECT_EQ(scene.phaseFrames, c.frame);
                const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
                if (k == 0) openedIn = drawn.number;
                EXPECT_EQ(drawn.number, openedIn + k);
                // The menu's own sound has died away by the paused frame 20.
                if (k == 20) platform::headless::ClearMixedAudio();
                EXPECT_EQ(drawn.Of("pausemenu.bmp", 1, 1, 310, 58).size(), 1u) << "the menu's title";
            }
            // The music is the one unnamed buffer the start plays.
            std::vector<int> starts;
            for (const platform::headless::PlayedSound& s : platform::headless::PlayedSounds())
                if (s.name.empty()) starts.push_back(s.frame);
            EXPECT_EQ(starts, c.frame == 175 ? std::vector<int>{openedIn} : std::vector<int>{});
            EXPECT_EQ(scene.bgm->playing.load(), music);
            // Paused frames 20 to 30: the music under the menu, or silence before it.
            const std::vector<std::int16_t> mixed = platform::headless::TakeMixedAudio();
            EXPECT_EQ(mixed.size(), 2u * 44100u * 16u * 10u / 1000u);
            EXPECT_EQ(std::any_of(mixed.begin(), mixed.end(), [](std::int16_t v) { return v != 0; }), music);
            titletest::SeatKeys(c.seat, {titletest::kSeatPause});
            ASSERT_EQ(titletest::Frame(scene), 0);
            EXPECT_FALSE(scene.pauseMenu->paused);
            titletest::Keys({});
            EXPECT_EQ(titletest::FramesUntil(scene, RaceScene::kRace, 100), 181 - c.frame);
            EXPECT_EQ(Plays("gun00.wav", 0), 1);
            EXPECT_TRUE(scene.bgm->playing.load());
        });
    }
}

}  // namespace

namespace {

// The four runners with rules of their own, all computer runners, over the
// section with the water: what each one's rule left in the results and
// positions, and how the run was drawn.
struct VariantRun {
    std::uint64_t drawn = 1469598103934665603ull;
    int place[4] = {};
    int finished[4] = {};
    int left[4] = {};
    float hpBefore[4] = {};  // the frame before leaving the field
    float hpAfter[4] = {};   // the frame it left
    float leftFrom[4] = {};  // x of the frame before leaving
    int attacks = 0;         // runner-frames spent in an attack or a reaction to one
    int sprites = 0;         // frames the sprite companion was drawn
    int spirits = 0;         // frames the spirit's glow was drawn
    float spiritGap = 0, spriteGap = 0;  // the companions' largest distance in x from their runner
    bool snapped = false;    // both companions began right behind their runners
};

constexpr std::array<int, 4> kVariants = {12, 6, 19, 5};  // spirit, no swimmer, sprite, no swimmer

VariantRun RunVariantSection() {
    SetUpProgramme(0, kVariants);
    hm::srand(23);
    VariantRun run;
    RaceScene scene;
    scene.section = 2;
    scene.Run();
    titletest::Keys({});
    PlayerManager* manager = GetPlayerManager();
    auto* spirit = dynamic_cast<RaceCharaKrafi*>(manager->GetBehaviour(0));
    auto* sprite = dynamic_cast<RaceCharaHovastri*>(manager->GetBehaviour(2));
    if (!spirit || !sprite) return run;
    MotionState before[4];
    for (int i = 0; i < 4; ++i) before[i] = State(i);
    for (int frame = 0; frame < 5000 && scene.section == 2 && scene.subState != RaceScene::kNextSection; ++frame) {
        titletest::Frame(scene);
        if (frame == 0) {
            const MotionState a = State(0), b = State(2);
            run.snapped = spirit->companion[0] == a.x - 40.0f && spirit->companion[1] == a.y - 40.0f &&
                          sprite->companion[0] == b.x - 34.0f && sprite->companion[2] == b.z;
        }
        for (int i = 0; i < 4; ++i) {
            const MotionState s = State(i);
            if (s.leftField && !before[i].leftField) {
                run.hpBefore[i] = before[i].hitPoints;
                run.hpAfter[i] = s.hitPoints;
                run.leftFrom[i] = before[i].x;
            }
            if ((s.action >= 12 && s.action <= 34) || (s.action >= 45 && s.action <= 53)) ++run.attacks;
            before[i] = s;
        }
        if (scene.subState == RaceScene::kRace) {
            run.spiritGap = std::max(run.spiritGap, std::fabs(spirit->companion[0] - State(0).x));
            run.spriteGap = std::max(run.spriteGap, std::fabs(sprite->companion[0] - State(2).x));
        }
        const platform::headless::DrawnFrame& f = platform::headless::LastDrawnFrame();
        bool spriteDrawn = false;
        for (const char* sheet : {"hovastri00r.bmp", "hovastri00l.bmp"})
            for (const platform::headless::Draw* d : f.Of(sheet))
                spriteDrawn = spriteDrawn || (d->Source().y == 880.0f && d->Source().h == 40.0f);
        run.sprites += spriteDrawn ? 1 : 0;
        run.spirits += f.Of("krafi_ef.bmp").empty() ? 0 : 1;
        for (const platform::headless::Draw& d : f.draws) {
            Mix(run.drawn, static_cast<std::uint64_t>(static_cast<std::int64_t>(d.Left() * 4)) ^
                                   (static_cast<std::uint64_t>(static_cast<std::int64_t>(d.Top() * 4)) << 20));
            Mix(run.drawn, d.Colour());
        }
    }
    for (int i = 0; i < 4; ++i) {
        const MotionState s = State(i);
        run.place[i] = s.place;
        run.finished[i] = s.finished;
        run.left[i] = s.leftField;
    }
    scene.handOnStream = false;
    return run;
}

// The spirit and the sprite follow their runners over the section and both
// cross the goal; the two who cannot swim are out as soon as they reach the
// water, with a fifth of their hit points gone, and take the places from
// the back.  The same race twice draws and ends the same.
TEST(RaceScene, EachVariantCrossesTheWaterSectionByItsRuleTheSameTwice) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            const VariantRun first = RunVariantSection();
            // The spirit's smoke drew from its runner's own sheet; none of it
            // outlives the race, whose next match replaces the sheets.
            EXPECT_EQ(GetEffectManager()->Count(), 0);
            EXPECT_TRUE(first.snapped);
            for (int i : {0, 2}) {
                SCOPED_TRACE(i);
                EXPECT_EQ(first.finished[i], 1);
                EXPECT_EQ(first.left[i], 0);
                EXPECT_GE(first.place[i], 1);
                EXPECT_LE(first.place[i], 2);
            }
            for (int i : {1, 3}) {
                SCOPED_TRACE(i);
                EXPECT_EQ(first.left[i], 1);
                EXPECT_EQ(first.finished[i], 0);
                EXPECT_GE(first.place[i], 3);
                EXPECT_GE(first.leftFrom[i], 900.0f - 40.0f);  // at the water, not behind the view
                EXPECT_LE(first.leftFrom[i], 1100.0f);
                // Water costs a fifth (a dash frame may cost one more first).
                EXPECT_NEAR(first.hpAfter[i], first.hpBefore[i] * 0.8f, 1.0f);
            }
            EXPECT_GT(first.sprites, 300);
            EXPECT_GT(first.spirits, 300);
            EXPECT_LT(first.spiritGap, 120.0f);
            EXPECT_LT(first.spriteGap, 120.0f);
            EXPECT_GT(first.attacks, 0);  // the computer runners fight on the way

            const VariantRun second = RunVariantSection();
            EXPECT_EQ(second.drawn, first.drawn);
            EXPECT_EQ(std::vector<int>(second.place, second.place + 4), std::vector<int>(first.place, first.place + 4));
            EXPECT_EQ(std::vector<float>(second.hpAfter, second.hpAfter + 4),
                      std::vector<float>(first.hpAfter, first.hpAfter + 4));
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace

namespace {

// The person at the keys strikes the runner just ahead with B: it flinches,
// loses hit points and knows who hit it; the attacker knows whom it struck.
TEST(RaceScene, APersonStrikesTheRunnerAheadWithTheKeys) {
    WithRace([](RaceScene& scene) {
        titletest::FramesUntil(scene, RaceScene::kRace, 400);
        const MotionState me = State(0);
        Edit(1, [&](MotionState& s) {
            s.x = me.x + 25;
            s.y = me.y;
            s.z = me.z;
        });
        const float hp = State(1).hitPoints;
        titletest::Keys({DIK_X});
        titletest::Frame(scene);
        titletest::Keys({});
        EXPECT_EQ(State(0).action, 12);
        for (int f = 0; f < 10 && State(1).action != 28; ++f) titletest::Frame(scene);
        EXPECT_EQ(State(1).action, 28);
        EXPECT_LT(State(1).hitPoints, hp);
        EXPECT_EQ(State(1).lastAttacker, 0);
        EXPECT_EQ(State(0).struck[1], 1);
    });
}

}  // namespace

namespace {

// The digits a player's points popup shows beside its score: the gauge
// sheet's digit cells drawn from 73 pixels into its panel, 9 apart.
std::string PopupDigits(const platform::headless::DrawnFrame& f, int player) {
    std::string digits;
    const float panel = 157.0f * static_cast<float>(player);
    for (float x = panel + 73; x <= panel + 91; x += 9)
        for (const platform::headless::Draw* d : f.Of("gauge.bmp"))
            if (d->Left() == x - 0.5f && d->Top() == 460 - 0.5f && d->Source().y == 50 && d->Source().w == 9 &&
                d->Source().x < 90)
                digits += static_cast<char>('0' + static_cast<int>(d->Source().x) / 9);
    return digits;
}

// The runner who crosses the line behind k others takes place k + 1 and the
// points of that place, shown beside its score: 20, 10, 6 and 1 in every
// section but the last, 100, 50, 30 and 10 there.
TEST(RaceScene, EachPlaceOfEverySectionScoresItsOwnPoints) {
    const struct {
        int section;
        int points[4];
    } cases[] = {{0, {20, 10, 6, 1}}, {7, {20, 10, 6, 1}}, {11, {20, 10, 6, 1}}, {12, {100, 50, 30, 10}}};
    WithRace([&](RaceScene& scene) {
        for (const auto& c : cases)
            for (int ahead = 0; ahead < 4; ++ahead) {
                SCOPED_TRACE(testing::Message() << "section " << c.section << ", " << ahead << " ahead");
                Runners(scene, c.section);
                AlreadyFinished(ahead);
                PastTheGoal(scene);
                titletest::Frame(scene);
                EXPECT_EQ(State(0).place, ahead + 1);
                EXPECT_EQ(State(0).matchPoints, c.points[ahead]);
                EXPECT_EQ(PopupDigits(platform::headless::LastDrawnFrame(), 0), std::to_string(c.points[ahead]));
            }
    });
}

// In the last section a runner who leaves the field takes the place behind
// those still running and scores it: one after another the four leavers
// score 10, 30, 50 and 100.  One put out of play (not left the field) takes
// its place from the back too, but scores nothing.
TEST(RaceScene, LeaversOfTheLastSectionScoreThePlacesFromTheBack) {
    const struct {
        const char* name;
        bool outOfPlay[4];  // else it left the field
        int points[4];
    } cases[] = {
        {"four leavers", {false, false, false, false}, {10, 30, 50, 100}},
        {"the first out of play", {true, false, false, false}, {0, 30, 50, 100}},
        {"the third out of play", {false, false, true, false}, {10, 30, 0, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithRace([&c](RaceScene& scene) {
            Runners(scene, 12);
            const int places[4] = {4, 3, 2, 1};
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                Edit(i, [&](MotionState& s) {
                    if (c.outOfPlay[i])
                        s.inPlay = 0;
                    else
                        s.leftField = 1;
                });
                titletest::Frame(scene);
                EXPECT_EQ(State(i).place, places[i]);
                EXPECT_EQ(State(i).matchPoints, c.points[i]);
                if (i < 3 && c.points[i] != 0) {
                    EXPECT_EQ(PopupDigits(platform::headless::LastDrawnFrame(), i), std::to_string(c.points[i]));
                }
            }
            EXPECT_EQ(scene.subState, RaceScene::kResults) << "nobody left on the course";
        });
    }
}

// A finish cuts the section clock to ten seconds only when more is left; a
// clock at ten seconds or below runs on as it was.
TEST(RaceScene, AFinishCutsTheClockToTenSecondsButNeverRaisesIt) {
    const struct {
        std::int16_t before, after;  // after the frame's own second
    } cases[] = {{3000, 599}, {601, 599}, {600, 599}, {599, 598}, {200, 199}, {1, 0}};
    WithRace([&](RaceScene& scene) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.before);
            Runners(scene, 0);
            scene.sectionTimer = c.before;
            PastTheGoal(scene);
            titletest::Frame(scene);
            ASSERT_EQ(State(0).finished, 1);
            EXPECT_EQ(scene.sectionTimer, c.after);
        }
    });
}

// The clock shows whole seconds, one digit below ten; from ten seconds down
// it takes the digit strip of the last seconds, and it never shows less than
// 0.
TEST(RaceScene, TheClockShowsWholeSecondsAndItsLastTenInTheirOwnDigits) {
    struct Digit {
        float x;
        int value;
    };
    const struct {
        std::int16_t timer;
        float strip;  // the digit strip's x in the gauge sheet
        std::vector<Digit> digits;
    } cases[] = {
        {3600, 504, {{322, 6}, {332, 0}}}, {659, 504, {{322, 1}, {332, 0}}}, {600, 504, {{322, 1}, {332, 0}}},
        {599, 493, {{327, 9}}},            {60, 493, {{327, 1}}},            {59, 493, {{327, 0}}},
        {0, 493, {{327, 0}}},              {-40, 493, {{327, 0}}},
    };
    WithRace([&](RaceScene& scene) {
        scene.pauseMenu->paused = 1;  // the clock stands while the menu is open
        for (const auto& c : cases) {
            SCOPED_TRACE(c.timer);
            Runners(scene, 0);
            for (int i = 0; i < 4; ++i) Edit(i, [](MotionState& s) { s.place = 1; });  // none to strike
            scene.sectionTimer = c.timer;
            titletest::Frame(scene);
            ASSERT_EQ(scene.sectionTimer, c.timer);
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            std::vector<const platform::headless::Draw*> shown;
            for (const platform::headless::Draw* d : f.Of("gauge.bmp"))
                if (d->Top() == 4 - 0.5f && d->Source().w == 11 && d->Source().h == 14) shown.push_back(d);
            ASSERT_EQ(shown.size(), c.digits.size());
            for (std::size_t k = 0; k < shown.size(); ++k) {
                EXPECT_EQ(shown[k]->Left(), c.digits[k].x - 0.5f);
                EXPECT_EQ(shown[k]->Source().x, c.strip);
                EXPECT_EQ(shown[k]->Source().y, 170.0f + 13.0f * static_cast<float>(c.digits[k].value));
            }
        }
        scene.pauseMenu->paused = 0;
    });
}

// Four people holding their keys from the start's first frame: nobody moves
// before frame 110, when every runner gets ready; from frame 140 the held
// keys walk each of them on toward the start line, without a penalty.
TEST(RaceScene, TheStartReadsTheKeysOnlyFromItsFrame110) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        SetUpProgramme(4);
        titletest::GiveEverySeatItsOwnKeys();
        RaceScene scene;
        ASSERT_EQ(scene.Run(), 0);
        platform::headless::ClearKeyboard();
        for (int i = 0; i < 4; ++i) platform::headless::SetKey(titletest::kSeatKeys[i][titletest::kSeatRight], true);
        while (scene.phaseFrames < 110) {
            SCOPED_TRACE(scene.phaseFrames);
            titletest::Frame(scene);
            for (int i = 0; i < 4; ++i) ASSERT_EQ(State(i).x, -48.0f) << "runner " << i;
        }
        titletest::Frame(scene);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(State(i).action, 63) << "runner " << i << " ready";
        while (scene.subState == RaceScene::kStart) titletest::Frame(scene);
        for (int i = 0; i < 4; ++i) {
            EXPECT_GT(State(i).x, 0.0f) << "runner " << i << " walked";
            EXPECT_EQ(State(i).matchPoints, 0) << "runner " << i;
        }
    });
}

// What the start has made of the runners after a frame.
struct StartStates {
    int count = 0;  // the start's count after the frame
    float x[4] = {}, y[4] = {}, z[4] = {};
    int action[4] = {}, actionFrames[4] = {}, points[4] = {};
    bool operator==(const StartStates& o) const {
        return count == o.count && std::equal(x, x + 4, o.x) && std::equal(y, y + 4, o.y) &&
               std::equal(z, z + 4, o.z) && std::equal(action, action + 4, o.action) &&
               std::equal(actionFrames, actionFrames + 4, o.actionFrames) && std::equal(points, points + 4, o.points);
    }
};

StartStates TakeStart(const RaceScene& scene) {
    StartStates t;
    t.count = scene.phaseFrames;
    for (int i = 0; i < 4; ++i) {
        const MotionState s = State(i);
        t.x[i] = s.x;
        t.y[i] = s.y;
        t.z[i] = s.z;
        t.action[i] = s.action;
        t.actionFrames[i] = s.actionFrames;
        t.points[i] = s.pendingPoints;
    }
    return t;
}

// A pause in any frame of the start, by any seat, holds it: under the menu
// nothing moves and nothing of the start starts again (the entry walk of
// frame 110, the stand of 140, the start line after it), and once the menu
// closes the start goes on as if no pause had been.  Four computer runners,
// once without a pause and once paused for two frames at every count.
TEST(RaceScene, APauseInAnyFrameOfTheStartHoldsItsRunners) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        titletest::GiveEverySeatItsOwnKeys();
        titletest::Keys({});
        std::vector<StartStates> unpaused;  // after each count's frame
        {
            SetUpProgramme(0);
            hm::srand(5);
            RaceScene scene;
            ASSERT_EQ(scene.Run(), 0);
            while (scene.subState == RaceScene::kStart) {
                titletest::Frame(scene);
                unpaused.push_back(TakeStart(scene));
            }
            scene.handOnStream = false;
        }
        ASSERT_EQ(unpaused.size(), 182u);
        SetUpProgramme(0);
        hm::srand(5);
        RaceScene scene;
        ASSERT_EQ(scene.Run(), 0);
        for (int f = 0; f <= 180; ++f) {
            SCOPED_TRACE(testing::Message() << "paused at count " << f);
            // Each count a seat of its own, so that each press is a new one.
            const int seat = f % 4;
            titletest::SeatKeys(seat, {titletest::kSeatPause});
            ASSERT_EQ(titletest::Frame(scene), 0);
            ASSERT_TRUE(scene.pauseMenu->paused);
            const StartStates opened = TakeStart(scene);
            EXPECT_EQ(opened.count, f);
            titletest::Keys({});
            for (int k = 0; k < 2; ++k) {
                ASSERT_EQ(titletest::Frame(scene), 0);
                EXPECT_TRUE(TakeStart(scene) == opened) << "paused frame " << k;
            }
            titletest::SeatKeys(seat, {titletest::kSeatPause});
            ASSERT_EQ(titletest::Frame(scene), 0);
            ASSERT_FALSE(scene.pauseMenu->paused);
            EXPECT_TRUE(TakeStart(scene) == unpaused[f]) << "resumed";
        }
        ASSERT_EQ(titletest::Frame(scene), 0);
        EXPECT_EQ(scene.subState, RaceScene::kRace);
        EXPECT_TRUE(TakeStart(scene) == unpaused.back());
        scene.handOnStream = false;
    });
}

// After frame 140 of the start the runners are held at the start line: one
// past it is put back, and one that dashed there (a dash or a dash attack)
// loses 15 points; one standing exactly on the line is left alone.
TEST(RaceScene, OnlyADashPastTheStartLineIsAFalseStart) {
    const struct {
        float x;
        int action;
        bool penalised;
    } cases[] = {
        {128, 3, false},   {128.5f, 3, true}, {128.5f, 1, false}, {300, 0, false}, {128.5f, 7, true},
        {128.5f, 24, true}, {128.5f, 25, true}, {128.5f, 26, true}, {128.5f, 27, true},
    };
    WithRace([&](RaceScene& scene) {
        while (scene.phaseFrames < 141) titletest::Frame(scene);
        // Each case's runner in the next seat, the others standing behind
        // the line: only the runner who dashed over it is penalised.
        int seat = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "x " << c.x << " action " << c.action << " seat " << seat);
            ASSERT_EQ(scene.subState, RaceScene::kStart);
            MotionState before[4];
            for (int i = 0; i < 4; ++i) before[i] = State(i);
            Edit(seat, [&](MotionState& s) {
                s.x = c.x;
                s.action = c.action;
            });
            titletest::Frame(scene);
            for (int i = 0; i < 4; ++i) {
                const bool penalised = c.penalised && i == seat;
                EXPECT_EQ(State(i).matchPoints - before[i].matchPoints, penalised ? -15 : 0) << "runner " << i;
                EXPECT_EQ(State(i).action == 64, penalised) << "runner " << i;
            }
            EXPECT_LE(State(seat).x, 128.0f + 8.0f);
            // Back to a stand behind the line, so that a dash on the line
            // does not carry the runner over it in the next case.
            GetPlayerManager()->RunActionOf(0, seat);
            Edit(seat, [](MotionState& s) { s.x = 100; });
            seat = (seat + 1) % 4;
        }
    });
}

// Entering each section the runners stand at its start point and their
// depths are spread from the range the section before handed over onto the
// new one: its front onto the front, its back onto the back, its middle onto
// the middle, beyond it onto its back; a runner out of play waits 1000
// further back.
TEST(RaceScene, EverySectionTakesTheRunnersInAtItsStartAndDepths) {
    const struct {
        int section;
        float x, y;            // the start point
        float a, b, c, d;      // the range handed over, the new one
    } cases[] = {
        {1, -24, -160, 184, 376, 232, 344}, {2, -24, 0, 192, 384, 264, 408},  {3, -24, 0, 104, 248, 104, 312},
        {4, -24, 0, 204, 408, 280, 360},    {5, -24, -176, 216, 336, 232, 360}, {6, -24, 0, 232, 360, 216, 344},
        {7, -24, 0, 248, 296, 328, 376},    {8, -24, 0, 328, 376, 264, 376},  {9, -24, 0, 264, 376, 784, 888},
        {10, -24, 0, 604, 672, 232, 344},   {11, -24, 0, 232, 344, 184, 336}, {12, -24, 0, 152, 392, 216, 344},
    };
    WithRace([&](RaceScene& scene) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.section);
            scene.section = static_cast<std::int16_t>(c.section - 1);
            scene.subState = RaceScene::kNextSection;
            scene.phaseFrames = 25;
            const float depths[4] = {c.a, c.b, (c.a + c.b) / 2, c.b + 50};
            const float mapped[4] = {c.c, c.d, (c.c + c.d) / 2, c.d};
            for (int i = 0; i < 4; ++i)
                Edit(i, [&](MotionState& s) {
                    s.inPlay = i != 2;
                    s.place = 1;
                    s.z = depths[i];
                });
            titletest::Frame(scene);
            ASSERT_EQ(scene.section, c.section);
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                const MotionState s = State(i);
                if (i == 2) {
                    EXPECT_EQ(s.x, c.x - 1000);
                } else {
                    EXPECT_GE(s.x, c.x);  // the dash's first step from it
                    EXPECT_LT(s.x, c.x + 8);
                }
                EXPECT_NEAR(s.y, c.y, 1.0f);
                EXPECT_EQ(s.z, mapped[i]);
            }
        }
    });
}

// Every section's goal: the line at its x is not yet passed, one beyond it
// is; where a section limits the height or the depth, a runner passing
// below that height or behind that depth has not finished.
TEST(RaceScene, EverySectionsGoalLineAndItsLimits) {
    const struct {
        int section;
        float x;
        bool heightFlag;
        float height;
        bool depthFlag;
        float depth;
    } cases[] = {
        {0, 1280, false, 0, false, 0},   {1, 1296, false, 0, false, 0},   {2, 1296, false, 0, false, 0},
        {3, 976, false, 0, false, 0},    {4, 1270, true, -112, true, 392}, {5, 1286, true, -80, true, 368},
        {6, 656, false, 0, true, 312},   {7, 1296, false, 0, false, 0},   {8, 1296, false, 0, false, 0},
        {9, 224, true, -448, true, 672}, {10, 1296, false, 0, false, 0},  {11, 656, false, 0, false, 0},
        {12, 1296, false, 0, false, 0},  {13, 1280, false, 0, false, 0},  {-1, 1280, false, 0, false, 0},
    };
    RaceScene scene;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        scene.section = static_cast<std::int16_t>(c.section);
        const float y = c.heightFlag ? c.height : 200, z = c.depthFlag ? c.depth : 900;
        const auto passes = [&](float x, float atY, float atZ) {
            MotionState s{};
            s.inPlay = 1;  // a runner in the race
            s.hitPoints = 50;
            s.x = x;
            s.y = atY;
            s.z = atZ;
            return scene.CheckGoal(s);
        };
        EXPECT_FALSE(passes(c.x, y, z)) << "on the line";
        EXPECT_TRUE(passes(c.x + 1, y, z)) << "a pixel beyond it";
        EXPECT_EQ(passes(c.x + 1, y + 1, z), !c.heightFlag) << "below the height limit";
        EXPECT_EQ(passes(c.x + 1, y, z + 1), !c.depthFlag) << "behind the depth limit";
    }
}

// Each section's view: with the leader far ahead the camera stops at the
// section's right limit, at the section's own height (section 1 levels out
// at 0 from x 960 on, section 9 stays at 512 while nobody climbs), and the
// scenery is the section's picture, its window lifted by the section's
// offset.
TEST(RaceScene, EverySectionsCameraStopsAtItsLimitOverItsOwnPicture) {
    const struct {
        int section;
        float maxX, cameraY, offset;
        const char* picture;
    } cases[] = {
        {0, 960, 0, 0, "1map01.bmp"},   {1, 960, 0, -96, "2map01.bmp"}, {2, 960, 32, 32, "3map01.bmp"},
        {3, 640, 32, 32, "4map01.bmp"}, {4, 960, 8, 0, "5map01.bmp"},   {5, 960, 8, 0, "6map01.bmp"},
        {6, 320, 0, 0, "7map01.bmp"},   {7, 960, 32, 32, "8map01.bmp"}, {8, 960, 0, 0, "9map01.bmp"},
        {9, 16, 512, 0, "10map01.bmp"}, {10, 960, 0, 0, "11map01.bmp"}, {11, 320, 32, 0, "12map01.bmp"},
        {12, 960, 0, 0, "13map01.bmp"},
    };
    WithRace([&](RaceScene& scene) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.section);
            RaceOn(scene, c.section);
            scene.camera = {0, 512};
            Edit(0, [](MotionState& s) {
                s.inPlay = 1;
                s.x = 5000;
                s.y = 0;
            });
            for (int i = 1; i < 4; ++i) Edit(i, [](MotionState& s) { s.inPlay = 0; });
            MotionState states[4];
            for (int i = 0; i < 4; ++i) states[i] = State(i);
            scene.UpdateCamera(states);
            EXPECT_EQ(scene.camera.x, c.maxX);
            EXPECT_EQ(scene.camera.y, c.cameraY);
            // The scenery window drawn from the camera's place, lifted by the offset.
            scene.pauseMenu->paused = 1;
            titletest::Frame(scene);
            scene.pauseMenu->paused = 0;
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            const auto scenery = f.Of(c.picture);
            ASSERT_FALSE(scenery.empty());
            EXPECT_EQ(scenery[0]->Source(),
                      (platform::headless::TexelRect{c.maxX, c.cameraY - c.offset, 624, 384}));
        }
    });
}

// The supply drops as each section is entered: four items, each at a point
// of its own among the section's twelve (a kind 4 item 16 higher), and over
// a run of entries every one of the twelve is used.  The last section
// drops where the first does.
TEST(RaceScene, EverySectionDropsItsSuppliesOnItsOwnTwelvePoints) {
    using P = D3DXVECTOR3;
    const std::vector<P> first = {{708, 0, 236}, {656, -48, 280}, {748, 0, 308},  {840, 0, 188},
                                  {672, 0, 368}, {384, 0, 360},   {912, -48, 328}, {1040, 0, 268},
                                  {1108, 0, 320}, {1204, 0, 368}, {944, 0, 224},  {1280, 0, 292}};
    const std::vector<std::vector<P>> points = {
        first,
        {{304, -128, 256}, {336, -128, 328}, {376, -144, 208}, {544, -96, 312}, {664, -64, 296}, {680, -64, 248},
         {744, -80, 360}, {904, -48, 374}, {912, -32, 310}, {976, 0, 240}, {1208, 0, 200}, {1248, 0, 344}},
        {{312, 0, 280}, {408, 0, 179}, {488, -16, 320}, {536, 0, 310}, {608, 0, 240}, {688, 0, 256},
         {816, 0, 344}, {864, -16, 192}, {968, 0, 112}, {992, 0, 168}, {1176, 0, 200}, {1232, 0, 312}},
        {{248, 0, 240}, {272, 0, 296}, {344, 0, 144}, {432, 0, 440}, {488, 0, 232}, {496, 0, 368},
         {544, 0, 296}, {592, 0, 368}, {656, 0, 256}, {828, 0, 152}, {832, 0, 368}, {912, 0, 320}},
        {{320, 0, 330}, {331, -155, 246}, {472, 0, 304}, {656, -48, 288}, {516, -149, 251}, {733, -149, 252},
         {752, 0, 360}, {968, 0, 232}, {856, 0, 320}, {1235, -143, 257}, {1112, 0, 312}, {1248, 0, 336}},
        {{344, 0, 352}, {424, 0, 360}, {464, 0, 344}, {496, 0, 248}, {576, 0, 250}, {662, 0, 338},
         {832, 0, 352}, {776, 0, 364}, {1016, 0, 240}, {1128, 0, 304}, {1168, 0, 251}, {1161, -32, 240}},
        {{160, 0, 232}, {192, 0, 312}, {224, 0, 328}, {256, 0, 256}, {312, 0, 192}, {360, 0, 224},
         {416, 0, 296}, {464, 0, 224}, {520, 0, 320}, {232, 0, 535}, {608, 0, 275}, {656, 0, 352}},
        {{368, -32, 360}, {424, -32, 336}, {504, -48, 330}, {544, -48, 364}, {624, -64, 328}, {696, -64, 336},
         {776, -80, 368}, {880, -96, 351}, {944, -96, 336}, {1016, -112, 358}, {1140, -112, 347}, {1248, -112, 368}},
        {{339, -32, 298}, {373, -32, 323}, {453, -32, 282}, {534, -32, 302}, {586, -32, 358}, {623, -32, 326},
         {739, -32, 354}, {803, -32, 274}, {868, -32, 305}, {1004, -32, 326}, {1042, -32, 276}, {1267, -32, 348}},
        {{309, 0, 829}, {419, 0, 851}, {549, -48, 830}, {499, -128, 0.75f}, {419, -128, 705}, {221, -128, 755},
         {571, -256, 691}, {80, -176, 721}, {240, -256, 704}, {177, -128, 779}, {119, -384, 641}, {199, -384, 636}},
        {{373, -91, 276}, {649, -37, 321}, {954, -51, 282}, {1037, -10, 323}, {162, 0, 287}, {237, -64, 263},
         {509, -128, 272}, {544, -128, 465}, {817, -64, 311}, {912, -64, 276}, {1202, -96, 266}, {1240, 0, 334}},
        {{153, -64, 159}, {457, -64, 169}, {197, 0, 246}, {224, 0, 280}, {290, 0, 221}, {327, 0, 352},
         {375, 0, 224}, {433, 0, 277}, {428, 0, 306}, {552, 0, 343}, {627, 0, 258}, {613, 0, 324}},
        first,
    };
    WithRace([&](RaceScene& scene) {
        FieldObjectList* list = GetFieldObjectList();
        for (int section = 1; section <= 12; ++section) {
            SCOPED_TRACE(section);
            const std::vector<P>& own = points[section];
            std::vector<bool> used(own.size(), false);
            // Every one of ten entries: some of them draw the first, the
            // second or the third item's point again before the last item
            // has its own.
            for (unsigned seed = 1; seed <= 10; ++seed) {
                hm::srand(seed);
                scene.section = static_cast<std::int16_t>(section - 1);
                scene.subState = RaceScene::kNextSection;
                scene.phaseFrames = 25;
                titletest::Frame(scene);
                ASSERT_EQ(list->Count(), 4);
                std::vector<std::size_t> here;
                for (int n = 1; n <= 4; ++n) {
                    const FieldObject* item = list->Nth(n);
                    const P at{item->x, item->kind == 4 ? item->y + 16 : item->y, item->z};
                    const auto found = std::find_if(own.begin(), own.end(), [&](const P& p) {
                        return p.x == at.x && p.y == at.y && p.z == at.z;
                    });
                    ASSERT_NE(found, own.end()) << "an item at " << at.x << ", " << at.y << ", " << at.z;
                    here.push_back(static_cast<std::size_t>(found - own.begin()));
                    used[here.back()] = true;
                    EXPECT_EQ(item->pickable, 1);
                }
                std::sort(here.begin(), here.end());
                EXPECT_EQ(std::unique(here.begin(), here.end()), here.end()) << "two items on one point";
            }
            EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "points never used";
        }
    });
}

// Each section's goal line: a strip of the goal pattern at the section's x,
// standing on its ground line (its depth and height offset) as high as the
// section shows it, drawn at its depth in two pieces as it scrolls.
TEST(RaceScene, EverySectionsGoalLineStandsWhereItsGoalIs) {
    const struct {
        int section;
        float x, depth, offset, height;
    } cases[] = {
        {0, 1280, 384, 0, 384},   {1, 1296, 384, 0, 384},   {2, 1296, 384, 32, 384},  {3, 976, 384, 32, 384},
        {4, 1264, 392, -138, 246}, {5, 1280, 368, -80, 280}, {6, 656, 240, 0, 240},    {7, 1296, 272, 0, 240},
        {8, 1296, 352, 0, 352},   {9, 224, 672, -448, 160}, {10, 1296, 352, 0, 352},  {11, 656, 368, 0, 336},
        {12, 1296, 384, 0, 384},
    };
    WithRace([&](RaceScene& scene) {
        scene.pauseMenu->paused = 1;  // the camera and the scroll stand
        for (const auto& c : cases) {
            SCOPED_TRACE(c.section);
            RaceOn(scene, c.section);
            scene.camera = {c.x - 300, 0};
            scene.scrollCountdown = 50;  // scrolled by 100
            titletest::Frame(scene);
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            std::vector<const platform::headless::Draw*> strip;
            for (const auto& piece :
                 {f.Of("raceparts.bmp", 192, 380, 64, 100), f.Of("raceparts.bmp", 192, 0, 64, c.height - 100)})
                for (const platform::headless::Draw* d : piece)
                    if (d->Left() == 300 + 8 - 0.5f) strip.push_back(d);
            ASSERT_EQ(strip.size(), 2u);
            const float top = c.depth + c.offset - c.height - scene.camera.y + 24;
            EXPECT_EQ(strip[0]->Left(), 300 + 8 - 0.5f);
            EXPECT_EQ(strip[0]->Top(), top - 0.5f);
            EXPECT_EQ(strip[1]->Left(), 300 + 8 - 0.5f);
            EXPECT_EQ(strip[1]->Top(), top + 100 - 0.5f);
            EXPECT_EQ(strip[1]->Bottom(), top + c.height - 0.5f);
            for (const platform::headless::Draw* d : strip)
                EXPECT_NEAR(d->vertices[0].z, 1.0f - c.depth / 1000.0f, 1e-6f);
        }
        scene.pauseMenu->paused = 0;
    });
}

}  // namespace

namespace {

// A runner that notes the order in which the runners are asked to draw over
// the effects.
class OrderNoting : public RaceChara {
public:
    explicit OrderNoting(std::vector<int>& overEffects) : overEffects_(overEffects) {}
    bool DrawOverEffects(PlayerRecord* record, const Camera& camera) override {
        overEffects_.push_back(record->profile.playerIndex);
        return RaceChara::DrawOverEffects(record, camera);
    }

private:
    std::vector<int>& overEffects_;
};

// Runners are drawn farthest first: by increasing depth z, whatever their
// numbers (the fight draws its players the other way round), and so is
// what they draw over the effects.
TEST(RaceScene, RunnersAreDrawnByIncreasingDepth) {
    WithRace([](RaceScene& scene) {
        Runners(scene, 0);
        std::vector<int> overEffects;
        for (int i = 0; i < 4; ++i) GetPlayerManager()->behaviours[i] = std::make_unique<OrderNoting>(overEffects);
        const float depths[4] = {230, 180, 250, 210};
        for (int i = 0; i < 4; ++i)
            Edit(i, [&](MotionState& s) {
                s.x = 200.0f + 60.0f * static_cast<float>(i);
                s.z = depths[i];
            });
        titletest::Frame(scene);
        // The bodies: the runners' sheets drawn untinted (their shadows are
        // dark).
        std::vector<std::string> bodies;
        for (const platform::headless::Draw& d : platform::headless::LastDrawnFrame().draws) {
            const std::size_t sheet = d.textureName.find("00");
            if (sheet != std::string::npos && d.Colour() == 0xFFFFFFFFu) bodies.push_back(d.textureName.substr(0, sheet));
        }
        EXPECT_EQ(bodies, (std::vector<std::string>{"tolven", "triml", "bofla", "pemdo"}));
        EXPECT_EQ(overEffects, (std::vector<int>{1, 3, 0, 2}));
    });
}

// The results go to the member who ran, whichever of the five it is: the
// points its runner won join its own, and it keeps the hit points it ended
// with, truncated and none below 0, before a match's rest gives it 16; a
// member who sat out keeps its points and rests for 32.  Team i's runner is
// member ran[i]; its first member, where another ran, sat out with 50.
TEST(RaceScene, TheResultsGoToTheMemberWhoRan) {
    const int ran[4] = {3, 0, 1, 4};
    titletest::DataFolder();
    hmtest::RunInChild([&ran] {
        titletest::StartTitle();
        SetUpProgramme();
        for (int i = 0; i < 4; ++i) {
            TeamRecord& team = GetPlayerManager()->teams[i];
            for (int k = 0; k < 5; ++k) team.memberPoints[k] = static_cast<std::int16_t>(k + 1);
            team.activeMember = static_cast<std::int16_t>(ran[i]);
            if (ran[i] == 0) continue;
            team.members[ran[i]] = team.members[0];
            CharaOpen().GetProfile(&team.members[0], 4 + i);
            team.members[0].hitPoints = 50;
        }
        RaceScene scene;
        ASSERT_EQ(scene.Run(), 0);  // the load
        StandComputerSeats();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(GetPlayerManager()->GetRecord(i)->profile.rosterIndex, i);
        // The last section, every runner leaving the field at once.
        Runners(scene, 12);
        for (int i = 0; i < 4; ++i) Edit(i, [](MotionState& s) { s.leftField = 1; });
        titletest::Frame(scene);
        ASSERT_EQ(scene.subState, RaceScene::kResults);
        while (scene.phaseFrames < 260) ASSERT_EQ(titletest::Frame(scene), 0);
        const float hitPoints[4] = {0.0f, 61.9f, -3.0f, 0.4f};
        const int kept[4] = {0, 61, 0, 0};
        for (int i = 0; i < 4; ++i)
            Edit(i, [&](MotionState& s) {
                s.hitPoints = hitPoints[i];
                s.matchPoints = static_cast<std::int16_t>(11 * (i + 1));
            });
        titletest::Keys({DIK_Z});
        ASSERT_EQ(titletest::Frame(scene), 10);
        scene.handOnStream = false;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "team " << i << ", member " << ran[i] << " ran");
            const TeamRecord& team = GetPlayerManager()->teams[i];
            const int m = ran[i];
            EXPECT_EQ(GetGameInfo()->progress.teamPoints[i], 11 * (i + 1));
            for (int k = 0; k < 5; ++k) EXPECT_EQ(team.memberPoints[k], k + 1 + (k == m ? 11 * (i + 1) : 0)) << k;
            EXPECT_EQ(team.members[m].hitPoints, kept[i] + 16);
            if (m != 0) {
                EXPECT_EQ(team.members[0].hitPoints, 50 + 32);
            }
        }
    });
}

// What the runners carry out of the race their members keep as items lie to
// be picked up.
TEST(RaceScene, TheItemsInHandAreKeptAsTheyLieToBePickedUp) {
    WithRace([](RaceScene& scene) {
        Runners(scene, 12);
        for (int i = 0; i < 4; ++i) Edit(i, [](MotionState& s) { s.leftField = 1; });
        titletest::Frame(scene);
        ASSERT_EQ(scene.subState, RaceScene::kResults);
        while (scene.phaseFrames < 260) ASSERT_EQ(titletest::Frame(scene), 0);
        keptitems::HandOut();
        titletest::Keys({DIK_Z});
        ASSERT_EQ(titletest::Frame(scene), 10);
        scene.handOnStream = false;
        keptitems::ExpectKeptAsPickedUp();
    });
}

// The race's music starts in the start's frame 175, and plays on into the
// race.
TEST(RaceScene, TheMusicStartsInTheStartsFrame175) {
    WithRace([](RaceScene& scene) {
        const auto musicPlays = [&scene] {
            DWORD status = 0;
            if (scene.bgm && scene.bgm->buffer) scene.bgm->buffer->GetStatus(&status);
            return (status & DSBSTATUS_PLAYING) != 0;
        };
        platform::headless::SetRasterising(false);
        while (scene.subState == RaceScene::kStart) {
            const int f = scene.phaseFrames;
            titletest::Frame(scene);
            EXPECT_EQ(musicPlays(), f >= 175) << "start frame " << f;
        }
        EXPECT_TRUE(musicPlays());
    });
}

// The lightning's blow reaches 32 either way in depth: a runner caught by
// the clock beside another, 20 ahead of it and up to 32 deeper or nearer,
// is thrown on ahead by the other's bolt; one 33 away only by its own, back.
TEST(RaceScene, TheLightningsBlowReaches32InDepth) {
    const struct {
        float dz;
        bool ahead;  // thrown toward +x
    } cases[] = {{32, true}, {-32, true}, {33, false}, {-33, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dz);
        WithRace([&c](RaceScene& scene) {
            Runners(scene, 0);
            scene.sectionTimer = 0;
            Edit(0, [](MotionState& s) { s.x = 300; });
            Edit(1, [&c](MotionState& s) {
                s.x = 320;
                s.z = 250 + c.dz;
            });
            for (int i : {2, 3})
                Edit(i, [](MotionState& s) {
                    s.inPlay = 0;
                    s.place = 4;
                });
            titletest::Frame(scene);
            ASSERT_EQ(State(1).action, 31);
            for (int f = 0; f < 5; ++f) titletest::Frame(scene);
            EXPECT_EQ(State(1).x > 320.0f, c.ahead) << State(1).x;
            EXPECT_LT(State(0).x, 300.0f) << "the first runner by its own bolt";
        });
    }
}

// Section 10's flicker starts at 150 as the section is entered (its picture
// at 100 of alpha in its first frame); any other section's at 0.
TEST(RaceScene, SectionTensFlickerStartsAt150) {
    const struct {
        int from;
        std::int16_t counter;
    } cases[] = {{9, 150}, {10, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        WithRace([&c](RaceScene& scene) {
            Runners(scene, c.from);
            scene.flickerCounter = 77;
            for (int i = 0; i < 4; ++i) Edit(i, [](MotionState& s) { s.leftField = 1; });
            for (int f = 0; f < 100 && scene.section == c.from; ++f) titletest::Frame(scene);
            ASSERT_EQ(scene.section, c.from + 1);
            EXPECT_EQ(scene.flickerCounter, c.counter);
            if (c.from + 1 == 10) {
                titletest::Frame(scene);
                const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
                const auto picture = drawn.Of("11mapobj.bmp", 0, 0, 1600, 384);
                ASSERT_EQ(picture.size(), 1u);
                EXPECT_EQ(picture[0]->Colour(), 100u << 24 | 0xFFFFFFu);
                EXPECT_EQ(scene.flickerCounter, 151);
            }
        });
    }
}

}  // namespace

namespace {

// A runner that gives one input word every frame: right held, or nothing.
class HeldInput : public CPUController {
public:
    explicit HeldInput(std::uint16_t word) : word_(word) {}
    std::uint16_t Think(std::int32_t*, PlayerRecord*, PlayerRecord*) override { return word_; }

private:
    std::uint16_t word_;
};

// Where four runners start one run: a point and four depths.
struct Starts {
    const char* what;
    float x, y;
    float z[4];
};

// The section's entry (the race's own start for the first), then the left
// end of each floor of its stage, four depths across each.
std::vector<Starts> StartsOf(const RaceScene& scene) {
    std::vector<Starts> starts;
    if (scene.section == 0) {
        starts.push_back({"the start", -48, 0, {224, 264, 304, 344}});
    } else {
        D3DXVECTOR3 start;
        float a, b, c, d;
        scene.GetSectionEntry(&start, &a, &b, &c, &d);
        starts.push_back({"the entry", start.x, start.y, {c, c + (d - c) / 3, c + 2 * (d - c) / 3, d}});
    }
    const StageData& stage = *GetStageSet()->Current();
    for (int k = 0; k < stage.objectCount; ++k) {
        const StageObject& o = stage.objects[k];
        if (o.type != 2 && o.type != 7) continue;
        // A quad floor of the course slopes along x, from its corner to the
        // corner across from it.
        const float x = std::max(o.x + 12, -24.0f);
        const float zFrom = o.z + 6, zTo = (o.type == 2 ? o.payload.box.zMax : o.payload.quad.c2.z) - 6;
        const float y = o.type == 2 ? o.y
                                    : o.y + (o.payload.quad.c2.y - o.y) * (x - o.x) / (o.payload.quad.c2.x - o.x);
        starts.push_back({o.type == 2 ? "a box floor" : "a quad floor", x, std::floor(y) - 1,
                          {zFrom, zFrom + (zTo - zFrom) / 3, zFrom + 2 * (zTo - zFrom) / 3, zTo}});
    }
    return starts;
}

// How a run from a start ended.
struct RunEnd {
    bool finished = false;
    bool stopped = false;     // no headway for kStill frames
    bool leftField = false;
    bool fellOut = false;     // in the air as it first went outside the view
    MotionState last;         // the last frame on the field
    Camera view;              // as the last frame on the field left it
};

// A runner dashes from one of the starts as a new section sends it off,
// then holds right, left or nothing, alone on the course (the view follows
// it), until it passes the goal, comes to a stop or leaves the field.
RunEnd RunFromStart(RaceScene& scene, int section, int runner, float x, float y, float z, std::uint16_t held) {
    RaceOn(scene, section);
    scene.sectionTimer = 3600;
    // The view as it has come to rest on the start.
    scene.camera.x = std::clamp(x - 400, 0.0f, scene.GetCameraMaxX());
    scene.camera.y = scene.GetSceneryOffset(true);
    for (int k = 0; k < 200; ++k) scene.camera.y = scene.GetCameraY(x, y);
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < 4; ++i) {
        manager->players[i].cpu = std::make_unique<HeldInput>(held);
        Edit(i, [&](MotionState& s) {
            s.inPlay = i == runner;
            s.place = 0;
            s.finished = s.leftField = s.struckByLightning = 0;
            s.airborne = 0;
            s.facingRight = 1;
            s.x = i == runner ? x : -1000;
            s.y = y;
            s.z = z;
            s.hitPoints = 500;
        });
    }
    manager->RunActionOf(3, runner);
    Edit(runner, [](MotionState& s) { s.actionFrames = -1; });
    constexpr int kStill = 150;
    float reach = x;
    int progress = 0;
    bool outside = false;
    RunEnd end;
    end.last = State(runner);
    end.view = scene.camera;
    for (int frame = 0; frame < 3000 && scene.subState == RaceScene::kRace; ++frame) {
        titletest::Frame(scene);
        const MotionState s = State(runner);
        if (s.leftField) {
            end.leftField = true;
            return end;
        }
        end.last = s;
        end.view = scene.camera;
        // The rule by which a runner outside the view leaves the field.
        const bool behind = s.x < scene.camera.x - 52, below = s.y + s.z > scene.camera.y + 472;
        if (!outside && (behind || below)) {
            outside = true;
            end.fellOut = s.airborne != 0;
        }
        if (s.finished) {
            end.finished = true;
            return end;
        }
        if (std::fabs(s.x - reach) > 1) {
            reach = s.x;
            progress = frame;
        }
        if (frame - progress >= kStill) {
            end.stopped = true;
            return end;
        }
    }
    return end;
}

bool InView(const Camera& view, const MotionState& s) {
    const float x = s.x - view.x + 8, y = s.y + s.z - view.y + 24;
    return x >= 8 && x <= 632 && y >= 24 && y <= 408;
}

// Where a runner held right comes to rest when it does not finish: against
// the wall 40 short of the section's picture, or, deeper than the seventh
// section's goal takes, against the wall at its line.
float WallAhead(int section, float z) {
    constexpr float kPictureWidth[13] = {1600, 1600, 1600, 1280, 1600, 1600, 960, 1600, 1600, 640, 1600, 960, 1600};
    return section == 6 && z > 312 ? 656 : kPictureWidth[section] - 40;
}

// Where a runner walking back meets a wall: only on the tenth section's top,
// in front of its climb (which begins at depth 700), at x 460.  Elsewhere it
// walks out of the view behind it and leaves the field.
std::optional<float> WallBehind(int section, float x, float z) {
    if (section == 9 && x > 460 && z - 4 < 696) return 460;
    return std::nullopt;
}

class EverySection : public testing::TestWithParam<int> {};

// Every runner from every start and depth: held right it finishes where the
// view shows it, unless its depth is one the goal refuses, when it stops
// against the wall ahead; left alone it finishes or stops in view; walking
// back it stops against the wall behind, or walks (never falls) out of the
// view and leaves the field.  At a refused depth nobody finishes, and one
// that starts past the line finishes whatever it holds.  A runner is 10
// wide either side.
TEST_P(EverySection, RunnersFromItsEntryAndFloorsFinishOrStopAtTheirWalls) {
    const int section = GetParam();
    titletest::DataFolder();
    hmtest::RunInChild(
        [section] {
            titletest::StartTitle();
            SetUpProgramme(0, {0, 1, 2, 3});
            RaceScene scene;
            ASSERT_EQ(scene.Run(), 0);  // the load
            LoadSection(scene, section);
            D3DXVECTOR3 goal;
            bool heightFlag, depthFlag;
            scene.GetGoal(&goal, &heightFlag, &depthFlag);
            for (const Starts& from : StartsOf(scene))
                for (std::uint16_t held :
                     {std::uint16_t{INPUT_RIGHT}, std::uint16_t{0}, std::uint16_t{INPUT_LEFT}}) {
                    SCOPED_TRACE(testing::Message() << "from " << from.what << " at x " << from.x << ", y "
                                                    << from.y
                                                    << (held == INPUT_RIGHT ? ", right held"
                                                        : held == 0         ? ", idle"
                                                                            : ", left held"));
                    for (int i = 0; i < 4; ++i) {
                        const float z = from.z[i];
                        SCOPED_TRACE(testing::Message() << "runner " << i << " at depth " << z);
                        const RunEnd end = RunFromStart(scene, section, i, from.x, from.y, z, held);
                        const MotionState& s = end.last;
                        const auto where = [&] {
                            return testing::Message() << "at " << s.x << ", " << s.y << ", " << s.z << ", camera "
                                                      << end.view.x << ", " << end.view.y;
                        };
                        const bool refused = depthFlag && z > goal.z;
                        if (refused || (held == INPUT_LEFT && from.x < goal.x)) {
                            EXPECT_FALSE(end.finished) << where();
                        } else if (held == INPUT_RIGHT || from.x > goal.x) {
                            EXPECT_TRUE(end.finished) << where();
                        }
                        if (end.finished) {
                            EXPECT_TRUE(InView(end.view, s)) << "finished " << where();
                            continue;
                        }
                        if (held == INPUT_LEFT && !WallBehind(section, from.x, z)) {
                            EXPECT_TRUE(end.leftField) << "still on the field " << where();
                            EXPECT_FALSE(end.fellOut) << "fell out of the view " << where();
                            continue;
                        }
                        ASSERT_FALSE(end.leftField) << "left the field " << where();
                        EXPECT_TRUE(end.stopped) << "still running " << where();
                        EXPECT_TRUE(InView(end.view, s)) << "stopped " << where();
                        if (held == INPUT_RIGHT) {
                            EXPECT_NEAR(s.x, WallAhead(section, z) - 10, 1.0f) << where();
                        }
                        if (held == INPUT_LEFT) {
                            EXPECT_NEAR(s.x, *WallBehind(section, from.x, z) + 10, 1.0f) << where();
                        }
                    }
                }
        },
        300);
}

INSTANTIATE_TEST_SUITE_P(RaceScene, EverySection, testing::Range(0, 13));

}  // namespace
