// The computer racer and its course data on small course fixtures: broken
// course files refused, the zone queries, the target plan, and the hooks'
// choices as tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chara/race_cpu.h"
#include "chara/race_cpu_data.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/supply_items.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"
#include "tests/chara/held_object_fixture.h"
#include "tests/support/harness.h"
#include "tools/lib/assets.h"

namespace {

using hm::tools::Bytes;
using hm::tools::Record;

constexpr char kBroken[] = "コースデータ読み込み失敗。StageOpen::ParseRaceCPUData(0)";

// The fixture's course becomes the loaded one.
void LoadCourse(const std::vector<Record>& zones) {
    RaceCPUDataSet* set = GetRaceCPUDataSet();
    set->Destroy();
    ASSERT_TRUE(set->Create(1));
    hmtest::AtTestEnd([] { GetRaceCPUDataSet()->Destroy(); });
    const Bytes file = hm::tools::MakeRecordFile(zones);
    ASSERT_TRUE(StageOpen().ParseRaceCPUData(set->Data(), file.data(), file.size()));
}

CollisionBody Query(float x, float y, float z, float reach, bool airborne = false) {
    CollisionBody q;
    q.x = x;
    q.y = y - 1000.0f;
    q.z = z;
    q.vy = reach;
    q.tall = airborne ? 1 : 0;
    return q;
}

// Four racers of different characters in play, far apart in depth so that
// nobody is a target unless a case places one; the computer racer, in
// `seat` (0 to 3), stands at the origin, the others far behind it.
struct Racers {
    PlayerRecord players[4];
    int seat;
    explicit Racers(int seat = 0) : seat(seat) {
        for (int i = 0; i < 4; ++i) {
            players[i].profile.rosterIndex = static_cast<std::int16_t>(i);
            players[i].profile.playerIndex = static_cast<std::int16_t>(i);
            for (int& r : players[i].profile.ratings) r = 2;
            players[i].state.x = -5000.0f;
            players[i].state.z = 1000.0f * static_cast<float>(i + 1);
            players[i].state.facingRight = 1;
            players[i].state.inPlay = 1;
        }
        players[seat].state.x = 0;
        players[seat].state.z = 0;
    }
    PlayerRecord* own() { return &players[seat]; }
    MotionState& me() { return players[seat].state; }
    // The racer in the seat after the computer racer's.
    MotionState& other() { return players[(seat + 1) % 4].state; }
};

enum class Hands { kEmpty, kStick, kChargedWand };

// What the computer racer is doing, holding and which seat it sits in.
struct Acting {
    const char* name;
    std::int16_t action;
    Hands hands;
    int seat;
};

const Acting kDashingSeats[] = {
    {"dashing in seat 1", 3, Hands::kEmpty, 0}, {"dashing in seat 2", 3, Hands::kEmpty, 1},
    {"dashing in seat 3", 3, Hands::kEmpty, 2}, {"dashing in seat 4", 3, Hands::kEmpty, 3},
};
const Acting kNotDashing[] = {
    {"standing", 0, Hands::kEmpty, 0}, {"walking", 1, Hands::kEmpty, 2}, {"skidding", 4, Hands::kEmpty, 3},
};

// The stick the hooks' tests hand a racer, reaching 5 to 40 ahead, or a
// charged wand of the same reach.
FieldObject* HeldBy(Hands hands) {
    return hands == Hands::kEmpty ? nullptr : charatest::Stick(hands == Hands::kChargedWand ? 6 : 1);
}

TEST(RaceCourseFile, BrokenFilesAreRefusedWithTheirMessage) {
    const Bytes good = hm::tools::MakeRecordFile({hm::tools::CourseNoDash({0, 0, 0}, 10, 10)});
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"shorter than its count", Bytes(good.begin(), good.end() - 1)},
        {"a count beyond the file", hm::tools::MakeRecordFile({hm::tools::CourseNoDash({0, 0, 0}, 10, 10)}, "0002")},
        {"no room for the count", Bytes(good.begin(), good.begin() + 3)},
        {"a header cut short", Bytes(good.begin(), good.begin() + 14)},
    };
    hmtest::RunInChild([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            hmtest::ResetHeadless();
            RaceCPUData data;
            EXPECT_FALSE(StageOpen().ParseRaceCPUData(&data, c.file.data(), c.file.size()));
            EXPECT_EQ(data.zoneCount, 0);
            ASSERT_EQ(hmtest::BoxTexts().size(), 1u);
            EXPECT_EQ(hmtest::BoxTexts()[0], kBroken);
        }
    });
}

