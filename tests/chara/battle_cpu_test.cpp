// The fighting computer player on small fixtures of four players: the
// spacing mode's rolls, the choice of target, the destinations of each
// spacing mode, the base's moves as tables of the answers they can give,
// and the order in which it asks its slots.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chara/battle_cpu.h"
#include "match/field_object.h"
#include "match/supply_items.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "tests/chara/cpu_fighters_fixture.h"

namespace {

// The input word keeps the directions in its lowest four bits and the buttons in the next ones, so
// a direction and a button can be combined with a bitwise or.
constexpr std::uint16_t kUp = 0x001, kDown = 0x002, kLeft = 0x004, kRight = 0x008;
constexpr std::uint16_t kA = 0x010, kB = 0x020, kC = 0x040;

using cputest::Fighters;

// --- Spacing ---------------------------------------------------------------

struct SpacingCase {
    const char* name;
    // Chances of the three rolls, listed in the order they are tried. The cases use 1000, which
    // passes whatever the roll, and 0, which fails.
    std::int16_t far, near, close;
    // State before the first planned frame. Mode 2 keeps far, 1 keeps near and 0 goes right up to
    // the target.
    std::int16_t countdown, mode;
    int frames;
    std::int16_t modeAfter, countdownAfter;
};

// A countdown of 240 reaches 1 after 239 frames without a roll, and the 240th frame rolls and sets
// it back to 240. When all three rolls fail, the mode stays but the countdown still starts again,
// so the next try is 240 frames away.
const SpacingCase kSpacingCases[] = {
    {"the first frame rolls far", 1000, 0, 0, 0, 1, 1, 2, 240},
    {"near", 0, 1000, 0, 0, 2, 1, 1, 240},
    {"close", 0, 0, 1000, 0, 1, 1, 0, 240},
    {"far is tried first", 1000, 1000, 1000, 0, 0, 1, 2, 240},
    {"all three rolls fail: the mode stays", 0, 0, 0, 0, 1, 1, 1, 240},
    {"no roll while the countdown runs", 1000, 0, 0, 240, 1, 239, 1, 1},
    {"the countdown's last frame rolls again", 1000, 0, 0, 240, 1, 240, 2, 240},
};

TEST(BattleCPU, TheSpacingModeIsRolledWhenItsCountdownRunsOut) {
    for (const SpacingCase& c : kSpacingCases) {
        SCOPED_TRACE(c.name);
        // The chances are all or nothing, so the seed does not decide the outcome here. It keeps
        // the run repeatable.
        hm::srand(5);
        Fighters f;
        BattleCPU cpu;
        cpu.chanceFar = c.far;
        cpu.chanceNear = c.near;
        cpu.chanceClose = c.close;
        cpu.rerollCountdown = c.countdown;
        cpu.spacingMode = c.mode;
        // Plan is called once per game frame, and the countdown moves by one with each call. A
        // refused frame would upset the count, hence the assertion.
        for (int k = 0; k < c.frames; ++k) ASSERT_TRUE(cpu.Plan(f.me(), f.players));
        EXPECT_EQ(cpu.spacingMode, c.modeAfter);
        EXPECT_EQ(cpu.rerollCountdown, c.countdownAfter);
    }
}

// --- Targets ---------------------------------------------------------------

// How often each player is the target over many planned frames.
struct Shares {
    // Fraction of the planned frames, not of all frames, in which each seat was the target.
    double of[4] = {};
    int planned = 0, refused = 0;
};

// Runs the planning for many frames on a fixture that does not change. The target carries over
// from frame to frame, so the shares measure how long attention stays on a seat as well as how
// often it is drawn there.
Shares PlanMany(Fighters& f, BattleCPU& cpu, int frames = 20000) {
    Shares shares;
    int counts[4] = {};
    for (int k = 0; k < frames; ++k) {
        if (!cpu.Plan(f.me(), f.players)) {
            ++shares.refused;
            // A refused frame has no valid target, so it is counted apart and kept out of the
            // shares.
            continue;
        }
        ++shares.planned;
        if (cpu.target >= 0 && cpu.target < 4) ++counts[cpu.target];
    }
    // If every frame was refused, the shares stay 0 instead of dividing by zero.
    for (int i = 0; i < 4; ++i) shares.of[i] = shares.planned ? double(counts[i]) / shares.planned : 0.0;
    return shares;
}

struct TargetCase {
    const char* name;
    // Changes the fixture's default four players before the planning starts.
    std::function<void(Fighters&)> setUp;
    int favourite;  // drawing most of the attention, -1 none
    int never;      // never the target, -1 none
};

// The lead is counted in whole points: 121.5 is 21 ahead and draws attention, while 120.9 is 20
// and does not. Closeness needs less than 160 across and less than 16 in depth, so the cases at
// 150 and 15 qualify and those at exactly 160 or 16 do not.
const TargetCase kTargetCases[] = {
    {"evenly matched and far apart", [](Fighters&) {}, -1, 0},
    {"a leader more than 20 ahead", [](Fighters& f) { f.at(3).hitPoints = 121.5f; }, 3, 0},
    {"20 ahead is no lead", [](Fighters& f) { f.at(3).hitPoints = 120.9f; }, -1, 0},
    {"the player itself leading is never aimed at", [](Fighters& f) { f.at(0).hitPoints = 200; }, -1, 0},
    {"a weak player", [](Fighters& f) { f.at(2).hitPoints = 10; }, 2, 0},
    {"a weak player out of play", [](Fighters& f) {
         f.at(2).hitPoints = 5;
         // Being out of play has to outweigh being weak, or the computer player would chase
         // somebody who is gone.
         f.at(2).inPlay = 0;
     }, -1, 2},
    {"a player just in front, staggering", [](Fighters& f) {
         f.at(1).x = f.at(0).x + 150;
         f.at(1).z = f.at(0).z + 15;
         f.at(1).action = 29;
     }, 1, 0},
    {"a player just behind, flinching", [](Fighters& f) {
         f.at(2).x = f.at(0).x - 100;
         f.at(2).z = f.at(0).z - 10;
         f.at(2).action = 28;
     }, 2, 0},
    {"a close player at exactly the same x", [](Fighters& f) {
         f.at(1).x = f.at(0).x;
         f.at(1).z = f.at(0).z;
         f.at(1).action = 28;
     }, -1, 0},
    {"16 apart in depth is not close", [](Fighters& f) {
         f.at(1).x = f.at(0).x + 50;
         f.at(1).z = f.at(0).z + 16;
         f.at(1).action = 28;
     }, -1, 0},
    {"160 apart in x is not close", [](Fighters& f) {
         f.at(1).x = f.at(0).x + 160;
         f.at(1).z = f.at(0).z;
         f.at(1).action = 28;
     }, -1, 0},
    {"a player out of play", [](Fighters& f) { f.at(3).inPlay = 0; }, -1, 3},
};

// The limits are wide because the shares are random. A favourite has to hold more than 0.7 and the
// others less than 0.2 each. Without a favourite, three candidates come to about a third each, or
// two to about a half, and both fit between 0.2 and 0.6.
TEST(BattleCPU, TargetsAreOtherPlayersInPlayAndTheLeaderTheWeakAndTheCloseDrawAttention) {
    for (const TargetCase& c : kTargetCases) {
        SCOPED_TRACE(c.name);
        hm::srand(77);
        Fighters f;
        c.setUp(f);
        BattleCPU cpu;
        const Shares shares = PlanMany(f, cpu);
        // At least two other players are in play in every case, and the draw is expected to find
        // one each time.
        EXPECT_EQ(shares.refused, 0);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("player " + std::to_string(i));
            // Seat 0 is the computer player itself, so its share must be zero even when it has the
            // most hit points.
            if (i == c.never || i == 0) {
                EXPECT_EQ(shares.of[i], 0.0);
            } else if (i == c.favourite) {
                EXPECT_GT(shares.of[i], 0.7);
            } else if (c.favourite >= 0) {
                EXPECT_LT(shares.of[i], 0.2);
            } else {
                EXPECT_GT(shares.of[i], 0.2);
                EXPECT_LT(shares.of[i], 0.6);
            }
        }
    }
}

