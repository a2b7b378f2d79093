/*
 * Steps the players through pages of text over full-screen pictures, then shows a closing caption
 * and fades to white. The first Run goes to Load, which reads pictures and music and switches
 * subState; later calls go to RunShow, which reads input, lets TakePress change the state,
 * advances the counters in CountFrame and draws. The effects share these frame counters:
 * crossFade_, endCounter_ and finalFade_ stay at -1 until started from 0. inputEnabled_ is off
 * during a cross-fade and the white passage after the last page, so presses cannot cut them short.
 */
#include "frontend/ending_scene.h"

#include <algorithm>

#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/pack_file.h"
#include "foundation/scene_parts.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "foundation/stream_sound.h"
#include "platform/core/win32.h"

namespace {

constexpr char kImagePack[] = "data\\image.vuk";
constexpr char kSoundPack[] = "data\\Sound.vuk";
constexpr int kPictures = 4;
constexpr int kTextSheet = 4;
constexpr int kClosingCaption = 31;
constexpr int kMusicStartTries = 50;

constexpr SheetCell kPictureCell[1] = {{0, 0, 640, 480}};

// The text lines of "edparts.bmp": each at x 1, 638 wide.
constexpr SheetCell kLines[32] = {
    {1, 1, 638, 18},   {1, 21, 638, 18},  {1, 41, 638, 38},  {1, 81, 638, 18},  {1, 101, 638, 18},
    {1, 121, 638, 38}, {1, 161, 638, 18}, {1, 181, 638, 18}, {1, 201, 638, 18}, {1, 221, 638, 18},
    {1, 241, 638, 18}, {1, 261, 638, 18}, {1, 281, 638, 18}, {1, 301, 638, 18}, {1, 321, 638, 18},
    {1, 341, 638, 18}, {1, 361, 638, 18}, {1, 381, 638, 38}, {1, 421, 638, 18}, {1, 441, 638, 18},
    {1, 461, 638, 18}, {1, 481, 638, 18}, {1, 501, 638, 38}, {1, 541, 638, 18}, {1, 561, 638, 38},
    {1, 601, 638, 18}, {1, 621, 638, 18}, {1, 641, 638, 18}, {1, 661, 638, 38}, {1, 701, 638, 38},
    {1, 741, 638, 18}, {1, 781, 638, 58},
};

// One line of a page: its cell and how far down the next line goes.
struct PageLine {
    int cell;  // -1: no line in this slot
    float step;
};
constexpr PageLine kNone = {-1, 0};
// A slot with cell -1 ends its page. The step follows the height of the line: page 4 puts cells 7,
// 8 and 9 at y 410, 430 and 450, while the 38-high cell 5 is followed by a step of 40.
constexpr PageLine kPageLines[EndingScene::kPages][3] = {
    {{0, 0}, kNone, kNone},
    {{1, 20}, {2, 0}, kNone},
    {{3, 20}, {4, 0}, kNone},
    {{5, 40}, {6, 0}, kNone},
    {{7, 20}, {8, 20}, {9, 0}},
    {{10, 20}, {11, 20}, {12, 0}},
    {{13, 20}, {14, 0}, kNone},
    {{15, 0}, kNone, kNone},
    {{16, 20}, {17, 0}, kNone},
    {{18, 20}, {19, 20}, {20, 0}},
    {{21, 20}, {22, 0}, kNone},
    {{23, 20}, {24, 0}, kNone},
    {{25, 20}, {26, 20}, {27, 0}},
    {{28, 0}, kNone, kNone},
    {{29, 0}, kNone, kNone},
};

// The page must be below kPages, since the table has no row for kPages itself; TakePress tests
// that first.
int LinesOf(int page) {
    int n = 0;
    while (n < 3 && kPageLines[page][n].cell >= 0) ++n;
    return n;
}

// The clamp comes before the shift because 256 would lose its top bit and turn fully transparent.
D3DCOLOR White(double alpha) {
    return static_cast<D3DCOLOR>(std::clamp(hm::Trunc(alpha), 0, 255)) << 24 | 0xFFFFFFu;
}

void WhiteScreen(double alpha) {
    GetSpriteRenderer()->DrawRect(GetGraphicsDevice()->device, 0, 0, 640, 480, White(alpha), 0.0f);
}

// A setting of 10 gives 0 and a setting of 0 gives -3000, the level the final fade is measured
// from.
int MusicVolume() { return GetGameInfo()->option.bgmVolume * 300 - 3000; }

}  // namespace

