// Players' animation tables as built for each character: which cell shows at
// which tick, the hurt box of every frame and where it lands by facing, the
// held-object placements, the characters' own sequences, and lookups that
// always end inside the table.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "chara/animation_table.h"
#include "chara/chara_open.h"
#include "chara/roster.h"
#include "foundation/sprite_sheet.h"

namespace {

// Builds the table without sprite sheets and hands back the same table, so the builder has to
// accept null for both sheets. That holds even for roster 4, whose build writes cells onto the
// sheets when there are some.
AnimationTable& Built(AnimationTable& table, int roster) {
    CharaOpen().BuildAnimationTable(table, roster, nullptr, nullptr);
    return table;
}

// RECT is a plain Windows struct without an equality operator, so the four edges are compared one
// by one.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// One lookup: at this tick of this sequence, the frame found must show this cell. The tick is an
// int so that a case can spell out a sum, but the test narrows it to 16 bits, so it has to stay at
// or below 32767. The largest one here, 30000, does.
struct TickCase {
    int roster;
    int anim;
    int tick;
    int cell;
};

// Ticks across frame ends, loops and held poses.
const TickCase kTickCases[] = {
    // walking: 12, 9, 12, 9 ticks, then again
    {0, 1, 0, 6}, {0, 1, 11, 6}, {0, 1, 12, 7}, {0, 1, 20, 7}, {0, 1, 21, 8}, {0, 1, 32, 8},
    {0, 1, 33, 7}, {0, 1, 41, 7}, {0, 1, 42, 6}, {0, 1, 42 * 700 + 13, 7},
    // standing holds one pose for any tick
    {0, 0, 0, 0}, {0, 0, 999, 0}, {0, 0, 1000, 0}, {0, 0, 30000, 0},
    // ground attack B holds its last pose after 3 + 3 ticks, for as long as
    // the action lasts, and would begin again after the 1000
    {3, 6, 5, 13}, {3, 6, 6, 14}, {3, 6, 1005, 14}, {3, 6, 1006, 12},
    // lying down: two held poses one after the other, then again
    {3, 19, 999, 35}, {3, 19, 1000, 34}, {3, 19, 1999, 34}, {3, 19, 2000, 35},
    // pelutu's own sequence: six frames, then frames 3 to 5 every 9 ticks
    {25, 41, 0, 54}, {25, 41, 20, 56}, {25, 41, 21, 57}, {25, 41, 27, 59}, {25, 41, 29, 59},
    {25, 41, 30, 57}, {25, 41, 33, 58}, {25, 41, 36, 59}, {25, 41, 39, 57}, {25, 41, 30 + 9 * 3000 + 4, 58},
    // lufti's: seven frames, then frames 5 and 6 every 8 ticks
    {27, 44, 40, 95}, {27, 44, 44, 97}, {27, 44, 45, 98}, {27, 44, 49, 97}, {27, 44, 53, 98}, {27, 44, 57, 97},
    // lufti's 42 holds its second frame for 10000 ticks, then loops
    {27, 42, 4, 61}, {27, 42, 10003, 61}, {27, 42, 10004, 60},
    // bofla's own B follow-up
    {0, 41, 6, 54}, {0, 41, 7, 55}, {0, 41, 14, 56},
};

// Looks up single ticks chosen at frame ends and far into the loops. Walking lasts 12 + 9 + 12 + 9
// = 42 ticks, so tick 42 * 700 + 13 is tick 13 of a round and shows the second frame, cell 7.
// Sequence 41 of roster 25 plays 30 ticks and then repeats its last 9, so tick 30 + 9 * 3000 + 4
// is 4 ticks into that loop, which is cell 58.
TEST(AnimationTable, CellsShownTickByTick) {
    // One table for each roster index, filled when a case first needs it, so that cases of the
    // same character share a build.
    AnimationTable tables[kRosterCount];
    for (const TickCase& c : kTickCases) {
        SCOPED_TRACE(testing::Message() << "roster " << c.roster << " anim " << c.anim << " tick " << c.tick);
        AnimationTable& t = tables[c.roster];
        // Standing, sequence 0, has a frame in a built table, so a count of zero marks one that is
        // still to be built.
        if (t.sequences[0].frameCount == 0) Built(t, c.roster);
        const AnimFrame* f = t.FindFrame(c.anim, static_cast<std::int16_t>(c.tick));
        // Has to stop the test here, since the next lines read through the pointer.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->cell, c.cell);
        EXPECT_EQ(f->sheet, 0);
    }
}

// Every frame of the shared sequences and of the characters' telling rows:
// its cell and ticks, its hurt box (one for the whole sequence, or one a
// frame), and the cell shown at the first and the last tick of its range,
// and after the last frame the loop's.
struct SequenceCase {
    int roster;
    int anim;
    std::vector<std::pair<int, int>> frames;  // cell, ticks
    // Left empty, as in the rows of rosters 25 and 27, the boxes are not compared at all.
    std::vector<RECT> boxes;                  // one for all frames, or one a frame
    // Index of the frame shown again once the last one has run out. Zero repeats the whole
    // sequence.
    int loop = 0;
};

// Edges are offsets from the foot point with y growing downward, so a top of -65 is 65 above the
// feet and a bottom of 0 is level with them. The box is 34 wide and reaches 2 farther to the
// right, the side the character faces.
constexpr RECT kGround = {-16, -65, 18, 0};
// Same top as on the ground, but the bottom is lifted by 16, which leaves a box 49 high.
constexpr RECT kAir = {-16, -65, 18, -16};
constexpr RECT kCrouch = {-16, -50, 18, 0};
constexpr RECT kLying = {-27, -20, 27, 0};
// The standing box moved 14 forward: -16 + 14 = -2 and 18 + 14 = 32. The width stays 34.
constexpr RECT kReach = {-2, -65, 32, 0};
constexpr RECT kAirReach = {-2, -65, 32, -16};

// The shared sequences 0 to 40 are listed for roster 0 alone, as another test holds the other
// characters to the same frames. A single box stands for the whole sequence, while several have to
// match the frames in number: sequence 12 has four frames and four boxes, three reaching forward
// and the last one back to the plain air box.
const SequenceCase kSequenceCases[] = {
    {0, 0, {{0, 1000}}, {kGround}},
    {0, 1, {{6, 12}, {7, 9}, {8, 12}, {7, 9}}, {kGround}},
    {0, 2, {{24, 6}, {25, 9}, {26, 6}, {27, 6}, {28, 9}, {29, 6}}, {kGround}},
    {0, 3, {{1, 1000}}, {kCrouch}},
    {0, 4, {{2, 1000}}, {kAir}},
    {0, 5, {{3, 1000}}, {{-16, -35, 18, 0}}},
    {0, 6, {{12, 3}, {13, 3}, {14, 1000}}, {kGround}},
    {0, 7, {{15, 3}, {16, 3}, {17, 1000}}, {kGround}},
    {0, 8, {{18, 3}, {19, 3}, {20, 1000}}, {kReach}},
    {0, 9, {{21, 2}, {22, 3}, {23, 1000}}, {kGround, kReach, kReach}},
    {0, 10, {{9, 8}, {10, 3}, {11, 1000}}, {{-32, -65, 2, 0}, kGround, kGround}},
    {0, 11, {{12, 3}, {13, 3}, {14, 9}, {2, 1000}}, {kAir}},
    {0, 12, {{18, 3}, {19, 3}, {20, 8}, {2, 1000}}, {kAirReach, kAirReach, kAirReach, kAir}},
    {0, 13, {{5, 1000}}, {{-16, -65, 18, -20}}},
    {0, 14, {{33, 1000}}, {kGround}},
    {0, 15, {{39, 1000}}, {kGround}},
    {0, 16, {{47, 1000}}, {kGround}},
    {0, 17, {{34, 1000}}, {kAir}},
    {0, 18, {{40, 1000}}, {kAir}},
    {0, 19, {{35, 1000}, {34, 1000}}, {kLying}},
    {0, 20, {{41, 1000}, {40, 1000}}, {kLying}},
    {0, 21, {{3, 3}, {1, 1000}}, {kLying}},
    {0, 22, {{3, 3}, {1, 1000}}, {kCrouch}},
    {0, 23, {{36, 1000}}, {kGround}},
    {0, 24, {{53, 12}, {52, 9}, {51, 12}, {52, 9}}, {kGround}},
    {0, 25, {{48, 9}, {49, 6}, {50, 9}, {49, 6}}, {kGround}},
    {0, 26, {{48, 1000}}, {kAir}},
    {0, 27, {{37, 4}, {38, 1000}}, {kGround}},
    {0, 28, {{43, 4}, {44, 1000}}, {kAir}},
    {0, 29, {{30, 4}, {31, 4}, {32, 1000}}, {kGround}},
    {0, 30, {{30, 4}, {31, 4}, {32, 1000}}, {kAir}},
    {0, 31, {{30, 4}, {37, 4}, {38, 1000}}, {kGround}},
    {0, 32, {{30, 4}, {43, 4}, {44, 1000}}, {kAir}},
    {0, 33, {{3, 2}, {36, 1000}}, {kGround}},
    {0, 34, {{30, 3}, {31, 1000}}, {kGround}},
    {0, 35, {{37, 4}, {32, 1000}}, {kGround}},
    {0, 36, {{43, 4}, {32, 1000}}, {kAir}},
    {0, 37, {{1, 2}, {3, 5}, {44, 1000}}, {kAir}},
    {0, 38, {{26, 3}, {22, 6}, {23, 1000}}, {kAir}},
    {0, 39, {{3, 2}, {30, 2}, {31, 2}, {32, 4}, {44, 1000}}, {kAir}},
    {0, 40, {{3, 2}, {30, 4}, {43, 4}, {44, 1000}}, {kAir}},
    // the characters' own rows that the table gives whole
    {0, 41, {{54, 7}, {55, 7}, {56, 1000}}, {kAir}},
    {4, 41, {{72, 4}, {75, 4}, {78, 4}, {81, 4}, {84, 4}, {87, 12}, {90, 1000}}, {{-6, -65, 28, 0}}},
    {4, 43, {{100, 25}, {101, 75}, {102, 3}, {103, 3}, {104, 1000}}, {{0, 0, 0, 0}}},
    {7, 44, {{58, 3}, {59, 3}, {93, 3}, {94, 1000}}, {kGround}},
    {21, 42, {{60, 3}, {61, 6}, {62, 4}, {63, 1000}},
     {{-12, -61, 34, -33}, {-12, -61, 34, -33}, {-12, -61, 34, -33}, {-12, -73, 22, -33}}},
    {25, 41, {{54, 3}, {55, 6}, {56, 12}, {57, 3}, {58, 3}, {59, 3}}, {}, 3},
    {27, 44, {{90, 5}, {91, 10}, {93, 8}, {94, 14}, {95, 4}, {97, 4}, {98, 4}}, {}, 5},
};

// Walks the frames of a sequence while adding up their ticks, so the stored data and the lookup
// are checked against each other. For walking, the lookups fall on ticks 0 and 11, 12 and 20, 21
// and 32, 33 and 41, and last on 42, where the first cell has to come back.
TEST(AnimationTable, EveryFrameOfTheSharedSequencesAndTheTellingRows) {
    AnimationTable tables[kRosterCount];
    for (const SequenceCase& c : kSequenceCases) {
        SCOPED_TRACE(testing::Message() << "roster " << c.roster << " anim " << c.anim);
        AnimationTable& t = tables[c.roster];
        if (t.sequences[0].frameCount == 0) Built(t, c.roster);
        const AnimSequence& s = t.sequences[c.anim];
        // A wrong count ends the test before the loop below can index past the frames that were
        // built.
        ASSERT_EQ(s.frameCount, static_cast<int>(c.frames.size()));
        EXPECT_EQ(s.loopIndex, c.loop);
        int tick = 0;
        for (std::size_t k = 0; k < c.frames.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "frame " << k);
            const auto [cell, ticks] = c.frames[k];
            EXPECT_EQ(s.frames[k].cell, cell);
            EXPECT_EQ(s.frames[k].duration, ticks);
            if (!c.boxes.empty()) {
                // With a single box, index 0 serves every frame; otherwise the box has the frame's
                // own index.
                EXPECT_TRUE(SameRect(s.frames[k].hurtBox, c.boxes[c.boxes.size() == 1 ? 0 : k]));
            }
            // The first and last tick of the frame's range are the two that a lookup off by one
            // would give to a neighbour.
            for (const int at : {tick, tick + ticks - 1}) {
                const AnimFrame* f = t.FindFrame(c.anim, static_cast<std::int16_t>(at));
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(f->cell, cell) << "tick " << at;
            }
            // Becomes the first tick of the next frame, and after the loop the length of the whole
            // sequence.
            tick += ticks;
        }
        // One tick past the end has to land on the loop frame. Sequence 44 of roster 27 lasts 5 +
        // 10 + 8 + 14 + 4 + 4 + 4 = 49 ticks, so tick 49 shows frame 5, cell 97, and not the first
        // cell, 90.
        const AnimFrame* again = t.FindFrame(c.anim, static_cast<std::int16_t>(tick));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->cell, c.frames[c.loop].first) << "after the last frame, tick " << tick;
    }
}

