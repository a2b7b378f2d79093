// Attack boxes and the attack list: a new box's values, the overlap test at
// its edges, the ids handed out and the chain's lifetime.
#include <gtest/gtest.h>

#include "match/attack_list.h"

namespace {

TEST(AttackBox, StartsWithEveryFieldSet) {
    const AttackBox box;
    EXPECT_EQ(box.next, nullptr);
    EXPECT_EQ(box.owner, -1);
    EXPECT_EQ(box.attackId, 0);
    for (std::int16_t id : box.followIds) EXPECT_EQ(id, -1);
    for (std::int16_t v : box.victims) EXPECT_EQ(v, -1);
    EXPECT_EQ(box.sparkKind, -1);
    EXPECT_EQ(box.hitSound, -1);
    // The corners and the bonus too, so a maker that forgets one gets 0.
    EXPECT_EQ(box.x0, 0.0f);
    EXPECT_EQ(box.z1, 0.0f);
    EXPECT_EQ(box.vulnerableBonus, 0.0f);
    EXPECT_EQ(box.damage, 0.0f);
    EXPECT_EQ(box.kind, 0);
}

struct HitCase {
    const char* name;
    std::int32_t rect[4];  // left, top, right, bottom
    float z;
    bool hits;
};

// The box spans x 10..20, height -40..-10, depth 100..110.
const HitCase kHitCases[] = {
    {"inside", {12, -30, 18, -20}, 105, true},
    {"right edge on x0", {0, -30, 10, -20}, 105, true},
    {"left edge on x1", {20, -30, 30, -20}, 105, true},
    {"bottom on y0", {12, -60, 18, -40}, 105, true},
    {"top on y1", {12, -10, 18, 0}, 105, true},
    {"depth on z0", {12, -30, 18, -20}, 100, true},
    {"depth on z1", {12, -30, 18, -20}, 110, true},
    {"left of it", {0, -30, 9, -20}, 105, false},
    {"right of it", {21, -30, 30, -20}, 105, false},
    {"above it", {12, -60, 18, -41}, 105, false},
    {"below it", {12, -9, 18, 0}, 105, false},
    {"in front", {12, -30, 18, -20}, 99.9f, false},
    {"behind", {12, -30, 18, -20}, 110.1f, false},
    {"around it", {0, -60, 30, 0}, 105, true},
};

TEST(AttackBox, HitsWithEveryBoundInclusive) {
    AttackBox box;
    box.x0 = 10;
    box.x1 = 20;
    box.y0 = -40;
    box.y1 = -10;
    box.z0 = 100;
    box.z1 = 110;
    for (const HitCase& c : kHitCases) EXPECT_EQ(box.Hits(c.rect, c.z), c.hits) << c.name;
}

TEST(AttackList, IdsRunToThirtyThousandThenStartAgainAtOne) {
    AttackList list;
    EXPECT_EQ(list.NextId(), 1);
    EXPECT_EQ(list.NextId(), 2);
    list.nextId = 29999;
    EXPECT_EQ(list.NextId(), 30000);
    EXPECT_EQ(list.NextId(), 1);
    // A counter that was set beyond the range still hands out a valid id.
    list.nextId = -5;
    EXPECT_EQ(list.NextId(), 1);
}

TEST(AttackList, DeleteAllKeepsTheIdsAndClearRestartsThem) {
    AttackList list;
    for (int i = 0; i < 7; ++i) list.NextId();
    list.Add(new AttackBox());
    list.DeleteAll();
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.NextId(), 8);
    list.Add(new AttackBox());
    list.Clear();
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.NextId(), 1);
}

TEST(AttackList, FindsBoxesByIdAndKnowsWhichStruck) {
    AttackList list;
    EXPECT_EQ(list.Find(3), nullptr);
    EXPECT_FALSE(list.HasActive(3));
    AttackBox* boxes[3];
    for (int i = 0; i < 3; ++i) {
        boxes[i] = new AttackBox();
        boxes[i]->attackId = static_cast<std::int16_t>(i == 2 ? 5 : 3 + i);
        list.Add(boxes[i]);
    }
    // Added in order: 3, 4, 5, each behind the last.
    EXPECT_EQ(list.first, boxes[0]);
    EXPECT_EQ(boxes[0]->next, boxes[1]);
    EXPECT_EQ(boxes[1]->next, boxes[2]);
    EXPECT_EQ(list.Find(4), boxes[1]);
    EXPECT_EQ(list.Find(9), nullptr);
    EXPECT_FALSE(list.HasActive(5));  // nobody struck yet
    EXPECT_TRUE(boxes[2]->AddVictim(1));
    EXPECT_TRUE(list.HasActive(5));
    EXPECT_FALSE(list.HasActive(3));
    list.Clear();
}

TEST(AttackBox, VictimsFillInOrderUpToThree) {
    AttackBox box;
    EXPECT_TRUE(box.AddVictim(2));
    EXPECT_TRUE(box.AddVictim(0));
    EXPECT_TRUE(box.AddVictim(3));
    EXPECT_FALSE(box.AddVictim(1));
    EXPECT_EQ(box.victims[0], 2);
    EXPECT_EQ(box.victims[1], 0);
    EXPECT_EQ(box.victims[2], 3);
}

// A long chain is deleted in a loop: a recursive delete of this many boxes
// would run out of stack.
TEST(AttackList, DeletesAChainOfManyBoxesWithoutRecursion) {
    AttackList list;
    AttackBox* last = nullptr;
    for (int i = 0; i < 300000; ++i) {
        auto* box = new AttackBox();
        if (last)
            last->next = box;
        else
            list.first = box;
        last = box;
    }
    list.DeleteAll();
    EXPECT_EQ(list.first, nullptr);
}

}  // namespace