// With a single other player in play, most draws of a new target miss; a
// run of misses refuses the frame, and the next frame draws again instead of
// keeping whatever the misses left, the player itself included.
TEST(BattleCPU, WithOneOtherPlayerLeftEveryPlannedFrameAimsAtIt) {
    hm::srand(3);
    Fighters f;
    f.at(1).inPlay = 0;
    f.at(3).inPlay = 0;
    BattleCPU cpu;
    // Twice the usual number of frames, since a refusal takes a whole run of misses and at least
    // one has to turn up.
    const Shares shares = PlanMany(f, cpu, 40000);
    EXPECT_GT(shares.refused, 0);
    // An exact 1.0: not one planned frame may aim at an empty seat or at the player itself.
    EXPECT_EQ(shares.of[2], 1.0);
}

TEST(BattleCPU, WithNobodyElseInPlayItGivesNoInputAndNeverAimsAtItself) {
    hm::srand(9);
    Fighters f;
    for (int i = 1; i < 4; ++i) f.at(i).inPlay = 0;
    BattleCPU cpu;
    // Asked over and over, because a single frame could pass by luck of the rolls.
    for (int k = 0; k < 300; ++k) {
        std::int32_t action = -1;
        ASSERT_EQ(cpu.Think(&action, f.me(), f.players), 0);
        // The requested action must be left as the caller set it, -1, and not merely be set to
        // something harmless.
        ASSERT_EQ(action, -1);
    }
    // Someone coming back into play is found at once.
    f.at(2).inPlay = 1;
    // With one other player in play a frame can be refused after a run of misses, as the test
    // above counts, so this result belongs to the draws that follow the seed set at the start.
    EXPECT_TRUE(cpu.Plan(f.me(), f.players));
    EXPECT_EQ(cpu.target, 2);
}

// --- Attention ---------------------------------------------------------------

// The mean of the frames the computer player of seat `own`, aiming at the
// seat `first`, plans until it first aims at seat `aim`, over many tries.
double FramesUntilAiming(int own, int first, int aim, const std::function<void(Fighters&)>& setUp, int tries) {
    // Seeded once, before the loop. Seeding inside it would make all tries identical, and the mean
    // would be that of a single try.
    hm::srand(31);
    long total = 0;
    for (int t = 0; t < tries; ++t) {
        // A new fixture and a new computer player for each try, so no countdown or target carries
        // over.
        Fighters f;
        setUp(f);
        BattleCPU cpu;
        // Starts from a target that is already valid, so that what is measured is attention moving
        // away and not the first draw.
        cpu.target = static_cast<std::int16_t>(first);
        int frames = 0;
        // The limit keeps a seat that draws no attention from hanging the test. Such a try counts
        // as 20000 frames, far above any mean expected here.
        while (cpu.target != aim && frames < 20000) {
            cpu.Plan(&f.players[own], f.players);
            ++frames;
        }
        total += frames;
    }
    return static_cast<double>(total) / tries;
}

