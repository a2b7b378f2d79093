/*
 * Draws the head-up display from the players' current state and does a few jobs around a match:
 * the music's shutdown, the pause menu's turn, and what a member keeps and recovers afterwards.
 * The drawing methods ask the player manager afresh on every call and place their pictures by
 * panel; the small pictures go through DrawGauge to the gauge sheet, and a missing sheet just
 * leaves its part out. DrawBoosts alone changes state here, advancing pulseTimers, so it has to
 * run once a frame for the burst icon to pulse at its proper pace.
 */
#include "match/play_scene.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/graphics_device.h"
#include "foundation/pack_file.h"
#include "foundation/scene_parts.h"
#include "foundation/sprite_renderer.h"
#include "foundation/stream_sound.h"
#include "foundation/texture_loader.h"
#include "match/player_manager.h"
#include "match/supply_items.h"
#include "platform/core/win32.h"

namespace {

constexpr float kPanelStep = 157.0f;
constexpr float kHudDepth = 1000.0f;
// Points in one full row of the hit-point gauge. A row w pixels wide thus gives w / 64 pixels to a
// point, and the four rows show 256 points at most; anything above looks the same as 256 or more.
constexpr int kGaugeCellPoints = 64;
// The destructor waits at most this many polls of 20 ms for the refill.
constexpr int kBusyPolls = 250;

// Gauge-sheet cells.
constexpr int kCellBoostIcon = 1;
constexpr int kCellHitPoints = 2;
// The cell covers the digit 0. The other digits are reached by moving its rectangle 9 pixels a
// step, and the signs lie at 90.
constexpr int kCellDigits = 3;
constexpr int kCellScorePlate = 4;
constexpr int kCellBoostLevel = 11;
constexpr int kCellBurst = 12;

float Panel(int i) { return kPanelStep * static_cast<float>(i); }

}  // namespace

PlayScene::PlayScene() = default;

PlayScene::~PlayScene() {
    hudSheets.reset();
    cardSheets.reset();
    chipSheet.reset();
    stateSheet.reset();
    pauseMenu.reset();
    if (bgm) {
        // The wait blocks the calling thread, but for no more than 250 times 20 ms, about five
        // seconds.
        for (int i = 0; i < kBusyPolls && bgm->busy.load(); ++i) Sleep(20);
        bgm->StopRewind();
        bgm.reset();
    }
}

// The member owns keptObject through a bare pointer, so pass the team's own member and not a copy,
// whose deletion would leave the original dangling. SetupMatch later hands the object to the
// player's record; FreeTeams deletes one that was never handed on.
void PlayScene::KeepCarried(PlayerRecord& record, CharaProfile& member) {
    std::unique_ptr<FieldObject> kept(record.TakeCarried());
    if (kept && kept->kind == 14) kept.reset();
    if (kept) KeepForNextMatch(*kept);
    delete member.keptObject;
    member.keptObject = kept.release();
}

bool PlayScene::UpdatePauseMenu() {
    if (pauseMenu->Update()) return true;
    // This runs after every update that did not quit, whether or not the menu closed; players
    // whose entry is zero are passed over there.
    GetPlayerManager()->HoldBackMenuPresses(pauseMenu->closingPress);
    return false;
}

void PlayScene::CountUp(std::int16_t& counter) {
    if (counter < INT16_MAX) ++counter;
}

void PlayScene::LoadSheet(SpriteSheet& sheet, const char* name, D3DCOLOR colourKey, const SpriteCell* cells,
                          int count) {
    ::LoadSheet(sheet, "data\\image.vuk", name, colourKey, cells, count);
}

// A negative width means the cell's own width. Only the cell index is checked: dx and dy are taken
// as given, so the caller must keep the moved rectangle inside the texture. The digit 7, for
// instance, is the digit cell with dx 63.
void PlayScene::DrawGauge(int cell, float dx, float dy, float x, float y, float z, D3DCOLOR colour, float width) {
    if (!hudSheets) return;
    const SpriteSheet& sheet = hudSheets[1];
    // A sheet left without its picture draws nothing rather than a white quad.
    if (!sheet.texture || !sheet.cells || cell < 0 || cell >= sheet.cellCount) return;
    const SpriteCell& c = sheet.cells[cell];
    const SpriteSource source{c.x + dx, c.y + dy, width < 0 ? c.w : width, c.h, colour, sheet.width, sheet.height};
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, source, sheet.texture, x, y, z, nullptr, 0);
}

void PlayScene::DrawFrame() {
    if (!hudSheets) return;
    const SpriteSheet& sheet = hudSheets[0];
    if (!sheet.texture || !sheet.cells || sheet.cellCount < 1) return;
    const SpriteCell& c = sheet.cells[0];
    const SpriteSource source{c.x, c.y, c.w, c.h, 0xFFFFFFFF, sheet.width, sheet.height};
    GetSpriteRenderer()->DrawSprite(GetGraphicsDevice()->device, source, sheet.texture, 0, 0, kHudDepth, nullptr, 0);
}

