/*
 * Turns the fresh button presses of four players into menu state and draws that state. Update
 * handles the pause toggle first, then the owner's direction buttons, B and A; last it notes which
 * presses closed the menu and stores the input words for the next call to compare against. Draw
 * changes nothing and shows what Update left in paused, confirming and the two choices.
 */
#include "match/pause_menu.h"

#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/scene_parts.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"

namespace {

// Draw picks the cells by their number here, so their order is tied to the literals there.
constexpr SheetCell kCells[10] = {
    {1, 1, 310, 58},    // title
    {0, 221, 640, 56},  // band behind the title
    {0, 281, 640, 22},  // band behind a line
    {1, 141, 310, 18},  // resume
    {1, 161, 310, 18},  // quit
    {1, 201, 310, 18},  // the two answers
    {1, 61, 310, 18},   // resume highlighted
    {1, 81, 310, 18},   // quit highlighted
    {1, 101, 310, 18},  // the confirmation question
    {1, 121, 155, 18},  // the answer highlight
};
constexpr float kDepth = 1000.0f;
constexpr int kCentred = DRAW_CENTER_X | DRAW_CENTER_Y;

void Sound(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

}  // namespace

PauseMenu::PauseMenu() = default;

PauseMenu::~PauseMenu() {
    if (sheet) sheet->Release();
}

void PauseMenu::Load() {
    sheet = std::make_unique<SpriteSheet>();
    LoadSheet(*sheet, "data\\image.vuk", "pausemenu.bmp", 0, kCells, 10);
}

bool PauseMenu::Update() {
    const GameInfo* info = GetGameInfo();
    InputMask words[4];
    for (int i = 0; i < 4; ++i) {
        words[i] = GetPlayerInput(info->keys[i]);
        closingPress[i] = 0;
    }
    InputMask closedWith = 0;  // the buttons of the presses that closed the menu in this call

    // One toggle a call: players who share the pause key (as the first
    // start binds the keyboard) press it in the same call, and the owner's
    // press that closes the menu must not let the next player open it again.
    for (int i = 0; i < 4; ++i) {
        if (!Edge(words[i], previousInput[i], INPUT_PAUSE)) continue;
        // Skips rather than stops, so an owner with a higher number is still reached: with owner
        // 2, presses by players 0 and 2 in one call pass over 0 and close on 2.
        if (paused && i != ownerPlayer) continue;
        if (paused) closedWith |= INPUT_PAUSE;
        choice = 0;
        confirmChoice = 0;
        ownerPlayer = static_cast<std::int16_t>(i);
        paused = paused ? 0 : 1;
        confirming = 0;
        Sound(1);
        break;
    }

    if (paused) {
        const int owner = ownerPlayer & 3;
        const InputMask word = words[owner];
        const InputMask previous = previousInput[owner];
        if (confirming) {
            if (Edge(word, previous, INPUT_LEFT)) {
                confirmChoice = 0;
                Sound(0);
            }
            if (Edge(word, previous, INPUT_RIGHT)) {
                confirmChoice = 1;
                Sound(0);
            }
        } else {
            if (Edge(word, previous, INPUT_UP)) {
                choice = 0;
                Sound(0);
            }
            if (Edge(word, previous, INPUT_DOWN)) {
                choice = 1;
                Sound(0);
            }
        }
        // B comes before A, so both pressed together in the question do not quit: B clears
        // confirming, and A then finds choice still 1 and asks again.
        if (Edge(word, previous, INPUT_B)) {
            if (confirming) {
                confirming = 0;
            } else {
                paused = 0;
                closedWith |= INPUT_B;
            }
            Sound(2);
        }
        if (Edge(word, previous, INPUT_A)) {
            Sound(1);
            if (confirming) {
                // Leaves before the loop below, so paused stays set and previousInput keeps the
                // words of the call before.
                if (confirmChoice == 1) return true;
                confirming = 0;
            } else if (choice == 1) {
                confirming = 1;
            } else {
                paused = 0;
                closedWith |= INPUT_A;
            }
        }
    }

    for (int i = 0; i < 4; ++i) {
        // Has to read previousInput before the next line overwrites it. closedWith is 0 unless
        // this call closed the menu, so a menu that was already shut notes nothing.
        if (!paused) closingPress[i] = static_cast<InputMask>(words[i] & ~previousInput[i] & closedWith);
        previousInput[i] = words[i];
    }
    return false;
}

void PauseMenu::Draw(bool fullScreen) {
    if (!paused) return;
    // The two heights differ by 72, so half of that, 36, keeps the rows equally far from the
    // middle of the darkened area.
    const float c = fullScreen ? 36.0f : 0.0f;
    const float h = fullScreen ? 480.0f : 408.0f;
    GetSpriteRenderer()->DrawRect(GetGraphicsDevice()->device, 0, 0, 640, h, 0x80000000u, kDepth);
    if (!sheet) return;
    const SpriteSheet& s = *sheet;
    const D3DCOLOR white = 0xFFFFFFFFu;
    DrawSheetCell(s, 1, 0, 0, 320, c + 165, white, kDepth, kCentred);
    DrawSheetCell(s, 2, 0, 0, 320, c + 230, white, kDepth, kCentred);
    DrawSheetCell(s, 2, 0, 0, 320, c + 255, white, kDepth, kCentred);
    DrawSheetCell(s, 0, 0, 0, 320, c + 165, white, kDepth, kCentred);
    if (confirming) {
        DrawSheetCell(s, 8, 0, 0, 320, c + 230, white, kDepth, kCentred);
        DrawSheetCell(s, 5, 0, 0, 320, c + 255, white, kDepth, kCentred);
        // The answers are 310 wide around 320, so they start at 165 and each half takes 155:
        // choice 0 puts the highlight's left edge at 165, choice 1 at 320.
        const float shift = 155.0f * confirmChoice;
        DrawSheetCell(s, 9, shift, 0, 165 + shift, c + 255, white, kDepth, DRAW_CENTER_Y);
    } else {
        DrawSheetCell(s, 3, 0, 0, 320, c + 230, white, kDepth, kCentred);
        DrawSheetCell(s, 4, 0, 0, 320, c + 255, white, kDepth, kCentred);
        if (choice == 1)
            DrawSheetCell(s, 7, 0, 0, 320, c + 255, white, kDepth, kCentred);
        else
            DrawSheetCell(s, 6, 0, 0, 320, c + 230, white, kDepth, kCentred);
    }
}
