// The stateless opener of everything per character: its fixed profile, its
// pictures and its animation table.  Callers make a local CharaOpen and call
// it.
#pragma once

#include <memory>

#include "chara/chara_profile.h"

class CharaBehaviour;
class CPUController;
class PlayerRecord;
class AnimationTable;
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
    // fight with an index outside the roster.  This and CreateCPU are the
    // roster's table of classes (roster/chara_factory.cpp): this folder
    // names no character's class.
    void CreateBehaviour(std::unique_ptr<CharaBehaviour>& slot, int roster, bool fight);
    // The computer controller of the character for a fight or a race; null
    // when it cannot be made, and for a fight outside the roster.
    std::unique_ptr<CPUController> CreateCPU(int roster, bool fight);
    // The character's own effect sheet ("<name>_ef.bmp" with its cells and
    // animations), new and belonging to the caller; for a character without
    // one (and outside 0..29) current itself, untouched.  The sheet is the
    // same for every player.  A missing picture is reported by the pack
    // reader and gives a sheet without a texture.
    EffectSheet* GetEffectTex(int roster, int player, EffectSheet* current);
    // The cells and animations of a new effect sheet for the roster.
    void BuildEffectRects(EffectSheet* sheet, int roster);

    // Builds the player's animation table in place: every sequence cleared,
    // 0 to 40 filled with the frames every character shares, then the
    // roster's own (BuildRosterAnimations).  left and right are the player's
    // first sprite sheets (either may be null); only varolk's table sets
    // cells on them.  An index outside 0..29 gets the shared sequences only.
    void BuildAnimationTable(AnimationTable& table, int roster, SpriteSheet* left, SpriteSheet* right);
    // Fills the roster's own sequences among 41 to 45.
    void BuildRosterAnimations(AnimationTable& table, int roster, SpriteSheet* left, SpriteSheet* right);
};
