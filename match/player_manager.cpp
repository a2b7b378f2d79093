// The player manager: building the players of a match and running their
// per-frame steps.
#include "match/player_manager.h"

#include <cstring>

#include "chara/chara_open.h"
#include "foundation/game_info.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "match/match_observer.h"

namespace {

struct StartPoint {
    float x, y, z;
};

constexpr StartPoint kRaceStarts[kPlayerCount] = {{-48, 0, 224}, {-48, 0, 264}, {-48, 0, 304}, {-48, 0, 344}};
// Players 0 and 1 stand on the left, 2 and 3 on the right. SetupMatch turns them to face each
// other by testing i < 2, so the order here and that test belong together.
constexpr StartPoint kFightStarts[kPlayerCount] = {{208, 0, 233}, {238, 0, 163}, {548, 0, 233}, {518, 0, 163}};
constexpr int kFightScene = 9;

}  // namespace

void PlayerManager::AllocPlayers() {
    if (!players) {
        players = std::make_unique<PlayerRecord[]>(kPlayerCount);
        return;
    }
    // The records are renewed in place and the array is kept, so pointers from GetRecord stay
    // valid across a reset.
    for (int i = 0; i < kPlayerCount; ++i) players[i].Renew();
}

// Members own their kept objects through bare pointers, which the array's own destruction would
// not release, so they are deleted first.
void PlayerManager::FreeTeams() {
    if (!teams) return;
    for (int i = 0; i < kPlayerCount; ++i)
        for (CharaProfile& member : teams[i].members) {
            delete member.keptObject;
            member.keptObject = nullptr;
        }
    teams.reset();
}

void PlayerManager::Reset() {
    AllocPlayers();
    for (auto& behaviour : behaviours) behaviour.reset();
    FreeTeams();
    teams = std::make_unique<TeamRecord[]>(kPlayerCount);
    for (int i = 0; i < kPlayerCount; ++i) {
        TeamRecord& team = teams[i];
        // Zeroing alone would read as roster 0 in every seat, so each member is then marked -1.
        // The array is new at this point and FreeTeams has already deleted the old kept objects,
        // so no pointer is lost.
        std::memset(&team, 0, sizeof team);
        for (CharaProfile& member : team.members) {
            member.rosterIndex = -1;
            member.keptObject = nullptr;
        }
    }
}

void PlayerManager::SetupMatch() {
    if (!players) AllocPlayers();
    if (!teams) Reset();
    const GameInfo* info = GetGameInfo();
    const int event = info->progress.eventIndex;
    // The range test has to come before the lookup in eventScene; an event outside 0 to 3 is set
    // up as a race.
    const bool fight = event >= 0 && event < 4 && info->eventScene[event] == kFightScene;
    const bool paletteSwitch = info->ruleFlags[1] != 0;
    CharaOpen open;

    // Objects still held from an earlier match never survive into a new one.
    for (int i = 0; i < kPlayerCount; ++i) players[i].carried.reset();

    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord& record = players[i];
        TeamRecord& team = teams[i];
        // An active member outside 0 to 4 falls back to the first one.
        const int active = team.activeMember >= 0 && team.activeMember < 5 ? team.activeMember : 0;
        CharaProfile member = team.members[active];
        const int roster = member.rosterIndex;

        open.GetTex(roster, i, &record.leftSheets[0], &record.rightSheets[0], paletteSwitch);
        open.GetEffectTex(roster, i, record.effectSheet);
        open.BuildAnimationTable(&record, roster);
        CharaProfile played = member;
        played.keptObject = nullptr;  // the record holds the object itself
        record.SetProfile(played);
        open.CreateBehaviour(behaviours[i], roster, fight);

        record.gaugeTrail.clear();
        record.hitNotices.reset();
        MotionState state;
        // Everything not named below starts at zero, including speeds, boosts and counters.
        std::memset(&state, 0, sizeof state);
        state.inPlay = 1;
        // The stored hit points are used and not the maximum, so a member enters with what it had
        // left plus what RecoverMember gave back.
        state.hitPoints = static_cast<float>(member.hitPoints);
        state.facingRight = (!fight || i < 2) ? 1 : 0;
        state.downFrames = -1;
        state.partner = -1;
        state.tint = 0xFFFFFFFF;
        const StartPoint& start = fight ? kFightStarts[i] : kRaceStarts[i];
        state.x = start.x;
        state.y = start.y;
        state.z = start.z;

        // Ownership passes from the team to the record. The pointer comes from the local copy, and
        // the team's own is then cleared; if it stayed, FreeTeams would delete an object the
        // record also owns.
        record.SetCarried(member.keptObject);
        team.members[active].keptObject = nullptr;
        record.SetState(state);
        record.FreeDrawTransform();
    }
    for (int i = 0; i < kPlayerCount; ++i) players[i].ClearInput();

    // Seats from this number on are played by the computer: with one human, players 1, 2 and 3.
    // The old CPU is dropped for every seat first, so a seat that turns human keeps none. This
    // needs the profiles set above, as the roster chooses the CPU.
    const int humans = info->humanPlayers < 0 ? 0 : info->humanPlayers > 4 ? 4 : info->humanPlayers;
    for (int i = 0; i < kPlayerCount; ++i) {
        players[i].cpu.reset();
        if (i >= humans) players[i].cpu = open.CreateCPU(players[i].profile.rosterIndex, fight);
    }
}