// Player 1 draws the computer player's eye one frame in 30 when it leads by
// more than 20 hit points, when it has 10 or fewer, or when it is close
// (less than 16 away in depth and 160 across, not at the very same x) and
// flinching or staggering, one frame in 90 when it is close and standing;
// otherwise only as one of the three a new target is drawn from, one frame
// in 120.
TEST(BattleCPU, TheLeaderTheWeakAndTheCloseDrawTheEyeAsOftenAsTheyShould) {
    // Per frame: 1 in 360 by a new draw, or the case's own chance.
    const auto mean = [](double chance) { return 1.0 / (1.0 / 360 + chance - chance / 360); };
    // Makes a setup with player 1 at the given distance from the computer player and in the given
    // action. The values are captured by copy because the returned function is used after this
    // call has ended.
    auto close = [](float dx, float dz, std::int32_t action) {
        return [=](Fighters& f) {
            f.at(1).x = f.at(0).x + dx;
            f.at(1).z = f.at(0).z + dz;
            f.at(1).action = action;
        };
    };
    // The third column is the extra chance per frame on top of the plain draw. Most conditions
    // come as a pair, one just inside the limit and one just outside, such as 159 and 160 across.
    const struct {
        const char* name;
        std::function<void(Fighters&)> setUp;
        double chance;
    } cases[] = {
        {"nothing to draw the eye", [](Fighters&) {}, 0},
        {"21 hit points ahead", [](Fighters& f) { f.at(1).hitPoints = 121.9f; }, 1.0 / 30},
        {"20 ahead, counted in whole points", [](Fighters& f) { f.at(1).hitPoints = 120.9f; }, 0},
        {"10 hit points left", [](Fighters& f) { f.at(1).hitPoints = 10; }, 1.0 / 30},
        {"10.5 left", [](Fighters& f) { f.at(1).hitPoints = 10.5f; }, 0},
        {"close and flinching", close(159, 15, 28), 1.0 / 30},
        {"close and staggering", close(-159, -15, 29), 1.0 / 30},
        {"close and standing", close(100, 0, 0), 1.0 / 90},
        {"16 away in depth", close(100, 16, 28), 0},
        {"16 away in depth the other way", close(100, -16, 28), 0},
        {"160 across", close(160, 0, 28), 0},
        {"160 across the other way", close(-160, 0, 28), 0},
        {"at the very same x", close(0, 0, 28), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain draw hits the seat once in 120 * 3 = 360 frames. Together with a chance of 1 in
        // 30 that makes about 0.0360 per frame, or a mean of 27.8 frames. With 1 in 90 it is about
        // 72 frames, and with nothing to draw the eye 360.
        const double expected = mean(c.chance);
        // The spread of such a wait is about as large as its mean, so 1000 tries leave an error
        // near 3 percent and 600 near 4. The 12 percent allowed is about three times that. The
        // cases with no extra chance get fewer tries because each one runs longest.
        EXPECT_NEAR(FramesUntilAiming(0, 2, 1, c.setUp, c.chance == 0 ? 600 : 1000), expected, expected * 0.12);
    }
    // The first seat draws the eye of a computer player in another seat as
    // well: the third's, aiming at the fourth.
    const struct {
        const char* name;
        std::function<void(Fighters&)> setUp;
    } firstSeat[] = {
        {"the first seat 21 hit points ahead", [](Fighters& f) { f.at(0).hitPoints = 121.9f; }},
        {"the first seat with 10 hit points left", [](Fighters& f) { f.at(0).hitPoints = 10; }},
    };
    for (const auto& c : firstSeat) {
        SCOPED_TRACE(c.name);
        const double expected = mean(1.0 / 30);
        // The computer player sits in seat 2 here and starts out aiming at seat 3. This shows that
        // seat 0 can be a target and is not left out by its number.
        EXPECT_NEAR(FramesUntilAiming(2, 3, 0, c.setUp, 1000), expected, expected * 0.12);
    }
}

// --- Destinations ----------------------------------------------------------

struct DestinationCase {
    const char* name;
    std::int16_t mode;
    float ownX, ownZ, targetX;
    // Both ends are part of the range. A range of one value, such as 560 to 560, means that the
    // destination is fixed.
    float xLow, xHigh, zLow, zHigh;
};

// Backing off near covers up to 89 in x: from 400 it ends between 311 and 400 or between 400 and
// 489. Backing off far covers up to 149, so 251 to 400. Depth varies by up to 59 either way, 141
// to 259 around 200. At the ends the range is kept inside 130 to 624 in x and 131 to 268 in depth,
// so the right end gives 624 - 89 = 535 as the lowest x.
const DestinationCase kDestinationCases[] = {
    {"near: too close on the right, backs off left", 1, 400, 200, 450, 311, 400, 141, 259},
    {"near: too close on the left, backs off right", 1, 400, 200, 350, 400, 489, 141, 259},
    {"near: backing off at the left end", 1, 150, 200, 200, 130, 219, 141, 259},
    {"near: backing off at the right end", 1, 600, 200, 550, 535, 624, 141, 259},
    {"near: far enough, straight to the target's x", 1, 200, 200, 560, 560, 560, 141, 259},
    {"near: at the nearest depth, sent back in as far as it would go out", 1, 400, 131, 450, 311, 400, 131, 190},
    {"near: at the farthest depth", 1, 400, 267, 450, 311, 400, 208, 268},
    {"far: too close, backs off", 2, 400, 200, 500, 251, 400, 141, 259},
    {"far: at the left end it backs off farther", 2, 130, 200, 200, 130, 299, 141, 259},
    {"far: at the right end", 2, 620, 200, 560, 475, 624, 141, 259},
};

TEST(BattleCPU, KeepingDistanceStaysInTheArenaAndBacksOffATargetTooClose) {
    for (const DestinationCase& c : kDestinationCases) {
        SCOPED_TRACE(c.name);
        hm::srand(21);
        Fighters f;
        f.at(0).x = c.ownX;
        f.at(0).z = c.ownZ;
        f.at(1).x = c.targetX;
        // The target stands at the computer player's own depth, so the distance between them is in
        // x alone.
        f.at(1).z = c.ownZ;
        BattleCPU cpu;
        // The mode and target are set by hand and ChooseDestination is called directly, so no roll
        // of Plan can change them during the test.
        cpu.spacingMode = c.mode;
        cpu.target = 1;
        float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        int changes = 0;
        bool planned = false;  // the destination starts at the player itself
        for (int k = 0; k < 6000; ++k) {
            const float x = cpu.destX, z = cpu.destZ;
            cpu.ChooseDestination(f.me(), f.players);
            // The first call is not counted, because it may move the destination from its starting
            // value without a plan being made.
            if (k > 0 && (cpu.destX != x || cpu.destZ != z)) ++changes;
            planned = planned || cpu.destX != c.ownX || cpu.destZ != c.ownZ;
            // Until the first real plan, the destination is the player's own place, which would
            // wrongly widen the ranges measured below.
            if (!planned) continue;
            minX = std::min(minX, cpu.destX);
            maxX = std::max(maxX, cpu.destX);
            minZ = std::min(minZ, cpu.destZ);
            maxZ = std::max(maxZ, cpu.destZ);
        }
        // About one frame in 30 plans anew.
        EXPECT_GT(changes, 120);
        // At one plan in 30, 6000 frames give about 200 changes, and the limits of 120 and 300
        // leave room for chance.
        EXPECT_LT(changes, 300);
        EXPECT_GE(minX, c.xLow);
        EXPECT_LE(maxX, c.xHigh);
        EXPECT_GE(minZ, c.zLow);
        EXPECT_LE(maxZ, c.zHigh);
        // The whole of each range is used.
        EXPECT_LE(minX, c.xLow + 6);
        EXPECT_GE(maxX, c.xHigh - 6);
        EXPECT_LE(minZ, c.zLow + 6);
        EXPECT_GE(maxZ, c.zHigh - 6);
        // Keeping a distance aims at a place on the ground, whatever the target's height.
        EXPECT_EQ(cpu.destY, 0.0f);
    }
}

// Keeping near, a computer goes straight to its target when the distance
// is no more than 100 and two rolls below 110 together; 210 away that is
// 6,214 of the 12,100 pairs of rolls, and otherwise it backs off.
TEST(BattleCPU, KeepingNearGoesStraightToTheTargetAsOftenAsItsRollsSay) {
    hm::srand(5);
    Fighters f;
    f.at(0).x = 300;
    f.at(0).z = 200;
    f.at(1).x = 510;
    f.at(1).z = 200;
    BattleCPU cpu;
    cpu.spacingMode = 1;
    cpu.target = 1;
    int plans = 0, straight = 0;
    for (int k = 0; k < 90000; ++k) {
        // Marks the destination so that a frame that plans can be told from one that leaves it
        // alone. No destination can be -1, as the arena starts at 130.
        cpu.destX = -1;
        cpu.ChooseDestination(f.me(), f.players);
        if (cpu.destX == -1) continue;  // no plan this frame
        ++plans;
        // An exact comparison works because the destination is the target's x itself and not a
        // sum.
        if (cpu.destX == 510.0f) {
            ++straight;
        } else {
            EXPECT_LE(cpu.destX, 300.0f) << "backs off";
        }
    }
    // About 90000 / 30 = 3000 plans are expected. Enough of them are needed for the share below to
    // settle.
    EXPECT_GT(plans, 2500);
    // Two rolls from 0 to 109 make 110 * 110 = 12,100 pairs, and 6,214 of them add up to 110 or
    // less. The share is about 0.51, and with some 3000 plans the allowed 0.03 is roughly three
    // times the chance error.
    EXPECT_NEAR(static_cast<double>(straight) / plans, 6214.0 / 12100.0, 0.03);
}

// Only the long distance backs off past 219 from the left end.
TEST(BattleCPU, KeepingALongDistanceFromTheLeftEndGoesPastTheShortOnesReach) {
    for (std::int16_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        hm::srand(4);
        Fighters f;
        // Only 5 from the left end at 130, with the target 45 to the right, so there is no room to
        // back off to the left. The new place is measured from the end of the arena instead.
        f.at(0).x = 135;
        f.at(1).x = 180;
        f.at(1).z = f.at(0).z;
        BattleCPU cpu;
        cpu.spacingMode = mode;
        cpu.target = 1;
        float maxX = 0;
        for (int k = 0; k < 6000; ++k) {
            cpu.ChooseDestination(f.me(), f.players);
            maxX = std::max(maxX, cpu.destX);
        }
        // Near reaches 130 + 89 = 219 at most, and far can go up to 299. Over 6000 frames far has
        // to pass 219 at least once, and near must not.
        EXPECT_EQ(maxX > 219.0f, mode == 2);
    }
}

// In mode 0 the destination is taken from the target anew on each call, with no roll and no limits
// of distance. The target therefore moves before each call, and the height is followed as well.
TEST(BattleCPU, GoingToTheTargetFollowsItEveryFrame) {
    Fighters f;
    BattleCPU cpu;
    cpu.spacingMode = 0;
    cpu.target = 2;
    for (int k = 0; k < 5; ++k) {
        f.at(2).x += 7;
        f.at(2).y = -3.0f * static_cast<float>(k);
        cpu.ChooseDestination(f.me(), f.players);
        EXPECT_EQ(cpu.destX, f.at(2).x);
        EXPECT_EQ(cpu.destY, f.at(2).y);
        EXPECT_EQ(cpu.destZ, f.at(2).z);
    }
}

// --- The moves ---------------------------------------------------------------

using Hook = std::uint16_t (BattleCPU::*)(std::int32_t*, PlayerRecord*, PlayerRecord*);
using Answer = std::pair<std::uint16_t, std::int32_t>;  // word, requested action

// Asks a move once a frame for `frames` frames; each word and the action it
// requests go to `seen`.
void Ask(BattleCPU& cpu, Hook hook, Fighters& f, int frames, const std::function<void(const Answer&)>& seen) {
    for (int k = 0; k < frames; ++k) {
        // Reset for each frame, so that a request made in one frame is not credited to the next.
        std::int32_t action = -1;
        // Calls the move alone, without Plan or Think around it, so the target and destination set
        // up by the test stay as they are.
        const std::uint16_t word = (cpu.*hook)(&action, f.me(), f.players);
        seen({word, action});
    }
}

// Everything a move answers over many frames, with the action it requests.
std::set<Answer> Answers(BattleCPU& cpu, Hook hook, Fighters& f, int frames = 20000) {
    // A set keeps each different answer once, however often it came. The default of 20000 frames
    // has to be enough for the rarest one: a jump turned away from the target comes once in 16 * 8
    // * 12 = 1536 frames, which is about 13 times in a run.
    std::set<Answer> seen;
    Ask(cpu, hook, f, frames, [&seen](const Answer& a) { seen.insert(a); });
    return seen;
}

// Short form for words that come without a requested action, which is what the -1 stands for.
std::set<Answer> Words(std::initializer_list<std::uint16_t> words) {
    std::set<Answer> out;
    for (std::uint16_t w : words) out.insert({w, -1});
    return out;
}

// The computer player at (300, 0, 200) facing right, its target player 1
// placed by the case; the destination where the case puts it.
struct MoveCase {
    const char* name;
    Hook hook;
    std::function<void(Fighters&, BattleCPU&)> setUp;
    // The exact set: a missing answer fails the case just as an unexpected one does. A 0 in it
    // means that the move may also hold back in a frame.
    std::set<Answer> answers;
};

// Puts the target at an offset from the computer player: positive dx is to the right, positive dz
// is deeper and negative dy is higher up. It overwrites both positions, so a case that moves the
// computer player has to do so afterwards.
void Place(Fighters& f, float dx, float dz, float dy = 0) {
    f.at(0).x = 300;
    f.at(0).z = 200;
    f.at(1).x = 300 + dx;
    f.at(1).y = dy;
    f.at(1).z = 200 + dz;
}

// The player's record owns the carried object, so it is freed with the fixture or when another one
// replaces it.
void Hold(Fighters& f) { f.players[0].carried = std::make_unique<FieldObject>(); }

// A stat wand in the hand, of the plain object's reach, its charge kept or spent.
void HoldWand(Fighters& f, bool charged) {
    auto wand = std::make_unique<FieldObject6>();
    wand->kind = 6;
    wand->charged = charged ? 1 : 0;
    f.players[0].carried = std::move(wand);
}

// Most cases come in pairs on both sides of a limit. For melee, B reaches from 2 to just under 55
// ahead and A from 40 to just under 65, with a depth from 18 nearer to 17 deeper. Where both
// reach, the ratings decide, and B wins when it is rated no worse.
const MoveCase kMoveCases[] = {
    // Walking to the destination, with its dead zones.
    {"walk: right and down", &BattleCPU::MoveToDestination, [](Fighters& f, BattleCPU& c) { Place(f, 90, 0); c.destX = 311; c.destZ = 209; }, Words({kRight | kDown})},
    {"walk: left and up", &BattleCPU::MoveToDestination, [](Fighters& f, BattleCPU& c) { Place(f, 90, 0); c.destX = 289; c.destZ = 191; }, Words({kLeft | kUp})},
    {"walk: inside the dead zones", &BattleCPU::MoveToDestination, [](Fighters& f, BattleCPU& c) { Place(f, 90, 0); c.destX = 310; c.destZ = 192; }, Words({0})},

    // Melee: B up close, A a little farther, the better one where both reach.
    {"melee: B range", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 30, 0); }, Words({0, kB})},
    {"melee: A range", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 60, 0); }, Words({0, kA})},
    {"melee: both ranges, B rated no worse", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 45, 0); }, Words({0, kB})},
    {"melee: both ranges, A rated better", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) {
         Place(f, 45, 0);
         // Lowers the rating that Melee takes for B, so that A comes out better where both reach.
         f.players[0].profile.ratings[1] = 1;
     }, Words({0, kA})},
    {"melee: 40 ahead with A rated better, both reach: A", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) {
         Place(f, 40, 0);
         f.players[0].profile.ratings[1] = 1;
     }, Words({0, kA})},
    {"melee: 39.5 ahead only B reaches", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) {
         Place(f, 39.5f, 0);
         // A is rated better here as well, but the rating counts only between moves that reach, so
         // B is still the answer.
         f.players[0].profile.ratings[1] = 1;
     }, Words({0, kB})},
    {"melee: 54.5 ahead both reach: B", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 54.5f, 0); },
     Words({0, kB})},
    {"melee: 55 ahead only A", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 55, 0); }, Words({0, kA})},
    {"melee: 2 ahead B", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 2, 0); }, Words({0, kB})},
    {"melee: 1.5 ahead nothing", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 1.5f, 0); }, Words({0})},
    {"melee: facing away", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) {
         Place(f, 30, 0);
         // Set after Place, which leaves the facing alone. The target is at a distance where B
         // would reach, but behind the back.
         f.at(0).facingRight = 0;
     }, Words({0})},
    {"melee: facing left, B range", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) {
         Place(f, -39.5f, 0);
         f.at(0).facingRight = 0;
     }, Words({0, kB})},
    {"melee: out of reach", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 65, 0); }, Words({0})},
    {"melee: 17 deeper still in the band", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 30, 17); },
     Words({0, kB})},
    {"melee: too deep", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 30, 17.5f); }, Words({0})},
    {"melee: 18 nearer still in the band", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 30, -18); },
     Words({0, kB})},
    {"melee: too near", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) { Place(f, 30, -18.5f); }, Words({0})},
    {"melee: a launched target", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) {
         Place(f, 30, 0);
         // With hit status 3 the target is left alone, though it stands well within reach.
         f.at(1).hitStatus = 3;
     }, Words({0})},
    {"melee: a downed target at the feet gets either button", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) {
         // Behind the player and yet attacked: for a downed target the range reaches to the back
         // too. There is no 0 in the answers, so a button is pressed in every frame.
         Place(f, -36, 0);
         f.at(1).action = 33;
         f.at(1).hitStatus = 2;
     }, Words({kA, kB})},
    {"melee: carrying a player throws", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) {
         // Far out of any reach, which shows that a throw of the carried player does not depend on
         // where the target is.
         Place(f, 300, 100);
         f.at(0).partner = 2;
     }, Words({kA})},
    {"melee: nothing while holding an object", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) {
         Place(f, 30, 0);
         // The distance is one where B reaches, so the empty answer comes from the full hand
         // alone. Held objects are the business of UseHeldItem.
         Hold(f);
     }, Words({0})},

    // A held object: thrown at a target ahead, swung at one in reach.
    {"item: empty-handed", &BattleCPU::UseHeldItem, [](Fighters& f, BattleCPU&) { Place(f, 30, 0); }, Words({0})},
    {"item: a target ahead gets it thrown", &BattleCPU::UseHeldItem, [](Fighters& f, BattleCPU&) {
         Place(f, 30, 0);
         Hold(f);
     }, Words({0, kA})},
    {"item: a target in the swing", &BattleCPU::UseHeldItem, [](Fighters& f, BattleCPU&) {
         // From above 0 to just under 5 ahead, both the swing and the throw are possible. From 5
         // on only the throw is left, and at exactly 0 only the swing.
         Place(f, 2, 0);
         Hold(f);
     }, Words({0, kA, kB})},
    {"item: a target 4.5 ahead is in the swing", &BattleCPU::UseHeldItem, [](Fighters& f, BattleCPU&) {
         Place(f, 4.5f, 0);
         Hold(f);
     }, Words({0, kA, kB})},
    {"item: one 5 ahead is not", &BattleCPU::UseHeldItem, [](Fighters& f, BattleCPU&) {
         Place(f, 5, 0);
         Hold(f);
     }, Words({0, kA})},
    {"item: one at the very x is swung at, not thrown at", &BattleCPU::UseHeldItem, [](Fighters& f, BattleCPU&) {
         Place(f, 0, 0);
         Hold(f);
     }, Words({0, kB})},
    {"item: a target behind", &BattleCPU::UseHeldItem, [](Fighters& f, BattleCPU&) {
         Place(f, -30, 0);
         Hold(f);
     }, Words({0})},
    {"item: a downed target at the feet", &BattleCPU::UseHeldItem, [](Fighters& f, BattleCPU&) {
         Place(f, 20, 0);
         Hold(f);
         // A throw would be possible at 20 ahead, but a target on the ground gets only the swing,
         // B.
         f.at(1).action = 33;
         f.at(1).hitStatus = 2;
     }, Words({0, kB})},
    {"item: carrying a player throws", &BattleCPU::UseHeldItem, [](Fighters& f, BattleCPU&) {
         Place(f, 30, 0);
         Hold(f);
         // A carried player goes first: A is pressed in every frame, and the object in hand is not
         // considered.
         f.at(0).partner = 3;
     }, Words({kA})},
    {"item: a charged stat wand is used at once, wherever the target", &BattleCPU::UseHeldItem,
     [](Fighters& f, BattleCPU&) {
         // Behind the player and 100 deeper, where no swing or throw would be tried. The charge
         // alone makes B the answer in every frame.
         Place(f, -300, 100);
         HoldWand(f, true);
     }, Words({kB})},
    {"item: a spent one is an object like any other", &BattleCPU::UseHeldItem, [](Fighters& f, BattleCPU&) {
         Place(f, 2, 0);
         HoldWand(f, false);
     }, Words({0, kA, kB})},
    {"item: carrying a player with a charged wand throws", &BattleCPU::UseHeldItem, [](Fighters& f, BattleCPU&) {
         Place(f, 30, 0);
         HoldWand(f, true);
         // The carried player outranks the wand too, so the answer is A although a charged wand
         // alone would give B.
         f.at(0).partner = 3;
     }, Words({kA})},
    {"melee: nothing while holding a charged wand", &BattleCPU::Melee, [](Fighters& f, BattleCPU&) {
         Place(f, 30, 0);
         HoldWand(f, true);
     }, Words({0})},

    // In the air: B at a target above, A at one level or below.
    {"air: above and ahead", &BattleCPU::AirAttack, [](Fighters& f, BattleCPU&) { Place(f, 69, 0, -20); }, Words({kB})},
    {"air: above, too far", &BattleCPU::AirAttack, [](Fighters& f, BattleCPU&) { Place(f, 70, 0, -20); }, Words({0})},
    {"air: below and far ahead", &BattleCPU::AirAttack, [](Fighters& f, BattleCPU&) { Place(f, 119, 0, 0); }, Words({kA})},
    {"air: just behind", &BattleCPU::AirAttack, [](Fighters& f, BattleCPU&) { Place(f, -5, 0, 0); }, Words({kA})},
    {"air: too far behind", &BattleCPU::AirAttack, [](Fighters& f, BattleCPU&) { Place(f, -6, 0, 0); }, Words({0})},
    {"air: a launched target", &BattleCPU::AirAttack, [](Fighters& f, BattleCPU&) {
         Place(f, 30, 0, 0);
         // The target is in range for A, so the hit status is what stops the attack.
         f.at(1).hitStatus = 1;
     }, Words({0})},
    {"air: carrying a player throws", &BattleCPU::AirAttack, [](Fighters& f, BattleCPU&) {
         Place(f, 300, 0, 0);
         f.at(0).partner = 1;
     }, Words({kA})},

    // Dashing: asked for now and then toward a far destination or a downed
    // target; a dash steers in depth and skids past the destination.
    {"dash: to a far destination", &BattleCPU::Approach, [](Fighters& f, BattleCPU& c) {
         Place(f, 30, 0);
         // 97 away is far enough to dash, and the case at 396 shows that 96 is not. The answer
         // pairs the direction with a request for action 3, and the 0 is there because the dash is
         // taken only now and then.
         c.destX = 397;
         c.destZ = 200;
     }, {{0, -1}, {kRight, 3}}},
    {"dash: walking to a far destination", &BattleCPU::Approach, [](Fighters& f, BattleCPU& c) {
         Place(f, 30, 0);
         f.at(0).action = 1;
         c.destX = 397;
         c.destZ = 200;
     }, {{0, -1}, {kRight, 3}}},
    {"dash: not to a near one", &BattleCPU::Approach, [](Fighters& f, BattleCPU& c) {
         Place(f, 30, 0);
         c.destX = 396;
     }, Words({0})},
    {"dash: at a downed target", &BattleCPU::Approach, [](Fighters& f, BattleCPU& c) {
         Place(f, -61, 64);
         f.at(1).action = 33;
         // The destination is put at the player's own x, so the downed target is the one reason
         // left to dash. It is 61 to the left and 64 deeper, just inside the limits that the next
         // two cases step over.
         c.destX = 300;
     }, {{0, -1}, {kLeft, 3}}},
    {"dash: not at a downed target 65 deep", &BattleCPU::Approach, [](Fighters& f, BattleCPU& c) {
         Place(f, -61, 65);
         f.at(1).action = 33;
         c.destX = 300;
     }, Words({0})},
    {"dash: not at one 60 away", &BattleCPU::Approach, [](Fighters& f, BattleCPU& c) {
         Place(f, -60, 0);
         f.at(1).action = 33;
         c.destX = 300;
     }, Words({0})},
    {"dash: steering down", &BattleCPU::Approach, [](Fighters& f, BattleCPU& c) {
         Place(f, 200, 0);
         f.at(0).action = 3;
         c.destX = 400;
         // Action 3 is the dash itself. Half a unit is enough to steer by, so the dead zone of the
         // walk does not apply while dashing.
         c.destZ = 200.5f;
     }, Words({kDown})},
    {"dash: past the destination it skids", &BattleCPU::Approach, [](Fighters& f, BattleCPU& c) {
         Place(f, 200, 0);
         f.at(0).action = 3;
         // The destination is 29 ahead, and the dash already turns against its own direction,
         // pressing left to skid. At 31 ahead, in the case below, it still runs on.
         c.destX = 329;
         c.destZ = 150;
     }, Words({kLeft})},
    {"dash: 31 short of the destination it runs on", &BattleCPU::Approach, [](Fighters& f, BattleCPU& c) {
         Place(f, 200, 0);
         f.at(0).action = 3;
         c.destX = 331;
         c.destZ = 200;
     }, Words({0})},
    {"dash: facing left, past it", &BattleCPU::Approach, [](Fighters& f, BattleCPU& c) {
         Place(f, 200, 0);
         f.at(0).action = 3;
         f.at(0).facingRight = 0;
         // The mirror image: 271 is 29 ahead of a player facing left at 300, so the turning key is
         // right.
         c.destX = 271;
         c.destZ = 200;
     }, Words({kRight})},
    {"dash: too deep turns it back", &BattleCPU::Approach, [](Fighters& f, BattleCPU& c) {
         Place(f, 200, 0);
         f.at(0).action = 3;
         // Overrides the depth that Place has set. The destination is still far ahead, so it is
         // the depth of 276 that makes the dash turn back.
         f.at(0).z = 276;
         c.destX = 600;
         c.destZ = 300;
     }, Words({kLeft})},

    // Jumping: at 100 to 140 standing, 220 to 260 dashing, steering in depth.
    {"jump: standing at 120", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) { Place(f, 120, 0); },
     Words({0, kC, kC | kRight, kC | kLeft})},
    {"jump: standing at 120, the target deeper", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) { Place(f, -120, 17); },
     Words({0, kC | kDown, kC | kRight | kDown, kC | kLeft | kDown})},
    {"jump: standing at 100", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) { Place(f, 100, 0); }, Words({0})},
    {"jump: standing at 120 but 36 deep", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) { Place(f, 120, 36); }, Words({0})},
    {"jump: dashing at 240", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) {
         // A dash jump adds up or down to follow the target's depth but no left or right, unlike
         // the jump from standing.
         Place(f, 240, -20);
         f.at(0).action = 3;
     }, Words({0, kC | kUp})},
    {"jump: dashing at 220", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) {
         Place(f, 220, 0);
         f.at(0).action = 3;
     }, Words({0})},
    {"jump: dashing at 220.5", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) {
         // The band for a jump out of a dash starts above 220 and includes 260. The depth may
         // differ by up to 35.
         Place(f, 220.5f, 0);
         f.at(0).action = 3;
     }, Words({0, kC})},
    {"jump: dashing at 260, 35 deep", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) {
         Place(f, -260, 35);
         f.at(0).action = 3;
     }, Words({0, kC | kDown})},
    {"jump: dashing at 260.5", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) {
         Place(f, 260.5f, 0);
         f.at(0).action = 3;
     }, Words({0})},
    {"jump: dashing at 240, 36 deep", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) {
         Place(f, 240, 36);
         f.at(0).action = 3;
     }, Words({0})},
    {"jump: standing at 140", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) { Place(f, 140, 0); },
     Words({0, kC, kC | kRight, kC | kLeft})},
    {"jump: standing at 140.5", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) { Place(f, 140.5f, 0); }, Words({0})},
    {"jump: dashing at 120", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) {
         // A distance that suits a standing jump but not one out of a dash, so the two bands do
         // not mix.
         Place(f, 120, 0);
         f.at(0).action = 3;
     }, Words({0})},
    {"jump: rising toward a target far ahead", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) {
         Place(f, 91, 0);
         f.at(0).action = 6;
         // Once in the air there is no roll: a target 91 ahead keeps C held and the direction
         // pressed in every frame.
         f.at(0).airborne = 1;
     }, Words({kC | kRight})},
    {"jump: over a target close behind, let go", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) {
         Place(f, -90, 0);
         f.at(0).action = 7;
         // With the target 90 behind, C is released while the direction still points at it.
         f.at(0).airborne = 1;
     }, Words({kLeft})},
    {"jump: falling otherwise", &BattleCPU::Jump, [](Fighters& f, BattleCPU&) {
         Place(f, 120, 0);
         f.at(0).action = 9;
         f.at(0).airborne = 1;
     }, Words({0})},
};