// Frames of the characters' own sequences 41 to 45 and their loop points.
struct OwnCase {
    int roster;
    int frames[5];  // sequences 41..45, 0 = not filled
    // A row can name one such sequence. The others of that character are expected to loop from
    // frame 0.
    int loopAnim = 0;   // the sequence that loops from a later frame, 0 = none
    int loopIndex = 0;
};

// The array has the length of the roster, so a character added without a row here would get a
// zeroed one. That row reads as roster 0 with nothing in 41 to 45 and fails, because roster 0 has
// three frames in 41.
const OwnCase kOwnCases[kRosterCount] = {
    {0, {3, 0, 0, 0, 0}},        {1, {2, 3, 5, 0, 0}},        {2, {3, 6, 5, 4, 0}},
    {3, {2, 2, 4, 5, 0}, 43, 1}, {4, {7, 9, 5, 0, 0}},        {5, {17, 0, 0, 0, 0}},
    {6, {5, 4, 6, 0, 0}, 43, 2}, {7, {4, 5, 2, 4, 5}},        {8, {2, 7, 0, 0, 0}},
    {9, {3, 0, 0, 0, 0}},        {10, {9, 8, 0, 0, 0}},       {11, {5, 0, 0, 0, 0}},
    {12, {4, 1, 5, 3, 0}},       {13, {1, 0, 0, 0, 0}},       {14, {2, 0, 0, 0, 0}},
    {15, {6, 0, 0, 0, 0}},       {16, {7, 4, 0, 0, 0}},       {17, {2, 5, 0, 0, 0}},
    {18, {3, 4, 1, 2, 0}},       {19, {7, 3, 7, 0, 0}},       {20, {3, 4, 12, 0, 0}, 42, 2},
    {21, {2, 4, 8, 0, 0}},       {22, {8, 4, 0, 0, 0}},       {23, {8, 8, 0, 0, 0}},
    {24, {6, 3, 3, 3, 0}, 41, 2}, {25, {6, 2, 0, 0, 0}, 41, 3}, {26, {5, 0, 0, 0, 0}},
    {27, {6, 2, 5, 7, 0}, 44, 5}, {28, {10, 0, 0, 0, 0}},     {29, {10, 0, 0, 0, 0}},
};