void PlayerManager::ResetCPUs() {
    if (!players) return;
    for (int i = 0; i < kPlayerCount; ++i)
        if (players[i].cpu) players[i].cpu->Reset();
}

// An invalid index leaves the output untouched, so callers that may pass one should clear it
// beforehand, as DrawScores does.
void PlayerManager::GetState(MotionState* out, int i) const {
    if (Valid(i) && out) players[i].GetState(out);
}

void PlayerManager::SetState(const MotionState& in, int i) {
    if (Valid(i)) players[i].SetState(in);
}

void PlayerManager::GetProfile(CharaProfile* out, int i) const {
    if (Valid(i) && out) players[i].GetProfile(out);
}

PlayerRecord* PlayerManager::GetRecord(int i) { return Valid(i) ? &players[i] : nullptr; }

CharaBehaviour* PlayerManager::GetBehaviour(int i) {
    return i >= 0 && i < kPlayerCount ? behaviours[i].get() : nullptr;
}

int PlayerManager::CountCarried() const {
    if (!players) return 0;
    int n = 0;
    for (int i = 0; i < kPlayerCount; ++i) n += players[i].carried ? 1 : 0;
    return n;
}

// Players act one after another, so a later player's CPU and action already see what the earlier
// ones did this frame. Without polling an empty word is still pushed, which keeps the input
// history moving with the frames.
void PlayerManager::UpdateInput(bool poll, int context) {
    if (!players) return;
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord& record = players[i];
        std::int32_t forced = -1;
        std::uint16_t word = 0;
        if (poll) {
            if (record.cpu)
                word = record.cpu->Think(&forced, &record, players.get());
            else
                word = KeysWord(i);
        }
        record.PushInput(word, forced);
        CharaBehaviour* behaviour = behaviours[i].get();
        if (!behaviour) continue;
        // A player out of play chooses nothing, yet its behaviour still runs, with action -1.
        const int chosen = record.state.inPlay ? behaviour->ChooseAction(&record) : -1;
        behaviour->RunAction(&record, players.get(), chosen, context);
        if (MatchObserver* observer = CurrentMatchObserver()) observer->PlayerRan(i);
    }
}

void PlayerManager::RunActionOf(int action, int i) {
    if (!Valid(i) || !behaviours[i]) return;
    behaviours[i]->RunAction(&players[i], players.get(), action, 0);
}

void PlayerManager::EndFrameAll() {
    if (!players) return;
    for (int i = 0; i < kPlayerCount; ++i)
        if (players[i].state.inPlay && behaviours[i]) behaviours[i]->EndFrame(&players[i], players.get());
}

void PlayerManager::LateUpdateAll() {
    if (!players) return;
    for (int i = 0; i < kPlayerCount; ++i)
        if (players[i].state.inPlay && behaviours[i]) behaviours[i]->LateUpdate(&players[i]);
}

void PlayerManager::HurtRect(std::int32_t out[4], const AnimFrame& frame, const MotionState& state) {
    // The position is cut to whole units before the box is placed. Depth plays no part in the
    // result, so callers handle z themselves.
    const RECT r = PlaceHurtBox(frame, hm::Trunc(state.x), hm::Trunc(state.y), state.facingRight != 0);
    out[0] = r.left;
    out[1] = r.top;
    out[2] = r.right;
    out[3] = r.bottom;
}