TEST(RaceCourseFile, CountsAndPayloads) {
    hmtest::RunInChild([] {
        RaceCPUData empty;
        const Bytes none = hm::tools::MakeRecordFile({}, "0000");
        ASSERT_TRUE(StageOpen().ParseRaceCPUData(&empty, none.data(), none.size()));
        EXPECT_EQ(empty.zoneCount, 0);

        // Type 7 has no bytes in the file but eight zeroed in memory; an
        // unknown type has none at all; reading goes on after both.
        RaceCPUData data;
        const Bytes file = hm::tools::MakeRecordFile({hm::tools::CourseBare(7, {1, 2, 3}), hm::tools::CourseBare(9, {4, 5, 6}),
                                                      hm::tools::CourseSection({7, 8, 9}, 20, 30, 4, 1)});
        ASSERT_TRUE(StageOpen().ParseRaceCPUData(&data, file.data(), file.size()));
        ASSERT_EQ(data.zoneCount, 3);
        ASSERT_NE(data.zones[0].payload, nullptr);
        EXPECT_EQ(data.zones[0].XMax(), 0.0f);
        EXPECT_EQ(data.zones[1].payload, nullptr);
        EXPECT_EQ(data.zones[2].x, 7.0f);
        EXPECT_EQ(data.zones[2].Section().section, 4);
        EXPECT_EQ(data.zones[2].Section().lane, 1);
        EXPECT_TRUE(hmtest::BoxTexts().empty());

        // Loading over zones still held says so and goes on.
        ASSERT_TRUE(StageOpen().ParseRaceCPUData(&data, none.data(), none.size()));
        ASSERT_EQ(hmtest::BoxTexts().size(), 1u);
        EXPECT_EQ(hmtest::BoxTexts()[0], "初期化失敗。RaceCPUData::InitRaceCPUData(0)");

        EXPECT_STREQ(RaceCourseName(0), "race01.rcd");
        EXPECT_STREQ(RaceCourseName(12), "race13.rcd");
        EXPECT_STREQ(RaceCourseName(13), "race01.rcd");
        EXPECT_STREQ(RaceCourseName(-1), "race01.rcd");
    });
}

TEST(RaceCourseQueries, ZonesMarkersAndJumpHints) {
    hmtest::RunInChild([] {
        LoadCourse({
            hm::tools::CourseSection({0, 1500, 0}, 100, 50, 7, 0),   // down in a pit
            hm::tools::CourseSection({0, 0, 0}, 100, 50, 3, 0),
            hm::tools::CourseJump({0, 0, 0}, 100, 50, 10, 0, 1),
            hm::tools::CourseJump({0, 0, 0}, 100, 50, 3, 100, 2),   // only for the nimble
            hm::tools::CourseNoDash({200, 0, 0}, 300, 50),
        });
        RaceCPUDataSet* set = GetRaceCPUDataSet();
        // Closed edges, and the height band of the query.
        EXPECT_EQ(set->FindSection(Query(0, 0, 0, 3000)), 0);
        EXPECT_EQ(set->FindSection(Query(100, 0, 50, 3000)), 0);
        EXPECT_EQ(set->FindSection(Query(100.5f, 0, 50, 3000)), -1);
        EXPECT_EQ(set->FindSection(Query(50, 0, 25, 2000)), 1);
        // In the air the pit's marker is passed over.
        EXPECT_EQ(set->FindSection(Query(50, 0, 25, 3000, true)), 1);
        // A later hint overrides an earlier one, unless its limit is below
        // the rating.
        EXPECT_EQ(set->JumpHint(Query(50, 0, 25, 2000), 3), 2);
        EXPECT_EQ(set->JumpHint(Query(50, 0, 25, 2000), 4), 1);
        EXPECT_EQ(set->JumpHint(Query(50, 0, 25, 2000), 11), -1);
        EXPECT_EQ(set->FindNoDashZone(Query(250, 0, 25, 2000)), 4);
        EXPECT_EQ(set->FindNoAttackZone(Query(250, 0, 25, 2000)), -1);
        std::unique_ptr<RaceCPUZone[]> list;
        EXPECT_EQ(set->CollectTargets(&list, 3, 0), 0);
        EXPECT_EQ(list, nullptr);
        // A marker exactly 1000 down is passed over in the air too.
        LoadCourse({
            hm::tools::CourseSection({0, 1000, 0}, 100, 50, 7, 0),
            hm::tools::CourseSection({0, 0, 0}, 100, 50, 3, 0),
        });
        EXPECT_EQ(set->FindSection(Query(50, 0, 25, 3000)), 0);
        EXPECT_EQ(set->FindSection(Query(50, 0, 25, 3000, true)), 1);
        set->Destroy();
        EXPECT_EQ(set->FindSection(Query(50, 0, 25, 3000)), -1);
        EXPECT_EQ(set->JumpHint(Query(50, 0, 25, 2000), 0), -1);
    });
}

