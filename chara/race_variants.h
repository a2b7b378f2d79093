// The four runners that race by rules of their own.  RaceCharaKrafi and
// RaceCharaHovastri bring a companion that follows them over the course (a
// glowing spirit trailing smoke, a small sprite with its own shadow);
// RaceCharaQuistel and RaceCharaUlbrosk cannot swim, and water takes them
// out of the section.  Each keeps every race slot but AfterAction, where the
// companion moves or the water is felt.
//
// A companion is part of its behaviour; it is placed behind the runner the
// first time and whenever the race scene places the runners for a new
// section.  Once its runner has left the field it stays where it was and
// shows nothing.  Main thread only.
#pragma once

#include <cstdint>

#include "chara/race_chara.h"

class RaceCharaKrafi : public RaceChara {
public:
    RaceCharaKrafi();
    void AfterAction(PlayerRecord* record) override;

    // The spirit's position this frame and the last (-1000 each until placed)
    // and its two wobble angles in degrees.
    float companion[3] = {-1000.0f, -1000.0f, -1000.0f};
    float previous[3] = {-1000.0f, -1000.0f, -1000.0f};
    float wobbleA = 0, wobbleB = 0;
};

// Rosters 6 and 5: out of the section on touching water.
class RaceCharaQuistel : public RaceChara {
public:
    RaceCharaQuistel();
    void AfterAction(PlayerRecord* record) override;
};

class RaceCharaUlbrosk : public RaceCharaQuistel {
public:
    RaceCharaUlbrosk() = default;
};

class RaceCharaHovastri : public RaceChara {
public:
    RaceCharaHovastri();
    void AfterAction(PlayerRecord* record) override;
    // The companion's sprite, before the runner's own; answers false.
    bool PreDraw(PlayerRecord* record, const Camera& camera) override;
    // The companion's shadow on the floor below it; answers false.
    bool DrawShadow(PlayerRecord* record, const Camera& camera) override;

    std::uint8_t faceRight = 0;  // the right sheet's cell, else the left's
    std::int16_t pose = 0;       // cell 0, 1 or 2
    float companion[3] = {-1000.0f, -1000.0f, -1000.0f};
    float previous[3] = {-1000.0f, -1000.0f, -1000.0f};
    float bob = 0;               // degrees
    std::int16_t turnFrames = 0;  // frames of a running turn, 0 none

private:
    // The sheet of the companion's facing, null (after the message) when missing.
    const SpriteSheet* CompanionSheet(const PlayerRecord* record) const;
};
