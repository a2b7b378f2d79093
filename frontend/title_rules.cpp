// The title's mode page (rule flags) and rules page (the two events).
#include "foundation/game_info.h"
#include "foundation/input_devices.h"
#include "foundation/sound_effect_bank.h"
#include "frontend/title_scene.h"

namespace {

// The programme block of the game-wide record, edited as one copy.
struct Programme {
    // RunRulesPage edits entries 0 and 1, one for each event, and writes 6 or 9. The other two
    // travel through the copy unchanged.
    std::int16_t eventScene[4];
    // Entries 0 and 1 belong to the two events and wrap within 1 to 9 on the rules page; the third
    // is carried along untouched.
    std::int16_t eventMatches[3];
    std::uint8_t ruleFlags[4];
};

// Both pages take a new copy each frame, so an edit lasts beyond the frame only if WriteProgramme
// puts it back.
Programme CopyProgramme() {
    const GameInfo* info = GetGameInfo();
    Programme p{};
    for (int i = 0; i < 4; ++i) p.eventScene[i] = info->eventScene[i];
    for (int i = 0; i < 3; ++i) p.eventMatches[i] = info->eventMatches[i];
    for (int i = 0; i < 4; ++i) p.ruleFlags[i] = info->ruleFlags[i];
    return p;
}

// Stores the whole block, unedited entries included, which is why the copy passed in must come
// from the same frame.
void WriteProgramme(const Programme& p) {
    GameInfo* info = GetGameInfo();
    for (int i = 0; i < 4; ++i) info->eventScene[i] = p.eventScene[i];
    for (int i = 0; i < 3; ++i) info->eventMatches[i] = p.eventMatches[i];
    for (int i = 0; i < 4; ++i) info->ruleFlags[i] = p.ruleFlags[i];
}

}  // namespace

// Rows 0 to 3 toggle the flags, row 4 sets a fixed choice and row 5 opens the rules page. Edits
// reach the game info at once, so going back with B undoes nothing.
int TitleScene::RunModePage() {
    if (!BeginFrame()) return 0;
    Programme programme = CopyProgramme();
    const std::uint16_t word = MenuInput();
    StepCursor(word, INPUT_UP, INPUT_DOWN, modeCursor_, 6);
    // Each flag has two states, so left and right do the same, and both pressed in one frame still
    // toggle it once.
    if (modeCursor_ >= 0 && modeCursor_ <= 3 && (Edge(word, INPUT_LEFT) || Edge(word, INPUT_RIGHT))) {
        std::uint8_t& flag = programme.ruleFlags[modeCursor_];
        flag = flag == 0 ? 1 : 0;
        WriteProgramme(programme);
        PlayEffect(0);
    }
    if (Edge(word, INPUT_A)) {
        if (modeCursor_ == 4) {
            // Writes the set 0, 0, 1, 0 whatever the flags held before.
            programme.ruleFlags[0] = 0;
            programme.ruleFlags[1] = 0;
            programme.ruleFlags[2] = 1;
            programme.ruleFlags[3] = 0;
            WriteProgramme(programme);
            PlayEffect(1);
        } else if (modeCursor_ == 5) {
            subState = kRulesPage;
            PlayEffect(1);
        }
    }
    // Tested after A, so if both are new in one frame, going back wins over opening the rules
    // page.
    if (Edge(word, INPUT_B)) {
        subState = kPlayerCount;
        PlayEffect(2);
    }
    // The pages share this member: the A that opens the next page is already recorded here and
    // does not act there as a new press.
    previousInput_ = word;

    BeginDraw(0xFF000000u);
    DrawSheet(0, 0, 0);
    DrawCell(2, 0, 60);
    for (float y : {190.0f, 215.0f, 240.0f, 265.0f, 310.0f, 355.0f}) DrawCell(0, 0, y);
    DrawCell(41, 55, 77);
    for (int k = 0; k < 4; ++k) DrawSource(2, 1, 624.0f + 20.0f * k, 310, 18, 110, 191.0f + 25.0f * k);
    DrawSource(2, 1, 704, 310, 18, 110, 311);
    DrawSource(2, 1, 724, 310, 18, 110, 356);
    for (int k = 0; k < 4; ++k) {
        const float y = 191.0f + 25.0f * k;
        // Read from the local copy, so a toggle made earlier in this frame already shows.
        const int v = programme.ruleFlags[k] != 0 ? 1 : 0;
        DrawCell(38, 335, y);
        // Source and target shift together over cell 38: a set flag reads from x 380 and draws at
        // x 403, a clear one reads from 312 and draws at 335.
        DrawSource(2, 312.0f + 68.0f * v, 441, 68, 18, 335.0f + 68.0f * v, y);
    }
    static constexpr float kMarkY[6] = {184, 209, 234, 259, 304, 349};
    if (modeCursor_ >= 0 && modeCursor_ <= 5) DrawCell(9, 83, kMarkY[modeCursor_]);
    return EndDraw();
}

