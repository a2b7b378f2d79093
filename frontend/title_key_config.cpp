// The title's key configuration page and the binding texts.
#include <cstdio>
#include "foundation/error_box.h"
#include <cstring>

#include "foundation/game_info.h"
#include "foundation/text_tex_maker.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/settings_files.h"
#include "foundation/sjis.h"
#include "foundation/sound_effect_bank.h"
#include "foundation/sprite_renderer.h"
#include "frontend/key_name.h"
#include "frontend/title_scene.h"

namespace {

// Marks a binding not yet captured. Pad buttons use codes 0 to 31 and stick directions 100 to 103,
// so neither can be mistaken for it.
constexpr std::uint8_t kNoCode = 0xFF;

// This numbering is shared by the whole page: 0 to 3 are directions, 4 to 7 the buttons, and the
// rest pause. Capture step and text item are both one higher, because text item 0 is the device
// label.
std::uint8_t& Code(KeyRecord& record, int i) {
    switch (i) {
        case 0: return record.keyUp;
        case 1: return record.keyDown;
        case 2: return record.keyLeft;
        case 3: return record.keyRight;
        case 4: return record.keyA;
        case 5: return record.keyB;
        case 6: return record.keyC;
        case 7: return record.keyD;
        default: return record.keyPause;
    }
}

// The cast only lets Code be reused for reading; the value comes back as a copy, so a const record
// is not written through it.
std::uint8_t CodeOf(const KeyRecord& record, int i) { return Code(const_cast<KeyRecord&>(record), i); }

// Checks the indices from first up to, but not including, first + count: 0 and 9 cover the whole
// record, 0 and 4 the directions alone.
bool HoldsCode(const KeyRecord& record, int code, int first, int count) {
    for (int i = first; i < first + count; ++i)
        if (CodeOf(record, i) == code) return true;
    return false;
}

// Capture starts with this so that the old bindings do not make HoldsCode refuse the very keys the
// player wants again.
void SetAllCodes(KeyRecord& record, std::uint8_t code) {
    for (int i = 0; i < 9; ++i) Code(record, i) = code;
}

std::unique_ptr<TextTexMaker> NewTextMaker() {
    auto maker = std::make_unique<TextTexMaker>();
    maker->SetFont(36, "MS ゴシック");
    return maker;
}

}  // namespace

void TitleScene::ReleasePlayerTexts(int player) {
    if (player < 0 || player >= kPlayers) return;
    for (GlyphChain& chain : texts_[player]) chain.reset();
}

// The old text goes first, so a failure leaves the item blank instead of showing a binding that no
// longer holds. False means that the texture could not be made; an empty name counts as success.
bool TitleScene::SetPlayerText(int player, int item, const char* text) {
    GlyphChain& slot = texts_[player][item];
    slot.reset();
    if (!text || !*text) return true;  // a code without a name shows nothing
    auto maker = NewTextMaker();
    std::string sjis = hm::Utf8ToSjis(text);
    slot = maker->MakeText(GetGraphicsDevice()->device, sjis.c_str(), 5, nullptr);
    return slot != nullptr;
}

// Rebuilds all ten texts of one player from the record: the device label as item 0, then each code
// i as item i + 1.
bool TitleScene::MakePlayerText(TextTexMaker* maker, const KeyRecord& record, int player) {
    if (!maker || player < 0 || player >= kPlayers) return false;
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    auto make = [&](int item, const char* text) -> bool {
        texts_[player][item].reset();
        if (!*text) return true;  // a code without a name shows nothing
        std::string sjis = hm::Utf8ToSjis(text);
        texts_[player][item] = maker->MakeText(device, sjis.c_str(), 5, nullptr);
        return texts_[player][item] != nullptr;
    };
    char text[32];
    if (record.device != 0)
        std::snprintf(text, sizeof text, "%d", record.padIndex + 1);
    else
        std::snprintf(text, sizeof text, "Key");
    if (!make(0, text)) {
        ShowErrorBox("テキストテクスチャ取得失敗。(0)");
        return false;
    }
    bool directionsMade = true;
    for (int i = 0; i < 4; ++i) {
        BindingText(record, CodeOf(record, i), true, text, sizeof text);
        if (!make(1 + i, text)) directionsMade = false;
    }
    // A direction text that cannot be made is an error for the keyboard alone; for a pad the work
    // goes on. The button texts below are made without checking the result.
    if (record.device == 0 && !directionsMade) {
        ShowErrorBox("テキストテクスチャ取得失敗。(0)");
        return false;
    }
    for (int i = 4; i < 9; ++i) {
        BindingText(record, CodeOf(record, i), false, text, sizeof text);
        make(1 + i, text);
    }
    return true;
}