// Compares the sheet, cell, ticks, box, held-object placement and draw shift, with no tolerance on
// the numbers. A new field of AnimFrame has to be added here too, or differences in it would pass
// unseen.
bool SameFrame(const AnimFrame& a, const AnimFrame& b) {
    return a.sheet == b.sheet && a.cell == b.cell && a.duration == b.duration && SameRect(a.hurtBox, b.hurtBox) &&
           a.itemBehind == b.itemBehind && a.itemMirror == b.itemMirror && a.itemHidden == b.itemHidden &&
           a.itemDx == b.itemDx && a.itemDy == b.itemDy && a.itemAngle == b.itemAngle &&
           a.drawOffsetX == b.drawOffsetX && a.drawOffsetY == b.drawOffsetY;
}

// Compares each character's sequences 0 to 40 frame by frame with a reference table, then checks
// the count and loop point of its own sequences 41 to 45.
TEST(AnimationTable, EveryCharacterSharesZeroToFortyAndHasItsOwnSequences) {
    AnimationTable reference;
    // An index outside the roster still gets the shared sequences and none of a character's own,
    // which makes this table the reference for the comparison below.
    Built(reference, -1);
    for (int id = 0; id < kAnimationCount; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(reference.sequences[id].frameCount > 0, id <= 40) << "an index outside the roster: shared only";
    }
    for (const OwnCase& c : kOwnCases) {
        SCOPED_TRACE(RosterName(c.roster));
        AnimationTable t;
        Built(t, c.roster);
        for (int id = 0; id <= 40; ++id) {
            const AnimSequence& s = t.sequences[id];
            // The counts must agree before the frames are compared, since the loop indexes both
            // tables by the same k.
            ASSERT_EQ(s.frameCount, reference.sequences[id].frameCount) << id;
            EXPECT_EQ(s.loopIndex, 0) << id;
            for (int k = 0; k < s.frameCount; ++k)
                EXPECT_TRUE(SameFrame(s.frames[k], reference.sequences[id].frames[k])) << id << " frame " << k;
        }
        for (int id = 41; id <= 45; ++id) {
            const AnimSequence& s = t.sequences[id];
            EXPECT_EQ(s.frameCount, c.frames[id - 41]) << id;
            // Every sequence but the one named in the row has to loop from its first frame.
            EXPECT_EQ(s.loopIndex, id == c.loopAnim ? c.loopIndex : 0) << id;
            for (int k = 0; k < s.frameCount; ++k) {
                EXPECT_GT(s.frames[k].duration, 0);
                // Cells stay below 99 except in sequence 43 of roster 4, whose overlay cells are
                // 100 to 104.
                EXPECT_TRUE(s.frames[k].cell >= 0 && (s.frames[k].cell < 99 || (c.roster == 4 && id == 43)))
                    << "cell " << s.frames[k].cell;
            }
            // A sequence that loops from a later frame never holds a pose.
            if (s.frameCount > 0 && s.loopIndex > 0) {
                for (int k = 0; k < s.frameCount; ++k) EXPECT_LT(s.frames[k].duration, kHeldPoseTicks);
            }
        }
        // Slot 46 exists in the table, but no character fills it.
        EXPECT_EQ(t.sequences[46].frameCount, 0);
    }
}