void PlayScene::RecoverMember(TeamRecord& team, int m) {
    if (m < 0 || m >= 5) return;
    CharaProfile& member = team.members[m];
    int amount = m == team.activeMember ? 16 : 32;
    if (member.rosterIndex == 15 || member.rosterIndex == 16) amount += 16;
    // The sum is compared as an int before it is narrowed. With 90 of 100 points and an amount of
    // 16, 106 is not below 100, so the member gets exactly 100; with 120 of 100 neither branch
    // applies and nothing is cut.
    if (member.hitPoints + amount < member.maxHitPoints)
        member.hitPoints = static_cast<std::int16_t>(member.hitPoints + amount);
    else if (member.hitPoints < member.maxHitPoints)
        member.hitPoints = member.maxHitPoints;
}

void PlayScene::DrawCards() {
    if (!cardSheets) return;
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    for (int i = 0; i < 4; ++i) {
        const SpriteSheet& sheet = cardSheets[i];
        if (!sheet.texture || !sheet.cells || sheet.cellCount < 1) continue;
        const SpriteCell& c = sheet.cells[0];
        const SpriteSource source{c.x, c.y, c.w, c.h, 0xFFFFFFFF, sheet.width, sheet.height};
        GetSpriteRenderer()->DrawSprite(device, source, sheet.texture, Panel(i) + 17, 417, kHudDepth, nullptr, 0);
    }
}

void PlayScene::DrawScores(bool showGains) {
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < 4; ++i) {
        MotionState s{};
        manager->GetState(&s, i);
        const float p = Panel(i);
        DrawGauge(kCellScorePlate, 0, 0, p + 134, 459, kHudDepth);

        // Five digits of |v|, leading zeros left out but the last.
        const int v = s.matchPoints;
        int magnitude = std::abs(v) % 100000;
        int digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = magnitude % 10;
            magnitude /= 10;
        }
        // Starting from the last digit makes a score of 0 show one zero. For -1205 the digits are
        // 0 1 2 0 5, so first is 1: the number begins at p + 94 and the minus sign stands one
        // digit before it, at p + 85.
        int first = 4;
        for (int k = 0; k < 4; ++k)
            if (digits[k] != 0) {
                first = k;
                break;
            }
        for (int k = first; k < 5; ++k)
            DrawGauge(kCellDigits, 9.0f * digits[k], 0, p + 85 + 9 * k, 460, kHudDepth);
        if (v < 0) DrawGauge(kCellDigits, 90, 0, p + 85 + 9 * first - 9, 460, kHudDepth);

        if (!showGains || s.pointsShown == 0) continue;
        const int shown = s.pointsShown;
        // The sign lies at the digits' depth: at the far depth it would sink
        // under the race's frame, which is drawn with depth writes on.
        DrawGauge(kCellDigits, 90, shown > 0 ? 11.0f : 22.0f, p + 64, 460, kHudDepth);
        const int rest = std::abs(shown) % 1000;
        const int gain[3] = {rest / 100, rest / 10 % 10, rest % 10};
        float x = p + 73;
        bool leading = true;
        for (int k = 0; k < 3; ++k) {
            // Leading zeros take no room, so the gain stays packed against its sign: 45 puts the 4
            // at p + 73 and the 5 at p + 82. A zero after the first drawn digit is kept, as in
            // 105.
            if (leading && gain[k] == 0) continue;
            leading = false;
            DrawGauge(kCellDigits, 9.0f * gain[k], 0, x, 460, kHudDepth);
            x += 9;
        }
    }
}