// Draws a text at half size, centred on x, with y as its top.
void TitleScene::DrawKeyConfig(int player, int item, float x, float y) {
    const GlyphTex* chain = PlayerText(player, item);
    if (!chain) return;
    float total = 0.0f;
    // The sum is in full-size pixels. At half scale the text is total / 2 wide, so its left edge
    // lies total / 4 before x: 80 px of glyphs are drawn 40 px wide, starting 20 px to the left.
    for (const GlyphTex* n = chain; n; n = n->next.get()) total += n->width;
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    renderer->SetTextureFilter(device, 0, 2);
    SpriteTransform half{};
    half.scaleX = 0.5f;
    half.scaleY = 0.5f;
    float penX = 0.0f;
    float penY = 0.0f;
    for (const GlyphTex* n = chain; n; n = n->next.get()) {
        if (n->kind == 0) {
            SpriteSource src{};
            src.srcW = n->width + 1.0f;
            src.srcH = n->height + 1.0f;
            src.texWidth = hm::Trunc(n->width);
            src.texHeight = hm::Trunc(n->height);
            // A half-transparent black copy one pixel right and down serves as shadow. It has to
            // be drawn before the white glyph, which would otherwise be darkened by it.
            src.colour = 0x80000000u;
            renderer->DrawSprite(device, src, n->texture, x + penX + 1.0f - total / 4.0f, y + penY + 1.0f, 0.0f,
                                 &half, 0);
            src.colour = 0xFFFFFFFFu;
            renderer->DrawSprite(device, src, n->texture, x + penX - total / 4.0f, y + penY, 0.0f, &half, 0);
            penX += n->width / 2.0f;
        } else if (n->kind == 1) {
            penX = 0.0f;
            penY += n->height / 2.0f;
        } else {
            penX += n->width / 2.0f;
        }
    }
    renderer->SetTextureFilter(device, 0, 1);
}

bool TitleScene::WriteKeyFile() {
    const GameInfo* info = GetGameInfo();
    // Written to a temporary file and renamed over Key.dat, so an
    // interrupted write never leaves the bindings cut short.  A write that
    // fails is told, as the options page tells of Option.dat: the new
    // bindings hold only until the game ends.
    if (WriteSettingsFile("Key.dat", info->keys, sizeof info->keys)) return true;
    ShowErrorBox("キーデータ書き込み失敗。");
    return false;
}

void TitleScene::AdvanceCapture() {
    PlayEffect(1);
    ++captureStep_;
    // Steps 1 to 9 capture codes 0 to 8, and 0 means that no capture is running.
    if (captureStep_ > 9) captureStep_ = 0;
}

