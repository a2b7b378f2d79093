// The makers of behaviours and computer players for every roster index.
#include <gtest/gtest.h>

#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "chara/battle_cpu.h"
#include "chara/chara_behaviour.h"
#include "chara/chara_open.h"
#include "chara/cpu_controller.h"
#include "chara/kakutou_chara.h"
#include "chara/race_chara.h"
#include "chara/race_cpu.h"
#include "chara/race_variants.h"
#include "chara/roster.h"
#include "roster/belastu_omdu.h"
#include "roster/bofla_ulbrosk.h"
#include "roster/dosmel.h"
#include "roster/falmir.h"
#include "roster/hempo.h"
#include "roster/hovastri.h"
#include "roster/kesabo_ximora.h"
#include "roster/krafi.h"
#include "roster/lorvanthe_sovek.h"
#include "roster/lufti.h"
#include "roster/mobrin.h"
#include "roster/pemdo.h"
#include "roster/quistel_sotlag_pim_gavi.h"
#include "roster/tolven_gorbal.h"
#include "roster/triml_bimeso.h"
#include "roster/varolk.h"
#include "roster/vask_pelutu.h"
#include "roster/wonpaler_uvo.h"
#include "roster/zanibe.h"

namespace {

// CreateCPU hands computer players out as std::unique_ptr<CPUController>, so they are deleted
// through the base class. Without a virtual destructor there, deleting a derived one would be
// undefined behaviour.
static_assert(std::has_virtual_destructor_v<CPUController>);

// Each roster index fights with a class of its own and a computer player of
// its own, never the fighting base or the fighting computer player's base.
struct FightRow {
    int roster;
    // std::type_info cannot be copied; std::type_index wraps it in a value that can be stored in a
    // table and compared with ==.
    std::type_index fighter, cpu;
};
// Rows are found by their roster number and not by their position, so their order does not matter.
// A new roster index needs a row here, or both lookups below report a failure for it.
const FightRow kFightRows[] = {
    {0, typeid(KakutouCharaBofla), typeid(BattleCPUBofla)},
    {1, typeid(KakutouCharaTolven), typeid(BattleCPUTolven)},
    {2, typeid(KakutouCharaPemdo), typeid(BattleCPUPemdo)},
    {3, typeid(KakutouCharaTriml), typeid(BattleCPUTriml)},
    {4, typeid(KakutouCharaVarolk), typeid(BattleCPUVarolk)},
    {5, typeid(KakutouCharaUlbrosk), typeid(BattleCPUUlbrosk)},
    {6, typeid(KakutouCharaQuistel), typeid(BattleCPUQuistel)},
    {7, typeid(KakutouCharaMobrin), typeid(BattleCPUMobrin)},
    {8, typeid(KakutouCharaLorvanthe), typeid(BattleCPULorvanthe)},
    {9, typeid(KakutouCharaSotlag), typeid(BattleCPUSotlag)},
    {10, typeid(KakutouCharaZanibe), typeid(BattleCPUZanibe)},
    {11, typeid(KakutouCharaDosmel), typeid(BattleCPUDosmel)},
    {12, typeid(KakutouCharaKrafi), typeid(BattleCPUKrafi)},
    {13, typeid(KakutouCharaPim), typeid(BattleCPUPim)},
    {14, typeid(KakutouCharaVask), typeid(BattleCPUVask)},
    {15, typeid(KakutouCharaBimeso), typeid(BattleCPUBimeso)},
    {16, typeid(KakutouCharaSovek), typeid(BattleCPUSovek)},
    {17, typeid(KakutouCharaFalmir), typeid(BattleCPUFalmir)},
    {18, typeid(KakutouCharaOmdu), typeid(BattleCPUOmdu)},
    {19, typeid(KakutouCharaHovastri), typeid(BattleCPUHovastri)},
    {20, typeid(KakutouCharaWonpaler), typeid(BattleCPUWonpaler)},
    {21, typeid(KakutouCharaBelastu), typeid(BattleCPUBelastu)},
    {22, typeid(KakutouCharaGavi), typeid(BattleCPUGavi)},
    {23, typeid(KakutouCharaHempo), typeid(BattleCPUHempo)},
    {24, typeid(KakutouCharaGorbal), typeid(BattleCPUGorbal)},
    {25, typeid(KakutouCharaPelutu), typeid(BattleCPUPelutu)},
    {26, typeid(KakutouCharaXimora), typeid(BattleCPUXimora)},
    {27, typeid(KakutouCharaLufti), typeid(BattleCPULufti)},
    {28, typeid(KakutouCharaUvo), typeid(BattleCPUUvo)},
    {29, typeid(KakutouCharaKesabo), typeid(BattleCPUKesabo)},
};

// Gives the first row with this index, or null when the table has none; both callers turn the null
// into a test failure.
const FightRow* RowOf(int roster) {
    for (const FightRow& row : kFightRows)
        if (row.roster == roster) return &row;
    return nullptr;
}

// The fight class and computer player the factory must make for an index:
// its row's, never the bases'.
std::type_index FightClass(int roster) {
    if (const FightRow* row = RowOf(roster)) {
        // Guards the table itself: a row naming the base class would otherwise let a factory that
        // makes the plain base pass. The helper returns a value, so it uses an EXPECT, which
        // records the failure and carries on; a fatal ASSERT works only in functions returning
        // void.
        EXPECT_NE(row->fighter, std::type_index(typeid(KakutouChara)));
        return row->fighter;
    }
    // The failure is recorded first, and then the base class is returned so that the caller still
    // has something to compare. Even if the factory did make the base and the comparison held, the
    // test fails.
    ADD_FAILURE() << "roster " << roster << ": no fight class of its own";
    return typeid(KakutouChara);
}

// Works as FightClass does, for the row's computer player, with BattleCPU as the class that must
// not appear.
std::type_index FightCPUClass(int roster) {
    if (const FightRow* row = RowOf(roster)) {
        EXPECT_NE(row->cpu, std::type_index(typeid(BattleCPU)));
        return row->cpu;
    }
    ADD_FAILURE() << "roster " << roster << ": no computer player of its own";
    return typeid(BattleCPU);
}

// No failure is raised for an unlisted index here, since sharing the plain RaceChara is the
// expected result for all but these four.
std::type_index RaceClass(int roster) {
    switch (roster) {
    case 5: return typeid(RaceCharaUlbrosk);
    case 6: return typeid(RaceCharaQuistel);
    case 12: return typeid(RaceCharaKrafi);
    case 19: return typeid(RaceCharaHovastri);
    default: return typeid(RaceChara);
    }
}

// The table has rows for 0 to 29, so a kRosterCount raised above 30 makes this test fail until
// rows are added.
TEST(CharaFactory, EveryRosterIndexGetsAFighterAndAComputerPlayerForBothEvents) {
    CharaOpen open;
    for (int roster = 0; roster < kRosterCount; ++roster) {
        SCOPED_TRACE(RosterName(roster));
        for (bool fight : {true, false}) {
            // A new, empty slot for each event, so a behaviour found in it can only come from the
            // call that follows.
            std::unique_ptr<CharaBehaviour> slot;
            open.CreateBehaviour(slot, roster, fight);
            // Must be fatal, because the pointer is dereferenced below.
            ASSERT_NE(slot, nullptr);
            // In a fight the roster's own class; in a race the four
            // variants and the plain runner for the others.
            CharaBehaviour* fighter = slot.get();
            if (fight) {
                // The cast accepts any class derived from KakutouChara, while the typeid
                // comparison after it demands exactly the row's class. typeid on the dereferenced
                // pointer gives the type of the object made, because the class is polymorphic.
                ASSERT_NE(dynamic_cast<KakutouChara*>(fighter), nullptr);
                EXPECT_EQ(std::type_index(typeid(*fighter)), FightClass(roster));
            } else
                EXPECT_EQ(std::type_index(typeid(*fighter)), RaceClass(roster));
            // These starting values belong to the common CharaBehaviour and must hold for fighters
            // and racers alike.
            EXPECT_EQ(fighter->mayAttack, 1);
            EXPECT_EQ(fighter->jumpBlocked, 0);
            EXPECT_EQ(fighter->burstCounter, 0);
            EXPECT_EQ(fighter->extraSheets, nullptr);
            for (std::int32_t word : fighter->scratch) EXPECT_EQ(word, 0);
            std::unique_ptr<CPUController> cpu = open.CreateCPU(roster, fight);
            ASSERT_NE(cpu, nullptr);
            // A racer is checked only for being a RaceCPU; the fields tested further down belong
            // to BattleCPU, so the loop moves on here.
            if (!fight) {
                EXPECT_NE(dynamic_cast<RaceCPU*>(cpu.get()), nullptr);
                continue;
            }
            auto* fighterCPU = dynamic_cast<BattleCPU*>(cpu.get());
            ASSERT_NE(fighterCPU, nullptr);
            EXPECT_EQ(std::type_index(typeid(*fighterCPU)), FightCPUClass(roster));
            // A target is a player index, so -1 stands for none chosen yet.
            EXPECT_EQ(fighterCPU->target, -1);
            EXPECT_EQ(fighterCPU->secondIndex, -1);
            EXPECT_EQ(fighterCPU->idle, 0);
            EXPECT_EQ(fighterCPU->spacingMode, 1);
            EXPECT_EQ(fighterCPU->rerollCountdown, 0);
            EXPECT_EQ(fighterCPU->rerollPeriod, 240);
            EXPECT_EQ(fighterCPU->chanceFar, 150);
            EXPECT_EQ(fighterCPU->chanceNear, 150);
            EXPECT_EQ(fighterCPU->chanceClose, 200);
            // Without players there is nobody to plan against.
            std::int32_t action = -1;
            // The action starts at -1 so that the next check can show Think left it untouched.
            // Both pointers are null, so Think has to return 0 without reading any player.
            EXPECT_EQ(cpu->Think(&action, nullptr, nullptr), 0);
            EXPECT_EQ(action, -1);
        }
    }
}

TEST(CharaFactory, AFightOutsideTheRosterMakesNothingAndLeavesNoOldBehaviour) {
    CharaOpen open;
    // -1 and 30 lie just outside the table's first and last index, and 1000 lies far beyond.
    for (int roster : {-1, 30, 1000}) {
        SCOPED_TRACE(roster);
        std::unique_ptr<CharaBehaviour> slot;
        // The slot is filled with a valid fighter first. Without that, the null expected after the
        // second call could simply be the slot's first state, and a factory that left the old
        // behaviour in place would pass.
        open.CreateBehaviour(slot, 3, true);
        ASSERT_NE(slot, nullptr);
        open.CreateBehaviour(slot, roster, true);
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(open.CreateCPU(roster, true), nullptr);
        // A race has a runner and a computer racer for any index.
        open.CreateBehaviour(slot, roster, false);
        // The failed fight call left the slot empty, so a behaviour here was made by the race
        // call.
        EXPECT_NE(slot, nullptr);
        EXPECT_NE(open.CreateCPU(roster, false), nullptr);
    }
}

}  // namespace
