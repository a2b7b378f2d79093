// Items in the players' hands as a match's results are taken, for the fight's
// and the race's tests: each with every state this match may have left on
// it, and what its member keeps of it for the next match.
#pragma once

#include <gtest/gtest.h>

#include "match/effect_sheet.h"
#include "match/field_object_list.h"
#include "match/player_manager.h"
#include "match/supply_items.h"

namespace keptitems {

// Players 0 and 1 a bomb armed with its fuse running (of power 10 and of
// 12), player 2 a wand whose charge is spent, player 3 a ball; all smoking,
// on a fall into the gap at player 2, with a thrower's sheets, the wand and
// the ball marked by a special throw (the bombs' fuses run down as an
// ordinary throw's do).
inline void HandOut() {
    static EffectSheet thrower;
    FieldObjectList* list = GetFieldObjectList();
    const struct {
        int kind;
        std::int16_t power;
    } items[kPlayerCount] = {{5, 10}, {5, 12}, {6, 11}, {3, 14}};
    for (int i = 0; i < kPlayerCount; ++i) {
        FieldObject* item = list->CreateItem(items[i].kind);
        item->power = items[i].power;
        item->special = items[i].kind == 5 ? 0 : 1;
        item->smokeTimer = 900;
        item->skyStrike = 1;
        item->strikeTarget = 2;
        item->effectSheet = &thrower;
        if (auto* bomb = dynamic_cast<BlastObject*>(item)) {
            bomb->armed = 1;
            bomb->fuse = 150;
            bomb->blastSheet = &thrower;
        }
        if (auto* wand = dynamic_cast<FieldObject6*>(item)) wand->charged = 0;
        GetPlayerManager()->GetRecord(i)->SetCarried(item);
    }
}

// Each member who played keeps its player's item as an item lies to be
// picked up: no mark, smoke, fall or sheets, a bomb unarmed with the fuse
// of its power; the wand's charge stays spent.  The hands are empty.
inline void ExpectKeptAsPickedUp() {
    PlayerManager* manager = GetPlayerManager();
    const int kinds[kPlayerCount] = {5, 5, 6, 3};
    for (int i = 0; i < kPlayerCount; ++i) {
        SCOPED_TRACE(testing::Message() << "player " << i);
        const TeamRecord& team = manager->teams[i];
        const FieldObject* kept = team.members[team.activeMember].keptObject;
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(manager->GetRecord(i)->carried, nullptr);
        EXPECT_EQ(kept->kind, kinds[i]);
        EXPECT_EQ(kept->special, 0);
        EXPECT_EQ(kept->smokeTimer, 0);
        EXPECT_EQ(kept->skyStrike, 0);
        EXPECT_EQ(kept->strikeTarget, -1);
        EXPECT_EQ(kept->effectSheet, nullptr);
        if (const auto* bomb = dynamic_cast<const BlastObject*>(kept)) {
            EXPECT_EQ(bomb->armed, 0);
            EXPECT_EQ(bomb->fuse, i == 0 ? 300 : 1);
            EXPECT_EQ(bomb->blastSheet, nullptr);
        }
        if (const auto* wand = dynamic_cast<const FieldObject6*>(kept)) {
            EXPECT_EQ(wand->charged, 0);
        }
    }
}

}  // namespace keptitems
