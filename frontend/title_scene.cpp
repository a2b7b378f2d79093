// The title scene: loading, the intro, the main menu and the player-count page.
#include "frontend/title_scene.h"

#include <algorithm>
#include <cstring>

#include "foundation/app_window.h"
#include "foundation/frame_timer.h"
#include "foundation/text_tex_maker.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/pack_file.h"
#include "foundation/scene_parts.h"
#include "foundation/sprite_sheet.h"
#include "foundation/texture_loader.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "foundation/stream_sound.h"
#include "frontend/chara_graphic_cache.h"
#include "platform/core/crt.h"

namespace {

constexpr char kImagePack[] = "data\\image.vuk";
constexpr char kSoundPack[] = "data\\Sound.vuk";
// How long the intro's end keeps asking the music to start before it gives up.
constexpr int kMusicStartTries = 50;

// A source rectangle in pixels. The pages address cells by their index in kParts, so inserting one
// in the middle would shift the pictures of all that follow.
struct Cell {
    float x, y, w, h;
};

// Cells of "titleparts.bmp".
constexpr Cell kParts[61] = {
    {0, 481, 640, 20},    {0, 502, 640, 20},    {0, 543, 640, 60},    {312, 321, 310, 26},
    {1, 1, 310, 18},      {1, 21, 310, 18},     {1, 41, 310, 18},     {1, 61, 310, 18},
    {1, 81, 310, 18},     {312, 376, 31, 31},   {1, 321, 310, 18},    {1, 341, 310, 18},
    {1, 361, 310, 18},    {1, 381, 310, 18},    {1, 401, 310, 18},    {1, 101, 310, 18},
    {1, 141, 310, 18},    {1, 161, 310, 18},    {1, 301, 310, 18},    {1, 201, 310, 18},
    {1, 181, 310, 18},    {1, 241, 310, 18},    {1, 221, 310, 18},    {1, 281, 310, 18},
    {1, 261, 310, 18},    {1, 421, 310, 18},    {1, 441, 310, 18},    {1, 461, 310, 18},
    {312, 349, 310, 26},  {312, 21, 310, 18},   {312, 1, 310, 18},    {312, 61, 310, 18},
    {312, 41, 310, 18},   {312, 81, 310, 18},   {312, 261, 310, 18},  {312, 281, 327, 18},
    {312, 301, 310, 18},  {312, 421, 310, 18},  {312, 461, 310, 18},  {312, 441, 70, 18},
    {1, 604, 310, 18},    {312, 604, 310, 26},  {1, 624, 310, 18},    {1, 744, 638, 18},
    {0, 1796, 208, 49},   {0, 1844, 208, 21},   {0, 1864, 208, 16},   {0, 1700, 640, 32},
    {0, 1734, 640, 60},   {312, 688, 327, 26},  {312, 1120, 327, 23}, {312, 764, 327, 37},
    {1, 1164, 57, 29},    {312, 820, 328, 18},  {312, 840, 83, 18},   {312, 920, 38, 18},
    {396, 840, 13, 18},   {617, 840, 22, 13},   {617, 855, 22, 13},   {622, 870, 11, 13},
    {629, 1020, 4, 13},
};

struct SheetInfo {
    const char* picture;
    D3DCOLOR colourKey;
};
// The position here is the sheet number given to DrawSource. Load and DrawPart both rely on the
// parts picture being number 2.
constexpr SheetInfo kSheets[3] = {
    {"title.bmp", 0xFF000000},
    {"titlelogo.bmp", 0},
    {"titleparts.bmp", 0},
};

}  // namespace

// Sets up the bindings that MenuInput adds for everyone, so the menus can be worked whatever the
// players have configured. Pictures and sound wait for Load.
TitleScene::TitleScene() {
    subState = kLoad;
    menuKeys_.device = 0;
    menuKeys_.padIndex = 0;
    menuKeys_.keyUp = 0xC8;
    menuKeys_.keyDown = 0xD0;
    menuKeys_.keyLeft = 0xCB;
    menuKeys_.keyRight = 0xCD;
    menuKeys_.keyA = 0x1C;
    menuKeys_.keyB = 0x0E;
    menuKeys_.keyC = 0x36;
    menuKeys_.keyD = 0x9D;
    menuKeys_.keyPause = 0;
}