TEST(BattleCPU, TheMovesAnswerByRangeDepthAndTheTargetsState) {
    for (const MoveCase& c : kMoveCases) {
        SCOPED_TRACE(c.name);
        hm::srand(13);
        Fighters f;
        BattleCPU cpu;
        cpu.target = 1;
        // The setup comes last, so a case can change the target or the destination as well as the
        // players.
        c.setUp(f, cpu);
        EXPECT_EQ(Answers(cpu, c.hook, f), c.answers);
    }
}

// How often a move gives one answer: over every frame, or only over the
// frames whose answer passes `among`.
struct ChanceCase {
    const char* name;
    Hook hook;
    std::function<void(Fighters&)> setUp;
    std::uint16_t word;
    // Picks the frames that make up the base of the share. With null every frame counts, which
    // gives a chance per frame. With a filter it is the chance among the answers that pass.
    bool (*among)(std::uint16_t);
    double share;
    // Needed for the struggle, which presses directions at random along with A. Without the mask,
    // only the frames with A alone would count.
    std::uint16_t mask = 0xFFFF;  // the bits of the answer that count
    // The default is the x where Place puts the player, so no dash to a destination is tried
    // unless a case asks for one.
    float destX = 300;            // where it is going
};

// A jump with a left or right key, leaving out the straight ones.
bool TurnedJump(std::uint16_t w) { return (w & kC) && (w & (kLeft | kRight)); }

