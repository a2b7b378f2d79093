// The makers of a player's behaviour and computer player by roster index
// (CharaOpen::CreateBehaviour and CharaOpen::CreateCPU, declared with the
// rest of the opener in chara/chara_open.h).  The table lives here, beside
// the characters' classes, so that chara/ names no character.  In a fight
// each row names the class that plays that character and its computer
// player; a race is run by the plain runner (or one of its four variants)
// and the computer racer.
//
// A character's classes live in this folder, one file per group named by
// its characters (bofla_ulbrosk.h: KakutouCharaBofla, BattleCPUBofla, ...),
// and are registered here: the group's header included, the character's
// row MakeBehaviour<KakutouCharaBofla> in kFightBehaviours and
// MakeCPU<BattleCPUBofla> in kFightCPUs.
#include <new>

#include "chara/battle_cpu.h"
#include "chara/chara_behaviour.h"
#include "chara/chara_open.h"
#include "chara/cpu_controller.h"
#include "chara/race_cpu.h"
#include "chara/kakutou_chara.h"
#include "chara/race_chara.h"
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

using BehaviourMaker = CharaBehaviour* (*)();
using CPUMaker = CPUController* (*)();

// A failed allocation gives null, never an exception.
template <class T>
CharaBehaviour* MakeBehaviour() {
    return new (std::nothrow) T();
}

template <class T>
CPUController* MakeCPU() {
    return new (std::nothrow) T();
}

constexpr BehaviourMaker kFightBehaviours[kRosterCount] = {
    MakeBehaviour<KakutouCharaBofla>,  //  0
    MakeBehaviour<KakutouCharaTolven>,  //  1
    MakeBehaviour<KakutouCharaPemdo>,  //  2
    MakeBehaviour<KakutouCharaTriml>,  //  3
    MakeBehaviour<KakutouCharaVarolk>,  //  4
    MakeBehaviour<KakutouCharaUlbrosk>,  //  5
    MakeBehaviour<KakutouCharaQuistel>,  //  6
    MakeBehaviour<KakutouCharaMobrin>,  //  7
    MakeBehaviour<KakutouCharaLorvanthe>,  //  8 KakutouCharaLorvanthe
    MakeBehaviour<KakutouCharaSotlag>,  //  9
    MakeBehaviour<KakutouCharaZanibe>,  // 10 KakutouCharaZanibe
    MakeBehaviour<KakutouCharaDosmel>,  // 11
    MakeBehaviour<KakutouCharaKrafi>,  // 12
    MakeBehaviour<KakutouCharaPim>,  // 13
    MakeBehaviour<KakutouCharaVask>,  // 14
    MakeBehaviour<KakutouCharaBimeso>,  // 15
    MakeBehaviour<KakutouCharaSovek>,  // 16 KakutouCharaSovek
    MakeBehaviour<KakutouCharaFalmir>,  // 17
    MakeBehaviour<KakutouCharaOmdu>,  // 18 KakutouCharaOmdu
    MakeBehaviour<KakutouCharaHovastri>,  // 19 KakutouCharaHovastri
    MakeBehaviour<KakutouCharaWonpaler>,  // 20
    MakeBehaviour<KakutouCharaBelastu>,  // 21 KakutouCharaBelastu
    MakeBehaviour<KakutouCharaGavi>,  // 22
    MakeBehaviour<KakutouCharaHempo>,  // 23 KakutouCharaHempo
    MakeBehaviour<KakutouCharaGorbal>,  // 24
    MakeBehaviour<KakutouCharaPelutu>,  // 25
    MakeBehaviour<KakutouCharaXimora>,  // 26
    MakeBehaviour<KakutouCharaLufti>,  // 27
    MakeBehaviour<KakutouCharaUvo>,  // 28
    MakeBehaviour<KakutouCharaKesabo>,  // 29
};

constexpr CPUMaker kFightCPUs[kRosterCount] = {
    MakeCPU<BattleCPUBofla>,  //  0
    MakeCPU<BattleCPUTolven>,  //  1
    MakeCPU<BattleCPUPemdo>,  //  2
    MakeCPU<BattleCPUTriml>,  //  3
    MakeCPU<BattleCPUVarolk>,  //  4
    MakeCPU<BattleCPUUlbrosk>,  //  5
    MakeCPU<BattleCPUQuistel>,  //  6
    MakeCPU<BattleCPUMobrin>,  //  7
    MakeCPU<BattleCPULorvanthe>,  //  8 BattleCPULorvanthe
    MakeCPU<BattleCPUSotlag>,  //  9
    MakeCPU<BattleCPUZanibe>,  // 10 BattleCPUZanibe
    MakeCPU<BattleCPUDosmel>,  // 11
    MakeCPU<BattleCPUKrafi>,  // 12
    MakeCPU<BattleCPUPim>,  // 13
    MakeCPU<BattleCPUVask>,  // 14
    MakeCPU<BattleCPUBimeso>,  // 15
    MakeCPU<BattleCPUSovek>,  // 16 BattleCPUSovek
    MakeCPU<BattleCPUFalmir>,  // 17
    MakeCPU<BattleCPUOmdu>,  // 18 BattleCPUOmdu
    MakeCPU<BattleCPUHovastri>,  // 19 BattleCPUHovastri
    MakeCPU<BattleCPUWonpaler>,  // 20
    MakeCPU<BattleCPUBelastu>,  // 21 BattleCPUBelastu
    MakeCPU<BattleCPUGavi>,  // 22
    MakeCPU<BattleCPUHempo>,  // 23 BattleCPUHempo
    MakeCPU<BattleCPUGorbal>,  // 24
    MakeCPU<BattleCPUPelutu>,  // 25
    MakeCPU<BattleCPUXimora>,  // 26
    MakeCPU<BattleCPULufti>,  // 27
    MakeCPU<BattleCPUUvo>,  // 28
    MakeCPU<BattleCPUKesabo>,  // 29
};

// A race: rosters 5 RaceCharaUlbrosk, 6 RaceCharaQuistel, 12 RaceCharaKrafi
// and 19 RaceCharaHovastri, every other index (in the roster or not) the
// plain RaceChara.
CharaBehaviour* MakeRaceBehaviour(int roster) {
    switch (roster) {
    case 5: return MakeBehaviour<RaceCharaUlbrosk>();
    case 6: return MakeBehaviour<RaceCharaQuistel>();
    case 12: return MakeBehaviour<RaceCharaKrafi>();
    case 19: return MakeBehaviour<RaceCharaHovastri>();
    default: return MakeBehaviour<RaceChara>();
    }
}

// A race: RaceCPU for every index.
CPUController* MakeRaceCPU() { return MakeCPU<RaceCPU>(); }

bool InRoster(int roster) { return roster >= 0 && roster < kRosterCount; }

}  // namespace

void CharaOpen::CreateBehaviour(std::unique_ptr<CharaBehaviour>& slot, int roster, bool fight) {
    if (!fight) {
        slot.reset(MakeRaceBehaviour(roster));
        return;
    }
    // No fighter outside the roster: the slot is emptied, so it never names
    // the behaviour of an earlier match.
    slot.reset(InRoster(roster) ? kFightBehaviours[roster]() : nullptr);
}

std::unique_ptr<CPUController> CharaOpen::CreateCPU(int roster, bool fight) {
    if (!fight) return std::unique_ptr<CPUController>(MakeRaceCPU());
    if (!InRoster(roster)) return nullptr;
    return std::unique_ptr<CPUController>(kFightCPUs[roster]());
}