TEST(RaceCPUPlan, TargetsBySectionRatingAndChance) {
    hmtest::RunInChild([] {
        LoadCourse({
            hm::tools::CourseSection({0, 0, 0}, 100, 100, 2, 0),
            hm::tools::CourseSection({200, 0, 0}, 300, 100, 1, 0),
            hm::tools::CourseSection({400, 0, 0}, 500, 100, 105, 0),
            hm::tools::CourseSection({600, 0, 0}, 700, 100, 6, 0),
            hm::tools::CourseTarget({1000, 0, 10}, 1000.5f, 10.5f, 3, 100, 2, 0),  // too hard for rating 4
            hm::tools::CourseTarget({2000, 0, 20}, 2000.5f, 20.5f, 4, 100, 2, 0),
            hm::tools::CourseTarget({3000, 0, 30}, 3000.5f, 30.5f, 10, 100, 1, 0),
            hm::tools::CourseTarget({4000, 0, 40}, 4100, 42, 10, 100, 5, 0),  // wide, and shallow
            hm::tools::CourseTarget({5000, 0, 50}, 5000, 50, 10, 0, 6, 0),  // chance 0: never
            hm::tools::CourseSection({800, 1500, 0}, 900, 100, 9, 0),  // down in a pit
            hm::tools::CourseTarget({9000, 0, 90}, 9000.5f, 90.5f, 10, 100, 9, 0),
        });
        Racers r;
        RaceCPU cpu;
        auto planAt = [&](float x) {
            r.me().x = x;
            r.me().z = 50;
            EXPECT_TRUE(cpu.Plan(&r.players[0], r.players));
        };
        planAt(50);
        EXPECT_EQ(cpu.lastSection, 2);
        EXPECT_EQ(cpu.targetX, 2000.0f);  // the harder area never, whatever its chance
        EXPECT_EQ(cpu.targetZ, 20.0f);
        cpu.targetX = -1.0f;  // every later frame in the marker keeps the plan
        planAt(50);
        planAt(60);
        EXPECT_EQ(cpu.lastSection, 2);
        EXPECT_EQ(cpu.targetX, -1.0f);
        cpu.targetX = 2000.0f;
        planAt(250);  // a lower number is ignored
        EXPECT_EQ(cpu.targetX, 2000.0f);
        // The point is drawn inside the area, across its width and its depth.
        const auto inTheWideArea = [&cpu] {
            EXPECT_GE(cpu.targetX, 4000.0f);
            EXPECT_LT(cpu.targetX, 4100.0f);
            EXPECT_GE(cpu.targetZ, 40.0f);
            EXPECT_LT(cpu.targetZ, 42.0f);
        };
        planAt(450);  // 105 re-plans every frame, as section 5
        EXPECT_EQ(cpu.lastSection, 5);
        inTheWideArea();
        cpu.targetX = -1.0f;  // a marker past 100 plans again though it is no further on
        planAt(450);
        EXPECT_EQ(cpu.lastSection, 5);
        inTheWideArea();
        // An area nobody can ever take ends the plan with the old target.
        const float keptX = cpu.targetX, keptZ = cpu.targetZ;
        planAt(650);
        EXPECT_EQ(cpu.lastSection, 6);
        EXPECT_EQ(cpu.targetX, keptX);
        EXPECT_EQ(cpu.targetZ, keptZ);
        cpu.Reset();
        EXPECT_EQ(cpu.lastSection, -1);
        planAt(250);
        EXPECT_EQ(cpu.targetX, 3000.0f);
        // A marker down in a pit is passed over in the air and planned from
        // on the ground.
        r.me().airborne = 1;
        planAt(850);
        EXPECT_EQ(cpu.lastSection, 1);
        EXPECT_EQ(cpu.targetX, 3000.0f);
        r.me().airborne = 0;
        planAt(850);
        EXPECT_EQ(cpu.lastSection, 9);
        EXPECT_EQ(cpu.targetX, 9000.0f);
    });
}

// An area of chance 1 is rolled for round and round until it is taken, however
// long that takes.
TEST(RaceCPUPlan, ARareAreaIsTakenHoweverManyRoundsItNeeds) {
    hmtest::RunInChild([] {
        LoadCourse({
            hm::tools::CourseSection({0, 0, 0}, 100, 100, 7, 0),
            hm::tools::CourseTarget({7000, 0, 70}, 7000.5f, 70.5f, 10, 1, 7, 0),
        });
        // A seed whose first winning roll comes after a hundred losing ones.
        unsigned seed = 1;
        for (;; ++seed) {
            hm::srand(seed);
            int losses = 0;
            while (hm::rand() % 100 >= 1) ++losses;
            if (losses > 100) break;
        }
        Racers r;
        r.me().x = 50;
        r.me().z = 50;
        RaceCPU cpu;
        hm::srand(seed);
        EXPECT_TRUE(cpu.Plan(&r.players[0], r.players));
        EXPECT_EQ(cpu.targetX, 7000.0f);
        EXPECT_EQ(cpu.targetZ, 70.0f);
    });
}

