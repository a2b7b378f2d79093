// The four players of a match and the four teams of the programme.
//
// Each player has a PlayerRecord: the plain MotionState that behaviours,
// controllers and scenes copy out, change and write back whole, the
// CharaProfile of the member who plays, a 30-frame input history, the
// carried field object, the computer controller, the animation table and
// the sprite sheets.  The manager builds the players of a match from
// GameInfo and the TeamRecords, runs the players' per-frame steps in a fixed
// order for the play scenes, draws players and shadows, and gives indexed
// access to the records.  A single instance that lives until the process
// ends; main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "chara/animation_table.h"
#include "chara/chara_behaviour.h"
#include "chara/chara_profile.h"
#include "chara/cpu_controller.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "match/attack_list.h"
#include "match/camera.h"
#include "match/effect_sheet.h"
#include "match/field_object.h"
#include "match/team_record.h"

// One player's state as every behaviour sees it.  A plain record without
// pointers: copying it out and back never shares or frees anything (the
// queued hit notices and the gauge trail live beside it in the record).
struct MotionState {
    std::int16_t place;              // 0 while in; else the finishing place or the order of going out
    std::uint8_t repositionFlag;     // race: set when the runners are placed for a new section
    std::uint8_t inPlay;             // 1 while the player takes part
    std::uint8_t fellOut;            // launched after falling off the stage
    std::uint8_t finished;           // race: reached the goal
    std::uint8_t leftField;          // race: fell behind the view
    std::uint8_t struckByLightning;  // race: struck by the time-out lightning
    float hitPoints;
    std::int32_t action;             // the current action id
    std::uint8_t facingRight;
    std::uint8_t airborne;
    std::int16_t actionFrames;       // frames in the action, capped at 30000
    std::int16_t animTick;           // frames in the animation, capped at 30000
    std::int16_t downFrames;         // -1 idle
    std::int16_t animId;             // sequence 0..46
    std::int16_t stunDamage;
    std::int16_t stunTimer;
    std::int16_t hitStatus;          // 0 open, 1 getting up, 2 down, 3 juggled, 4 immune
    std::uint8_t objectProof;
    std::int16_t hitsInRow;
    std::int16_t downHits;
    std::uint8_t reviveSet;
    std::int16_t partner;            // player carried by or carrying this one, -1 none
    std::int16_t matchPoints;        // the score the head-up display shows
    std::int16_t pendingPoints;
    std::int16_t pointsShown;        // the running sum shown beside the score
    std::int16_t pointsAge;
    std::int16_t boostAttack;
    std::int16_t boostThrow;
    std::int16_t boostSpeed;
    std::int16_t boostDefence;
    float x, y, z;
    std::uint8_t vulnerable;
    std::uint8_t armoured;
    std::uint32_t tint;              // ARGB of the sprite; 0xFFFFFFFF plain
    std::uint32_t flashColour;
    std::uint32_t colourOp;          // texture-stage colour operation; 0 the default
    std::int16_t flashTimer;
    std::int16_t attackCooldown;
    std::int16_t lastAttacker;
    std::uint8_t lastHitFacing;
    std::uint8_t struck[4];
    std::uint8_t struckByObject[4];
    float lastDamage;
    float lastHitPointLoss;
    std::uint8_t wasHit;
    std::int16_t lastAttackId;
    std::uint8_t wallCrashArmed;
    std::uint8_t specialFlag;
    std::int16_t waterDistance;
    std::int16_t waterBelow;
    std::int16_t collectCount;       // 0..32
    std::int16_t collectFlag;
};

constexpr int kPlayerCount = 4;
constexpr int kInputHistory = 30;

// One player.  Owns everything it points at; Renew frees it all and makes
// the record as new, in place, so pointers to records stay valid.
class PlayerRecord {
public:
    PlayerRecord();
    PlayerRecord(const PlayerRecord&) = delete;
    PlayerRecord& operator=(const PlayerRecord&) = delete;
    ~PlayerRecord();

    void Renew();

    void GetState(MotionState* out) const { *out = state; }
    void SetState(const MotionState& in) { state = in; }
    void GetProfile(CharaProfile* out) const { *out = profile; }
    void SetProfile(const CharaProfile& in) { profile = in; }

    // The record holds (and owns) the object, marked carried.  Null empties
    // the hands without freeing: whoever took the object owns it.
    void SetCarried(FieldObject* object);
    // Gives the carried object to the caller and empties the hands.
    FieldObject* TakeCarried() { return carried.release(); }

    // The 30 input words, newest first.
    void GetInputHistory(std::int16_t out[kInputHistory]) const;
    // Shifts both histories one place older and stores the pair as entry 0.
    void PushInput(std::uint16_t mask, std::int32_t action);
    // Words 0, actions -1, nothing held back.
    void ClearInput();

    // The ring of the attack ids that hit the player last (0 empty).
    void PushHitId(std::int16_t id);
    bool WasHitBy(std::int16_t id) const;
    bool WasHitLastBy(std::int16_t id) const;

    // Queues a box for the next hit test; the record owns it.
    void AddHitNotice(AttackBox* box);

    // The transform of the sprite and shadow; made (scales 1) when missing.
    SpriteTransform* GetDrawTransform();
    void FreeDrawTransform();

