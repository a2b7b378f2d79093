// The per-character makers of a match's behaviours and controllers, and the
// record forms of the animation table and effect sheet makers.  For now every
// character gets the root behaviour and a controller that presses nothing.
#include "chara/animation_table.h"
#include "chara/chara_behaviour.h"
#include "chara/chara_open.h"
#include "chara/cpu_controller.h"
#include "match/effect_sheet.h"
#include "match/player_manager.h"

void CharaOpen::GetEffectTex(int roster, int player, std::unique_ptr<EffectSheet>& sheet) {
    EffectSheet* made = GetEffectTex(roster, player, sheet.get());
    if (made != sheet.get()) sheet.reset(made);
}

void CharaOpen::BuildAnimationTable(PlayerRecord* record, int roster) {
    if (!record) return;
    if (!record->animations) record->animations = std::make_unique<AnimationTable>();
    BuildAnimationTable(*record->animations, roster, record->leftSheets ? &record->leftSheets[0] : nullptr,
                        record->rightSheets ? &record->rightSheets[0] : nullptr);
}

void CharaOpen::CreateBehaviour(std::unique_ptr<CharaBehaviour>& slot, int, bool) {
    slot = std::make_unique<CharaBehaviour>();
}

std::unique_ptr<CPUController> CharaOpen::CreateCPU(int, bool) { return std::make_unique<CPUController>(); }