// The free object a computer player reaches for lies in the box x +- 32,
// depth +- 16 (edges included) and height +- 10 (edges excluded); it presses A
// one frame in six, and only with its hands free.
TEST(RaceCPUHooks, PickUpReachesForAFreeObjectInItsBox) {
    struct Case {
        float dx, dy, dz;
        std::uint8_t pickable;
        bool reached;
    };
    const Case cases[] = {
        {0, 0, 0, 1, true},      {32, 9.5f, 16, 1, true}, {-32, -9.5f, -16, 1, true}, {0, 10, 0, 1, false},
        {0, -10, 0, 1, false},   {32.5f, 0, 0, 1, false}, {0, 0, 16.5f, 1, false},    {0, 0, 0, 0, false},
    };
    hmtest::RunInChild([&] {
        LoadCourse({});
        FieldObjectList* list = GetFieldObjectList();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.dz << " " << int(c.pickable));
            list->Clear();
            auto* item = new FieldObject6();
            item->x = 100 + c.dx;
            item->y = -40 + c.dy;
            item->z = 200 + c.dz;
            item->pickable = c.pickable;
            list->Add(item);
            const struct {
                Hands hands;
                int seat;
            } acting[] = {{Hands::kEmpty, 0}, {Hands::kEmpty, 3}, {Hands::kStick, 1}, {Hands::kChargedWand, 2}};
            for (const auto& [hands, seat] : acting) {
                SCOPED_TRACE(testing::Message() << "hands " << static_cast<int>(hands) << ", seat " << seat + 1);
                Racers r(seat);
                r.me().x = 100;
                r.me().y = -40;
                r.me().z = 200;
                if (FieldObject* held = HeldBy(hands)) r.own()->SetCarried(held);
                RaceCPU cpu;
                hm::srand(5);
                int presses = 0;
                for (int f = 0; f < 60; ++f) {
                    const std::uint16_t word = cpu.PickUpItem(nullptr, r.own(), r.players);
                    if (word) {
                        EXPECT_EQ(word, 0x010);
                        ++presses;
                    }
                }
                if (c.reached && hands == Hands::kEmpty) {
                    EXPECT_GT(presses, 3);
                    EXPECT_LT(presses, 20);
                } else {
                    EXPECT_EQ(presses, 0) << "full hands reach for nothing";
                }
            }
        }
        list->Clear();
    });
}

struct HookCase {
    const char* name;
    std::function<void(Racers&, RaceCPU&)> setUp;
    std::uint16_t word;
    std::int32_t action;  // the requested action, -1 none
    bool noDashZone = false;  // the racer stands in one
};

TEST(RaceCPUHooks, ChoicesAsATable) {
    const std::vector<HookCase> cases = {
        {"standing level with the target dashes right", [](Racers&, RaceCPU& c) { c.targetX = 0; }, 0x008, 3},
        {"standing, target behind, dashes left", [](Racers&, RaceCPU& c) { c.targetX = -50; }, 0x004, 3},
        {"in a no-dash zone it walks with the dead zones",
         [](Racers&, RaceCPU& c) {
             c.targetX = 1.5f;
             c.targetZ = 1.9f;
         },
         0x002, -1, true},
        {"in a no-dash zone it walks to a target 2.5 ahead", [](Racers&, RaceCPU& c) { c.targetX = 2.5f; }, 0x008, -1,
         true},
        {"and to one 2.5 behind", [](Racers&, RaceCPU& c) { c.targetX = -2.5f; }, 0x004, -1, true},
        {"but not to one 2 ahead", [](Racers&, RaceCPU& c) { c.targetX = 2.0f; }, 0, -1, true},
        {"in a no-dash zone a dash brakes against itself",
         [](Racers& r, RaceCPU& c) {
             c.targetX = 100;
             r.me().action = 3;
         },
         0x004, -1, true},
        {"dashing past the target turns round",
         [](Racers& r, RaceCPU& c) {
             c.targetX = -10;
             r.me().action = 3;
         },
         0x004, -1},
        {"dashing off the target's depth steers only in depth",
         [](Racers& r, RaceCPU& c) {
             c.targetX = -10;
             c.targetZ = -5;
             r.me().action = 3;
         },
         0x001, -1},
        {"dashing 1.5 off the target's depth steers",
         [](Racers& r, RaceCPU& c) {
             c.targetX = -10;
             c.targetZ = 1.5f;
             r.me().action = 3;
         },
         0x002, -1},
        {"dashing 1 off it turns round only",
         [](Racers& r, RaceCPU& c) {
             c.targetX = -10;
             c.targetZ = 1.0f;
             r.me().action = 3;
         },
         0x004, -1},
        {"jumping toward the target", [](Racers& r, RaceCPU& c) {
             c.targetX = 10;
             r.me().action = 6;
         },
         0x048, -1},
        {"jumping at the target holds only C", [](Racers& r, RaceCPU&) { r.me().action = 5; }, 0x040, -1},
        {"in a dash jump past the target it steers back", [](Racers& r, RaceCPU& c) {
             c.targetX = -10;
             r.me().action = 7;
         },
         0x044, -1},
        {"down in action 34 it does not struggle",
         [](Racers& r, RaceCPU& c) {
             c.targetX = 10;
             r.me().action = 34;  // only 33 and 36 struggle
         },
         0, -1},
        {"a target racer in the air above, in reach",
         [](Racers& r, RaceCPU&) {
             r.me().action = 9;
             r.players[1].state = r.me();
             r.players[1].state.x = 30;
             r.players[1].state.y = -20;
         },
         0x020, -1},
        {"a target racer in the air, launched, is left alone",
         [](Racers& r, RaceCPU&) {
             r.me().action = 9;
             r.players[1].state = r.me();
             r.players[1].state.x = 30;
             r.players[1].state.y = -20;
             r.players[1].state.hitStatus = 3;
         },
         0, -1},
        {"a racer of the same character is a target all the same",
         [](Racers& r, RaceCPU&) {
             r.me().action = 9;
             r.players[1].state = r.me();
             r.players[1].state.x = 30;
             r.players[1].profile.rosterIndex = 0;
         },
         0x010, -1},
        {"an unknown action gives nothing", [](Racers& r, RaceCPU&) { r.me().action = 20; }, 0, -1},
        {"walking it dashes to the target", [](Racers& r, RaceCPU& c) {
             c.targetX = 100;
             r.me().action = 1;
         },
         0x008, 3},
        {"skidding it walks to the target, without a dash", [](Racers& r, RaceCPU& c) {
             c.targetX = 100;
             r.me().action = 4;
         },
         0x008, -1},
        {"skidding within 1.8 of the target's depth: no depth step", [](Racers& r, RaceCPU& c) {
             c.targetZ = 1.7f;
             r.me().action = 4;
         },
         0, -1},
        {"skidding past 1.8 of it: a step down", [](Racers& r, RaceCPU& c) {
             c.targetZ = 1.9f;
             r.me().action = 4;
         },
         0x002, -1},
        {"in the air facing left, a racer level with it 119 ahead: A",
         [](Racers& r, RaceCPU&) {
             r.me().action = 9;
             r.me().facingRight = 0;
             r.players[1].state = r.me();
             r.players[1].state.x = -119;
         },
         0x010, -1},
        {"in the air facing left, 120 ahead is out of reach",
         [](Racers& r, RaceCPU&) {
             r.me().action = 9;
             r.me().facingRight = 0;
             r.players[1].state = r.me();
             r.players[1].state.x = -120;
         },
         0, -1},
        {"in the air, a racer above 71 ahead is out of B's reach",
         [](Racers& r, RaceCPU&) {
             r.me().action = 9;
             r.players[1].state = r.me();
             r.players[1].state.x = 71;
             r.players[1].state.y = -20;
         },
         0, -1},

        {"a charged stat wand is swung at once",
         [](Racers& r, RaceCPU&) {
             auto* wand = new FieldObject6();
             wand->kind = 6;
             wand->charged = 1;
             r.players[0].SetCarried(wand);
         },
         0x020, -1},
    };
    hmtest::RunInChild([&] {
        for (const HookCase& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.noDashZone)
                LoadCourse({hm::tools::CourseNoDash({-100, 0, -100}, 100, 100)});
            else
                LoadCourse({});
            Racers r;
            RaceCPU cpu;
            c.setUp(r, cpu);
            std::int32_t action = -1;
            EXPECT_EQ(cpu.Think(&action, &r.players[0], r.players), c.word);
            EXPECT_EQ(action, c.action);
        }
    });
}

