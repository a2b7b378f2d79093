/*
 * Drives a fight one update at a time and copies what each update did into a TimelineFrame, so
 * tests can look at it after the live objects have changed or gone. The constructor builds the
 * match and registers a Watcher as the match observer. Step then sets the keys or lends a scripted
 * controller, polls the input, resets the Watcher, runs the update, and joins what the Watcher
 * noted during the update with the state left at its end. All of this works on the game's single
 * instances, with one observer registered. The free functions at the end compare recorded effects
 * with expected rows and gather the differences into one message.
 */
#include "tests/support/move_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>

#include "chara/chara_open.h"
#include "chara/cpu_controller.h"
#include "chara/kakutou_chara.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "match/attack_list.h"
#include "match/effect_manager.h"
#include "match/field_object.h"
#include "match/field_object_list.h"
#include "match/kakutou_scene.h"
#include "match/match_observer.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "platform/core/headless.h"
#include "platform/sound/headless_audio.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"

namespace hmtest {

namespace {

// Keys of player i's bindings: nine codes of its own, up .. pause.
constexpr int kFirstKey = 0x02;
// Player p owns the codes 2 + 9p to 10 + 9p: player 0 has 2 to 10, player 3 has 29 to 37, so no
// two players share a key.
constexpr int kKeysPerPlayer = 9;

// The k-th code written here must be the one PressKeys sets for bit k of a word; change the two
// together.
KeyRecord KeysOf(int player) {
    KeyRecord keys{};
    keys.device = 0;
    // Writes the codes through one pointer, so the nine one-byte fields from keyUp on must lie
    // next to each other in KeyRecord, in the order of the word's bits.
    std::uint8_t* codes = &keys.keyUp;
    for (int k = 0; k < kKeysPerPlayer; ++k)
        codes[k] = static_cast<std::uint8_t>(kFirstKey + kKeysPerPlayer * player + k);
    return keys;
}

// Answers one frame with the scripted word and request, as a computer
// player would.
class OneFrameController : public CPUController {
public:
    // Gives the same answer at each call; that it lasts one frame is Step's doing, which takes the
    // controller out again after the update.
    OneFrameController(std::uint16_t word, std::int32_t request) : word_(word), request_(request) {}
    std::uint16_t Think(std::int32_t* action, PlayerRecord*, PlayerRecord*) override {
        *action = request_;
        return word_;
    }

private:
    std::uint16_t word_;
    std::int32_t request_;
};

// Parts an effect does not have leave their fields at the EffectLook defaults, so a row that does
// not mention them still matches.
EffectLook Look(const Effect& e) {
    EffectLook look;
    look.life = e.life;
    look.fadeStart = e.fadeStart;
    look.colour = e.colour;
    look.blendMode = e.blendMode;
    look.drawFlags = e.drawFlags;
    look.flip = e.flip;
    look.lowerLayer = e.lowerLayer;
    look.animTick = e.animTick;
    look.startDelay = e.startDelay;
    look.soundIndex = e.soundIndex;
    look.soundFrame = e.soundFrame;
    look.growX = e.scaleVelocity[0];
    look.growY = e.scaleVelocity[1];
    look.capX = e.scaleCap[0];
    look.capY = e.scaleCap[1];
    look.spin = e.spin;
    // Without a transform the scale stays 1 and the angle, pivot and offsets stay 0.
    if (e.transform) {
        look.scaleX = e.transform->scaleX;
        look.scaleY = e.transform->scaleY;
        look.angle = e.transform->angle;
        look.tilt = e.transform->tilt;
        look.pivotX = e.transform->pivotX;
        look.pivotY = e.transform->pivotY;
        look.pivotFlags = e.transform->pivotFlags;
        look.order = e.transform->order;
        look.offsetX = e.transform->offsetX;
        look.offsetY = e.transform->offsetY;
        look.edgeX = e.transform->edgeX;
    }
    if (e.sourceSize) {
        look.sourceW = e.sourceSize[0];
        look.sourceH = e.sourceSize[1];
    }
    look.vx = e.velocity[0];
    look.vy = e.velocity[1];
    look.vz = e.velocity[2];
    // Acceleration is read from the derived types, hence the casts. Debris fills in acceleration
    // alone; an effect of neither type keeps 0 for it.
    if (const auto* sprite = dynamic_cast<const SpriteEffect*>(&e)) {
        look.ax = sprite->acceleration[0];
        look.ay = sprite->acceleration[1];
        look.az = sprite->acceleration[2];
        look.fadeOutGrey = sprite->fadeOutGrey;
        look.fadeInFrames = sprite->fadeInFrames;
        look.fadeInPeak = sprite->fadeInPeak;
        look.growthX = sprite->scaleAcceleration[0];
        look.growthY = sprite->scaleAcceleration[1];
        look.stopOnFloor = sprite->stopOnFloor;
    } else if (const auto* debris = dynamic_cast<const DebrisEffect*>(&e)) {
        look.ax = debris->acceleration[0];
        look.ay = debris->acceleration[1];
        look.az = debris->acceleration[2];
    }
    return look;
}

// Two numbers of an effect the same to a few parts in a hundred thousand
// (the rows work them out as the moves describe them, in another order).
bool Near(float actual, float want) { return std::fabs(actual - want) <= 1e-5f + 1e-5f * std::fabs(want); }

// Adds "name actual (the row: want)" to the differences when they differ.
class Differences {
public:
    // Takes long long so that flags, 16-bit ids and 32-bit values all go through one comparison
    // without being cut short.
    void Int(const char* name, long long actual, long long want) {
        if (actual != want) Note(name) << actual << " (the row: " << want << ")";
    }
    // The stream is shared by all fields, so it is put back to decimal; otherwise the integers
    // noted after a colour would print in hex.
    void Colour(const char* name, std::uint32_t actual, std::uint32_t want) {
        if (actual != want) Note(name) << std::hex << "0x" << actual << " (the row: 0x" << want << ")" << std::dec;
    }
    // For a wanted 100 the allowed gap is 0.00001 + 0.001 = 0.00101; for a wanted 0 it is 0.00001.
    // A NaN is near nothing, not even another NaN, so it is reported as a difference.
    void Float(const char* name, float actual, float want) {
        // Nine digits tell any two floats apart; with the default six, two values that differ
        // could print the same.
        if (!Near(actual, want)) Note(name) << std::setprecision(9) << actual << " (the row: " << want << ")";
    }
    bool Any() const { return any_; }
    std::string Text() const { return out_.str(); }

private:
    // Writes the separator and the name, and the caller streams the values after it. any_ is read
    // before it is set, so the first entry has no \"; \" in front.
    std::ostringstream& Note(const char* name) {
        out_ << (any_ ? "; " : "") << name << " ";
        any_ = true;
        return out_;
    }
    std::ostringstream out_;
    bool any_ = false;
};

// A new EffectLook field needs a line here and one in Look; left out here, a difference in it
// would go unnoticed.
void CompareLooks(Differences& d, const EffectLook& a, const EffectLook& w) {
    d.Int("life", a.life, w.life);
    d.Int("fadeStart", a.fadeStart, w.fadeStart);
    d.Colour("colour", a.colour, w.colour);
    d.Int("fadeOutGrey", a.fadeOutGrey, w.fadeOutGrey);
    d.Int("fadeInFrames", a.fadeInFrames, w.fadeInFrames);
    d.Colour("fadeInPeak", a.fadeInPeak, w.fadeInPeak);
    d.Int("blendMode", a.blendMode, w.blendMode);
    d.Int("drawFlags", a.drawFlags, w.drawFlags);
    d.Int("flip", a.flip, w.flip);
    d.Int("lowerLayer", a.lowerLayer, w.lowerLayer);
    d.Int("animTick", a.animTick, w.animTick);
    d.Int("startDelay", a.startDelay, w.startDelay);
    d.Int("soundIndex", a.soundIndex, w.soundIndex);
    d.Int("soundFrame", a.soundFrame, w.soundFrame);
    d.Float("scaleX", a.scaleX, w.scaleX);
    d.Float("scaleY", a.scaleY, w.scaleY);
    d.Float("growX", a.growX, w.growX);
    d.Float("growY", a.growY, w.growY);
    d.Float("capX", a.capX, w.capX);
    d.Float("capY", a.capY, w.capY);
    d.Float("growthX", a.growthX, w.growthX);
    d.Float("growthY", a.growthY, w.growthY);
    d.Float("angle", a.angle, w.angle);
    d.Float("spin", a.spin, w.spin);
    d.Float("tilt", a.tilt, w.tilt);
    d.Float("pivotX", a.pivotX, w.pivotX);
    d.Float("pivotY", a.pivotY, w.pivotY);
    d.Int("pivotFlags", a.pivotFlags, w.pivotFlags);
    d.Int("order", a.order, w.order);
    d.Float("offsetX", a.offsetX, w.offsetX);
    d.Float("offsetY", a.offsetY, w.offsetY);
    d.Float("edgeX", a.edgeX, w.edgeX);
    d.Float("sourceW", a.sourceW, w.sourceW);
    d.Float("sourceH", a.sourceH, w.sourceH);
    d.Float("vx", a.vx, w.vx);
    d.Float("vy", a.vy, w.vy);
    d.Float("vz", a.vz, w.vz);
    d.Float("ax", a.ax, w.ax);
    d.Float("ay", a.ay, w.ay);
    d.Float("az", a.az, w.az);
    d.Int("stopOnFloor", a.stopOnFloor, w.stopOnFloor);
}

// An empty result means the effect matches its row; EffectIs and EffectsAre both rely on that.
std::string Differing(const TimelineEffect& e, const EffectRow& row) {
    Differences d;
    d.Int("kind", e.kind, row.kind);
    d.Int("ownSheet", e.ownSheet, row.ownSheet);
    d.Int("sheet", e.sheet, row.sheet);
    d.Int("anim", e.anim, row.anim);
    d.Float("x", e.x, row.x);
    d.Float("y", e.y, row.y);
    d.Float("z", e.z, row.z);
    if (row.look) CompareLooks(d, e.look, *row.look);
    return d.Any() ? d.Text() : std::string();
}

// Copies everything by value, because it is taken twice in a step: right after the player's
// action, and again once the whole update is over.
TimelinePlayer Snapshot(PlayerRecord& record, const CharaBehaviour* behaviour) {
    const MotionState& s = record.state;
    TimelinePlayer p;
    p.action = s.action;
    p.actionFrames = s.actionFrames;
    p.animId = s.animId;
    p.animTick = s.animTick;
    p.x = s.x;
    p.y = s.y;
    p.z = s.z;
    p.hitPoints = s.hitPoints;
    p.hitStatus = s.hitStatus;
    p.partner = s.partner;
    p.facingRight = s.facingRight;
    p.airborne = s.airborne;
    p.tint = s.tint;
    p.colourOp = s.colourOp;
    p.attackCooldown = s.attackCooldown;
    // Without a behaviour the scratch words stay 0. The size is that of the copy, 20 words of 4
    // bytes, so the source block must hold at least 80 bytes.
    if (behaviour) std::memcpy(p.scratch, behaviour->scratch, sizeof p.scratch);
    // Tells a player without a transform from one whose transform happens to hold default values.
    p.hasTransform = record.drawTransform != nullptr;
    if (record.drawTransform) p.transform = *record.drawTransform;
    return p;
}

// Fills in the world ranges and the plain fields only; maker and relative keep their defaults
// until Step sets them, and for a notice's box they stay that way.
TimelineBox Copy(const AttackBox& b) {
    TimelineBox r;
    r.worldX0 = b.x0;
    r.worldX1 = b.x1;
    r.worldY0 = b.y0;
    r.worldY1 = b.y1;
    r.worldZ0 = b.z0;
    r.worldZ1 = b.z1;
    r.owner = b.owner;
    r.attackId = b.attackId;
    for (int k = 0; k < 10; ++k) r.followIds[k] = b.followIds[k];
    r.damage = b.damage;
    r.vulnerableBonus = b.vulnerableBonus;
    r.guardClass = b.guardClass;
    r.followDamage = b.followDamage;
    r.knockDown = b.knockDown;
    r.reaction = b.reaction;
    r.kind = b.kind;
    r.launchStatus = b.launchStatus;
    r.knockX = b.knockX;
    r.knockY = b.knockY;
    r.facingRight = b.facingRight;
    r.noDamage = b.noDamage;
    r.sparkKind = b.sparkKind;
    r.hitSound = b.hitSound;
    r.fromObject = b.fromObject;
    r.noBonus = b.noBonus;
    r.reflects = b.reflects;
    r.stopsPiercing = b.stopsPiercing;
    r.wrapper = b.wrapper;
    r.dropsPickup = b.dropsPickup;
    r.fullDamage = b.fullDamage;
    r.staggerOnly = b.staggerOnly;
    r.launchRise = b.launchRise;
    r.reviveAdjust = b.reviveAdjust;
    r.poison = b.poison;
    r.burst = b.burst;
    r.weakTime = b.weakTime;
    for (int k = 0; k < 3; ++k) r.victims[k] = b.victims[k];
    r.struckObject = b.struckObject;
    return r;
}

// The box's ranges from the owner, x as for a player facing right.
BoxGeometry Relative(const TimelineBox& b, const TimelinePlayer* owner) {
    // With no owner to measure from, the world ranges are passed on unchanged.
    if (!owner) return {b.worldX0, b.worldX1, b.worldY0, b.worldY1, b.worldZ0, b.worldZ1};
    BoxGeometry g;
    if (owner->facingRight) {
        g.x0 = b.worldX0 - owner->x;
        g.x1 = b.worldX1 - owner->x;
    } else {
        // Facing left mirrors the range, so the ends change places to keep x0 the smaller: an
        // owner at 200 with a box from 150 to 190 gives 10 to 50.
        g.x0 = owner->x - b.worldX1;
        g.x1 = owner->x - b.worldX0;
    }
    g.y0 = b.worldY0 - owner->y;
    g.y1 = b.worldY1 - owner->y;
    g.z0 = b.worldZ0 - owner->z;
    g.z1 = b.worldZ1 - owner->z;
    return g;
}

int CountBoxes() {
    int n = 0;
    for (const AttackBox* b = GetAttackList()->first; b; b = b->next) ++n;
    return n;
}

// A name that is not in the bank gives -1, which goes into the sound lists as it is rather than
// being dropped.
int EffectIndex(const std::string& name) {
    for (int i = 0; i < kSoundEffectCount; ++i)
        if (name == kSoundEffectNames[i]) return i;
    return -1;
}

}  // namespace

// Copies the bits of the integer word into a float, with no conversion of its value. The word must
// be 0 to 19, as nothing checks it.
float TimelinePlayer::ScratchFloat(int word) const {
    float v;
    std::memcpy(&v, &scratch[word], sizeof v);
    return v;
}

float TimelinePlayer::Speed(int axis) const { return ScratchFloat(10 + axis); }

// What the game reports during a step: the players after their actions,
// the boxes each action added, the effects and objects made.
class MoveTimeline::Watcher : public MatchObserver {
public:
    // Runs before every update. The frame has to be made anew because Step moved the last one out.
    void Start() {
        afterRun = {};
        ran = {};
        makers.clear();
        frame = TimelineFrame{};
        pendingKind = -1;
        notices.clear();
        // Marks the notices already waiting as seen, so that they are not put down to the first
        // player who acts. It must follow the clearing of the set.
        NewNotices(-1);
    }

