// The title: a silent intro with a hidden input sequence, the main menu and
// the pages behind it (player count, mode, rules, key configuration and
// options), all sub-states of one scene that share its pictures, music and
// fixed menu keys.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/game_info.h"
#include "foundation/text_tex_maker.h"
#include "foundation/scene.h"

class SpriteSheet;
class StreamSoundData;

class TitleScene : public Scene {
public:
    // Pages (the sub-state of the scene).
    enum Page : int {
        kLoad = 0,
        kIntro = 1,
        kMenu = 3,
        kPlayerCount = 4,
        kModePage = 5,
        kRulesPage = 6,
        kKeyConfig = 7,
        kOptions = 8,
    };
    static constexpr int kPlayers = 4;
    static constexpr int kPlayerTexts = 10;  // device, four directions, five buttons
    static constexpr int kIntroFrames = 420;

    TitleScene();
    ~TitleScene() override;

    int Run() override;

    int Load();
    int RunIntro();
    int RunMenu();
    int RunPlayerCount();
    int RunModePage();
    int RunRulesPage();
    int RunKeyConfig();
    int RunOptions();

    // Builds the ten binding texts of a player; the slots must be empty.
    bool MakePlayerText(TextTexMaker* maker, const KeyRecord& record, int player);
    // Draws one binding text at half size, centred on x, top at y.
    void DrawKeyConfig(int player, int item, float x, float y);

    // What the pages keep, for the tests of this scene.
    int Completions() const { return completions_; }
    int StepReached() const { return stepReached_; }
    int MenuCursor() const { return menuCursor_; }
    int KeyTab() const { return keyTab_; }
    int CaptureStep() const { return captureStep_; }
    int RulesRow() const { return rulesRow_; }
    int RulesField() const { return rulesField_; }
    const OptionRecord& OptionsWorkingRecord() const { return optionsWork_; }
    const GlyphTex* PlayerText(int player, int item) const;
    StreamSoundData* Music() const { return music_.get(); }

private:
    using GlyphChain = std::unique_ptr<GlyphTex>;

    // Frame pacing and polling; false when no frame is due.
    bool BeginFrame();
    // The menu input: every pad player's bindings and the fixed menu keys.
    std::uint16_t MenuInput() const;
    bool Edge(std::uint16_t word, std::uint16_t bit) const {
        return (word & bit) != 0 && (previousInput_ & bit) == 0;
    }
    // A cursor over `count` rows: an edge of `back` steps back, of `forward`
    // on, both wrapping round, each with the cursor sound.
    void StepCursor(std::uint16_t word, std::uint16_t back, std::uint16_t forward, std::int16_t& cursor,
                    int count);
    // True on a new press of Escape; remembers the key for the next frame.
    bool EscapePressed();
    void CloseProgram();
    void BeginDraw(std::uint32_t clearColour);
    int EndDraw();
    void DrawSheet(int sheet, float x, float y);
    void DrawCell(int cell, float x, float y, std::uint32_t colour = 0xFFFFFFFFu);
    // A cell of "titleparts.bmp" with its source moved by (dx, dy) and, when
    // width is not negative, its width replaced.
    void DrawPart(int cell, float dx, float dy, float x, float y, float width = -1.0f,
                  std::uint32_t colour = 0xFFFFFFFFu);
    void DrawSource(int sheet, float sx, float sy, float sw, float sh, float x, float y,
                    std::uint32_t colour = 0xFFFFFFFFu);
    void DrawDigits(std::int64_t value, int places, float x0, float y);
    void DrawQuarter(int step, float x0, float x1, float y);
    void DrawCounters();
    void UpdateTitleCounters();
    void StartMusic();
    void PlayEffect(int index);

    void ReleasePlayerTexts(int player);
    // One binding text of a player, replacing what the slot held; false when
    // the text could not be made.
    bool SetPlayerText(int player, int item, const char* text);
    bool RebuildPlayerTexts(int player);
    // Writes the four key records to Key.dat; false, with the message
    // "キーデータ書き込み失敗。" and the old file kept whole, when it cannot.
    bool WriteKeyFile();
    void CapturePad(int player);
    void CaptureKeyboard(int player);
    void AdvanceCapture();

    GlyphChain texts_[kPlayers][kPlayerTexts];
    KeyRecord menuKeys_{};
    std::int16_t menuCursor_ = 0;
    std::int16_t optionsCursor_ = 0;
    OptionRecord optionsWork_{};
    // The game's screen mode as the options page last saw it: Alt+Enter may
    // switch the display while the page is open.
    std::int16_t optionsDisplayMode_ = 0;
    std::int16_t countCursor_ = 0;
    std::int16_t keyTab_ = 0;
    std::int16_t captureStep_ = 0;
    std::int16_t modeCursor_ = 0;
    std::int16_t rulesRow_ = 0;
    std::int16_t rulesField_ = -1;
    std::uint16_t previousInput_ = 0x90;
    std::int16_t previousEscape_ = 100;
    KeyRecord savedKeys_{};
    std::unique_ptr<SpriteSheet[]> sheets_;
    int sheetCount_ = 0;
    std::unique_ptr<StreamSoundData> music_;
    std::int16_t menuFrames_ = 0;
    std::int16_t introFrames_ = 0;
    std::uint16_t lastSequenceInput_ = 0;
    std::uint16_t sequenceMarks_[4] = {};
    std::int16_t completions_ = 0;
    std::int16_t stepReached_ = 0;
};