// Jump hints: looked up only while dashing outside a no-dash zone or while
// not dashing inside one, C with up, down or neither by the hint's action;
// a standing or skidding racer asks for the hint before it walks, and for an
// object to pick up before the hint.
TEST(RaceCPUHooks, JumpHintsAsATable) {
    struct Case {
        const char* name;
        std::int16_t action;       // the racer's
        std::int16_t hintAction;   // -1: no hint
        std::int16_t ratingLimit;  // of the hint; the racer's jumping rating is 2
        bool noDashZone;
        bool objectNear;
        std::uint16_t word;
        std::int32_t requested;
    };
    const Case cases[] = {
        {"dashing over an up hint", 3, 1, 10, false, false, 0x041, -1},
        {"dashing over a down hint", 3, 2, 10, false, false, 0x042, -1},
        {"dashing over a straight hint", 3, 7, 10, false, false, 0x040, -1},
        {"dashing over a hint for the nimbler", 3, 1, 1, false, false, 0, -1},
        {"dashing in a no-dash zone brakes, hint or not", 3, 1, 10, true, false, 0x004, -1},
        {"standing outside dashes on, hint or not", 0, 1, 10, false, false, 0x008, 3},
        {"standing in a no-dash zone jumps before it walks", 0, 2, 10, true, false, 0x042, -1},
        {"walking in a no-dash zone jumps before it walks", 1, 1, 10, true, false, 0x041, -1},
        {"skidding in a no-dash zone jumps before it walks", 4, 7, 10, true, false, 0x040, -1},
        {"standing in a no-dash zone without a hint walks", 0, -1, 10, true, false, 0x008, -1},
        {"standing by an object reaches for it before the hint", 0, 1, 10, true, true, 0x010, -1},
    };
    hmtest::RunInChild([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<Record> zones;
            if (c.hintAction >= 0) zones.push_back(hm::tools::CourseJump({-100, 0, -100}, 100, 100, c.ratingLimit, 0,
                                                                        c.hintAction));
            if (c.noDashZone) zones.push_back(hm::tools::CourseNoDash({-100, 0, -100}, 100, 100));
            LoadCourse(zones);
            FieldObjectList* list = GetFieldObjectList();
            list->Clear();
            if (c.objectNear) {
                auto* item = new FieldObject6();
                item->pickable = 1;
                list->Add(item);
            }
            Racers r;
            r.me().action = c.action;
            RaceCPU cpu;
            cpu.targetX = 100;
            // The pick-up's one roll in six answers at once with this seed.
            int seed = 0;
            do {
                hm::srand(static_cast<unsigned>(++seed));
            } while (hm::rand() % 6 != 0);
            hm::srand(static_cast<unsigned>(seed));
            std::int32_t action = -1;
            EXPECT_EQ(cpu.Think(&action, &r.players[0], r.players), c.word);
            EXPECT_EQ(action, c.requested);
            list->Clear();
        }
    });
}