void Flinching(Fighters& f) { f.at(1).action = 28; }

// Combined shares are products of separate rolls. With an object, the swing is picked 5 times in 6
// and the throw once, and then a flinching target is attacked 4 times in 5: 0.8 * 5 / 6 is about
// 0.67 for the swing and 0.8 / 6 about 0.13 for the throw. A standing jump comes 1 in 16 and is
// straight 7 times in 8, which makes about 0.055.
const ChanceCase kChanceCases[] = {
    {"melee: a flinching target, 3 in 4", &BattleCPU::Melee, [](Fighters& f) { Place(f, 30, 0); Flinching(f); }, kB, nullptr, 0.75},
    {"melee: a staggering one, 3 in 4", &BattleCPU::Melee, [](Fighters& f) {
         Place(f, 60, 0);
         f.at(1).action = 29;
     }, kA, nullptr, 0.75},
    {"melee: a standing one, 1 in 8", &BattleCPU::Melee, [](Fighters& f) { Place(f, 30, 0); }, kB, nullptr, 0.125},
    {"item: swung at a flinching target, 4 in 5 of 5 in 6", &BattleCPU::UseHeldItem, [](Fighters& f) {
         Place(f, 2, 0);
         Hold(f);
         Flinching(f);
     }, kB, nullptr, 0.8 * 5 / 6},
    {"item: thrown at it, 4 in 5 of 1 in 6", &BattleCPU::UseHeldItem, [](Fighters& f) {
         Place(f, 2, 0);
         Hold(f);
         Flinching(f);
     }, kA, nullptr, 0.8 / 6},
    {"item: swung at a standing target, 1 in 6 of 5 in 6", &BattleCPU::UseHeldItem, [](Fighters& f) {
         Place(f, 2, 0);
         Hold(f);
     }, kB, nullptr, 5.0 / 36},
    {"dash: to a far destination, 1 in 25", &BattleCPU::Approach, [](Fighters& f) { Place(f, 30, 0); }, kRight,
     nullptr, 1.0 / 25, 0xFFFF, 397},
    {"dash: at a downed target, 1 in 10", &BattleCPU::Approach, [](Fighters& f) {
         Place(f, -61, 0);
         // The destination stays at the player's own x, so the share is that of the downed target
         // alone.
         f.at(1).action = 33;
     }, kLeft, nullptr, 0.1},
    {"struggle: A one frame in 5", &BattleCPU::Struggle, [](Fighters& f) { f.at(0).action = 33; }, kA, nullptr, 0.2,
     kA},
    {"jump: 1 in 16, facing its target", &BattleCPU::Jump, [](Fighters& f) { Place(f, 120, 0); }, kC, nullptr, 1.0 / 16 * 7 / 8},
    {"jump: a turned jump goes the other way 1 in 12", &BattleCPU::Jump, [](Fighters& f) { Place(f, 120, 0); }, kC | kLeft, TurnedJump, 1.0 / 12},
};

