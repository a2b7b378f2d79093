// The staff roll at the end of a programme, over its own music: a tinted
// background climbing the screen, each team's five members in columns with
// their points, the programme's best member, seven credit strips and a
// closing picture.  From frame 6820 a press of A fades it out: to the
// ending when team 0 won the default programme with the first character,
// else to the title.  D held fast-forwards.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/scene.h"
#include "platform/d3d/d3d9.h"

class SpriteSheet;
class StreamSoundData;

class StaffRollScene : public Scene {
public:
    enum : int { kLoad = 0, kRoll = 3 };
    static constexpr int kLastFrame = 6820;

    StaffRollScene();
    ~StaffRollScene() override;

    // 0 stay, 14 ending, 2 title (also Escape), -1 device failure.
    int Run() override;
    int Load();
    int RunRoll();

    void DrawTintedBackground(float x, float y, float w, float h, D3DCOLOR colour);
    void DrawSlideItem(int from, int to, int strip);
    void DrawSlideFrame(float x, int from, int to, int label);
    void DrawTeamLine(const SpriteSheet* portraits, int from, int to, int member, int team, bool rising);
    void DrawStrip(const SpriteSheet* portraits, int from, int member);
    float PortraitCropX(int member, int team) const;

    int FrameCount() const { return frame_; }
    int EndFade() const { return endFade_; }
    int BestMember() const { return bestMember_; }
    int BestTeam() const { return bestTeam_; }
    bool CaptionFlag() const { return caption_; }
    bool EndingFlag() const { return ending_; }
    StreamSoundData* Music() const { return music_.get(); }

private:
    D3DCOLOR Tint(int f) const;
    void DrawDigits(int value, float x, float y);

    std::unique_ptr<SpriteSheet[]> sheets_;
    std::unique_ptr<SpriteSheet[]> portraits_[4];
    std::unique_ptr<StreamSoundData> music_;
    std::int32_t frame_ = 0;
    std::int32_t upScroll_ = 20000;
    std::int32_t downScroll_ = 20000;
    std::int16_t endFade_ = -1;
    std::int16_t bestMember_ = 0;
    std::int16_t bestTeam_ = 0;
    bool caption_ = false;
    bool ending_ = false;
};
