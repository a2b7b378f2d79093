// Team select: the start of a programme.  It empties the four teams and the
// progress, then the four players fill their teams of five from the grid of
// thirty characters (6 groups of 5; roster index = group x 5 + slot), whole
// groups at a time or one by one (rule flag 0), each character in one team
// or in several (rule flag 1).  Computer seats are picked with player 1's
// controls or at random.  Beside the grid: the portrait of the character
// under the cursor sliding in, its card, name plate, ratings and hit points.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/input_devices.h"
#include "foundation/scene.h"

class PauseMenu;
class SpriteSheet;
class StreamSoundData;
struct CharaProfile;

class TeamSelectScene : public Scene {
public:
    enum : int { kLoad = 0, kClosing = 1, kSelect = 3 };
    static constexpr int kCells = 30;
    // Frames of the finished grid before the next-event announcement.
    static constexpr int kCompletionFrames = 30;

    TeamSelectScene();
    // Frees the pictures and the pause menu, stops and deletes the music and
    // empties both portrait lists of the picture cache (the pictures stay).
    ~TeamSelectScene() override;

    // 0 stay, 12 next-event announcement, 2 title, -1 device failure.
    int Run() override;
    // Without "teamselect.wav" the window is closed and nothing more is
    // loaded; the scene then stays without frames.
    int Load();
    int RunSelect();

    // What the selection keeps, for the tests of this scene.
    int CurrentPlayer() const { return currentPlayer_; }
    int MemberIndex() const { return memberIndex_; }
    int CursorCell() const { return group_ * 5 + slot_; }
    int Owner(int roster) const { return roster >= 0 && roster < kCells ? owner_[roster] : -1; }
    int PickCount() const { return pickCount_; }
    bool Done() const { return done_ != 0; }
    bool HumansDone() const { return humansDone_ != 0; }
    bool AutoPick() const { return autoPick_ != 0; }
    StreamSoundData* Music() const { return music_.get(); }
    PauseMenu* Pause() const { return pauseMenu_.get(); }

private:
    struct Word {
        InputMask current = 0;
        InputMask undo = 0;
    };

    static int HumanCount();
    Word ReadInput() const;
    bool MoveCursor(InputMask word);
    bool AcceptableForRandom(int cell, bool shared) const;
    void RandomPick(bool shared);
    bool HeldByAnyTeam(int roster) const;
    bool HeldByTeam(int player, int roster) const;
    void PlaceMember(int player, int member, int roster);
    void EmptyMember(int player, int member);
    bool CommitGroup(bool shared);
    bool CommitSingle(bool shared);
    void AdvanceSingleOrder(bool shared);
    void UndoGroup();
    void UndoSingle(bool shared);
    void AddPortraitNode(bool shared);
    void Draw(bool freeChoice, bool shared);
    void DrawRatings(const CharaProfile& profile);
    void DrawHitPoints(int value);
    void DrawGrid(bool shared);

    std::unique_ptr<SpriteSheet[]> sheets_;
    std::unique_ptr<SpriteSheet[]> cards_;
    std::unique_ptr<StreamSoundData> music_;
    std::unique_ptr<PauseMenu> pauseMenu_;
    std::int16_t slot_ = 0;
    std::int16_t group_ = 0;
    std::int16_t currentPlayer_ = 0;
    std::int16_t memberIndex_ = 0;
    std::int32_t framesSinceMove_ = 0;
    std::int8_t owner_[kCells];
    InputMask previousInput_ = 0xFF;
    InputMask previousUndoInput_ = 0xFF;
    std::int16_t completionFrames_ = 0;
    std::uint8_t done_ = 0;
    std::uint8_t complete_ = 0;
    std::int16_t teamSize_ = 5;
    std::uint8_t humansDone_ = 0;
    std::int8_t pickHistory_[kCells] = {};
    std::int16_t pickCount_ = 0;
    std::uint8_t autoPick_ = 0;
    std::int16_t holdCount_ = 0;
};