TEST(BattleCPU, TheMovesTakeTheirChancesAsOftenAsTheyShould) {
    for (const ChanceCase& c : kChanceCases) {
        SCOPED_TRACE(c.name);
        hm::srand(17);
        Fighters f;
        BattleCPU cpu;
        cpu.target = 1;
        cpu.destX = c.destX;
        cpu.destZ = 200;
        c.setUp(f);
        int counted = 0, hits = 0;
        // Many frames are needed for the filtered case: turned jumps come once in 16 * 8 = 128
        // frames, which leaves about 1560 out of 200000, enough for the check on the count below.
        Ask(cpu, c.hook, f, 200000, [&](const Answer& a) {
            if (c.among && !c.among(a.first)) return;
            ++counted;
            hits += (a.first & c.mask) == c.word;
        });
        ASSERT_GT(counted, 1000);
        // The margin is 8 percent of the share but at least 0.004. For 1 in 25, 8 percent would be
        // 0.0032, so the lower limit applies there; for 0.75 the margin is 0.06.
        EXPECT_NEAR(static_cast<double>(hits) / counted, c.share, std::max(0.004, c.share * 0.08));
    }
}

TEST(BattleCPU, StrugglingMashesAOnlyAfterAFrameWithoutButtons) {
    // In actions 33 and 36 the player struggles. Action 34 is here to show that nothing is pressed
    // outside them.
    for (const std::int32_t action : {33, 36, 34}) {
        for (const std::int16_t previous : {0, 0x40}) {
            SCOPED_TRACE(std::to_string(action) + " after " + std::to_string(previous));
            hm::srand(8);
            Fighters f;
            f.at(0).action = action;
            BattleCPU cpu;
            bool a = false, up = false, down = false, left = false, right = false, still = false;
            for (int k = 0; k < 400; ++k) {
                // The word under test goes in first and an empty one after it, so the two variants
                // differ only in the older of the two inputs. With C, 0x40, in it, A must not
                // come.
                f.players[0].PushInput(static_cast<std::uint16_t>(previous), -1);
                f.players[0].PushInput(0, -1);
                std::int32_t request = -1;
                const std::uint16_t w = cpu.Struggle(&request, f.me(), f.players);
                a = a || (w & kA);
                up = up || (w & kUp);
                down = down || (w & kDown);
                left = left || (w & kLeft);
                right = right || (w & kRight);
                still = still || w == 0;
                // Opposite directions must not be pressed together, in depth or across.
                EXPECT_NE(w & (kUp | kDown), kUp | kDown);
                EXPECT_NE(w & (kLeft | kRight), kLeft | kRight);
                EXPECT_EQ(request, -1);
            }
            const bool struggles = action != 34;
            EXPECT_EQ(a, struggles && previous == 0);
            // Over 400 frames every direction and also a frame with nothing pressed has to turn
            // up, whether or not A is allowed.
            EXPECT_EQ(up && down && left && right && still, struggles);
            EXPECT_EQ(up || down || left || right, struggles);
        }
    }
}

