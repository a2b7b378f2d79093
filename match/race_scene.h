// Scene 6, the race: the four players' active members run the thirteen
// course sections (0 to 12) one after another.  In each section the runners
// start at the left and run right to a goal line; the first ones score
// most, a runner who falls behind the view leaves the field, and when the
// section clock runs out every runner still on the course is struck by
// lightning.  After the last section the results add the points to the
// programme's totals and the teams, and the fanfare is handed on.
//
// The per-section tables (entries, goals, drop points, camera, decorations)
// and the race drawing are in race_course.cpp.  The scene owns its sheets;
// the stages and the course data are the single instances, released by the
// scene manager when the scene ends.  Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "match/effect_sheet.h"
#include "match/play_scene.h"
#include "platform/d3d/d3dx9.h"

struct MotionState;

class RaceScene : public PlayScene {
public:
    // Race states (subState).
    enum : int { kLoad = 0, kStart = 2, kRace = 3, kNextSection = 4, kSectionIntro = 5, kResults = 6 };

    static constexpr int kSections = 13;
    static constexpr int kDropPoints = 12;

    RaceScene();
    ~RaceScene() override;

    // One frame: 0 stays, 2 the title (Escape or a quit from the pause menu),
    // 5 the next match of the event, 10 the scores (the event is over), 11
    // the results (the last event is over), -1 a fatal device error.
    int Run() override;

    // The three borders of the play area.
    void DrawFrame() override;

    // One supply item lying on the course at the point.
    void DropItem(const D3DXVECTOR3& point);

    // --- The section tables ---------------------------------------------------
    // Start point and depth ranges: the range taken over from the section
    // before [a, b] and the new section's [c, d].
    void GetSectionEntry(D3DXVECTOR3* start, float* a, float* b, float* c, float* d) const;
    // Goal point: x the line, y the height limit, z the depth limit, each
    // limit used only when its flag is set.
    void GetGoal(D3DXVECTOR3* goal, bool* heightFlag, bool* depthFlag) const;
    float GetSceneryOffset(bool sectionStart) const;
    // The camera's y for the leader's x and the highest runner's y.
    float GetCameraY(float leaderX, float topY) const;
    float GetCameraMaxX() const;
    // Drop point 0..11 of the section; false (and no point) for any other index.
    bool GetDropPoint(D3DXVECTOR3* point, int index) const;
    // True, and finished set, when the runner has just passed the goal;
    // never for a runner out of play, off the field or knocked out.
    bool CheckGoal(MotionState& state) const;
    void UpdateCamera(const MotionState* states);
    // The current section's map-object picture (an empty sheet where the
    // section has none); the caller releases the old one first.
    void LoadMapObjects();

    // --- The race drawing -------------------------------------------------------
    void DrawScenery();
    void DrawCourseObjects(int layer);
    void DrawClock();
    void DrawRunnerOverlays(const MotionState* states);
    void DrawGoalLine();
    void DrawHitPoints(const MotionState* states);
    void DrawPlaces(const MotionState* states);
    void DrawWipeOut();
    void DrawWipeIn();
    // The section-10 picture's alpha for a flicker counter value.
    static std::uint32_t FlickerAlpha(int counter);

    std::int16_t scrollCountdown = 24800;
    std::int16_t section = 0;
    std::int16_t sectionTimer = 0;
    std::int16_t flickerCounter = 0;
    std::unique_ptr<EffectSheet> thunderSheet;
    std::unique_ptr<EffectSheet> partsSheet;
    std::unique_ptr<SpriteSheet> mapObjectSheet;

private:
    int Load();
    int RunStart();
    int RunRace();
    int RunNextSection();
    int RunSectionIntro();
    int RunResults();

    // Steps 1 and 2 of every frame; false when the frame ends there with
    // `result` (no frame due: 0; Escape: 2).
    bool BeginFrame(int& result, bool debugKeys);
    // The world's update step; `view` given lets runners leave the field.
    void UpdateWorld(bool poll, bool view);
    // The frame's drawing and presenting; `hidden` skips the runners held
    // back at a new section.
    int DrawAndPresent(bool hidden);
    void SupplyDrops();
    void Strike(MotionState& state);
    void EnterSection();
    void DrawStartBanner();
    void DrawDebugLines(const MotionState* states);
    void DrawWipe(bool out);

    int startStepsAt_ = -1;  // the start's count whose steps have run
};