EndingScene::EndingScene() { subState = kLoad; }

EndingScene::~EndingScene() {
    if (sheets_)
        for (int i = 0; i < 5; ++i) sheets_[i].Release();
    sheets_.reset();
    if (music_) {
        StopMusic(music_.get());
        music_.reset();
    }
}

int EndingScene::Run() {
    switch (subState) {
        case kLoad: return Load();
        case kShow: return RunShow();
        default: return 0;
    }
}

int EndingScene::Load() {
    sheets_ = std::make_unique<SpriteSheet[]>(5);
    LoadSheet(sheets_[0], kImagePack, "ED1.bmp", 0xFF000000u, kPictureCell, 1);
    LoadSheet(sheets_[1], kImagePack, "ED2.bmp", 0xFF000000u, kPictureCell, 1);
    LoadSheet(sheets_[2], kImagePack, "ED4.bmp", 0, kPictureCell, 1);
    LoadSheet(sheets_[3], kImagePack, "ED3.bmp", 0, kPictureCell, 1);
    LoadSheet(sheets_[kTextSheet], kImagePack, "edparts.bmp", 0xFFFF00FFu, kLines, 32);
    Sleep(50);
    DWORD offset = 0;
    const DWORD size = PackFile().Find(kSoundPack, "ed_eplo.wav", offset);
    // A size of 0 leaves music_ null, so the volume changes test it first.
    if (size > 0) {
        music_ = std::make_unique<StreamSoundData>();
        music_->Open(kSoundPack, 1, size, offset);
        music_->SetLoopStart(60000);
    }
    Sleep(200);
    if (music_) music_->SetVolume(MusicVolume());
    subState = kShow;
    return 0;
}

// Moves the text on by one line, releases the hold on the last picture, or starts the final fade,
// depending on how far the counters have come.
void EndingScene::TakePress() {
    if (frame_ >= 240 && page_ != kPages) {
        ++line_;
        lineFade_ = 0;
        if (line_ >= LinesOf(page_)) {
            line_ = 0;
            ++page_;
            // With the change during the closing white, these two pages take picture_ from 0 to 3.
            if (page_ == 7 || page_ == 13) {
                picture_ = static_cast<std::int16_t>(std::min(picture_ + 1, kPictures - 1));
                crossFade_ = 0;
                inputEnabled_ = false;
            }
            if (page_ == kPages) {
                endCounter_ = 0;
                inputEnabled_ = false;
            }
        }
    }
    if (endCounter_ > 240 && finalFade_ == -1) finalFade_ = 0;
    // Moving to 180 steps past the value CountFrame holds at; the next count gives 181 and the
    // caption begins to appear.
    if (endCounter_ == 179) endCounter_ = 180;
}

void EndingScene::CountFrame() {
    // The cap keeps the 16-bit counter from overflowing while the scene waits for a press.
    if (frame_ < 10000) ++frame_;
    if (frame_ >= 240 && lineFade_ < 360) ++lineFade_;
    if (crossFade_ != -1) ++crossFade_;
    if (endCounter_ != -1 && endCounter_ < 600) {
        ++endCounter_;
        // The white has faded away: the last picture waits for a press.
        if (endCounter_ == 180) endCounter_ = 179;
    }
    if (finalFade_ != -1) ++finalFade_;
}