// --- The order of the slots ----------------------------------------------

// Writes down which slots Think asks; slot `answering` answers a word and a
// request.
class RecordingCPU : public BattleCPU {
public:
    std::vector<int> asked;
    // The slots are numbered from 3 to 18, so -1 matches none of them and every slot stays silent.
    int answering = -1;

    // Each override passes on the number of its slot and ignores the players. The order tables
    // below are written in these numbers, so a change to one has to be made in both places.
    std::uint16_t MoveToDestination(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(3, a); }
    std::uint16_t Approach(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(4, a); }
    std::uint16_t Jump(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(5, a); }
    std::uint16_t UseHeldItem(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(6, a); }
    std::uint16_t Melee(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(7, a); }
    std::uint16_t AirAttack(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(8, a); }
    std::uint16_t Struggle(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(9, a); }
    std::uint16_t PickUpItem(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(10, a); }
    std::uint16_t AttackHook1(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(11, a); }
    std::uint16_t AttackHook2(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(12, a); }
    std::uint16_t AttackHook3(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(13, a); }
    std::uint16_t AttackHook4(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(14, a); }
    std::uint16_t DownDownSpecialHook(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(15, a); }
    std::uint16_t UpUpSpecialHook(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(16, a); }
    std::uint16_t Steer56Hook(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(17, a); }
    std::uint16_t Steer60Hook(std::int32_t* a, PlayerRecord*, PlayerRecord*) override { return Ask(18, a); }

private:
    // Notes the slot before deciding, so the one that answers is on the list too. A return of 0
    // means no answer, and Think goes on to the next slot.
    std::uint16_t Ask(int slot, std::int32_t* action) {
        asked.push_back(slot);
        if (slot != answering) return 0;
        *action = 60;
        return 0x100;
    }
};

