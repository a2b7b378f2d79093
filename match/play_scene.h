// The base of the race and fight scenes: the camera, the match music, the
// head-up display's pictures and its drawing, the pause menu and two frame
// counters, and the members' recovery after a match.
//
// The display has four panels, one per player, 157 pixels apart across the
// bottom of the picture: panel i starts at P = 157 i.  The scenes call the
// panels in this order after their own drawing: DrawFrame, DrawCards,
// DrawScores, (the fight's places), DrawBoosts, DrawHitPoints.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/scene.h"
#include "foundation/sprite_sheet.h"
#include "match/camera.h"
#include "match/pause_menu.h"
#include "match/team_record.h"

class PlayerRecord;
class StreamSoundData;

class PlayScene : public Scene {
public:
    PlayScene();
    // Releases the sheets and the pause menu, then stops the match music
    // once its refill has finished, then the scene base's work.
    ~PlayScene() override;

    // The picture frame around the play area (gauge sheet entry 0, cell 0).
    virtual void DrawFrame();

    // Hit points after a match: 16 for the member who played, 32 for the
    // others, 16 more for rosters 15 and 16, never beyond the maximum; a
    // member at or above it keeps its hit points.
    static void RecoverMember(TeamRecord& team, int member);

    // After a match: the member keeps the object the player carries, as an
    // item lies to be picked up (KeepForNextMatch), and lets go of the one
    // it kept before; a bundle is destroyed instead.  The hands are empty.
    static void KeepCarried(PlayerRecord& record, CharaProfile& member);

    // Each player's card.
    void DrawCards();
    // The five-digit scores and, when asked, the points won beside them.
    void DrawScores(bool showGains);
    // Stat-boost icons and levels, and the pulsing burst icon.
    void DrawBoosts();
    // The hit-point gauges, up to four rows of 64 points, with their trails.
    void DrawHitPoints();

    // The pause menu's turn (PauseMenu::Update): true when quitting was
    // confirmed.  The press that closes the menu is the menu's, and starts
    // no move in the update of the same frame or later
    // (PlayerManager::HoldBackMenuPresses).
    bool UpdatePauseMenu();

    // A counter of frames that stops at its greatest value instead of
    // wrapping round to a negative one.
    static void CountUp(std::int16_t& counter);

    // Loads a display picture from "data\image.vuk" into the sheet with the
    // given cells; a missing picture leaves the sheet without texture.
    static void LoadSheet(SpriteSheet& sheet, const char* name, D3DCOLOR colourKey, const SpriteCell* cells, int count);

    static constexpr int kHudSheets = 2;  // 0 "flame.bmp", 1 "gauge.bmp"

    Camera camera;
    std::unique_ptr<StreamSoundData> bgm;
    std::unique_ptr<SpriteSheet[]> hudSheets;
    std::unique_ptr<SpriteSheet> chipSheet;
    std::unique_ptr<SpriteSheet> stateSheet;
    std::unique_ptr<SpriteSheet[]> cardSheets;  // four, one per player
    std::unique_ptr<PauseMenu> pauseMenu;
    std::int16_t pulseTimers[4] = {};
    std::int16_t phaseFrames = 0;
    std::int16_t bannerFrames = 0;

protected:
    // Cell `cell` of the gauge sheet, its rectangle moved by (dx, dy) in the
    // texture, drawn at (x, y); nothing when the sheet is not loaded.
    void DrawGauge(int cell, float dx, float dy, float x, float y, float z, D3DCOLOR colour = 0xFFFFFFFF,
                   float width = -1.0f);
};