void PlayerManager::DeliverNotices(PlayerRecord& record, CharaBehaviour* behaviour) {
    // A notice a handler queues meanwhile comes behind the others in the
    // same pass.  The chain is taken out before each round, so a handler
    // may queue or clear notices freely; a handler that queued one on every
    // delivery would leave the rest, after a bounded number of rounds, for
    // the next hit test.
    constexpr int kRounds = 64;
    for (int round = 0; round < kRounds && record.hitNotices; ++round) {
        // Moving the chain out empties the record's list, which ends the loop unless a handler
        // queues more. Without a behaviour the notices are simply dropped. Those delivered carry a
        // null hurt rectangle, unlike the hits HitTest reports.
        std::unique_ptr<AttackBox> notices = std::move(record.hitNotices);
        if (!behaviour) continue;
        for (AttackBox* box = notices.get(); box; box = box->next)
            behaviour->ReceiveHit(&record, players.get(), box, nullptr);
    }
}

void PlayerManager::HitTest() {
    if (!players) return;
    AttackList* list = GetAttackList();
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord& record = players[i];
        CharaBehaviour* behaviour = behaviours[i].get();
        // Notices go first because their handlers may change the player's state, and the hurt box
        // must be built from the result. That box is then fixed for the whole walk: a hit that
        // moves the player does not shift it for the boxes that follow.
        DeliverNotices(record, behaviour);
        if (!behaviour || !record.animations) continue;

        MotionState state;
        record.GetState(&state);
        AnimFrame frame;
        GetAnimFrame(&frame, state, record.animations.get());
        std::int32_t hurt[4];
        HurtRect(hurt, frame, state);
        // Boxes added by a handler during the walk are tested too.
        for (AttackBox* box = list->first; box; box = box->next) {
            // A box of kind 1 is tested again even if its attack has already hit this player; for
            // other kinds each attack id counts once while the record remembers it.
            if (box->kind != 1 && record.WasHitBy(box->attackId)) continue;
            if (box->Hits(hurt, state.z)) behaviour->ReceiveHit(&record, players.get(), box, hurt);
        }
    }
}

// Records the keys of the human players without running any action, so their input history stays
// current.
void PlayerManager::FeedPadInput() {
    if (!players) return;
    for (int i = 0; i < kPlayerCount; ++i)
        if (!players[i].cpu) players[i].PushInput(KeysWord(i), -1);
}

std::uint16_t PlayerManager::KeysWord(int i) {
    PlayerRecord& record = players[i];
    const InputMask keys = GetPlayerInput(GetGameInfo()->keys[i]);
    // A held-back key is freed once it is seen released. With 0x10 held back and keys 0x30 the
    // word is 0x20; after 0x10 is let go its bit clears, and the next press counts. Reading the
    // keys therefore changes the record.
    record.heldBack &= keys;
    return static_cast<std::uint16_t>(keys & ~record.heldBack);
}

void PlayerManager::HoldBackMenuPresses(const std::uint16_t presses[kPlayerCount]) {
    if (!players) return;
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord& record = players[i];
        if (presses[i] == 0 || record.cpu) continue;
        record.heldBack |= presses[i];
        // Taken after the new presses are held back, so they are already missing from this word.
        const std::uint16_t now = KeysWord(i);
        for (int k = 0; k < kInputHistory; ++k) {
            // The whole history is overwritten with the present word: neither the menu press nor
            // older keys can complete a move, and a direction still held looks as if it had been
            // held all along.
            record.inputMasks[k] = static_cast<std::int16_t>(now);
            record.inputActions[k] = -1;
        }
    }
}

void PlayerManager::GetAnimFrame(AnimFrame* out, const MotionState& state, const AnimationTable* table) {
    // Without a table or a matching frame the caller gets a default frame and no error.
    const AnimFrame* frame = table ? table->FindFrame(state.animId, state.animTick) : nullptr;
    *out = frame ? *frame : AnimFrame{};
}

void PlayerManager::GetSpriteRect(SpriteSource* out, const AnimFrame& frame, const SpriteSheet* sheets) {
    *out = SpriteSource{};
    // A frame outside the two sheets, or a cell outside its sheet, leaves the source rectangle at
    // its defaults; in the second case the texture size is already filled in. The colour is left
    // to the caller: DrawPlayer puts in the tint, DrawShadow the shadow's alpha.
    if (!sheets || frame.sheet < 0 || frame.sheet > 1) return;
    const SpriteSheet& sheet = sheets[frame.sheet];
    out->texWidth = sheet.width;
    out->texHeight = sheet.height;
    if (!sheet.cells || frame.cell < 0 || frame.cell >= sheet.cellCount) return;
    const SpriteCell& cell = sheet.cells[frame.cell];
    out->srcX = cell.x;
    out->srcY = cell.y;
    out->srcW = cell.w;
    out->srcH = cell.h;
}
