// The makers of a player's behaviour and computer player by roster index.
// Each row names the class that will play that character; until the
// roster's own classes exist, a fight is played by the fighting base and
// the base computer player, and a race by the same (the race runner and
// the computer racer take their rows when they come).
#include <new>

#include "chara/chara_behaviour.h"
#include "chara/chara_open.h"
#include "chara/cpu_controller.h"
#include "chara/race_cpu.h"
#include "chara/kakutou_chara.h"
#include "chara/race_chara.h"
#include "chara/race_variants.h"
#include "chara/roster.h"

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
    MakeBehaviour<KakutouChara>,  //  0 KakutouCharaBofla
    MakeBehaviour<KakutouChara>,  //  1 KakutouCharaTolven
    MakeBehaviour<KakutouChara>,  //  2 KakutouCharaPemdo
    MakeBehaviour<KakutouChara>,  //  3 KakutouCharaTriml
    MakeBehaviour<KakutouChara>,  //  4 KakutouCharaVarolk
    MakeBehaviour<KakutouChara>,  //  5 KakutouCharaUlbrosk
    MakeBehaviour<KakutouChara>,  //  6 KakutouCharaQuistel
    MakeBehaviour<KakutouChara>,  //  7 KakutouCharaMobrin
    MakeBehaviour<KakutouChara>,  //  8 KakutouCharaLorvanthe
    MakeBehaviour<KakutouChara>,  //  9 KakutouCharaSotlag
    MakeBehaviour<KakutouChara>,  // 10 KakutouCharaZanibe
    MakeBehaviour<KakutouChara>,  // 11 KakutouCharaDosmel
    MakeBehaviour<KakutouChara>,  // 12 KakutouCharaKrafi
    MakeBehaviour<KakutouChara>,  // 13 KakutouCharaPim
    MakeBehaviour<KakutouChara>,  // 14 KakutouCharaVask
    MakeBehaviour<KakutouChara>,  // 15 KakutouCharaBimeso
    MakeBehaviour<KakutouChara>,  // 16 KakutouCharaSovek
    MakeBehaviour<KakutouChara>,  // 17 KakutouCharaFalmir
    MakeBehaviour<KakutouChara>,  // 18 KakutouCharaOmdu
    MakeBehaviour<KakutouChara>,  // 19 KakutouCharaHovastri
    MakeBehaviour<KakutouChara>,  // 20 KakutouCharaWonpaler
    MakeBehaviour<KakutouChara>,  // 21 KakutouCharaBelastu
    MakeBehaviour<KakutouChara>,  // 22 KakutouCharaGavi
    MakeBehaviour<KakutouChara>,  // 23 KakutouCharaHempo
    MakeBehaviour<KakutouChara>,  // 24 KakutouCharaGorbal
    MakeBehaviour<KakutouChara>,  // 25 KakutouCharaPelutu
    MakeBehaviour<KakutouChara>,  // 26 KakutouCharaXimora
    MakeBehaviour<KakutouChara>,  // 27 KakutouCharaLufti
    MakeBehaviour<KakutouChara>,  // 28 KakutouCharaUvo
    MakeBehaviour<KakutouChara>,  // 29 KakutouCharaKesabo
};

constexpr CPUMaker kFightCPUs[kRosterCount] = {
    MakeCPU<CPUController>,  //  0 BattleCPUBofla
    MakeCPU<CPUController>,  //  1 BattleCPUTolven
    MakeCPU<CPUController>,  //  2 BattleCPUPemdo
    MakeCPU<CPUController>,  //  3 BattleCPUTriml
    MakeCPU<CPUController>,  //  4 BattleCPUVarolk
    MakeCPU<CPUController>,  //  5 BattleCPUUlbrosk
    MakeCPU<CPUController>,  //  6 BattleCPUQuistel
    MakeCPU<CPUController>,  //  7 BattleCPUMobrin
    MakeCPU<CPUController>,  //  8 BattleCPULorvanthe
    MakeCPU<CPUController>,  //  9 BattleCPUSotlag
    MakeCPU<CPUController>,  // 10 BattleCPUZanibe
    MakeCPU<CPUController>,  // 11 BattleCPUDosmel
    MakeCPU<CPUController>,  // 12 BattleCPUKrafi
    MakeCPU<CPUController>,  // 13 BattleCPUPim
    MakeCPU<CPUController>,  // 14 BattleCPUVask
    MakeCPU<CPUController>,  // 15 BattleCPUBimeso
    MakeCPU<CPUController>,  // 16 BattleCPUSovek
    MakeCPU<CPUController>,  // 17 BattleCPUFalmir
    MakeCPU<CPUController>,  // 18 BattleCPUOmdu
    MakeCPU<CPUController>,  // 19 BattleCPUHovastri
    MakeCPU<CPUController>,  // 20 BattleCPUWonpaler
    MakeCPU<CPUController>,  // 21 BattleCPUBelastu
    MakeCPU<CPUController>,  // 22 BattleCPUGavi
    MakeCPU<CPUController>,  // 23 BattleCPUHempo
    MakeCPU<CPUController>,  // 24 BattleCPUGorbal
    MakeCPU<CPUController>,  // 25 BattleCPUPelutu
    MakeCPU<CPUController>,  // 26 BattleCPUXimora
    MakeCPU<CPUController>,  // 27 BattleCPULufti
    MakeCPU<CPUController>,  // 28 BattleCPUUvo
    MakeCPU<CPUController>,  // 29 BattleCPUKesabo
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