    void PlayerRan(int player) override {
        PlayerManager* manager = GetPlayerManager();
        afterRun[player] = Snapshot(*manager->GetRecord(player), manager->GetBehaviour(player));
        ran[player] = true;
        // Entries already there keep their maker and only the added ones get this player, which
        // relies on new boxes joining the end of the list. With 2 boxes after player 0 and 3 after
        // player 1, makers is 0, 0, 1.
        makers.resize(static_cast<std::size_t>(CountBoxes()), player);
        NewNotices(player);
    }

    // The notices queued since the last look, made by `maker` (-1: those
    // waiting before the step, not recorded).
    void NewNotices(int maker) {
        PlayerManager* manager = GetPlayerManager();
        // Looks through every player's queue, since one player's action may queue notices on any
        // of the others.
        for (int i = 0; i < kPlayerCount; ++i) {
            for (const AttackBox* b = manager->GetRecord(i)->hitNotices.get(); b; b = b->next) {
                // The insert comes first in the condition so that it also happens for maker -1:
                // the notice is remembered though it is not recorded.
                if (!notices.insert(b).second || maker < 0) continue;
                frame.notices.push_back(TimelineNotice{i, maker, Copy(*b)});
            }
        }
    }

    // Held for the EffectAdded that follows, which does not get the kind itself.
    void EffectSpawned(int kind) override { pendingKind = kind; }

