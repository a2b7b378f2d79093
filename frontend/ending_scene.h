// The ending after a programme won by team 0 under the default rules: four
// full-screen pictures in turn with thirty lines of text over them in
// fifteen pages, one line a press (A pressed anew or D held), then the last
// picture with its closing caption; a press after that fades to white and
// back to the title.  An input held since before the ending began counts
// only once it has been let go.  Escape leaves for the title at any time.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/input_devices.h"
#include "foundation/scene.h"

class SpriteSheet;
class StreamSoundData;

class EndingScene : public Scene {
public:
    enum : int { kLoad = 0, kShow = 3 };
    static constexpr int kPages = 15;  // page kPages: the text is over

    EndingScene();
    ~EndingScene() override;

    // 0 stay, 2 title (also Escape), -1 device failure.
    int Run() override;
    int Load();
    int RunShow();
    void DrawPageText();

    int FrameCount() const { return frame_; }
    int Line() const { return line_; }
    int Page() const { return page_; }
    int Picture() const { return picture_; }
    int CrossFade() const { return crossFade_; }
    bool InputEnabled() const { return inputEnabled_; }
    int EndCounter() const { return endCounter_; }
    int FinalFade() const { return finalFade_; }
    StreamSoundData* Music() const { return music_.get(); }

private:
    void TakePress();
    void CountFrame();
    void Draw();

    std::unique_ptr<SpriteSheet[]> sheets_;
    std::unique_ptr<StreamSoundData> music_;
    InputMask previousInput_ = 0;
    // Each player's inputs held since the ending began (the V that hurried
    // the staff roll): each counts only once that player has let it go.
    InputMask heldFromBefore_[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::int16_t frame_ = 0;
    std::int16_t line_ = 0;
    std::int16_t page_ = 0;
    std::int16_t lineFade_ = 0;
    std::int16_t picture_ = 0;
    std::int16_t crossFade_ = -1;
    bool inputEnabled_ = true;
    std::int16_t endCounter_ = -1;
    std::int16_t finalFade_ = -1;
};