// Binds at most one button or stick direction per call to the current step. Buttons already in the
// record are passed over, and the lowest free one wins.
void TitleScene::CapturePad(int player) {
    KeyRecord& record = GetGameInfo()->keys[player];
    DIJOYSTATE state{};
    const bool read = GetInputDevices()->GetPadState(&state, record.padIndex);
    int button = -1;
    bool anyDown = false;
    if (read) {
        for (int b = 0; b < 32; ++b) {
            if (!state.rgbButtons[b]) continue;
            anyDown = true;
            if (button < 0 && !HoldsCode(record, b, 0, 9)) button = b;
        }
    }
    const std::uint16_t word = anyDown ? 0xFFFF : 0;
    const int step = captureStep_;
    int axis = -1;
    // The stick is considered for the four direction steps only. If both axes are at their end
    // values, the X axis wins because it is tested last.
    if (read && step >= 1 && step <= 4) {
        if (state.lY == -32768) axis = 100;
        if (state.lY == 32768) axis = 101;
        if (state.lX == -32768) axis = 102;
        if (state.lX == 32768) axis = 103;
        // Keeps a stick still held from the previous step from being bound to a second direction.
        if (axis >= 0 && HoldsCode(record, axis, 0, 4)) axis = -1;
    }
    const bool candidate = step >= 1 && step <= 4 ? (axis >= 0 || button >= 0) : button >= 0;
    // previousInput_ is 0 only if no button was down at the last reading, so one press cannot fill
    // several steps. The stick does not enter into that word; the check above guards it instead.
    if (candidate && previousInput_ == 0) {
        char text[16];
        if (step <= 4) {
            // A stick direction takes precedence over a button pressed in the same frame.
            const int code = axis >= 0 ? axis : button;
            Code(record, step - 1) = static_cast<std::uint8_t>(code);
            BindingText(record, code, true, text, sizeof text);
            if (!SetPlayerText(player, step, text)) ShowErrorBox("テキストテクスチャ取得失敗。(0)");
        } else {
            Code(record, step - 1) = static_cast<std::uint8_t>(button);
            BindingText(record, button, false, text, sizeof text);
            if (!SetPlayerText(player, step, text)) ShowErrorBox("テキストテクスチャ取得失敗。(1)");
        }
        AdvanceCapture();
    }
    previousInput_ = word;
}

void TitleScene::CaptureKeyboard(int player) {
    KeyRecord& record = GetGameInfo()->keys[player];
    BYTE keys[256] = {};
    GetInputDevices()->GetKeyboardState(keys);
    for (int code = 0; code < 256; ++code) {
        // These keys cannot be bound: 1 is the Escape that cancels a capture, 28 is the key that
        // starts one in RunKeyConfig, and the two ranges take in the function keys by their
        // DirectInput codes.
        if (code == 1 || code == 28 || (code >= 59 && code <= 68) || (code >= 87 && code <= 102)) continue;
        // A key bound in the step before is refused while it is still held, so no release has to
        // be waited for. During a capture the open steps hold 0xFF, which rules out code 255 as
        // well.
        if (!keys[code] || HoldsCode(record, code, 0, 9)) continue;
        const int step = captureStep_;
        Code(record, step - 1) = static_cast<std::uint8_t>(code);
        char name[kKeyNameSize];
        KeyName(name, code);
        if (!SetPlayerText(player, step, name)) ShowErrorBox("テキストテクスチャ取得失敗。(1)");
        AdvanceCapture();
        // One key per frame; if several go down together, the lowest code is taken.
        break;
    }
    // Makes everything count as held when the capture ends, so the key bound last does not also
    // move the tabs or start a new capture.
    previousInput_ = 0xFFFF;
}