    void EffectAdded(const Effect& e) override {
        TimelineEffect t;
        t.kind = pendingKind;
        t.ownSheet = e.ownSheets != nullptr;
        t.sheet = e.sheetIndex;
        t.anim = e.animIndex;
        t.x = e.x;
        t.y = e.y;
        t.z = e.z;
        t.look = Look(e);
        frame.effects.push_back(t);
        // Used up by one effect, so that the next one added without a spawn reads -1.
        pendingKind = -1;
    }

    void FieldObjectAdded(const FieldObject& o) override {
        frame.objects.push_back(TimelineObject{o.kind, o.owner, o.x, o.y, o.z});
    }

    std::array<TimelinePlayer, 4> afterRun{};
    std::array<bool, 4> ran{};
    std::vector<int> makers;  // the maker of each box of the list so far
    std::set<const AttackBox*> notices;  // the notices seen in this step
    int pendingKind = -1;
    TimelineFrame frame;
};

// Rosters and key bindings are in place before SetupMatch, and the computer players come after it
// because they are made from the roster index in the player records.
MoveTimeline::MoveTimeline(const TimelineSetup& setup) : setup_(setup), watcher_(std::make_unique<Watcher>()) {
    titletest::StartTitle();
    GameInfo* info = GetGameInfo();
    fighttest::SetUpRosters({setup.roster, setup.others[0], setup.others[1], setup.others[2]}, kPlayerCount);
    for (int i = 0; i < kPlayerCount; ++i) info->keys[i] = KeysOf(i);
    PlayerManager* manager = GetPlayerManager();
    manager->SetupMatch();
    // The seats describe players 1 to 3, so player i has seat i - 1; player 0 has none and is
    // always scripted.
    for (int i = 1; i < kPlayerCount; ++i)
        if (setup.seats[i - 1] == Seat::Computer)
            manager->GetRecord(i)->cpu = CharaOpen().CreateCPU(manager->GetRecord(i)->profile.rosterIndex, true);

    StageSet* stage = GetStageSet();
    if (stage->Create(1)) stage->LoadKakutou();
    EffectManager* effects = GetEffectManager();
    effects->Clear();
    if (effects->AllocSheets(1)) effects->LoadEffectSheet();
    GetSoundEffectBank()->LoadEffects();
    GetPickupList()->Load();
    GetPickupList()->Clear();
    GetFieldObjectList()->Load();
    GetFieldObjectList()->Clear();
    GetAttackList()->Clear();
    platform::headless::ClearKeyboard();
    // Registered last, so nothing the set-up does is reported to the Watcher. The game gets a
    // plain pointer; watcher_ keeps the ownership.
    SetMatchObserver(watcher_.get());
}

// Runs before the members are destroyed, so the game lets go of the Watcher while it still exists.
MoveTimeline::~MoveTimeline() { SetMatchObserver(nullptr); }

// Sets place, facing and the airborne flag only; the action, its frame counter and the hit status
// carry on as they were.
void MoveTimeline::Place(int i, float x, float z, bool facingRight) {
    MotionState& s = State(i);
    s.x = x;
    s.y = 0;
    s.z = z;
    s.facingRight = facingRight ? 1 : 0;
    s.airborne = 0;
}

PlayerRecord& MoveTimeline::Record(int i) { return *GetPlayerManager()->GetRecord(i); }
MotionState& MoveTimeline::State(int i) { return Record(i).state; }

// Null also when the player's behaviour is not a KakutouChara.
KakutouChara* MoveTimeline::Behaviour(int i) {
    return dynamic_cast<KakutouChara*>(GetPlayerManager()->GetBehaviour(i));
}

// Sets all nine keys, up as well as down, so keys of the frame before are released. For player 1 a
// word of 0x10 presses code 2 + 9 + 4 = 15 alone. Bits 9 and up have no key.
void MoveTimeline::PressKeys(int player, std::uint16_t word) {
    for (int k = 0; k < kKeysPerPlayer; ++k)
        platform::headless::SetKey(kFirstKey + kKeysPerPlayer * player + k, (word >> k) & 1);
}

const TimelineFrame& MoveTimeline::Step(std::uint16_t word, std::int32_t request) {
    // The other three get the default input, word 0 and request -1, so scripted seats release
    // their keys.
    const TimelineInput inputs[4] = {{word, request}, {}, {}, {}};
    return Step(inputs);
}

const TimelineFrame& MoveTimeline::Step(const TimelineInput (&inputs)[4]) {
    PlayerManager* manager = GetPlayerManager();
    // A request reaches the history only from a controller: such a frame
    // borrows the seat for one frame.
    std::unique_ptr<CPUController> kept[4];
    // A separate flag, because kept[i] is null for a seat that had no controller and so cannot
    // tell whether the seat was borrowed.
    bool borrowed[4] = {};
    for (int i = 0; i < kPlayerCount; ++i) {
        const bool scripted = i == 0 || setup_.seats[i - 1] == Seat::Scripted;
        PressKeys(i, scripted ? inputs[i].word : 0);
        if (scripted && inputs[i].request != -1) {
            PlayerRecord* record = manager->GetRecord(i);
            borrowed[i] = true;
            kept[i] = std::move(record->cpu);
            record->cpu = std::make_unique<OneFrameController>(inputs[i].word, inputs[i].request);
        }
    }
    // Has to come after the keys of all players are set and before the update, which would
    // otherwise act on the keys of the frame before.
    GetInputDevices()->Poll();
    // The record goes on growing from step to step, so its length now marks where this frame's
    // sounds begin.
    const std::size_t soundsBefore = platform::headless::PlayedSounds().size();
    watcher_->Start();

    int out = 0;
    // Counted before the update, so a player who goes out of play during this step is counted from
    // the next one on.
    for (int i = 0; i < kPlayerCount; ++i) out += manager->GetRecord(i)->state.inPlay == 0;
    RunFightUpdate(&dropDelay_, out);

    for (int i = 0; i < kPlayerCount; ++i)
        if (borrowed[i]) manager->GetRecord(i)->cpu = std::move(kept[i]);  // a person's seat again: none

    // Brings along the notices, effects and objects; players, boxes and sounds are filled in
    // below.
    TimelineFrame frame = std::move(watcher_->frame);
    for (int i = 0; i < kPlayerCount; ++i)
        frame.player[i] = Snapshot(*manager->GetRecord(i), manager->GetBehaviour(i));
    int k = 0;
    for (const AttackBox* b = GetAttackList()->first; b; b = b->next, ++k) {
        TimelineBox box = Copy(*b);
        // k keeps pace with the list, so it is also the index into makers. With 3 makers and 4
        // boxes, the fourth was added after the last action and gets -1.
        box.maker = k < static_cast<int>(watcher_->makers.size()) ? watcher_->makers[k] : -1;
        // If the owner's action did not run in this step, its snapshot is blank and would give
        // offsets from 0, so the box keeps its world ranges instead.
        const bool owned = b->owner >= 0 && b->owner < kPlayerCount && watcher_->ran[b->owner];
        box.relative = Relative(box, owned ? &watcher_->afterRun[b->owner] : nullptr);
        frame.boxes.push_back(box);
    }
    const std::vector<platform::headless::PlayedSound> sounds = platform::headless::PlayedSounds();
    for (std::size_t s = soundsBefore; s < sounds.size(); ++s) frame.sounds.push_back(EffectIndex(sounds[s].name));

    if (setup_.draw) Draw();
    // Done only after the boxes are copied. Each step thus starts from an empty list, and the
    // counting of makers starts from 0 with it.
    GetAttackList()->DeleteAll();
    frames_.push_back(std::move(frame));
    // The reference points into frames_, and the next Step may move that storage; copy the frame,
    // or read it again through Frames(), to use it after another step.
    return frames_.back();
}

void MoveTimeline::Run(std::uint16_t word, int frames) {
    for (int f = 0; f < frames; ++f) Step(word);
}

// Actions 0, 0, 12, 12, 0 give 0, 12, 0: an action that comes back later is listed again.
std::vector<int> MoveTimeline::Actions(int i) const {
    std::vector<int> actions;
    for (const TimelineFrame& f : frames_)
        if (actions.empty() || actions.back() != f.player[i].action) actions.push_back(f.player[i].action);
    return actions;
}

// The players as the fight draws them: shadows, sprites far to near, the
// hooks over the effects and over the head-up display.
void MoveTimeline::Draw() {
    PlayerManager* manager = GetPlayerManager();
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // A scene that did not begin must not be ended, so nothing is drawn or presented for this
    // frame; the step is still recorded.
    if (FAILED(device->BeginScene())) return;
    for (int i = 0; i < kPlayerCount; ++i) manager->DrawShadow(camera, i);
    int order[kPlayerCount] = {0, 1, 2, 3};
    // Sorts by z, largest first, so that nearer players are drawn over farther ones. With z of
    // 233, 260, 233 and 200 the order is 1, 0, 2, 3.
    for (int p = 0; p < kPlayerCount - 1; ++p)
        for (int q = p + 1; q < kPlayerCount; ++q)
            if (manager->GetRecord(order[p])->state.z < manager->GetRecord(order[q])->state.z)
                std::swap(order[p], order[q]);
    for (int i : order) manager->DrawPlayer(camera, i);
    for (int i : order) manager->DrawAboveEffects(camera, i);
    for (int i = 0; i < kPlayerCount; ++i) manager->DrawAboveHud(camera, i);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

::testing::AssertionResult EffectIs(const TimelineEffect& effect, const EffectRow& row) {
    const std::string differing = Differing(effect, row);
    if (differing.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the effect differs from its row: " << differing;
}

::testing::AssertionResult EffectsAre(const std::vector<TimelineEffect>& effects, const std::vector<EffectRow>& rows) {
    std::ostringstream out;
    bool any = false;
    // A wrong count does not end the check: the effects both lists have are still compared, so the
    // message also shows where they part.
    if (effects.size() != rows.size()) {
        out << effects.size() << " effects, " << rows.size() << " rows";
        any = true;
    }
    for (std::size_t i = 0; i < std::min(effects.size(), rows.size()); ++i) {
        const std::string differing = Differing(effects[i], rows[i]);
        if (differing.empty()) continue;
        out << (any ? "\n" : "") << "effect " << i << ": " << differing;
        any = true;
    }
    if (!any) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out.str();
}

std::vector<TimelineEffect> OwnSheetEffects(const TimelineFrame& frame, int anim) {
    std::vector<TimelineEffect> out;
    for (const TimelineEffect& e : frame.effects)
        if (e.ownSheet && (anim < 0 || e.anim == anim)) out.push_back(e);
    return out;
}

// Gives the whole record as it stands now, so sounds already listed in the frames appear here too.
std::vector<PlayedEffect> SoundEffectsPlayed() {
    std::vector<PlayedEffect> out;
    for (const platform::headless::PlayedSound& s : platform::headless::PlayedSounds())
        out.push_back(PlayedEffect{EffectIndex(s.name), s.frame});
    return out;
}

}  // namespace hmtest