struct OrderCase {
    std::int32_t action;
    std::vector<int> asked;
};

// The slots expected when none of them answers. Walking and dashing take turns at the end of the
// list: action 0 asks both 4 and 3, action 3 leaves out the walk, 3, and action 4 leaves out the
// dash, 4. For actions 20 and 61 nothing is asked, so no input can come from them.
const OrderCase kOrderCases[] = {
    {0, {16, 15, 14, 11, 6, 7, 10, 5, 4, 3}},
    {3, {16, 15, 14, 11, 6, 7, 10, 5, 4}},
    {4, {16, 15, 14, 11, 6, 7, 10, 5, 3}},
    {5, {5}},
    {7, {14, 12, 8, 5}},
    {8, {14, 13}},
    {11, {14, 12, 8}},
    {15, {14, 11}},
    {23, {14, 11}},
    {20, {}},
    {38, {9}},
    {56, {17}},
    {60, {18}},
    {61, {}},
};

// Runs each action twice: once with all slots silent to record the full order, and once with the
// second slot answering, to show that the first is passed over and the rest are no longer asked.
TEST(BattleCPU, ThinkAsksTheSlotsOfTheCurrentActionUntilOneAnswers) {
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.action);
        hm::srand(1);
        Fighters f;
        f.at(0).action = c.action;
        RecordingCPU cpu;
        std::int32_t request = -1;
        EXPECT_EQ(cpu.Think(&request, f.me(), f.players), 0);
        EXPECT_EQ(cpu.asked, c.asked);
        EXPECT_EQ(request, -1);
        // The second run needs a second slot to answer, and actions such as 5, 38 or 61 ask one or
        // none.
        if (c.asked.size() < 2) continue;
        // A slot that answers ends the asking with its word and request.
        RecordingCPU answering;
        answering.answering = c.asked[1];
        // The value 0x100 is none of the direction or button bits used above, so it can only have
        // come from the recording slot.
        EXPECT_EQ(answering.Think(&request, f.me(), f.players), 0x100);
        // The first two entries of the full order: the silent slot and the one that answered.
        EXPECT_EQ(answering.asked, std::vector<int>(c.asked.begin(), c.asked.begin() + 2));
        EXPECT_EQ(request, 60);
        request = -1;
    }
}

// The player is in its default action here, and yet the attack, jump and dash slots are not asked:
// slot 3, the walk, is the whole list.
TEST(BattleCPU, AnIdleComputerPlayerOnlyWalksToItsDestination) {
    Fighters f;
    RecordingCPU cpu;
    cpu.idle = 1;
    cpu.answering = 3;
    std::int32_t request = -1;
    EXPECT_EQ(cpu.Think(&request, f.me(), f.players), 0x100);
    EXPECT_EQ(cpu.asked, std::vector<int>{3});
}

}  // namespace