// A box looked up by frame index, without regard to ticks or loops.
struct HurtCase {
    int roster;
    int anim;
    int frame;
    RECT box;
};

const HurtCase kHurtCases[] = {
    {0, 0, 0, {-16, -65, 18, 0}},       {0, 3, 0, {-16, -50, 18, 0}},      {0, 4, 0, {-16, -65, 18, -16}},
    {0, 5, 0, {-16, -35, 18, 0}},       {0, 8, 0, {-2, -65, 32, 0}},       {0, 9, 0, {-16, -65, 18, 0}},
    {0, 9, 1, {-2, -65, 32, 0}},        {0, 10, 0, {-32, -65, 2, 0}},      {0, 10, 1, {-16, -65, 18, 0}},
    {0, 12, 2, {-2, -65, 32, -16}},     {0, 12, 3, {-16, -65, 18, -16}},   {0, 13, 0, {-16, -65, 18, -20}},
    {0, 19, 1, {-27, -20, 27, 0}},      {0, 21, 0, {-27, -20, 27, 0}},     {0, 22, 1, {-16, -50, 18, 0}},
    {0, 35, 1, {-16, -65, 18, 0}},      {0, 36, 1, {-16, -65, 18, -16}},   {0, 38, 2, {-16, -65, 18, -16}},
    {0, 41, 2, {-16, -65, 18, -16}},    {4, 41, 6, {-6, -65, 28, 0}},      {4, 43, 0, {0, 0, 0, 0}},
    {7, 44, 3, {-16, -65, 18, 0}},      {21, 42, 2, {-12, -61, 34, -33}},  {21, 42, 3, {-12, -73, 22, -33}},
};