// The sheets are released one by one before their array goes, and the stream is handed over to
// ReleaseStream. If Load never ran, sheets_ is null and the loop is skipped.
TitleScene::~TitleScene() {
    for (int p = 0; p < kPlayers; ++p) ReleasePlayerTexts(p);
    if (sheets_)
        for (int i = 0; i < sheetCount_; ++i) sheets_[i].Release();
    sheets_.reset();
    ReleaseStream(music_.release());
}

// Runs the current page once. A page that changes subState still finishes its own frame, and the
// new page starts with the next call.
int TitleScene::Run() {
    switch (subState) {
        case kLoad: return Load();
        case kIntro: return RunIntro();
        case kMenu: return RunMenu();
        case kPlayerCount: return RunPlayerCount();
        case kModePage: return RunModePage();
        case kRulesPage: return RunRulesPage();
        case kKeyConfig: return RunKeyConfig();
        case kOptions: return RunOptions();
        default: return 0;
    }
}

// Gives a borrowed pointer, null for an index out of range or an empty slot; the scene keeps
// ownership.
const GlyphTex* TitleScene::PlayerText(int player, int item) const {
    if (player < 0 || player >= kPlayers || item < 0 || item >= kPlayerTexts) return nullptr;
    return texts_[player][item].get();
}

// ---- Loading -----------------------------------------------------------------

int TitleScene::Load() {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;

    // 1. The three pictures.
    sheetCount_ = 3;
    sheets_ = std::make_unique<SpriteSheet[]>(3);
    for (int i = 0; i < 3; ++i) {
        SpriteSheet& sheet = sheets_[i];
        // Holds the file's bytes for this pass only, so the texture has to be made before the pass
        // ends.
        std::unique_ptr<BYTE[]> owned;
        PackFile pack;
        const int size = static_cast<int>(pack.Load(kImagePack, kSheets[i].picture, owned));
        const int cells = i == 2 ? 61 : 1;
        // Rectangles are set up even if the picture cannot be loaded, so a missing file leaves a
        // sheet without a texture and loading goes on.
        sheet.AllocRects(cells);
        if (size > 0) {
            ::TexMemOpen(device, owned.get(), static_cast<UINT>(size), &sheet.texture, kSheets[i].colourKey,
                         nullptr, 0, 0);
            if (sheet.texture) sheet.QuerySize();
        }
        if (i == 2) {
            for (int c = 0; c < 61; ++c) sheet.SetRect(kParts[c].x, kParts[c].y, kParts[c].w, kParts[c].h, c);
        } else {
            sheet.SetRect(0, 0, 640, 480, 0);
        }
    }

    // 2. The binding texts.
    auto maker = std::make_unique<TextTexMaker>();
    maker->SetFont(36, "MS ゴシック");
    GameInfo* info = GetGameInfo();
    for (int p = 0; p < kPlayers; ++p) MakePlayerText(maker.get(), info->keys[p], p);
    maker->ReleaseFont();

    // 3. The music, started when the intro ends.
    Sleep(50);
    {
        PackFile pack;
        DWORD offset = 0;
        // Find gives the entry's size and its offset in the pack, and Open takes both, so the wave
        // is not copied out here.
        const DWORD size = pack.Find(kSoundPack, "title.wav", offset);
        if (size > 0) {
            music_ = std::make_unique<StreamSoundData>();
            if (music_->Open(kSoundPack, 1, size, offset)) {
                music_->SetLoopStart(6206);
            } else {
                // A stream that failed to open is dropped, leaving music_ null. This is why the
                // volume code tests it first.
                music_.reset();
            }
        }
    }

    // 4. Effects and voices.
    Sleep(100);
    SoundEffectBank* bank = GetSoundEffectBank();
    bank->LoadEffects();
    bank->LoadVoices();

    // 5. Volumes.
    if (music_) music_->SetVolume(info->option.bgmVolume * 300 - 3000);
    // Set after the effects and voices are loaded. A level of 10 gives 0, a level of 0 gives
    // -3000.
    bank->SetVolumeAll(info->option.seVolume * 300 - 3000);

    // 6. Depth writes go off with every frame's drawing (BeginMenuScene).
    hm::srand(timeGetTime());
    subState = kIntro;

    // 7. The portraits load in the background from now on.
    Sleep(50);
    GetCharaGraphicCache()->Start();
    Sleep(100);
    // Done after the slow loading and the sleeps, just before the pages begin to wait for frames.
    GetFrameTimer()->Reset();
    maker.reset();
    return 0;
}