void PlayScene::DrawBoosts() {
    PlayerManager* manager = GetPlayerManager();
    MotionState states[4] = {};
    bool shown[4];
    for (int i = 0; i < 4; ++i) {
        manager->GetState(&states[i], i);
        // A player out of play keeps its icons as long as its place is still 0.
        shown[i] = states[i].inPlay || states[i].place == 0;
    }
    auto boosts = [](const MotionState& s, int k) {
        const std::int16_t b[4] = {s.boostAttack, s.boostThrow, s.boostSpeed, s.boostDefence};
        return b[k];
    };
    for (int i = 0; i < 4; ++i) {
        if (!shown[i]) continue;
        // The column in the texture follows the boost and the row follows the player: the rows
        // begin 0, 20, 39 and 59 pixels below the cell's own top.
        for (int k = 0; k < 4; ++k)
            if (boosts(states[i], k) != 0)
                DrawGauge(kCellBoostIcon, 27.0f * k, 20.0f * i - (i >= 2 ? 1.0f : 0.0f), Panel(i) + 50 + 27 * k, 443,
                          kHudDepth);
    }
    for (int i = 0; i < 4; ++i) {
        if (!shown[i]) continue;
        for (int k = 0; k < 4; ++k) {
            const int b = boosts(states[i], k);
            // A boost of 1 or below zero shows its icon without a level. Level 2 moves the
            // rectangle by 5 and level 3 by 10.
            if (b >= 2) DrawGauge(kCellBoostLevel, 5.0f * b - 5, 0, Panel(i) + 67 + 27 * k, 450, kHudDepth);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const CharaBehaviour* behaviour = manager->GetBehaviour(i);
        const int c = behaviour ? behaviour->burstCounter : 0;
        std::int16_t& t = pulseTimers[i];
        if (c == 0) {
            // Starting over from 0 lets the next burst fade in from nothing.
            t = 0;
            continue;
        }
        if (!shown[i]) continue;
        // Opacity climbs by 3 a frame, reaches 255 at t = 85 and holds to 90, then falls by 5 a
        // frame to nothing at 141. The icon stays invisible until the timer wraps at 180.
        const int alpha = t < 90 ? std::min(3 * t, 255) : std::max(0, 5 * (141 - t));
        DrawGauge(kCellBurst, 0, c > 1 ? 32.0f : 0.0f, Panel(i) + 43, 436, kHudDepth,
                  static_cast<D3DCOLOR>(alpha) << 24 | 0x00FFFFFF);
        t = static_cast<std::int16_t>(t + 1 >= 180 ? 0 : t + 1);
    }
}

void PlayScene::DrawHitPoints() {
    if (!hudSheets) return;
    const SpriteSheet& gauge = hudSheets[1];
    if (!gauge.cells || gauge.cellCount <= kCellHitPoints) return;
    const float w = gauge.cells[kCellHitPoints].w;
    const float h = gauge.cells[kCellHitPoints].h;
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < 4; ++i) {
        PlayerRecord* record = manager->GetRecord(i);
        if (!record || !record->state.inPlay) continue;
        const float hp = record->state.hitPoints;
        const float p = Panel(i);

        // Row and offset remember where the fill ended, in gauge pixels, because the trail below
        // continues from there.
        int row = 0;
        float offset = 0;
        for (int r = 0; r < 4; ++r) {
            const float s = 3.0f * r;
            row = r;
            // The comparison is strict, so exactly 64 points make one row of full width and no
            // empty second one. With 150 points rows 0 and 1 are full, and row 2 holds the
            // remaining 22, drawn 22 w / 64 wide.
            const bool full = static_cast<float>(r + 1) < hp / kGaugeCellPoints;
            float fill = w;
            float dx = 100;
            if (!full) {
                const float rem = hp - static_cast<float>(kGaugeCellPoints * r);
                dx = 0;
                if (r == 0 && rem < 1) {
                    offset = 0;
                    break;
                }
                fill = std::max(1.0f, rem * w / kGaugeCellPoints);
            }
            // The black bed is two pixels larger than the fill each way, leaving a one-pixel
            // border around it; the translucent one lies a pixel further up and left.
            renderer->DrawRect(device, p + 47 + s, 420 + s, fill + 2, h + 2, 0x62000000, kHudDepth);
            renderer->DrawRect(device, p + 48 + s, 421 + s, fill + 2, h + 2, 0xFF000000, kHudDepth);
            DrawGauge(kCellHitPoints, dx, 11.0f * r, p + 49 + s, 422 + s, kHudDepth, 0xFFFFFFFF, fill);
            offset = fill;
            if (!full) break;
        }

        // The trail, newest segment first, from the end of the fill on; a
        // segment longer than what is left of a row goes on in the next.
        // Nothing is laid beyond the fourth row.
        for (auto it = record->gaugeTrail.rbegin(); it != record->gaugeTrail.rend() && row < 4; ++it) {
            const D3DCOLOR colour = it->shade ? 0xC0808080 : 0xC0505050;
            // The same distance moves both the texture rectangle and the place on the screen, so a
            // trail piece shows the part of the gauge picture that belongs there.
            auto lay = [&](float from, float length) {
                const float s = 3.0f * row;
                DrawGauge(kCellHitPoints, from, 11.0f * row, p + 49 + s + from, 422 + s, kHudDepth, colour, length);
            };
            float amount = it->amount;
            while (row < 4) {
                const float length = amount * w / kGaugeCellPoints;
                if (length <= 0) break;
                if (offset + length <= w) {
                    lay(offset, length);
                    offset += length;
                    break;
                }
                // Take w = 64, 40 points left and a segment of 30: 24 pixels fill up the first row
                // and the other 6 open the second, where the next segment then starts at offset 6.
                lay(offset, w - offset);
                const float rest = length - (w - offset);
                ++row;
                offset = 0;
                if (row >= 4) break;
                if (rest <= w) {
                    lay(0, rest);
                    offset = rest;
                    break;
                }
                amount -= kGaugeCellPoints;
            }
        }
    }
}
