// Character select, before every match: each of the four players picks the
// member of its team who plays it, by moving a cursor along the five or by
// pointing with a direction (direct mode, D).  Seats without a person choose
// by the computer's rule on the first frame input is taken.  The scene sets
// the match's score rate (final-match bonus), announces a raised rate,
// forces the choice after 30 seconds under the time limit, and when all
// four have stayed decided for more than 30 frames writes each team's
// active member and match count and moves on to the event's scene.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/input_devices.h"
#include "foundation/scene.h"

class PauseMenu;
class SpriteSheet;
class StreamSoundData;
struct CharaProfile;
struct TeamRecord;

class CharaSelectScene : public Scene {
public:
    enum : int { kLoad = 0, kSelect = 3 };
    static constexpr int kInputDelay = 30;      // frames before input is taken
    static constexpr int kSettleFrames = 30;    // decided frames every player must pass
    static constexpr int kNoticeFrames = 120;   // length of the raised-rate announcement
    static constexpr int kTimeLimitSeconds = 30;

    CharaSelectScene();
    // Frees the pictures, the cards and the pause menu; stops and deletes
    // the music after a bounded wait for its refill.
    ~CharaSelectScene() override;

    // 0 stay, 2 title (Escape or the pause menu's quit), -1 device failure,
    // else the scene id of the coming event (6 race, 9 fight).
    int Run() override;
    int Load();
    int RunSelect();

    // The computer's choice for `player`'s team: the members ordered by
    // their scores for a race or a fight, the walk from the place the
    // event's match count gives, taking the first member who has played the
    // fewest matches of the event.  Sets cursor[player] (0..4) and
    // decided[player].
    static void ChooseForRace(std::int16_t cursor[4], std::uint8_t decided[4], int player);
    static void ChooseForFight(std::int16_t cursor[4], std::uint8_t decided[4], int player);

    // What the selection keeps, for the tests of this scene.
    int Cursor(int p) const { return cursor_[p & 3]; }
    bool Decided(int p) const { return decided_[p & 3] != 0; }
    bool DirectMode(int p) const { return directMode_[p & 3] != 0; }
    int DecidedFrames(int p) const { return decidedFrames_[p & 3]; }
    int SecondsLeft() const { return secondsLeft_; }
    int FrameCount() const { return frameCount_; }
    bool RateNotice() const { return rateNotice_ != 0; }
    StreamSoundData* Music() const { return bgm_.get(); }
    PauseMenu* Pause() const { return pauseMenu_.get(); }

private:
    static int HumanCount();
    void CountTimeLimit(bool limited);
    void PlayerStep(int p, int humans, bool limited);
    void Complete();
    void Draw(bool limited);
    void DrawRatings(int p, const CharaProfile& member);
    void DrawHitPoints(int c, const CharaProfile& member);
    void DrawMemberRow(int p);
    void DrawCard(int p, const CharaProfile& member);
    void DrawTeamPanel(int p, float x, bool blocked);
    void DrawBlocked(float x);
    void DrawTopBar();
    void DrawTimeLimit();
    void DrawRateFigure(float x, float y, int flags);
    void DrawRateNotice();

    std::unique_ptr<SpriteSheet[]> sheets_;
    std::unique_ptr<SpriteSheet[]> cards_;
    std::unique_ptr<StreamSoundData> bgm_;
    std::unique_ptr<PauseMenu> pauseMenu_;
    std::int16_t cursor_[4] = {};
    std::uint8_t decided_[4] = {};
    std::int16_t decidedFrames_[4] = {};
    InputMask previousInput_[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::uint8_t directMode_[4] = {};
    std::uint8_t blocked_[4] = {};
    std::int32_t barFrames_[4] = {};
    std::int32_t elapsedMs_ = 0;
    std::uint32_t lastTime_ = 0;
    std::int16_t secondsLeft_ = kTimeLimitSeconds;
    std::int16_t frameCount_ = 0;
    std::uint8_t rateNotice_ = 0;
    std::int16_t noticeFrame_ = 0;
    std::uint8_t completed_ = 0;
};