// ---- Shared page helpers -------------------------------------------------------

bool TitleScene::BeginFrame() {
    // When no frame is due the callers return 0 without reading input or drawing, so their frame
    // counters advance only with real frames.
    if (!GetFrameTimer()->WaitFrame()) return false;
    // Must come before the page reads any input, or it would compare stale key states with
    // previousInput_.
    GetInputDevices()->Poll();
    return true;
}

// The words are joined with OR, so a button held by one player hides a new press of the same
// button by another from Edge. Players whose device is 0 are left out.
std::uint16_t TitleScene::MenuInput() const {
    const GameInfo* info = GetGameInfo();
    std::uint16_t word = 0;
    for (const KeyRecord& record : info->keys)
        if (record.device != 0) word |= GetPlayerInput(record);
    word |= GetPlayerInput(menuKeys_);
    return word;
}

bool TitleScene::EscapePressed() {
    BYTE keys[256] = {};
    GetInputDevices()->GetKeyboardState(keys);
    // previousEscape_ starts at 100, so an Escape already held at the first call does not count as
    // a press.
    const bool pressed = keys[1] != 0 && previousEscape_ == 0;
    previousEscape_ = keys[1];
    return pressed;
}

// SendMessageA returns only after the window procedure has handled the message, so control does
// come back to the caller.
void TitleScene::CloseProgram() { SendMessageA(GetAppWindow()->hwnd, WM_DESTROY, 0, 0); }

void TitleScene::BeginDraw(std::uint32_t clearColour) {
    BeginMenuScene(clearColour);
}

// Closes the scene begun by BeginDraw, which Direct3D needs before presenting. Pages pass the
// result on to Run's caller.
int TitleScene::EndDraw() {
    GetGraphicsDevice()->device->EndScene();
    return Present();
}

// All sheet drawing ends here. A sheet number out of range, or a call before Load, draws nothing.
void TitleScene::DrawSource(int sheet, float sx, float sy, float sw, float sh, float x, float y,
                            std::uint32_t colour) {
    if (!sheets_ || sheet < 0 || sheet >= sheetCount_) return;
    const SpriteSheet& s = sheets_[sheet];
    DrawSheetSource(s, sx, sy, sw, sh, x, y, colour);
}

void TitleScene::DrawSheet(int sheet, float x, float y) { DrawSource(sheet, 0, 0, 640, 480, x, y); }

// The width of -1 tells DrawPart to keep the cell's own width.
void TitleScene::DrawCell(int cell, float x, float y, std::uint32_t colour) { DrawPart(cell, 0, 0, x, y, -1.0f, colour); }

void TitleScene::DrawPart(int cell, float dx, float dy, float x, float y, float width, std::uint32_t colour) {
    if (cell < 0 || cell >= 61) return;
    const Cell& c = kParts[cell];
    // The offsets move only the source: the rules page draws cell 50 with dy 23, which reads from
    // y 1143 instead of 1120. A width of 0 counts as a replacement, since only negative values
    // keep the cell's own.
    DrawSource(2, c.x + dx, c.y + dy, width < 0.0f ? c.w : width, c.h, x, y, colour);
}

