// The final standing after the programme's last match, in three phases: an
// intro of two captions and the four team leaders uncovered side by side;
// the ranking show, where the leaders jump off, float down with their point
// counts running up at one speed, the weaker teams drop away as their counts
// stop, and the winner flies up into a white screen; and a closing screen
// with the winner's portrait, emblem and the four totals, which a press of A
// fades out.  Goes on to the staff roll.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/input_devices.h"
#include "foundation/scene.h"

class SpriteSheet;
class StreamSoundData;
struct EffectSheet;

class ResultScene : public Scene {
public:
    enum : int { kLoad = 0, kIntro = 1, kShow = 3, kClosing = 4 };
    static constexpr int kIntroFrames = 320;
    static constexpr int kShowFrames = 1790;
    // The closing's frame stops counting here, long after its pictures have
    // all come in: the screen waits for its press however long it is left.
    static constexpr int kClosingFrameCap = 10000;

    ResultScene();
    ~ResultScene() override;

    // 0 stay, 13 staff roll, 2 title (Escape), -1 device failure.
    int Run() override;
    int Load();
    int RunIntro();
    int RunShow();
    int RunWait();

    void SpawnSparkle(float speed, int animation);
    void SpawnSparkles(float x, float y, int team);

    int Frame() const { return frame_; }
    int Winner() const { return winner_; }
    int Top() const { return top_; }
    int Ranking(int k) const { return ranking_[k]; }
    bool Dropped(int team) const { return dropped_[team] != 0; }
    float X(int team) const { return x_[team]; }
    float Y(int team) const { return y_[team]; }
    int ShownCount(int team) const { return shown_[team]; }
    int Fade() const { return fade_; }
    StreamSoundData* Music() const { return music_.get(); }
    StreamSoundData* Fanfare() const { return fanfare_.get(); }

private:
    bool BeginFrame();
    void DrawLeaders(int cell, bool shadowAtFeet, bool shadow);
    void DrawNumber(int value, int team, float x, float y) const;
    void ShowCounts(int c);
    void MoveLeaders(int c);
    void DrawShow(int c);

    float cameraX_ = 0.0f;
    float cameraY_ = 0.0f;
    std::unique_ptr<SpriteSheet[]> backgrounds_;
    std::unique_ptr<SpriteSheet[]> right_;
    std::unique_ptr<SpriteSheet[]> left_;
    std::unique_ptr<SpriteSheet> flame_;
    std::unique_ptr<SpriteSheet> portrait_;
    std::unique_ptr<EffectSheet> effects_;
    std::unique_ptr<StreamSoundData> music_;
    std::unique_ptr<StreamSoundData> fanfare_;
    float x_[4] = {110, 250, 390, 530};
    float xSpeed_[4] = {};
    float y_[4] = {412, 412, 412, 412};
    float ySpeed_[4] = {};
    std::int16_t floating_[4] = {};
    float backgroundY_ = -160.0f;
    float backgroundSpeed_ = 0.0f;
    std::int16_t ranking_[4] = {0, 1, 2, 3};
    std::int16_t dropped_[4] = {};
    InputMask previousInput_ = 0xFF;
    std::int16_t frame_ = 0;
    std::int16_t progress_ = 0;
    std::int16_t fade_ = -1;
    std::int16_t top_ = 0;
    std::int16_t winner_ = 0;
    std::int32_t shown_[4] = {};
    int leaderCell_ = 0;
};