    MotionState state;
    CharaProfile profile;            // the member who plays; its keptObject is always null here
    std::int16_t recentHits[4];
    std::int16_t recentHitNext;
    std::unique_ptr<SpriteTransform> drawTransform;
    std::int16_t inputMasks[kInputHistory];
    std::int32_t inputActions[kInputHistory];  // forced action ids, -1 none
    // Buttons of the keys that count as up until they are let go: a press
    // that closed the pause menu was the menu's.
    std::uint16_t heldBack;
    std::unique_ptr<FieldObject> carried;
    std::unique_ptr<CPUController> cpu;        // null for a person
    std::unique_ptr<AnimationTable> animations;
    std::unique_ptr<SpriteSheet[]> leftSheets;   // two; only the first is loaded
    std::unique_ptr<SpriteSheet[]> rightSheets;
    std::unique_ptr<EffectSheet> effectSheet;    // null for characters without one
    std::unique_ptr<AttackBox> hitNotices;       // a chain, delivered by PlayerManager::HitTest
    std::list<GaugeTrailSegment> gaugeTrail;     // oldest first

private:
    void Construct();
};

class PlayerManager {
public:
    PlayerManager() = default;

    // Four fresh records (the same four objects made as new).
    void AllocPlayers();
    // Fresh records, no behaviours, and four empty teams (roster index -1,
    // points, active member and match counts 0); kept objects are freed.
    void Reset();
    // Builds the four players of the coming match from GameInfo and the
    // teams: pictures, animations, behaviours, motion states at the start
    // points, carried objects, input histories and computer controllers.
    void SetupMatch();
    // Slot 1 of every computer controller.
    void ResetCPUs();

    // Player i's state or profile copied out or in; any index but 0..3
    // (-1 for none) does nothing.
    void GetState(MotionState* out, int i) const;
    void SetState(const MotionState& in, int i);
    void GetProfile(CharaProfile* out, int i) const;
    // Player i's record or behaviour; null outside 0..3.
    PlayerRecord* GetRecord(int i);
    CharaBehaviour* GetBehaviour(int i);
    // How many players carry a field object.
    int CountCarried() const;

    // The frame's input and actions: for each player in order, the word
    // (controller, keys, or 0 without poll) into the history, then the
    // behaviour's choice (players in play) and its RunAction with context.
    void UpdateInput(bool poll, int context);
    // Behaviour slot 1 of player i with the action and context 0.
    void RunActionOf(int action, int i);
    void EndFrameAll();
    // Queued notices first, then the attack list against each hurt box, in
    // player order.
    void HitTest();
    void LateUpdateAll();
    // The keys of every person into its history (action -1), while the
    // match is paused, starting or over.
    void FeedPadInput();
    // The presses that closed the pause menu (PauseMenu::closingPress, per
    // player) were the menu's and start no move: each of those players'
    // buttons count as up until let go, and its history holds only what
    // its keys hold now, so that neither these presses nor the ones made
    // to the menu before them show as presses.  Computer players' words
    // are their controllers' and stay as they are.
    void HoldBackMenuPresses(const std::uint16_t presses[kPlayerCount]);

    // The frame animTick shows in sequence animId; a zero frame when the
    // table has no such sequence.
    static void GetAnimFrame(AnimFrame* out, const MotionState& state, const AnimationTable* table);
    // The frame's cell of sheets[frame.sheet] with that sheet's size.
    static void GetSpriteRect(SpriteSource* out, const AnimFrame& frame, const SpriteSheet* sheets);
    // The hurt rectangle of a frame at the state's position, mirrored when
    // facing left.
    static void HurtRect(std::int32_t out[4], const AnimFrame& frame, const MotionState& state);

    // The sprite sheets of a facing (the right-facing ones when
    // `facingRight`), which every picture of a player is drawn from; when
    // they are missing the "NULLポインタ" box is shown and null answered, and
    // the caller draws nothing of the player this frame.
    static const SpriteSheet* FacingSheets(const PlayerRecord& record, bool facingRight);
    // The same sheets without the box, for a picture of the player whose
    // missing sheets another hook of the frame reports.
    static const SpriteSheet* FacingSheetsQuietly(const PlayerRecord& record, bool facingRight);

    void DrawPlayer(const Camera& camera, int i);
    void DrawShadow(const Camera& camera, int i);
    void DrawAboveEffects(const Camera& camera, int i);
    void DrawAboveHud(const Camera& camera, int i);

    std::unique_ptr<PlayerRecord[]> players;             // four; null before the first AllocPlayers
    std::unique_ptr<CharaBehaviour> behaviours[kPlayerCount];
    std::unique_ptr<TeamRecord[]> teams;                 // four; null before the first Reset

private:
    bool Valid(int i) const { return players && i >= 0 && i < kPlayerCount; }
    // Person i's word of its keys, without the buttons held back; a button
    // let go is held back no more.
    std::uint16_t KeysWord(int i);
    void FreeTeams();
    // The record's queued notices to its behaviour, in order, then freed.
    void DeliverNotices(PlayerRecord& record, CharaBehaviour* behaviour);
};

PlayerManager* GetPlayerManager();