// A hint with a chance from 1 to 99 applies when its roll, one per applying
// hint in the course's order, is below the chance; a later hint's failed
// roll keeps an earlier answer, and the hints of chance 0 and 100 roll
// nothing.
TEST(RaceCourseQueries, AJumpHintsChanceIsOneRollPerHint) {
    hmtest::RunInChild([] {
        LoadCourse({
            hm::tools::CourseJump({0, 0, 0}, 100, 50, 10, 100, 7),
            hm::tools::CourseJump({0, 0, 0}, 100, 50, 10, 40, 1),
            hm::tools::CourseJump({0, 0, 0}, 100, 50, 10, 0, 8),
            hm::tools::CourseJump({0, 0, 0}, 100, 50, 10, 1, 2),
            hm::tools::CourseJump({0, 0, 0}, 100, 50, 10, 99, 9),
            hm::tools::CourseJump({200, 0, 0}, 300, 50, 10, 50, 1),  // elsewhere: no roll
        });
        RaceCPUDataSet* set = GetRaceCPUDataSet();
        bool lastTaken = false, lastPassed = false;
        for (unsigned seed = 1; seed <= 400; ++seed) {
            SCOPED_TRACE(seed);
            hm::srand(seed);
            hm::rand();  // the second hint's roll: the third hint overrides it either way
            const int fourth = hm::rand() % 100, fifth = hm::rand() % 100;
            const int after = hm::rand();
            int expected = 8;
            if (fourth < 1) expected = 2;
            if (fifth < 99) expected = 9;
            hm::srand(seed);
            EXPECT_EQ(set->JumpHint(Query(50, 0, 25, 2000), 2), expected);
            EXPECT_EQ(hm::rand(), after) << "three rolls, one for each hint of chance 1 to 99";
            (fifth < 99 ? lastTaken : lastPassed) = true;
        }
        EXPECT_TRUE(lastTaken && lastPassed);
        // The rolls decide alone: with only a 40 in the way, the answer
        // follows the first roll.
        LoadCourse({hm::tools::CourseJump({0, 0, 0}, 100, 50, 10, 40, 1)});
        bool taken = false, passed = false;
        for (unsigned seed = 1; seed <= 20; ++seed) {
            hm::srand(seed);
            const bool below = hm::rand() % 100 < 40;
            hm::srand(seed);
            EXPECT_EQ(set->JumpHint(Query(50, 0, 25, 2000), 2), below ? 1 : -1) << seed;
            (below ? taken : passed) = true;
        }
        EXPECT_TRUE(taken && passed);
    });
}

// The seed of the first frame whose hook rolls (rand() % 8) come out as
// the reach tests want them: the first 0, the second not.
unsigned SeedRolling() {
    for (unsigned seed = 1;; ++seed) {
        hm::srand(seed);
        const int first = hm::rand() % 8;
        const int second = hm::rand() % 8;
        if (first == 0 && second != 0) return seed;
    }
}

using Hook = std::uint16_t (CPUController::*)(std::int32_t*, PlayerRecord*, PlayerRecord*);

// The racer's hook against another racer placed (dx, dy, dz) from it, in a
// frame whose first roll of eight acts and whose second does not; with
// `oneCharacter` all four racers play the same character.
std::uint16_t AskAt(Hook hook, const Acting& acting, float dx, float dz, bool facingRight, float dy = 0,
                    bool oneCharacter = false) {
    Racers r(acting.seat);
    if (oneCharacter)
        for (PlayerRecord& p : r.players) p.profile.rosterIndex = 7;
    RaceCPU cpu;
    r.me().action = acting.action;
    r.me().facingRight = facingRight ? 1 : 0;
    r.other() = r.me();
    r.other().x = dx;
    r.other().y = dy;
    r.other().z = dz;
    if (FieldObject* held = HeldBy(acting.hands)) r.own()->SetCarried(held);
    hm::srand(SeedRolling());
    std::int32_t action = -1;
    return (cpu.*hook)(&action, r.own(), r.players);
}

