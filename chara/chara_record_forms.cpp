// The player-record forms of the animation table and effect sheet makers,
// called by the player manager at match set-up.
#include "chara/animation_table.h"
#include "chara/chara_open.h"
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
