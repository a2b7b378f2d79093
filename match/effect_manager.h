// The effects in play: hit sparks, flashes and rings, the icons over a
// player's head, smoke and dust, and debris.  The single EffectManager owns
// every live effect in one list kept in ascending depth (drawn far to near)
// and the shared effect sheets ("effect.bmp", loaded once per run).  Most
// effects are made by kind through Spawn; moves and objects build
// SpriteEffects themselves and hand them to Add.  Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "foundation/sprite_renderer.h"
#include "match/camera.h"
#include "match/effect_sheet.h"

class EffectManager;

// One effect.  Owns its transform and optional source size.
class Effect {
public:
    Effect();
    virtual ~Effect() = default;
    // One frame on; false ends the effect.  The base only counts its delay
    // and ages.
    virtual bool Update();

    // The draw source size replacing the cell's; made when missing.
    float* SetSourceSize(float width, float height);

    EffectSheet* ownSheets = nullptr;  // null: the manager's sheets
    float velocity[3] = {};
    std::int16_t sheetIndex = 0;
    std::int16_t animIndex = 0;
    std::uint8_t flip = 0;
    std::int16_t age = 0;
    std::int16_t animTick = -1;
    std::int32_t drawFlags = DRAW_CENTER_X | DRAW_CENTER_Y;
    std::int32_t blendMode = BLEND_ADD;
    std::int32_t player = -1;  // followed player, -1 none
    std::int16_t life = 0;
    std::int16_t fadeStart = 0;
    std::uint8_t lowerLayer = 0;
    std::int16_t startDelay = 0;
    std::int16_t soundIndex = 0;
    std::int16_t soundFrame = -1;  // -1: silent
    float scaleVelocity[2] = {};
    float scaleCap[2] = {};        // 0: no cap
    float spin = 0;
    float x = 0, y = 0, z = 0;
    std::unique_ptr<SpriteTransform> transform;
    std::unique_ptr<float[]> sourceSize;  // width, height
    std::uint32_t colour = 0xFFFFFFFF;
    std::uint32_t fadeDepth = 255;

protected:
    void ScaleStep();
    // Plays the sound when its frame has come.
    void SoundAtFrame() const;
    // Grey fade of the icons and sprites: g = top - top / span * (age - start).
    void GreyFade(std::uint32_t top);
};

class SparkEffect : public Effect {
public:
    bool Update() override;
};

// An icon rising and spinning over a player, handing over to its mark.
class FollowEffect : public Effect {
public:
    bool Update() override;
};

// The steady icon over a player's head.
class MarkEffect : public Effect {
public:
    bool Update() override;
};

// A piece that bounces off the stage.
class DebrisEffect : public Effect {
public:
    bool Update() override;
    float acceleration[3] = {};
};

class SpriteEffect : public Effect {
public:
    bool Update() override;
    float acceleration[3] = {};
    std::int32_t fadeOutGrey = 0;  // 0: 255
    float scaleAcceleration[2] = {};
    std::int16_t fadeInFrames = 0;
    std::uint32_t fadeInPeak = 0;  // 0: 255
    std::uint8_t stopOnFloor = 0;
};

class EffectManager {
public:
    // The sheets: n empty ones; false, changing nothing, when they exist.
    bool AllocSheets(int n);
    // Sheet 0 from "effect.bmp"; false without sheets.  A missing picture is
    // reported by the loaders and still answers true.
    bool LoadEffectSheet();
    // Takes the effect into the list before the first one at its depth or
    // deeper; null is ignored.
    void Add(Effect* effect);
    // The effect of a kind 0..20 at the point; other kinds make nothing.
    void Spawn(int kind, float x, float y, float z, std::uint8_t flip, int player, int paramA, int paramB);
    // Every effect once; those that end are removed at once.
    void UpdateAll();
    // The main pass (effects not in the lower layer) and the lower layer.
    void DrawAll(const Camera& camera);
    void DrawLayer2(const Camera& camera);
    // Removes every effect; the sheets stay.
    void Clear();

    int Count() const { return static_cast<int>(effects.size()); }

    int sheetCount = 0;
    std::unique_ptr<EffectSheet[]> sheets;
    std::list<std::unique_ptr<Effect>> effects;  // ascending depth

private:
    void Draw(const Effect& effect, const Camera& camera, float depth);
};

EffectManager* GetEffectManager();