// The melee's reach, in the frames its one-in-eight roll acts: B up to (not
// including) 68 ahead and from 2 behind at a depth 9 to 27 shallower, A
// from 40 up to (not including) 80 ahead; no blow more than 36 shallower or
// 35 deeper, below it or more than 56 above; more than 14 shallower it
// steps up, more than 13 deeper down.  Only a dashing racer with its hands
// free strikes, whichever seat it sits in.
TEST(RaceCPUHooks, TheMeleeReachBothWays) {
    struct Case {
        float dx, dz;
        std::uint16_t word;
        float dy = 0;
    };
    // (A racer at or behind its x is no target at all.)
    const Case cases[] = {
        {67, -20, 0x021},   {68, -20, 0x011},  {1, -20, 0x021},   {79, 0, 0x010},    {80, 0, 0},
        {40, 0, 0x010},     {39, 0, 0},        {30, -27, 0x021},  {30, -27.5f, 0},   {30, -9, 0x020},
        {30, -8.5f, 0},     {60, 35, 0x012},   {60, 35.5f, 0},    {60, -36, 0x011},  {60, -36.5f, 0},
        {70, -14, 0x010},   {70, -14.5f, 0x011}, {70, 13, 0x010}, {70, 13.5f, 0x012},
        {70, 0, 0, 0.5f},   {70, 0, 0x010, -56}, {70, 0, 0, -56.5f},
    };
    const Acting holding[] = {{"dashing with a stick", 3, Hands::kStick, 0},
                              {"dashing with a charged wand", 3, Hands::kChargedWand, 1}};
    hmtest::RunInChild([&] {
        LoadCourse({});
        for (const bool right : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << (right ? "right " : "left ") << c.dx << " " << c.dz);
                const auto ask = [&](const Acting& a) {
                    return AskAt(&CPUController::Melee, a, right ? c.dx : -c.dx, c.dz, right, c.dy);
                };
                for (const Acting& a : kDashingSeats) EXPECT_EQ(ask(a), c.word) << a.name;
                for (const Acting& a : kNotDashing) EXPECT_EQ(ask(a), 0) << a.name;
                for (const Acting& a : holding) EXPECT_EQ(ask(a), 0) << a.name;
            }
        }
    });
}

// The swing of a held object reaches from its far edge behind the racer (5
// ahead for the stick, whose reach runs 5 to 40 ahead) up to (not
// including) 76 past its near edge (116 ahead), at a depth from 27
// shallower to 26 deeper, stepping in depth as the melee does.  Only a
// dashing racer swings, whichever seat it sits in; a charged wand is swung
// at once whatever the racer is doing; empty hands swing nothing.
TEST(RaceCPUHooks, TheSwingReachBothWays) {
    struct Case {
        float dx, dz;
        std::uint16_t word;
    };
    const Case cases[] = {
        {5, 0, 0x020},      {4.5f, 0, 0},       {115, 0, 0x020}, {116, 0, 0},
        {60, -27, 0x021},   {60, -27.5f, 0},    {60, 26, 0x022}, {60, 26.5f, 0},
    };
    const auto with = [](Acting a, Hands hands) {
        a.hands = hands;
        return a;
    };
    hmtest::RunInChild([&] {
        LoadCourse({});
        for (const bool right : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << (right ? "right " : "left ") << c.dx << " " << c.dz);
                const auto ask = [&](const Acting& a) {
                    return AskAt(&CPUController::UseHeldItem, a, right ? c.dx : -c.dx, c.dz, right);
                };
                for (const Acting& a : kDashingSeats) {
                    EXPECT_EQ(ask(with(a, Hands::kStick)), c.word) << a.name;
                    EXPECT_EQ(ask(with(a, Hands::kChargedWand)), 0x020) << a.name << ", a charged wand";
                    EXPECT_EQ(ask(a), 0) << a.name << ", empty-handed";
                }
                for (const Acting& a : kNotDashing) {
                    EXPECT_EQ(ask(with(a, Hands::kStick)), 0) << a.name;
                    EXPECT_EQ(ask(with(a, Hands::kChargedWand)), 0x020) << a.name << ", a charged wand";
                }
            }
        }
    });
}

// Two teams may field the same character: the racer in any seat takes the
// racer ahead of it for a target whatever character that one plays, for a
// blow, a swing of a held object and an air attack alike.
TEST(RaceCPUHooks, ARivalPlayingTheSameCharacterIsATargetFromEverySeat) {
    const struct {
        const char* name;
        Hook hook;
        std::int16_t action;
        Hands hands;
        float dx, dy, dz;
        std::uint16_t word;
    } cases[] = {
        {"a dashing blow, B stepping up", &CPUController::Melee, 3, Hands::kEmpty, 30, 0, -20, 0x021},
        {"a dashing blow, A", &CPUController::Melee, 3, Hands::kEmpty, 70, 0, 0, 0x010},
        {"a swing of a stick", &CPUController::UseHeldItem, 3, Hands::kStick, 60, 0, 0, 0x020},
        {"an air attack at a racer above, B", &CPUController::AirAttack, 9, Hands::kEmpty, 30, -20, 0, 0x020},
        {"an air attack at a racer level, A", &CPUController::AirAttack, 6, Hands::kEmpty, 100, 0, 0, 0x010},
    };
    hmtest::RunInChild([&] {
        LoadCourse({});
        for (const auto& c : cases)
            for (int seat = 0; seat < 4; ++seat)
                for (const bool right : {true, false}) {
                    SCOPED_TRACE(testing::Message() << c.name << ", seat " << seat << (right ? ", right" : ", left"));
                    const Acting acting{c.name, c.action, c.hands, seat};
                    EXPECT_EQ(AskAt(c.hook, acting, right ? c.dx : -c.dx, c.dz, right, c.dy, true), c.word);
                }
    });
}