int TitleScene::RunKeyConfig() {
    if (!BeginFrame()) return 0;
    GameInfo* info = GetGameInfo();
    // Tab 0 is the way out and gives -1; tabs 1 to 4 are the players.
    const int player = keyTab_ - 1;

    // Escape during a capture puts the player's bindings back.
    {
        BYTE keys[256] = {};
        GetInputDevices()->GetKeyboardState(keys);
        if (keys[1] != 0 && previousEscape_ == 0 && captureStep_ != 0 && player >= 0) {
            ReleasePlayerTexts(player);
            // The codes were wiped when the capture began, so the whole record is restored,
            // including the device, and all its texts are made again.
            info->keys[player] = savedKeys_;
            auto maker = NewTextMaker();
            MakePlayerText(maker.get(), info->keys[player], player);
            captureStep_ = 0;
            PlayEffect(2);
        }
        previousEscape_ = keys[1];
    }

    if (captureStep_ == 0) {
        std::uint16_t word = MenuInput();
        StepCursor(word, INPUT_LEFT, INPUT_RIGHT, keyTab_, 5);
        if (keyTab_ == 0) {
            bool leave = false;
            if (Edge(word, INPUT_A)) {
                PlayEffect(1);
                leave = true;
            } else if (Edge(word, INPUT_B)) {
                PlayEffect(2);
                leave = true;
            }
            if (leave) {
                subState = kMenu;
                // subState has already changed, so the page is left either way. When the write
                // fails, this frame is still drawn before the menu takes over.
                if (WriteKeyFile()) {
                    previousInput_ = word;
                    return 0;
                }
            }
        } else {
            const int t = keyTab_ - 1;
            KeyRecord& record = info->keys[t];
            // Copied on each idle frame of a player's tab, before any code can be wiped below.
            // During a capture this line is not reached, so the copy keeps the last complete
            // bindings for Escape.
            savedKeys_ = record;
            InputDevices* input = GetInputDevices();
            bool started = false;
            // Any button on any pad starts a capture for that pad, but only if nothing was held in
            // the frame before.
            if (input->padCount > 0 && previousInput_ == 0) {
                for (int pad = 0; pad < input->padCount && !started; ++pad) {
                    DIJOYSTATE state{};
                    if (!input->GetPadState(&state, pad)) continue;
                    for (int b = 0; b < 32; ++b) {
                        if (!state.rgbButtons[b]) continue;
                        record.device = 1;
                        record.padIndex = static_cast<std::int16_t>(pad);
                        SetAllCodes(record, kNoCode);
                        captureStep_ = 1;
                        // The button that starts the capture counts as held, so CapturePad waits
                        // for its release before binding the first direction.
                        word = 0xFFFF;
                        PlayEffect(1);
                        ReleasePlayerTexts(t);
                        char label[16];
                        std::snprintf(label, sizeof label, "%d", pad + 1);
                        SetPlayerText(t, 0, label);
                        started = true;
                        break;
                    }
                }
            }
            if (!started) {
                BYTE keys[256] = {};
                input->GetKeyboardState(keys);
                // The key with code 0x1C chooses the keyboard. The mask holds this back right
                // after a keyboard capture, when previousInput_ is 0xFFFF.
                if (keys[0x1C] && (previousInput_ & (INPUT_LEFT | INPUT_RIGHT | INPUT_A)) == 0) {
                    record.device = 0;
                    record.padIndex = 0;
                    SetAllCodes(record, kNoCode);
                    captureStep_ = 1;
                    PlayEffect(1);
                    ReleasePlayerTexts(t);
                    SetPlayerText(t, 0, "Key");
                }
            }
        }
        previousInput_ = word;
    } else if (player >= 0) {
        // The device was stored when the capture started and decides which reader serves it.
        if (info->keys[player].device != 0)
            CapturePad(player);
        else
            CaptureKeyboard(player);
    }

    BeginDraw(0xFF000000u);
    DrawSheet(0, 0, 0);
    for (float y : {129.0f, 169.0f, 199.0f, 221.0f, 243.0f, 265.0f, 287.0f, 309.0f, 331.0f, 353.0f, 375.0f})
        DrawCell(0, 0, y);
    DrawCell(1, 0, 408);
    DrawCell(2, 0, 40);
    DrawCell(28, 55, 57);
    DrawCell(keyTab_ == 0 ? 30 : 29, 105, 130);
    for (int r = 0; r < 9; ++r) {
        // The label strip has entries 3 and 4 in the opposite order to the rows, so they are
        // swapped here. Row 1 lies at 178 + 22 = 200, level with the first entry of kItemY.
        const int label = r == 3 ? 4 : r == 4 ? 3 : r;
        const float y = r == 0 ? 170.0f : 178.0f + 22.0f * r;
        DrawPart(33, 0, 20.0f * label, 90, y);
    }
    DrawCell(40, 90, 376);
    DrawCell(31, 235, 130);
    if (keyTab_ >= 1 && keyTab_ <= 4)
        DrawSource(2, 312.0f + 68.0f * (keyTab_ - 1), 41, 68, 18, 167.0f + 68.0f * keyTab_, 130);
    // The line at the bottom has three forms: during a capture, on the way out, and on a player's
    // tab.
    if (captureStep_ != 0)
        DrawCell(43, 195, 408);
    else if (keyTab_ == 0)
        DrawCell(34, 400, 408);
    else
        DrawCell(35, 300, 408);
    static constexpr float kItemY[9] = {200, 222, 244, 266, 288, 310, 332, 354, 376};
    for (int p = 0; p < kPlayers; ++p) {
        // This is the centre of the player's column, as DrawKeyConfig centres each text on x.
        const float x = 248.0f + 76.0f * p;
        DrawKeyConfig(p, 0, x, 169);
        for (int i = 0; i < 9; ++i) DrawKeyConfig(p, 1 + i, x, kItemY[i]);
    }
    return EndDraw();
}
