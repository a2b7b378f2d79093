// Until the characters' own animation tables and effect sheets are built:
// one standing pose in every sequence, and no effect sheet for anyone.
// (The real tables replace this whole file.)
#include "chara/animation_table.h"
#include "chara/chara_open.h"
#include "match/effect_sheet.h"
#include "match/player_manager.h"

namespace {
// The standing pose: cell 0, held, a body 24 wide and 64 high.
constexpr AnimFrame kStandingFrame = {0, 0, 1000, {-12, -64, 12, 0}, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f};
}  // namespace

void CharaOpen::GetEffectTex(int, int, std::unique_ptr<EffectSheet>& sheet) { sheet.reset(); }

void CharaOpen::BuildAnimationTable(PlayerRecord* record, int) {
    if (!record) return;
    if (!record->animations) record->animations = std::make_unique<AnimationTable>();
    AnimationTable& table = *record->animations;
    table.count = kAnimationCount;
    table.sequences = std::make_unique<AnimSequence[]>(kAnimationCount);
    for (int i = 0; i < kAnimationCount; ++i) {
        AnimSequence& sequence = table.sequences[i];
        sequence.frameCount = 1;
        sequence.loopIndex = 0;
        sequence.frames = std::make_unique<AnimFrame[]>(1);
        sequence.frames[0] = kStandingFrame;
    }
}