// Covers three things in turn: the stored boxes, a sanity check on all the shared ones, and how a
// stored box and a sprite shift are turned by facing.
TEST(AnimationTable, HurtBoxOfEveryFrameAndWhereItLandsByFacing) {
    for (const HurtCase& c : kHurtCases) {
        SCOPED_TRACE(testing::Message() << "roster " << c.roster << " anim " << c.anim << " frame " << c.frame);
        AnimationTable t;
        Built(t, c.roster);
        // Guards the read on the next line, which would otherwise go past the end of a shorter
        // sequence.
        ASSERT_LT(c.frame, t.sequences[c.anim].frameCount);
        EXPECT_TRUE(SameRect(t.sequences[c.anim].frames[c.frame].hurtBox, c.box));
    }
    // Every frame a player can be hit in has a box above its foot point.
    AnimationTable t;
    Built(t, 0);
    for (int id = 0; id <= 40; ++id)
        for (int k = 0; k < t.sequences[id].frameCount; ++k) {
            const RECT& b = t.sequences[id].frames[k].hurtBox;
            // The box must have a width and a height, and its bottom may touch the foot line but
            // not go below it. Swapped edges fail here as well.
            EXPECT_TRUE(b.left < b.right && b.top < b.bottom && b.bottom <= 0) << id << " frame " << k;
        }

    // The box is given facing right; facing left it is mirrored about x.
    AnimFrame lean;
    // A lopsided box is needed here, since one with equal sides would come out the same for both
    // facings.
    lean.hurtBox = {-32, -65, 2, 0};
    // Placed at x 100 and depth 200. Facing right the edges are simply added: 100 - 32 = 68 and
    // 100 + 2 = 102, with the top at 200 - 65 = 135.
    const RECT right = PlaceHurtBox(lean, 100, 200, true);
    // Mirroring negates and swaps the sides: the left edge is 100 - 2 = 98 and the right one 100 +
    // 32 = 132. The top and bottom do not change.
    const RECT left = PlaceHurtBox(lean, 100, 200, false);
    EXPECT_TRUE(SameRect(right, RECT{68, 135, 102, 200}));
    EXPECT_TRUE(SameRect(left, RECT{98, 135, 132, 200}));

    // The sprite's shift across is given facing left and negated facing right.
    AnimationTable varolk;
    Built(varolk, 4);
    const AnimFrame& shifted = varolk.sequences[41].frames[0];
    // The stored -54 comes back as it is facing left and as 54 facing right.
    EXPECT_EQ(DrawOffsetX(shifted, false), -54.0f);
    EXPECT_EQ(DrawOffsetX(shifted, true), 54.0f);
}

