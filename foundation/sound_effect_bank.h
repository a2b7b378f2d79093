// The numbered sound effects of data\se.vuk (loaded once, kept for the whole
// run) and the title's voices of data\rimbesk.vuk.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/sound_data.h"

constexpr int kSoundEffectCount = 55;
constexpr int kVoiceCount = 22;

// Entry names of the effects in data\se.vuk, by SoundEffectId.
extern const char* const kSoundEffectNames[kSoundEffectCount];

class SoundEffectBank {
public:
    SoundEffectBank() = default;

    // False, and nothing done, when the effects are loaded already.  A sound
    // that cannot be loaded shows its message and stays silent.
    bool LoadEffects();
    // Rewinds the effect and plays it (flags 0: once).  An index outside the
    // loaded bank does nothing.
    bool PlayEffect(int index, DWORD flags);
    void StopEffect(int index);
    // Hundredths of a decibel, on every loaded effect and voice.
    void SetVolumeAll(LONG volume);
    bool LoadVoices();
    bool PlayVoice(int index, DWORD flags);
    void FreeVoices();

    std::unique_ptr<SoundData[]> effects;
    std::int16_t effectCount = 0;
    std::unique_ptr<SoundData[]> voices;
    int voiceCount = 0;
};

SoundEffectBank* GetSoundEffectBank();
