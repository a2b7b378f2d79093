#include "chara/chara_behaviour.h"

#include "foundation/sprite_sheet.h"

CharaBehaviour::~CharaBehaviour() = default;

int CharaBehaviour::ChooseAction(PlayerRecord*) { return -1; }
void CharaBehaviour::RunAction(PlayerRecord*, PlayerRecord*, int, int) {}
void CharaBehaviour::EndFrame(PlayerRecord*, PlayerRecord*) {}
void CharaBehaviour::ReceiveHit(PlayerRecord*, PlayerRecord*, AttackBox*, const std::int32_t*) {}
void CharaBehaviour::LateUpdate(PlayerRecord*) {}
bool CharaBehaviour::PreDraw(PlayerRecord*, const Camera&) { return false; }
bool CharaBehaviour::PostDraw(PlayerRecord*, const Camera&) { return false; }
bool CharaBehaviour::DrawOverEffects(PlayerRecord*, const Camera&) { return false; }
bool CharaBehaviour::DrawShadow(PlayerRecord*, const Camera&) { return false; }
void CharaBehaviour::DrawOverHud(PlayerRecord*, const Camera&, int) {}
void CharaBehaviour::NotifyKnockDown(int, int) {}
std::int16_t CharaBehaviour::ReviveTime(int, const MotionState&, int) { return 0; }
void CharaBehaviour::BeginAction(MotionState&) {}
