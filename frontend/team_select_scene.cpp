/*
 * Run loads everything on its first call and from then on plays one frame per call. A frame reads
 * the keys, moves the cursor, then makes or takes back a pick, and draws the result. Three records
 * describe the picks and have to change together: the team members held by the player manager,
 * owner_ by roster index, and pickHistory_ as a stack of pickers. PlaceMember and EmptyMember are
 * where picks change them, and the undo methods walk the turn order of the commit methods
 * backwards. framesSinceMove_ ties the cursor to the growing rating bars.
 */
#include "frontend/team_select_scene.h"

#include <algorithm>
#include <cmath>

#include "chara/chara_open.h"
#include "foundation/app_window.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/pack_file.h"
#include "foundation/scene_parts.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "foundation/stream_sound.h"
#include "frontend/chara_graphic_cache.h"
#include "match/pause_menu.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"

namespace {

constexpr char kImagePack[] = "data\\image.vuk";
constexpr char kSoundPack[] = "data\\Sound.vuk";
// 180 times this value is 3.14159, so a sine taken at 90 degrees is a hair under 1.
constexpr double kDegToRad = 0.01745327777777778;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr int kLastCell = 29;  // the hidden character: the camouflage picture until taken
// Random picks give up drawing after this many refused cells and take the
// first acceptable one instead, so a pick always ends.
constexpr int kRandomDraws = 1000;

constexpr SheetCell kBackground[] = {{0, 0, 640, 480}};
constexpr SheetCell kParts[] = {
    {0, 0, 96, 32},     // player label, four 97 px apart
    {0, 32, 139, 21},
    {0, 53, 143, 158},  // rating panel
    {143, 53, 96, 7},   // rating bar, four colour strips 8 px apart downward
    {140, 33, 15, 19},  // digit 0, digits 16 px apart
};
constexpr SheetCell kMemberFrame[] = {{0, 0, 28, 56}};  // one per player, 28 px apart
// DrawGrid reads this sheet by source rectangle instead of by cell: the row at y 44 holds one
// owner mark per player, and the chips start at y 88, one row per group.
constexpr SheetCell kChips[] = {{0, 0, 52, 44}};
constexpr SheetCell kNamePlates[] = {{1, 1, 150, 38}};  // on a 152 x 40 grid by slot and group
constexpr SheetCell kTeamMenu[] = {
    {1, 47, 420, 22},   // top bar
    {1, 1, 15, 22},     // digit 1, digits 16 px apart
    {161, 1, 22, 22},
    {1, 151, 72, 28},   // player tag, tags 73 px apart
};
constexpr SheetCell kGridParts[] = {
    {0, 0, 282, 264},    // grid frame
    {282, 0, 282, 264},  // grid overlay
    {262, 264, 60, 60},  // cursor, one per player 60 px apart
    {1, 265, 260, 44},   // row highlight, one per player 45 px apart downward
};

struct SheetInfo {
    const char* picture;
    D3DCOLOR colourKey;
    const SheetCell* cells;
    int cellCount;
};
// The position in this table is the index into sheets_ used by all the drawing code: 0 background,
// 1 parts, 2 member frames, 3 chips, 4 name plates, 5 top bar, 6 grid. Reordering it means
// changing those indices, and the count of 7 is repeated in Load and in the destructor.
constexpr SheetInfo kSheets[7] = {
    {"tsbg.bmp", 0, kBackground, 1},
    {"csparts.bmp", 0, kParts, 5},
    {"charachip.bmp", 0xFFFF00FF, kMemberFrame, 1},
    {"tschip.bmp", 0xFFFF00FF, kChips, 1},
    {"charaname.bmp", 0, kNamePlates, 1},
    {"teammenu.bmp", 0, kTeamMenu, 4},
    {"csparts2.bmp", 0, kGridParts, 4},
};

// Callers test rosterIndex for -1 to learn that a cell has no character.
CharaProfile ProfileOf(int roster) {
    CharaProfile profile{};
    CharaOpen().GetProfile(&profile, roster);
    return profile;
}

void PlayEffect(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

// The mask keeps the subscript within the four teams.
TeamRecord& Team(int player) { return GetPlayerManager()->teams[player & 3]; }

}  // namespace

TeamSelectScene::TeamSelectScene() {
    subState = kLoad;
    // owner_ has no initialiser in the class, so it is filled here for Owner() to give -1 even
    // before Load has run.
    std::fill(std::begin(owner_), std::end(owner_), static_cast<std::int8_t>(-1));
}

TeamSelectScene::~TeamSelectScene() {
    // The arrays are still null if the scene is deleted before its first Run.
    if (sheets_)
        for (int i = 0; i < 7; ++i) sheets_[i].Release();
    sheets_.reset();
    if (cards_)
        for (int i = 0; i < kCells; ++i) cards_[i].Release();
    cards_.reset();
    pauseMenu_.reset();
    if (music_) {
        // The stream is stopped while its object still exists; resetting first would leave nothing
        // to stop.
        StopMusic(music_.get());
        music_.reset();
    }
    GetCharaGraphicCache()->DeleteNodes();
}

int TeamSelectScene::Run() {
    switch (subState) {
        case kLoad: return Load();
        case kSelect: return RunSelect();
        // kClosing ends up here: the scene keeps answering 0 and neither loads again nor draws.
        default: return 0;
    }
}

// The lower bound of 1 makes "humans - 1" a valid player index wherever it is used, and the upper
// bound matches the four teams.
int TeamSelectScene::HumanCount() { return std::clamp<int>(GetGameInfo()->humanPlayers, 1, 4); }

// ---- Loading -----------------------------------------------------------------

int TeamSelectScene::Load() {
    // 1. A new programme: four empty teams.
    GetPlayerManager()->Reset();

    // 2. The seven pictures.
    sheets_ = std::make_unique<SpriteSheet[]>(7);
    for (int i = 0; i < 7; ++i)
        LoadSheet(sheets_[i], kImagePack, kSheets[i].picture, kSheets[i].colourKey, kSheets[i].cells,
                  kSheets[i].cellCount);

    // 3. The cards.
    cards_ = std::make_unique<SpriteSheet[]>(kCells);
    CharaOpen open;
    for (int i = 0; i < kCells; ++i)
        if (ProfileOf(i).rosterIndex != -1) open.GetTex(i, 0, &cards_[i], false);

    // 4. The music; the game cannot go on without it (the pack reader has
    // said why).
    Sleep(50);
    music_ = std::make_unique<StreamSoundData>();
    DWORD offset = 0;
    const DWORD size = PackFile().Find(kSoundPack, "teamselect.wav", offset);
    if (size == 0) {
        // SendMessageA returns only after the window procedure has handled the message. The state
        // then changes so that the next Run does not start loading over again.
        SendMessageA(GetAppWindow()->hwnd, WM_DESTROY, 0, 0);
        subState = kClosing;
        return 0;
    }

    // 5.
    Sleep(50);
    // The loop point is set only on a stream that opened. A failed open does not stop the loading
    // here, unlike a missing pack entry.
    if (music_->Open(kSoundPack, 1, size, offset)) music_->SetLoopStart(10675);
    Sleep(100);
    SoundEffectBank* bank = GetSoundEffectBank();
    bank->LoadEffects();
    GameInfo* info = GetGameInfo();
    // An option value of 10 gives 0 and a value of 0 gives -3000, in steps of 300.
    music_->SetVolume(info->option.bgmVolume * 300 - 3000);
    bank->SetVolumeAll(info->option.seVolume * 300 - 3000);

    // 6. The progress starts over; every character is free.
    info->progress = GameProgress{};
    std::fill(std::begin(owner_), std::end(owner_), static_cast<std::int8_t>(-1));

    // 7.
    pauseMenu_ = std::make_unique<PauseMenu>();
    pauseMenu_->Load();

    // 8.
    StartMusicLooping(music_.get());

    // 9. The portrait of the first cell.
    auto node = std::make_unique<SpriteNode>();
    // RunSelect adds a portrait only when something has changed, so the one for the starting
    // cursor position has to be queued here.
    node->picture = GetCharaGraphicCache()->GetPicture(0);
    node->gridIndex = 0;
    GetCharaGraphicCache()->AddHighlight(std::move(node));
    subState = kSelect;
    return 0;
}

// ---- One frame -----------------------------------------------------------------

TeamSelectScene::Word TeamSelectScene::ReadInput() const {
    const GameInfo* info = GetGameInfo();
    const int humans = HumanCount();
    Word w;
    // Seats from HumanCount() upwards read the keys of player 0. With two people, players 2 and 3
    // are both picked with keys[0].
    w.current = GetPlayerInput(info->keys[currentPlayer_ < humans ? currentPlayer_ & 3 : 0]);
    // The undo word comes from whoever made the last pick, not from whoever is to move. After
    // player 0 picks and the turn passes to player 1, it is still player 0's B that takes the pick
    // back.
    if (pickCount_ > 0) {
        const int last = pickHistory_[pickCount_ - 1];
        w.undo = GetPlayerInput(info->keys[last < humans ? last & 3 : 0]);
    }
    return w;
}

bool TeamSelectScene::MoveCursor(InputMask word) {
    bool moved = false;
    // Adding count before the remainder keeps the left and upper edges from going negative: slot 0
    // stepped left is (0 - 1 + 5) % 5 = 4. The four directions are tested separately, so a
    // diagonal press moves both ways in one frame.
    auto step = [&](InputMask bit, std::int16_t& value, int delta, int count) {
        if (!Edge(word, previousInput_, bit)) return;
        value = static_cast<std::int16_t>((value + delta + count) % count);
        PlayEffect(0);
        // Restarts the growth of the rating bars for the new character.
        framesSinceMove_ = 0;
        moved = true;
    };
    step(INPUT_LEFT, slot_, -1, 5);
    step(INPUT_RIGHT, slot_, 1, 5);
    step(INPUT_UP, group_, -1, 6);
    step(INPUT_DOWN, group_, 1, 6);
    return moved;
}

int TeamSelectScene::RunSelect() {
    // Until the frame is due, nothing is polled or drawn.
    if (!GetFrameTimer()->WaitFrame()) return 0;
    GetInputDevices()->Poll();
    if (EscapeHeld() || (pauseMenu_ && pauseMenu_->Update())) return 2;

    const GameInfo* info = GetGameInfo();
    const bool freeChoice = info->ruleFlags[0] != 0;
    const bool shared = info->ruleFlags[1] != 0;
    int result = 0;
    bool moved = false;

    // Read after Update has run, so a menu opened or closed in this frame already counts.
    const bool paused = pauseMenu_ && pauseMenu_->paused;
    if (paused) {
        // The press that closes the menu neither picks nor takes a pick back.
        previousInput_ = 0x90;
        previousUndoInput_ = 0xFF;
    } else if (!done_) {
        Word w = ReadInput();
        moved = MoveCursor(w.current);

        // Holding D alone for a second after the people are done fills every
        // remaining pick at random.
        if (humansDone_ && w.current == INPUT_D && previousInput_ == INPUT_D) {
            if (++holdCount_ >= 60 && !autoPick_) {
                // Nothing in this scene clears autoPick_ again: from here each unpaused frame
                // makes one random pick, and undo is shut off, until done_ stops the input.
                autoPick_ = 1;
                moved = true;
            }
        } else {
            holdCount_ = 0;
        }

        bool random = false;
        if (Edge(w.current, previousInput_, INPUT_D) || autoPick_) {
            // A random pick only moves the cursor; the commit below then treats it like a press of
            // A on that cell.
            RandomPick(shared);
            random = true;
            moved = true;
        }

        if (random || Edge(w.current, previousInput_, INPUT_A)) {
            const bool accepted = freeChoice ? CommitSingle(shared) : CommitGroup(shared);
            if (accepted) PlayEffect(1);
            // After an accepted pick the undo word is read from this picker's keys. Merging in
            // what is held now keeps a B already down with the pick from counting as a new press
            // in the next frame.
            w.undo |= w.current;
            // A deliberate pick of the hidden character reveals it: the portraits shown so far are
            // marked, and AddPortraitNode is made to run again. With exclusive picks it now finds
            // the cell owned and leaves out the camouflage.
            if (CursorCell() == kLastCell && !random && accepted) {
                if (SpriteNode* first = GetCharaGraphicCache()->Highlights()) first->MarkChain();
                PlayEffect(9);
                moved = true;
            }
        } else if (Edge(w.undo, previousUndoInput_, INPUT_B) && !autoPick_) {
            const int before = CursorCell();
            if (freeChoice)
                UndoSingle(shared);
            else
                UndoGroup();
            moved |= CursorCell() != before;
            // The turn has gone back to the player who pressed B. His held keys are stored as
            // already seen, so they do not act as fresh presses when his keys become the current
            // word.
            if (freeChoice) w.current |= w.undo;
        }
        previousInput_ = w.current;
        previousUndoInput_ = w.undo;
    }

    if (moved) AddPortraitNode(shared);

    // The closing frames wait while the menu is open, so that its quit can
    // still be confirmed.
    if (complete_ && !paused) {
        // Set in the same frame as the last pick, so no further input is read after it.
        done_ = 1;
        // The count is tested before it is raised: the first finished frame sees 0, and 12 is
        // returned on the thirty-first.
        if (completionFrames_ >= kCompletionFrames) result = 12;
        ++completionFrames_;
    }

    // Stops at 30 because DrawRatings turns each frame into 3 degrees, and 90 degrees is the full
    // bar.
    if (framesSinceMove_ < 30) ++framesSinceMove_;
    CharaGraphicCache* cache = GetCharaGraphicCache();
    cache->UpdateFading(CursorCell());
    cache->UpdateHighlights(CursorCell());

    Draw(freeChoice, shared);
    // A device failure takes precedence over the finished selection.
    return Present() == -1 ? -1 : result;
}

// ---- Picking -------------------------------------------------------------------

bool TeamSelectScene::HeldByTeam(int player, int roster) const {
    for (const CharaProfile& m : Team(player).members)
        if (m.rosterIndex == roster) return true;
    return false;
}

bool TeamSelectScene::HeldByAnyTeam(int roster) const {
    for (int p = 0; p < 4; ++p)
        if (HeldByTeam(p, roster)) return true;
    return false;
}

bool TeamSelectScene::AcceptableForRandom(int cell, bool shared) const {
    if (ProfileOf(cell).rosterIndex == -1) return false;
    // owner_ remembers only the latest taker. If players 0 and 2 both hold character 7, owner_[7]
    // is 2, which says nothing about player 0. Shared picks therefore search the current team
    // itself.
    return shared ? !HeldByTeam(currentPlayer_, cell) : owner_[cell] == -1;
}

void TeamSelectScene::RandomPick(bool shared) {
    for (int draw = 0; draw < kRandomDraws; ++draw) {
        const int slot = hm::rand() % 5;
        const int group = hm::rand() % 6;
        slot_ = static_cast<std::int16_t>(slot);
        group_ = static_cast<std::int16_t>(group);
        if (AcceptableForRandom(CursorCell(), shared)) return;
    }
    // Cells are tried in order, and the index is split back into its position: cell 17 is slot 2
    // of group 3. If none is acceptable, the cursor stays on the last draw and the commit decides.
    for (int cell = 0; cell < kCells; ++cell)
        if (AcceptableForRandom(cell, shared)) {
            slot_ = static_cast<std::int16_t>(cell % 5);
            group_ = static_cast<std::int16_t>(cell / 5);
            return;
        }
}

// Copies a fresh profile into the seat at full hit points, then records the owner and pushes the
// picker. Four teams of five make 20 pushes, which fit the 30 entries.
void TeamSelectScene::PlaceMember(int player, int member, int roster) {
    CharaProfile profile = ProfileOf(roster);
    profile.playerIndex = static_cast<std::int16_t>(player);
    profile.hitPoints = profile.maxHitPoints;
    Team(player).members[member] = profile;
    owner_[roster] = static_cast<std::int8_t>(player);
    if (pickCount_ < kCells) pickHistory_[pickCount_++] = static_cast<std::int8_t>(player);
}

// Pops the newest entry of pickHistory_ without looking at whose it is, so seats have to be
// emptied in the reverse order of picking. Just the two indices are reset; the other profile
// values stay in the seat.
void TeamSelectScene::EmptyMember(int player, int member) {
    CharaProfile& m = Team(player).members[member];
    // The owner is freed before rosterIndex is overwritten, since that index is the only link to
    // it.
    if (m.rosterIndex >= 0 && m.rosterIndex < kCells) owner_[m.rosterIndex] = -1;
    m.playerIndex = -1;
    m.rosterIndex = -1;
    if (pickCount_ > 0) --pickCount_;
}

// Only the cell under the cursor is checked, which can stand for its group because groups are
// placed whole. With group_ at 3, the team gets roster indices 15 to 19 in seats 0 to 4.
bool TeamSelectScene::CommitGroup(bool shared) {
    const int roster = ProfileOf(CursorCell()).rosterIndex;
    if (roster == -1 || (!shared && HeldByAnyTeam(roster))) return false;
    for (int m = 0; m < 5; ++m) PlaceMember(currentPlayer_, m, group_ * 5 + m);
    // currentPlayer_ stays at 3 after the last team, so drawing still has a valid player.
    if (currentPlayer_ >= 3)
        complete_ = 1;
    else
        ++currentPlayer_;
    return true;
}

bool TeamSelectScene::CommitSingle(bool shared) {
    const int roster = ProfileOf(CursorCell()).rosterIndex;
    if (roster == -1) return false;
    if (shared ? HeldByTeam(currentPlayer_, roster) : HeldByAnyTeam(roster)) return false;
    // The seat is filled before the order advances, because advancing changes both indices used
    // here.
    PlaceMember(currentPlayer_, memberIndex_ % teamSize_, roster);
    AdvanceSingleOrder(shared);
    return true;
}

void TeamSelectScene::AdvanceSingleOrder(bool shared) {
    const int humans = HumanCount();
    // Shared picks, and the computer seats after the people, go team by team: five seats for one
    // player, then the next.
    if (humansDone_ || shared) {
        if (++memberIndex_ >= teamSize_) {
            memberIndex_ = 0;
            ++currentPlayer_;
            if (currentPlayer_ >= humans) humansDone_ = 1;
            if (currentPlayer_ >= 4) {
                currentPlayer_ = 3;
                complete_ = 1;
            }
        }
        return;
    }
    // Alternating passes among the people: each pass ends where the next one
    // begins (0, 1, 2, 2, 1, 0, 0, 1, 2 ... for three).
    currentPlayer_ = static_cast<std::int16_t>(currentPlayer_ + (memberIndex_ % 2 == 0 ? 1 : -1));
    if (currentPlayer_ < 0 || currentPlayer_ >= humans) {
        ++memberIndex_;
        currentPlayer_ = static_cast<std::int16_t>(std::clamp(static_cast<int>(currentPlayer_), 0, humans - 1));
    }
    // Five passes end on an upward one, so the last picker is the highest person. With four people
    // that completes everything; otherwise the first computer seat starts at member 0.
    if (memberIndex_ >= teamSize_) {
        if (humans == 4 && currentPlayer_ == 3) {
            complete_ = 1;
        } else {
            humansDone_ = 1;
            currentPlayer_ = static_cast<std::int16_t>(humans);
            memberIndex_ = 0;
        }
    }
}

void TeamSelectScene::UndoGroup() {
    // Player 0 to move means that no group has been placed yet.
    if (currentPlayer_ == 0) return;
    --currentPlayer_;
    // Read before the seats are emptied, as EmptyMember overwrites it.
    const int first = Team(currentPlayer_).members[0].rosterIndex;
    for (int m = 0; m < 5; ++m) EmptyMember(currentPlayer_, m);
    if (first >= 0) {
        slot_ = 0;
        // The double 0.2 is slightly above one fifth, so multiples of five do not truncate too
        // low: 15 gives group 3.
        group_ = static_cast<std::int16_t>(hm::Trunc(first * 0.2));
    }
    PlayEffect(2);
}

void TeamSelectScene::UndoSingle(bool shared) {
    // This is the starting position, where there is no pick to take back.
    if (currentPlayer_ == 0 && memberIndex_ == 0) return;
    const int humans = HumanCount();
    if (shared || humansDone_) {
        if (--memberIndex_ < 0) {
            memberIndex_ = 4;
            currentPlayer_ = static_cast<std::int16_t>(std::max(0, currentPlayer_ - 1));
        }
        // Stepping back out of the first computer seat returns to the alternating order. With
        // three people, player 3 at member 0 becomes player 2 at member 4, who made the last pick
        // of the fifth pass.
        if (!shared && currentPlayer_ < humans) {
            humansDone_ = 0;
            memberIndex_ = 4;
            currentPlayer_ = static_cast<std::int16_t>(humans - 1);
        }
    } else {
        // The signs are opposite to those in AdvanceSingleOrder. For three people, player 2 in
        // pass 1 steps to 3, out of range, so it goes back to pass 0 and stays with player 2, the
        // one who picked last.
        currentPlayer_ = static_cast<std::int16_t>(currentPlayer_ + (memberIndex_ % 2 != 0 ? 1 : -1));
        if (currentPlayer_ < 0 || currentPlayer_ >= humans) {
            --memberIndex_;
            currentPlayer_ = static_cast<std::int16_t>(std::clamp(static_cast<int>(currentPlayer_), 0, humans - 1));
        }
    }
    memberIndex_ = static_cast<std::int16_t>(std::clamp(static_cast<int>(memberIndex_), 0, teamSize_ - 1));
    const int roster = Team(currentPlayer_).members[memberIndex_].rosterIndex;
    EmptyMember(currentPlayer_, memberIndex_);
    // Puts the cursor back on the character just freed, so it can be picked again at once.
    if (roster >= 0) {
        slot_ = static_cast<std::int16_t>(roster % 5);
        group_ = static_cast<std::int16_t>(hm::Trunc(roster * 0.2));
    }
    PlayEffect(2);
}

// Queues the portrait of the cursor cell. While the hidden character is free, two nodes are queued
// for its cell: its own picture at alpha 128, then the camouflage picture.
void TeamSelectScene::AddPortraitNode(bool shared) {
    CharaGraphicCache* cache = GetCharaGraphicCache();
    const int cell = CursorCell();
    auto node = std::make_unique<SpriteNode>();
    node->picture = cache->GetPicture(ProfileOf(cell).rosterIndex);
    node->gridIndex = static_cast<std::int16_t>(cell);
    const bool free = shared ? !HeldByTeam(currentPlayer_, cell) : owner_[cell] == -1;
    if (cell == kLastCell && free) {
        node->alpha = 128;
        node->target = 128;
        cache->AddHighlight(std::move(node));
        auto extra = std::make_unique<SpriteNode>();
        extra->picture = cache->GetExtra(0);
        extra->gridIndex = kLastCell;
        cache->AddHighlight(std::move(extra));
        return;
    }
    cache->AddHighlight(std::move(node));
}

// ---- Drawing -------------------------------------------------------------------

void TeamSelectScene::DrawRatings(const CharaProfile& profile) {
    SpriteRenderer* renderer = GetSpriteRenderer();
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    const SpriteCell& bar = sheets_[1].cells[3];
    // Follows a quarter sine wave: 10 frames after a move it is sin 30 degrees, about 48 px, and
    // after 30 frames about 96 px.
    const double grow = 96.0 * std::sin(3.0 * framesSinceMove_ * kDegToRad);
    for (int k = 0; k < 8; ++k) {
        const int rating = profile.ratings[k];
        // A worse rating is a shorter bar; an odd value in a profile never
        // gives a bar of negative width.
        const double width = grow - (rating >= 1 ? 16.0 * rating : 0.0);
        if (width <= 0.0) continue;
        const float w = static_cast<float>(width);
        const float x = 46.0f;
        const float y = 250.0f + 20.0f * k;
        // Ratings share a colour strip in pairs: k = 4 and k = 5 both use strip 2, 16 px down.
        const float sy = bar.y + 8.0f * (k / 2);
        DrawSheetSource(sheets_[1], bar.x, sy, w, bar.h, x, y);
        // The best rating is drawn a second time additively to make it glow. Alpha blending is
        // restored because the later draws count on it.
        if (rating == 0) {
            renderer->SetBlendMode(device, BLEND_ADD);
            DrawSheetSource(sheets_[1], bar.x, sy, w, bar.h, x, y);
            renderer->SetBlendMode(device, BLEND_ALPHA);
        }
    }
}

void TeamSelectScene::DrawHitPoints(int value) {
    value = std::clamp(value, 0, 999);
    const int digits[3] = {value / 100, value / 10 % 10, value % 10};
    bool leading = true;
    for (int i = 0; i < 3; ++i) {
        // Leading zeros are dropped but the last digit is not: 75 draws two digits, and 0 draws a
        // single 0.
        if (digits[i] != 0 || i == 2) leading = false;
        if (leading) continue;
        const float dx = 16.0f * digits[i];
        // The same value is drawn twice, 56 px apart.
        DrawSheetCell(sheets_[1], 4, dx, 0, 103.0f + 15.0f * i, 220);
        DrawSheetCell(sheets_[1], 4, dx, 0, 47.0f + 15.0f * i, 220);
    }
}

void TeamSelectScene::DrawGrid(bool shared) {
    DrawSheetCell(sheets_[6], 0, 0, 0, 357, 120);
    DrawSheetCell(sheets_[6], 1, 0, 0, 358, 120, 0x80FFFFFFu);
    // Every owner's mark first, then every chip over them.
    if (!shared)
        for (int cell = 0; cell < kCells; ++cell)
            if (owner_[cell] != -1)
                DrawSheetSource(sheets_[3], 52.0f * owner_[cell], 44, 52, 44, 368.0f + 52.0f * (cell % 5),
                                119.0f + 44.0f * (cell / 5));
    for (int cell = 0; cell < kCells; ++cell) {
        const int slot = cell % 5;
        const int group = cell / 5;
        const bool taken = shared ? HeldByTeam(currentPlayer_, cell) : owner_[cell] != -1;
        DrawSheetSource(sheets_[3], 52.0f * slot, 88.0f + 44.0f * group, 52, 44, 368.0f + 52.0f * slot,
                        120.0f + 44.0f * group, taken ? 0xFF606060u : kWhite);
    }
}

void TeamSelectScene::Draw(bool freeChoice, bool shared) {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    CharaGraphicCache* cache = GetCharaGraphicCache();
    BeginMenuScene(0xFF000000u);
    const int player = currentPlayer_ & 3;
    const int cell = CursorCell();

    // The background, the portraits over it, and its lower band over them.
    DrawSheetCell(sheets_[0], 0, 0, 0, 0, 0);
    cache->DrawFading();
    cache->DrawHighlights();
    // Redraws the same strip of the background in its own place, which hides the part of the
    // portraits that reaches below y 408.
    DrawSheetSource(sheets_[0], 0, 408, 640, 72, 0, 408);

    // The character under the cursor.
    DrawSheetCell(sheets_[1], 0, 97.0f * player, 0, 33, 198);
    DrawSheetCell(sheets_[1], 1, 0, 0, 11, 219);
    DrawSheetCell(sheets_[1], 2, 0, 0, 9, 244);
    const CharaProfile profile = ProfileOf(cell);
    DrawRatings(profile);
    DrawHitPoints(profile.maxHitPoints);
    DrawSheetCell(cards_[cell], 1, 0, 0, 82, 219, kWhite, 0.0f, DRAW_CENTER_X | DRAW_BOTTOM);
    DrawSheetCell(sheets_[4], 0, 152.0f * slot_, 40.0f * group_, 5, 108);

    // The four teams along the bottom.
    for (int p = 0; p < 4; ++p)
        for (int j = 0; j < 5; ++j) {
            DrawSheetCell(sheets_[2], 0, 28.0f * p, 0, 6.0f + 160.0f * p + 30.0f * j, 416);
            const int roster = Team(p).members[j].rosterIndex;
            // An emptied seat has -1 here and shows its frame alone.
            if (roster >= 0 && roster < kCells)
                DrawSheetCell(cards_[roster], 0, 0, 0, 7.0f + 160.0f * p + 30.0f * j, 417);
        }

    DrawGrid(shared);

    // The top bar: whose pick and which member.
    DrawSheetCell(sheets_[5], 0, 0, 0, 110, 49);
    DrawSheetCell(sheets_[5], 2, 92, 0, 111, 49);
    DrawSheetCell(sheets_[5], 1, 64, 0, 327, 49);
    // After completion memberIndex_ is no longer a seat: it is 5 when four people alternated and 0
    // when the last team was filled seat by seat. The digit is therefore fixed at 5, 64 px along
    // the strip.
    DrawSheetCell(sheets_[5], 1, complete_ ? 64.0f : 16.0f * memberIndex_, 0, 300, 49);
    DrawSheetCell(sheets_[5], 3, 73.0f * player, 0, 220, 46);

    renderer->SetTextureFilter(device, 0, 2);
    // The row highlight appears only when a pick takes the whole group.
    if (!freeChoice) DrawSheetCell(sheets_[6], 3, 0, 45.0f * player, 368, 120.0f + 44.0f * group_, 0xDEFFFFFFu);
    DrawSheetCell(sheets_[6], 2, 60.0f * player, 0, 394.0f + 52.0f * slot_, 142.0f + 44.0f * group_, 0xDEFFFFFFu,
                  0.0f, DRAW_CENTER_X | DRAW_CENTER_Y);
    renderer->SetTextureFilter(device, 0, 1);

    // Drawn last so that the menu covers the scene.
    if (pauseMenu_) pauseMenu_->Draw(true);
    device->EndScene();
}