int EndingScene::RunShow() {
    if (!GetFrameTimer()->WaitFrame()) return 0;
    GetInputDevices()->Poll();
    if (EscapeHeld()) return 2;
    InputMask input = 0;
    for (int p = 0; p < 4; ++p) {
        const InputMask word = GetPlayerInput(GetGameInfo()->keys[p]);
        // A bit survives only while its input stays down, and once cleared it never returns. On
        // the first poll everything held is therefore masked out.
        heldFromBefore_[p] &= word;
        input |= word & static_cast<InputMask>(~heldFromBefore_[p]);
    }
    // A is compared on the merged input of all four players, whereas D counts on every frame it is
    // down, so holding it turns one line a frame.
    const bool press = Edge(input, previousInput_, INPUT_A) || (input & INPUT_D) != 0;
    if (press && inputEnabled_) TakePress();
    if (finalFade_ > 180) return 2;
    if (crossFade_ > 60) {
        crossFade_ = -1;
        inputEnabled_ = true;
    }
    // The picture changes here because the white is fully opaque at 90 and hides the switch.
    if (endCounter_ == 90) picture_ = static_cast<std::int16_t>(std::min(picture_ + 1, kPictures - 1));
    if (endCounter_ == 179) inputEnabled_ = true;
    if (finalFade_ >= 0 && music_) {
        const int v = MusicVolume();
        // From a volume of 0 this reaches -3000 at finalFade_ 50 and goes on falling.
        music_->SetVolume(hm::Trunc(v - (v + 3000) * finalFade_ * 0.02));
    }
    previousInput_ = input;
    // frame_ rises by one a frame, so this is met once, just as the opening white starts to clear.
    if (frame_ == 120) StartMusicLooping(music_.get(), kMusicStartTries);
    CountFrame();
    Draw();
    return Present() == -1 ? -1 : 0;
}

void EndingScene::Draw() {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    BeginMenuScene(0xFFFFFFFFu);
    const bool crossing = crossFade_ >= 0;
    const int picture = std::clamp<int>(picture_, 0, kPictures - 1);
    DrawSheetCell(sheets_[picture], 0, 0, 0, 0, 0, White(crossing ? std::min(4.26 * crossFade_, 255.0) : 255));
    // The old picture is drawn over the new one and fades out in about 60 frames, matching the
    // limit in RunShow.
    if (crossing && picture > 0)
        DrawSheetCell(sheets_[picture - 1], 0, 0, 0, 0, 0, White(std::max(255 - 4.26 * crossFade_, 0.0)));
    DrawPageText();
    // Full white until frame 120, then two steps less a frame: 253 at 121 and 0 from 248.
    if (frame_ < 500) WhiteScreen(frame_ <= 120 ? 255 : std::max(495 - 2 * frame_, 0));
    if (endCounter_ >= 0) {
        const int c = endCounter_;
        WhiteScreen(c < 90 ? std::min(2.8444 * c, 255.0) : std::max(255 - 2.8444 * (c - 90), 0.0));
    }
    if (finalFade_ >= 0) WhiteScreen(std::min(2.8444 * finalFade_, 255.0));
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->EndScene();
}

void EndingScene::DrawPageText() {
    if (frame_ < 240) return;
    const SpriteSheet& text = sheets_[kTextSheet];
    float y = 410;
    for (int i = 0; i < 3 && page_ < kPages && i <= line_; ++i) {
        const PageLine& slot = kPageLines[std::max<int>(page_, 0)][i];
        if (slot.cell < 0) break;
        // Earlier lines of the page stay opaque; the newest fades in over 30 frames, as 8.53 * 30
        // passes 255.
        const double alpha = i < line_ ? 255 : std::min(8.53 * lineFade_, 255.0);
        DrawSheetCell(text, slot.cell, 0, 0, 1, y, White(alpha));
        y += slot.step;
    }
    if (picture_ == kPictures - 1) {
        // The caption is invisible up to 180 and opaque at 240, after which TakePress accepts the
        // press that ends the scene.
        const double alpha = endCounter_ <= 180 ? 0 : std::min(4.26 * (endCounter_ - 180), 255.0);
        DrawSheetCell(text, kClosingCaption, 0, 0, 1, 410, White(alpha));
    }
}