// Checks the held-object placement on chosen shared frames, then the frames of three characters
// that set a placement or a sprite shift of their own.
TEST(AnimationTable, HeldObjectPlacementsAndTheCharactersTellingFrames) {
    AnimationTable common;
    Built(common, 0);
    struct Case {
        int anim, frame, behind, dx, dy;
        float angle;
    };
    // The columns are sequence, frame, whether the object is drawn behind, its shift in x and y,
    // and its angle. The last two rows, from sequences 6 and 16, expect a placement of zero
    // throughout.
    const Case cases[] = {
        {0, 0, 0, -16, -35, -70}, {1, 1, 0, -16, -35, -70}, {2, 2, 0, -11, -29, -20}, {2, 3, 1, 7, -25, 0},
        {7, 2, 1, -23, -24, 190}, {24, 2, 0, 0, -71, 0},    {29, 0, 1, -11, -67, -120}, {30, 2, 0, -30, -30, -35},
        {32, 1, 0, -29, -38, -70}, {39, 4, 0, -4, -23, 225}, {6, 0, 0, 0, 0, 0},        {16, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "anim " << c.anim << " frame " << c.frame);
        const AnimFrame& f = common.sequences[c.anim].frames[c.frame];
        EXPECT_EQ(f.itemBehind, c.behind);
        EXPECT_EQ(f.itemDx, c.dx);
        EXPECT_EQ(f.itemDy, c.dy);
        EXPECT_EQ(f.itemAngle, c.angle);
        EXPECT_EQ(f.itemMirror, 0);
        EXPECT_EQ(f.itemHidden, 0);
        EXPECT_EQ(f.drawOffsetX, 0.0f);
        EXPECT_EQ(f.drawOffsetY, 0.0f);
    }
    // 35 on the ground and 36 in the air differ only in their first cell and
    // the bottom of the box.
    for (int k = 0; k < 2; ++k) {
        // A copy and not a reference, because the box and cell are overwritten below before the
        // comparison.
        AnimFrame ground = common.sequences[35].frames[k];
        const AnimFrame air = common.sequences[36].frames[k];
        EXPECT_EQ(ground.hurtBox.bottom, 0);
        EXPECT_EQ(air.hurtBox.bottom, -16);
        // With the two known differences evened out, one comparison proves that nothing else
        // differs between the frames.
        ground.hurtBox.bottom = -16;
        ground.cell = air.cell;
        EXPECT_TRUE(SameFrame(ground, air)) << k;
    }
    // The first cells are the ones that differ; both sequences go on to cell 32.
    EXPECT_EQ(common.sequences[35].frames[0].cell, 37);
    EXPECT_EQ(common.sequences[36].frames[0].cell, 43);

    AnimationTable mobrin;
    Built(mobrin, 7);
    // The first three frames hide the held object, and the last one shows it mirrored and at
    // another place and angle. The checks below therefore split at k < 3.
    const AnimSequence& hand = mobrin.sequences[44];
    const int cells[] = {58, 59, 93, 94};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const AnimFrame& f = hand.frames[k];
        EXPECT_EQ(f.cell, cells[k]);
        EXPECT_EQ(f.duration, k < 3 ? 3 : 1000);
        EXPECT_EQ(f.itemHidden, k < 3 ? 1 : 0);
        EXPECT_EQ(f.itemMirror, k < 3 ? 0 : 1);
        EXPECT_EQ(f.itemDx, k < 3 ? -16 : -31);
        EXPECT_EQ(f.itemDy, k < 3 ? -35 : -47);
        EXPECT_EQ(f.itemAngle, k < 3 ? 70.0f : -10.0f);
    }

    AnimationTable varolk, belastu;
    Built(varolk, 4);
    Built(belastu, 21);
    // The cells go up in steps of three, and the last frame is held for 1000 ticks. All seven
    // share the shift of -54 across.
    const int varolkCells[] = {72, 75, 78, 81, 84, 87, 90};
    const int varolkTicks[] = {4, 4, 4, 4, 4, 12, 1000};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(varolk.sequences[41].frames[k].cell, varolkCells[k]);
        EXPECT_EQ(varolk.sequences[41].frames[k].duration, varolkTicks[k]);
        EXPECT_EQ(varolk.sequences[41].frames[k].drawOffsetX, -54.0f);
    }
    const int overlayTicks[] = {25, 75, 3, 3, 1000};
    for (int k = 0; k < 5; ++k) {
        // The five overlay frames use cells 100 to 104 in order, the same cells the build places
        // on the sheets.
        EXPECT_EQ(varolk.sequences[43].frames[k].cell, 100 + k);
        EXPECT_EQ(varolk.sequences[43].frames[k].duration, overlayTicks[k]);
    }
    for (int k = 0; k < belastu.sequences[41].frameCount; ++k)
        EXPECT_EQ(belastu.sequences[41].frames[k].drawOffsetY, -8.0f);
    const int belastuTicks[] = {3, 6, 4, 1000};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(belastu.sequences[42].frames[k].cell, 60 + k);
        EXPECT_EQ(belastu.sequences[42].frames[k].duration, belastuTicks[k]);
        // The shift down differs between this character's two sequences: -8 throughout sequence 41
        // and 4 in the frames of 42.
        EXPECT_EQ(belastu.sequences[42].frames[k].drawOffsetY, 4.0f);
    }
}