// Down or stunned, the computer racer mashes A one frame in two after a
// frame without buttons, pushes toward its target and now and then in
// depth; lifted or getting up it does nothing.
TEST(RaceCPUHooks, StrugglingMashesAOneFrameInTwo) {
    for (const std::int16_t action : {33, 36, 34, 38}) {
        SCOPED_TRACE(action);
        const bool struggles = action == 33 || action == 36;
        hm::srand(6);
        Racers r;
        r.me().action = action;
        RaceCPU cpu;
        cpu.targetX = 100;
        int presses = 0;
        constexpr int kFrames = 20000;
        for (int f = 0; f < kFrames; ++f) {
            r.players[0].PushInput(0, -1);
            std::int32_t request = -1;
            const std::uint16_t word = cpu.Struggle(&request, &r.players[0], r.players);
            presses += (word & 0x010) != 0;
            if (struggles) {
                ASSERT_EQ(word & 0x00C, 0x008) << "toward the target";
            } else {
                ASSERT_EQ(word, 0);
            }
        }
        EXPECT_NEAR(static_cast<double>(presses) / kFrames, struggles ? 0.5 : 0.0, 0.02);
    }
}

// A dashing racer with another racer just ahead swings at it about one frame
// in eight, never when the other is down.
TEST(RaceCPUHooks, MeleeOnlyAtAnOpenRacerAhead) {
    hmtest::RunInChild([] {
        LoadCourse({});
        for (std::int16_t status : {0, 2}) {
            SCOPED_TRACE(status);
            Racers r;
            RaceCPU cpu;
            cpu.targetX = 1000;
            r.me().action = 3;
            r.players[1].state = r.me();
            r.players[1].state.x = 20;
            r.players[1].state.z = -20;
            r.players[1].state.hitStatus = status;
            hm::srand(3);
            int swings = 0;
            for (int f = 0; f < 400; ++f) {
                std::int32_t action = -1;
                const std::uint16_t word = cpu.Think(&action, &r.players[0], r.players);
                if (word & 0x020) ++swings;
                if (word & 0x020) {
                    EXPECT_EQ(word, 0x021);  // stepping up to the other's depth
                } else {
                    EXPECT_EQ(word, 0);  // it dashes on
                }
            }
            if (status == 0) {
                EXPECT_GT(swings, 20);
                EXPECT_LT(swings, 90);
            } else {
                EXPECT_EQ(swings, 0);
            }
        }
    });
}

}  // namespace

namespace {

// A racer nearer ahead that is gone from the race (out of play, off the
// field, knocked out and fading, or flying from the blow that took its last
// points) stands in nobody's way: the computer racer swings at the open
// racer beyond it.  One still in the race is the target, though it lies
// down or stands out of reach, and nobody is struck.
TEST(RaceCPUHooks, ARacerGoneFromTheRaceShieldsNobodyBeyondIt) {
    const struct {
        const char* name;
        std::function<void(MotionState&)> nearer;
        bool swings;
    } cases[] = {
        {"out of play", [](MotionState& s) { s.inPlay = 0; }, true},
        {"off the field", [](MotionState& s) { s.leftField = 1; }, true},
        {"fading", [](MotionState& s) { s.action = 61; s.hitStatus = 1; }, true},
        {"knocked flying without points", [](MotionState& s) { s.action = 31; s.hitStatus = 1; s.hitPoints = 0; },
         true},
        {"lying down with points", [](MotionState& s) { s.action = 33; s.hitStatus = 2; }, false},
        {"standing out of reach", [](MotionState&) {}, false},
    };
    hmtest::RunInChild([&] {
        LoadCourse({});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Racers r;
            RaceCPU cpu;
            cpu.targetX = 1000;
            r.me().action = 3;
            r.players[2].state = r.me();  // open, in reach of B
            r.players[2].state.x = 20;
            r.players[2].state.z = -20;
            MotionState& nearer = r.players[1].state;  // in neither reach: too near for A, too deep for B
            nearer = r.me();
            nearer.x = 10;
            nearer.hitPoints = 50;
            c.nearer(nearer);
            hm::srand(3);
            int swings = 0;
            for (int f = 0; f < 400; ++f) {
                std::int32_t action = -1;
                if (cpu.Think(&action, &r.players[0], r.players) & 0x020) ++swings;
            }
            if (c.swings) {
                EXPECT_GT(swings, 20);
            } else {
                EXPECT_EQ(swings, 0);
            }
        }
    });
}

}  // namespace