// Works on two levels. With rulesField_ at -1 the cursor moves over four rows; at 0 or 1 the row
// stays fixed and the kind or the match count of that event is edited. The return value is 0 while
// the page goes on, 3 when row 3 is confirmed and -1 when EndDraw reports -1.
int TitleScene::RunRulesPage() {
    if (!BeginFrame()) return 0;
    Programme programme = CopyProgramme();
    const std::uint16_t word = MenuInput();
    int result = 0;
    if (rulesField_ == -1) {
        StepCursor(word, INPUT_UP, INPUT_DOWN, rulesRow_, 4);
    } else if (rulesRow_ == 0 || rulesRow_ == 1) {
        StepCursor(word, INPUT_UP, INPUT_DOWN, rulesField_, 2);
        const bool left = Edge(word, INPUT_LEFT);
        if (left || Edge(word, INPUT_RIGHT)) {
            if (rulesField_ == 0) {
                std::int16_t& kind = programme.eventScene[rulesRow_];
                // Anything other than 6 becomes 6, so both directions swap 6 and 9, and one press
                // replaces a stray value.
                kind = kind == 6 ? 9 : 6;
            } else {
                std::int16_t& count = programme.eventMatches[rulesRow_];
                if (left) {
                    count = static_cast<std::int16_t>(count - 1);
                    // Left from 1 gives 0 and wraps to 9; right from 9 gives 10 and wraps to 1.
                    if (count < 1) count = 9;
                } else {
                    count = static_cast<std::int16_t>(count + 1);
                    if (count > 9) count = 1;
                }
            }
            WriteProgramme(programme);
            PlayEffect(0);
        }
    }
    if (Edge(word, INPUT_A)) {
        switch (rulesRow_) {
            case 0:
            case 1:
                // A opens the row at its first field and, pressed again, closes it. Values were
                // stored as they changed, so closing has nothing to save.
                rulesField_ = rulesField_ == -1 ? 0 : -1;
                PlayEffect(1);
                break;
            case 2:
                programme.eventScene[0] = 6;
                programme.eventScene[1] = 9;
                programme.eventMatches[0] = 3;
                programme.eventMatches[1] = 5;
                WriteProgramme(programme);
                PlayEffect(1);
                break;
            case 3:
                // Kept until the end of the method so that this last frame is still drawn.
                result = 3;
                PlayEffect(1);
                GetSoundEffectBank()->FreeVoices();
                break;
            default: break;
        }
    }
    // B goes back one level: out of the fields first, then to the mode page, with the row reset
    // for the next visit.
    if (Edge(word, INPUT_B)) {
        if (rulesField_ == -1) {
            subState = kModePage;
            rulesRow_ = 0;
        } else {
            rulesField_ = -1;
        }
        PlayEffect(2);
    }
    previousInput_ = word;

    BeginDraw(0xFF000000u);
    DrawSheet(0, 0, 0);
    DrawCell(2, 0, 60);
    DrawCell(0, 0, 357);
    DrawCell(48, 0, 169);
    DrawCell(48, 0, 252);
    DrawCell(47, 0, 392);
    DrawCell(49, 55, 77);
    DrawCell(51, 274, 179);
    DrawCell(51, 274, 262);
    DrawCell(50, 130, 179);
    DrawPart(50, 0, 23, 130, 262);
    DrawCell(53, 110, 357);
    DrawCell(52, 286, 393);
    for (int e = 0; e < 2; ++e) {
        const float dy = 83.0f * e;
        // Kind 9 takes the picture 60 further right in the sheet; other values show the first one.
        DrawPart(54, 0, programme.eventScene[e] == 9 ? 60.0f : 0.0f, 371, 178 + dy);
        int n = programme.eventMatches[e];
        if (n < 1 || n > 9) n = 1;  // a count outside 1..9 has no picture
        // The count pictures are 20 apart, so a count of 5 starts 80 into the cell.
        DrawPart(55, 0, 20.0f * (n - 1), 414, 197 + dy);
    }
    if (rulesField_ != -1 && (rulesRow_ == 0 || rulesRow_ == 1)) {
        const float rowDy = 83.0f * rulesRow_;
        const bool kind = rulesField_ == 0;
        const float y = (kind ? 178.0f : 197.0f) + rowDy;
        // The left piece follows the field, at 354 or 397, while the right one, 14 further on in
        // the sheet, stays at 461.
        DrawCell(56, kind ? 354.0f : 397.0f, y);
        DrawPart(56, 14, 0, 461, y);
        DrawCell(9, 246, (kind ? 172.0f : 190.0f) + rowDy);
    } else {
        static constexpr float kMark[4][2] = {{101, 176}, {101, 259}, {82, 352}, {255, 393}};
        if (rulesRow_ >= 0 && rulesRow_ <= 3) DrawCell(9, kMark[rulesRow_][0], kMark[rulesRow_][1]);
    }
    const int presented = EndDraw();
    // A -1 from EndDraw takes precedence over a confirmed result.
    return presented == -1 ? -1 : result;
}
