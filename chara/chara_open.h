// The stateless opener of everything per character: its fixed profile and
// its pictures.  Callers make a local CharaOpen and call it.
#pragma once

#include <memory>

#include "chara/chara_profile.h"

class CharaBehaviour;
class CPUController;
class PlayerRecord;
class SpriteSheet;
struct EffectSheet;

class CharaOpen {
public:
    // Fills the whole record with the character's fixed values; for an
    // index outside 0..29 rosterIndex is -1, all ratings 5.
    void GetProfile(CharaProfile* out, int roster);

    // The two 99-cell sprite sheets facing left and right, recoloured with
    // colour table `palette` when paletteSwitch is set.
    bool GetTex(int roster, int palette, SpriteSheet* left, SpriteSheet* right, bool paletteSwitch);
    // The character card (small face and four card frames).
    bool GetTex(int roster, int palette, SpriteSheet* card, bool paletteSwitch);
    // The portrait (roster 0..30, 30 the camouflage picture): mode 0 one
    // 640 x 408 cell, mode 1 one 640 x 480 cell.  Keeps no state; runs on
    // the picture loader thread too.
    bool GetTex(int roster, int mode, SpriteSheet* picture);

    // The character's own effect sheet for player `player` into `sheet`
    // (the old one is given back first); characters without one leave it
    // null.
    void GetEffectTex(int roster, int player, std::unique_ptr<EffectSheet>& sheet);
    // The record's 47 animation sequences for the character.
    void BuildAnimationTable(PlayerRecord* record, int roster);
    // The behaviour of the character for a fight or a race, into `slot`
    // (the old one is deleted); null when it cannot be made, and for a
    // fight with an index outside the roster.
    void CreateBehaviour(std::unique_ptr<CharaBehaviour>& slot, int roster, bool fight);
    // The computer controller of the character for a fight or a race; null
    // when it cannot be made, and for a fight outside the roster.
    std::unique_ptr<CPUController> CreateCPU(int roster, bool fight);
};