void TitleScene::StepCursor(std::uint16_t word, std::uint16_t back, std::uint16_t forward, std::int16_t& cursor,
                            int count) {
    if (Edge(word, back)) {
        // With 4 rows, back from 0 gives 3 and forward from 3 gives 0. New presses of both in one
        // frame cancel out but sound twice.
        cursor = static_cast<std::int16_t>(cursor <= 0 ? count - 1 : cursor - 1);
        PlayEffect(0);
    }
    if (Edge(word, forward)) {
        cursor = static_cast<std::int16_t>(cursor >= count - 1 ? 0 : cursor + 1);
        PlayEffect(0);
    }
}

void TitleScene::PlayEffect(int index) { GetSoundEffectBank()->PlayEffect(index, 0); }

// ---- Intro -------------------------------------------------------------------

int TitleScene::RunIntro() {
    if (!BeginFrame()) return 0;
    // Only marks the end: this frame is still drawn, and the closing steps at the bottom of the
    // method see the change.
    if (introFrames_ >= kIntroFrames) subState = kMenu;

    // The intro reads only a pad of player 1.
    const KeyRecord& first = GetGameInfo()->keys[0];
    // With device 0 the word stays 0, so neither the pause button nor the sequence can react.
    const std::uint16_t word = first.device != 0 ? GetPlayerInput(first) : 0;

    if (EscapePressed()) {
        CloseProgram();
        return 0;
    }
    // Tests the held state rather than an edge, so a button already down skips the intro at once.
    if (word & INPUT_PAUSE) subState = kMenu;

    // The hidden sequence: up, down, A, B, each on a new word.
    if (word != 0 && word != lastSequenceInput_) {
        static constexpr std::uint16_t kNeeded[4] = {INPUT_UP, INPUT_DOWN, INPUT_A, INPUT_B};
        int k = 0;
        while (k < 4 && sequenceMarks_[k] != 0) ++k;
        // The first zero mark is the step now due. A wrong button leaves the marks alone, so
        // progress is kept and the player can simply try again.
        if (k < 4 && (word & kNeeded[k])) {
            if (k < 3) {
                sequenceMarks_[k] = word;
                stepReached_ = static_cast<std::int16_t>(k + 1);
            } else {
                // Picks one of the voices 0 to 21; Load seeded the generator.
                const int voice = hm::rand() % 22;
                GetSoundEffectBank()->PlayVoice(voice, 0);
                // Empty marks start the next round, so the sequence can be completed several times
                // in one intro.
                std::fill(std::begin(sequenceMarks_), std::end(sequenceMarks_), 0);
                ++completions_;
                stepReached_ = 0;
            }
        }
        // Not updated while the word is 0, so pressing the same button again after letting go does
        // not count as a new word.
        lastSequenceInput_ = word;
    }

    ++introFrames_;
    const int c = introFrames_;

    BeginDraw(0xFFFFFFFFu);
    auto fade = [](int value) -> std::uint32_t {
        // Caps only the upper end; the conditions on c below keep the value positive. The first
        // picture starts at c = 41 with 7 and is opaque from c = 77.
        const int a = std::min(255, value);
        return (static_cast<std::uint32_t>(a) << 24) | 0xFFFFFFu;
    };
    if (c > 40) {
        // Stays at 215 up to frame 90, then rises one pixel a frame and rests at 180 from frame
        // 125.
        const float y = c <= 90 ? 215.0f : static_cast<float>(std::max(180, 215 - (c - 90)));
        DrawCell(45, 216, y, fade(7 * c - 280));
    }
    if (c > 110) DrawCell(46, 216, 203, fade(7 * c - 770));
    if (c > 190) DrawCell(44, 216, 248, fade(7 * c - 1330));
    const int result = EndDraw();

    // Runs once, since the next call goes to the menu. The counters must be updated before they
    // are written, and the music starts only after the last intro frame.
    if (subState == kMenu) {
        UpdateTitleCounters();
        GetGameInfo()->WriteTitleCounters();
        Sleep(50);
        StartMusic();
    }
    return result;
}