// Building for roster 4 also writes the overlay's cells onto both of the player's sheets. Rosters
// 0 and 25 show that a build for other characters leaves them alone.
TEST(AnimationTable, VarolksOverlayCellsOnItsSheetsOnly) {
    // Fills 110 cells with -1, a value that no real cell has, so a cell the build did not write
    // can be told from one it did.
    auto sheetWithMarks = [](SpriteSheet& s) {
        s.AllocRects(110);
        for (int c = 0; c < 110; ++c) s.SetRect(-1, -1, -1, -1, c);
    };
    for (int roster : {4, 0, 25}) {
        SCOPED_TRACE(roster);
        SpriteSheet left, right;
        sheetWithMarks(left);
        sheetWithMarks(right);
        AnimationTable t;
        CharaOpen().BuildAnimationTable(t, roster, &left, &right);
        for (const SpriteSheet* s : {&left, &right})
            for (int c = 99; c < 110; ++c) {
                // The five overlay cells sit side by side, 72 wide: cell 100 starts at x 0 and
                // cell 104 at 72 * 4 = 288. Checking from 99 to 109 also covers the neighbours on
                // both sides.
                const bool overlay = roster == 4 && c >= 100 && c <= 104;
                const SpriteCell& r = s->cells[c];
                if (overlay) {
                    EXPECT_EQ(r.x, 72.0f * (c - 100)) << c;
                    EXPECT_EQ(r.y, 860.0f);
                    EXPECT_EQ(r.w, 72.0f);
                    EXPECT_EQ(r.h, 64.0f);
                } else {
                    EXPECT_EQ(r.x, -1.0f) << c;
                }
            }
    }
    // A varolk table for a player whose sheets are missing still builds.
    AnimationTable t;
    SpriteSheet onlyLeft;
    sheetWithMarks(onlyLeft);
    // With the right sheet missing, the left one must still get its cells and the sequence its
    // five frames.
    CharaOpen().BuildAnimationTable(t, 4, &onlyLeft, nullptr);
    EXPECT_EQ(onlyLeft.cells[104].y, 860.0f);
    EXPECT_EQ(t.sequences[43].frameCount, 5);
}

// Builds twice into one table, first for a character with more sequences and then for one with
// fewer, so anything the second build fails to clear shows up.
TEST(AnimationTable, ABuildReplacesWhatTheTableHeld) {
    AnimationTable t;
    Built(t, 20);  // wonpaler fills 41 to 43
    ASSERT_EQ(t.sequences[43].frameCount, 12);
    ASSERT_EQ(t.sequences[42].loopIndex, 2);
    Built(t, 13);  // pim fills 41 only
    EXPECT_EQ(t.sequences[41].frameCount, 1);
    EXPECT_EQ(t.sequences[42].frameCount, 0);
    EXPECT_EQ(t.sequences[42].loopIndex, 0);
    // The pointer has to be cleared along with the count, so that no frames of the previous
    // character can be reached.
    EXPECT_EQ(t.sequences[42].frames, nullptr);
    EXPECT_EQ(t.sequences[43].frameCount, 0);
    EXPECT_EQ(t.FindFrame(43, 0), nullptr) << "a sequence the character does not fill shows nothing";
    EXPECT_EQ(t.sequences[1].frameCount, 4);
}

