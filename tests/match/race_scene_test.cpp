// The race scene on the generated data: places and points, the clock and
// its lightning, runners left behind the view, and a scripted race through
// all thirteen sections to the results and the scores, run twice with the
// same pictures and results.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chara/chara_open.h"
#include "chara/cpu_controller.h"
#include "chara/race_cpu_data.h"
#include "chara/race_variants.h"
#include "foundation/game_info.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "match/race_scene.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/d3d/draw_record.h"
#include "platform/sound/headless_audio.h"
#include "tests/frontend/title_fixture.h"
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

void WithRace(const std::function<void(RaceScene&)>& body) {
    titletest::DataFolder();
    hmtest::RunInChild([&body] {
        titletest::StartTitle();
        SetUpProgramme();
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
            scene.subState = RaceScene::kRace;
            scene.section = static_cast<std::int16_t>(c.section);
            scene.sectionTimer = 3000;
            D3DXVECTOR3 goal;
            bool heightFlag, depthFlag;
            scene.GetGoal(&goal, &heightFlag, &depthFlag);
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
            for (int k = 0; k < c.alreadyFinished; ++k)
                Edit(3 - k, [&](MotionState& s) {
                    s.finished = 1;
                    s.place = static_cast<std::int16_t>(k + 1);
                });
            for (int i : c.crossing)
                Edit(i, [&](MotionState& s) {
                    s.x = goal.x + 1;
                    s.y = heightFlag ? goal.y : 0;
                    s.z = depthFlag ? goal.z : 250;
                });
            for (int i : c.gone) Edit(i, [](MotionState& s) { s.leftField = 1; });
            titletest::Frame(scene);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(State(i).place, c.place[i]) << "player " << i;
                EXPECT_EQ(State(i).matchPoints, c.points[i]) << "player " << i;
            }
            if (!c.crossing.empty()) {
                EXPECT_EQ(scene.sectionTimer, 599);  // held at 600, then counted
            }
        }
    });
}

// A runner exactly on the goal line has not passed it; a section with a
// depth limit wants the runner at or before it.
TEST(RaceScene, GoalLinesAndTheirLimits) {
    RaceScene scene;
    MotionState s{};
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
    D3DXVECTOR3 p;
    scene.section = 9;
    ASSERT_TRUE(scene.GetDropPoint(&p, 3));
    EXPECT_EQ(p.z, 0.75f);
    EXPECT_FALSE(scene.GetDropPoint(&p, 12));
    EXPECT_FALSE(scene.GetDropPoint(&p, -1));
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