// Adds this intro's result to the stored record, so a second call would count it twice. Unfinished
// steps collect in the carry across runs, and enough of them add one to the total.
void TitleScene::UpdateTitleCounters() {
    OptionRecord& option = GetGameInfo()->option;
    // Added in 64 bits before the cap, so a corrupt file cannot wrap the total.
    std::int64_t total = static_cast<std::uint32_t>(option.sequenceTotal);
    int carry = option.sequenceCarry + stepReached_;
    if (carry >= kSequenceSteps) {
        total += 1;
        carry -= kSequenceSteps;
    }
    option.sequenceCarry = static_cast<std::int16_t>(carry);
    total += completions_;
    if (total >= kSequenceCap) total = kSequenceCap;
    option.sequenceTotal = static_cast<std::int32_t>(total);
    // Completions decide first; the step reached matters only when they are equal.
    if (completions_ > option.sequenceBest ||
        (completions_ == option.sequenceBest && stepReached_ > option.sequenceBestStep)) {
        option.sequenceBest = completions_;
        option.sequenceBestStep = stepReached_;
    }
}

void TitleScene::StartMusic() { StartMusicLooping(music_.get(), kMusicStartTries); }

// ---- Main menu ---------------------------------------------------------------

int TitleScene::RunMenu() {
    if (!BeginFrame()) return 0;
    if (EscapePressed()) {
        CloseProgram();
        return 0;
    }
    const std::uint16_t word = MenuInput();
    // Input is ignored for the first 30 frames, but previousInput_ is still kept up to date, so a
    // button held through the wait does not act when it ends.
    if (menuFrames_ >= 30) {
        StepCursor(word, INPUT_UP, INPUT_DOWN, menuCursor_, 4);
        if (Edge(word, INPUT_A)) {
            switch (menuCursor_) {
                case 0: subState = kPlayerCount; break;
                case 1: subState = kKeyConfig; break;
                case 2:
                    optionsCursor_ = 0;
                    // The options page edits this copy and compares the display with the mode
                    // noted here, so both must be set before the switch.
                    optionsWork_ = GetGameInfo()->option;
                    optionsDisplayMode_ = optionsWork_.screenMode;
                    subState = kOptions;
                    break;
                default: CloseProgram(); break;
            }
            PlayEffect(1);
        }
    }
    previousInput_ = word;
    // Stopping at 60 keeps the counter from overflowing; by then the wait and the fade are both
    // over. It is not reset here, so returning from another page does not by itself repeat them.
    if (menuFrames_ < 60) ++menuFrames_;

    BeginDraw(0xFF000000u);
    DrawSheet(0, 0, 0);
    DrawSheet(1, 0, 0);
    for (float y : {236.0f, 285.0f, 310.0f, 359.0f}) DrawCell(0, 0, y);
    DrawCell(1, 0, 408);
    static constexpr float kItemY[4] = {236, 285, 310, 359};
    for (int i = 0; i < 4; ++i) DrawCell(4 + i, 114, kItemY[i]);
    DrawCell(10 + menuCursor_, 470, 408);
    static constexpr float kMarkY[4] = {231, 279, 305, 354};
    // The mask keeps the index inside the four entries.
    DrawCell(9, 84, kMarkY[menuCursor_ & 3]);
    if (completions_ >= 1) DrawCounters();
    // The white cover starts at 246 in the first frame, reaches 3 in the 28th and is gone in the
    // 29th, just before input is accepted. It is drawn last so that it lies over the whole menu.
    const int fade = 255 - 9 * menuFrames_;
    if (fade > 0)
        GetSpriteRenderer()->DrawRect(GetGraphicsDevice()->device, 0, 0, 640, 480,
                                      (static_cast<std::uint32_t>(fade) << 24) | 0xFFFFFFu, 0.0f);
    return EndDraw();
}