// Tables that no build makes: lookups still end, inside the table.
TEST(AnimationTable, LookupsEndOnTablesWithoutTicksOrWithABadLoop) {
    AnimationTable t;
    // Fills a sequence by hand. Cells count up from 10, so the cell that a lookup returns tells
    // which frame it chose: 12 is the third. Nothing here sets frameCount, which is left to Alloc.
    auto fill = [&](int anim, std::vector<int> ticks, int loop) {
        AnimFrame* f = t.sequences[anim].Alloc(static_cast<int>(ticks.size()));
        for (std::size_t k = 0; k < ticks.size(); ++k) {
            f[k].cell = static_cast<std::int16_t>(10 + k);
            f[k].duration = static_cast<std::int16_t>(ticks[k]);
        }
        t.sequences[anim].loopIndex = static_cast<std::int16_t>(loop);
    };
    fill(0, {0, 0, 0}, 0);       // no ticks at all
    fill(1, {5, 0, 0}, 1);       // the looping frames have no ticks
    fill(2, {2, 3}, 7);          // loop index past the frames
    fill(3, {2, 3}, -4);         // and before them
    fill(4, {4, -6, 2}, 0);      // a negative duration
    fill(5, {4, 0, 3}, 0);       // a frame of no ticks is passed over
    struct Case {
        int anim, tick, cell;
    };
    // A frame of zero or negative ticks takes no time, so with 4, -6, 2 tick 4 is already the
    // third frame. When the looping frames have no ticks, the last frame shows. A loop index
    // outside the frames acts as 0: with 2 + 3 ticks and loop 7, tick 7 is tick 2 of a new round,
    // cell 11. A tick below zero gives the first frame.
    const Case cases[] = {
        {0, 0, 12}, {0, 30000, 12}, {1, 4, 10}, {1, 5, 12}, {1, 32767, 12}, {2, 4, 11}, {2, 5, 10},
        {2, 7, 11}, {3, 5, 10}, {3, 9, 11}, {4, 4, 12}, {4, 6, 10}, {5, 4, 12}, {5, 7, 10},
        {0, -1, 10}, {5, -32768, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "anim " << c.anim << " tick " << c.tick);
        const AnimFrame* f = t.FindFrame(c.anim, static_cast<std::int16_t>(c.tick));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->cell, c.cell);
    }
    // Ids outside the table and sequences without frames give nothing.
    for (int id : {-1, 6, 46, 47, 1000}) EXPECT_EQ(t.FindFrame(id, 0), nullptr) << id;
    // A count alone must not be enough for a lookup, as there is no frame behind it to point to.
    t.sequences[7].frameCount = 3;  // a count without frames
    EXPECT_EQ(t.FindFrame(7, 0), nullptr);
}

// FrameCell is the check between a frame's cell number and the sheet's array. It gives null for a
// number outside the array, so a caller has to test the result before drawing.
TEST(AnimationTable, AFramesCellIsCheckedAgainstTheSheet) {
    SpriteSheet sheet;
    AnimFrame f;
    EXPECT_EQ(FrameCell(sheet, f), nullptr) << "a sheet without cells";
    // With 99 cells the valid numbers are 0 to 98, so 99 is the first to be turned down. The
    // overlay cells 100 and 104 are turned down as well on a sheet of this size.
    sheet.AllocRects(99);
    // The two cells hold different numbers, so reading x from one and y from the other shows that
    // the right cell was picked.
    sheet.SetRect(649, 1, 107, 85, 66);
    sheet.SetRect(865, 861, 107, 85, 98);
    for (int cell : {-1, 99, 100, 104, 32767}) {
        f.cell = static_cast<std::int16_t>(cell);
        EXPECT_EQ(FrameCell(sheet, f), nullptr) << cell;
    }
    f.cell = 98;
    ASSERT_NE(FrameCell(sheet, f), nullptr);
    EXPECT_EQ(FrameCell(sheet, f)->x, 865.0f);
    f.cell = 66;
    ASSERT_NE(FrameCell(sheet, f), nullptr);
    EXPECT_EQ(FrameCell(sheet, f)->y, 1.0f);
}

}  // namespace