// A figure of digit pictures: the integer part right-aligned over `places`
// positions with leading zeros left blank (the last digit always drawn).
void TitleScene::DrawDigits(std::int64_t value, int places, float x0, float y) {
    std::int64_t limit = 1;
    for (int i = 0; i < places; ++i) limit *= 10;
    // Too large a value shows as all nines: with 4 places the limit is 10000 and the most shown is
    // 9999.
    value = std::clamp<std::int64_t>(value, 0, limit - 1);
    const Cell& zero = kParts[59];
    bool leading = true;
    std::int64_t divisor = limit / 10;
    for (int i = 0; i < places; ++i, divisor /= 10) {
        // For 305 in 4 places the digits are 0, 3, 0, 5: the first is left blank, while the later
        // 0 is drawn because a figure came before it.
        const int d = static_cast<int>(value / divisor % 10);
        if (d != 0 || i == places - 1) leading = false;
        // Digit pictures lie 15 apart below the zero, so a 3 is read from y 915. Blank places
        // still take up their 11 pixels.
        if (!leading) DrawSource(2, zero.x, zero.y + 15.0f * d, zero.w, zero.h, x0 + 11.0f * i, y);
    }
}

// A step count 0..3 shown as quarters: "00", "25", "50", "75".
void TitleScene::DrawQuarter(int step, float x0, float x1, float y) {
    static constexpr int kQuarters[4][2] = {{0, 0}, {2, 5}, {5, 0}, {7, 5}};
    // A stored step out of range shows as "00" instead of reading past the table.
    if (step < 0 || step > 3) step = 0;
    const Cell& zero = kParts[59];
    DrawSource(2, zero.x, zero.y + 15.0f * kQuarters[step][0], zero.w, zero.h, x0, y);
    DrawSource(2, zero.x, zero.y + 15.0f * kQuarters[step][1], zero.w, zero.h, x1, y);
}

// Draws the best result, the running total and this intro's own result. Each figure ends where
// cell 60 begins: 4 places from 545 and 9 places from 490 both end at 589. The first two already
// include this intro, as UpdateTitleCounters ran before the menu.
void TitleScene::DrawCounters() {
    const OptionRecord& option = GetGameInfo()->option;
    DrawCell(57, 616, 380);
    DrawCell(58, 616, 394);
    DrawDigits(option.sequenceBest, 4, 545, 380);
    DrawCell(60, 589, 380);
    DrawQuarter(option.sequenceBestStep, 593, 604, 380);
    // Read as unsigned, as in UpdateTitleCounters, so a negative stored total becomes a huge one
    // and shows as nines.
    DrawDigits(static_cast<std::uint32_t>(option.sequenceTotal), 9, 490, 394);
    DrawCell(60, 589, 394);
    DrawQuarter(option.sequenceCarry, 593, 604, 394);
    DrawDigits(completions_, 4, 561, 450);
    DrawCell(60, 605, 450);
    DrawQuarter(stepReached_, 609, 620, 450);
}

// ---- Player count ------------------------------------------------------------

int TitleScene::RunPlayerCount() {
    if (!BeginFrame()) return 0;
    const std::uint16_t word = MenuInput();
    StepCursor(word, INPUT_LEFT, INPUT_RIGHT, countCursor_, 4);
    if (Edge(word, INPUT_A)) {
        // Cursor 0 to 3 becomes 1 to 4 players. The number is stored only on A, so going back with
        // B leaves the old one.
        GetGameInfo()->humanPlayers = static_cast<std::int16_t>(countCursor_ + 1);
        subState = kModePage;
        PlayEffect(1);
        modeCursor_ = 0;
    }
    if (Edge(word, INPUT_B)) {
        subState = kMenu;
        PlayEffect(2);
    }
    previousInput_ = word;

    BeginDraw(0xFF000000u);
    DrawSheet(0, 0, 0);
    DrawSheet(1, 0, 0);
    DrawCell(1, 0, 300);
    DrawCell(8, 117, 300);
    DrawCell(9, 85, 294);
    // The chosen number comes from the row at y 101 and the others from y 121. Entry 2 starts at
    // source x 137 and is drawn at x 382.
    for (int i = 0; i < 4; ++i)
        DrawSource(2, 1.0f + 68.0f * i, i == countCursor_ ? 101.0f : 121.0f, 68, 18, 246.0f + 68.0f * i, 300);
    return EndDraw();
}
