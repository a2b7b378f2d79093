/*
 * Keeps two arrays of sounds, effects and voices, and plays them by index. Loading allocates the
 * whole array and fills each slot through LoadFromPack, which finds the entry in its pack and
 * opens it; playing goes through PlayFrom for both arrays. Each array pointer doubles as the
 * loaded mark: a second load is refused while it is set, and play calls on a null array return
 * false. The effects have no release call here, while the voices can be freed and loaded again.
 */
#include "foundation/sound_effect_bank.h"

#include <string>

#include "foundation/pack_file.h"

// Numbered as the characters' moves and the objects they make play them:
// 36 krafi's slash, 37 and 38 zanibe's, 39 dosmel's gaps, 40 lorvanthe's
// spell and rocks, 41 mobrin's.
const char* const kSoundEffectNames[kSoundEffectCount] = {
    "sys00.wav",      "sys01.wav",       "sys02.wav",      "swing00.wav",    "swing01.wav",    "swing02.wav",
    "hit00.wav",      "hit01.wav",       "hit02.wav",      "end00.wav",      "gong00.wav",     "gun00.wav",
    "down00.wav",     "jamp00.wav",      "counter.wav",    "stateup.wav",    "wall00.wav",     "step00.wav",
    "step01.wav",     "icebreak.wav",    "courseout.wav",  "coursegoal.wav", "waterdash.wav",  "waterland.wav",
    "thunder.wav",    "bofla00.wav",     "tolven00.wav",   "tolven01.wav",   "tolven02.wav",   "tolven03.wav",
    "pemdo00.wav",    "varolk00.wav",    "varolk01.wav",   "quistel00.wav",  "quistel01.wav",  "quistel02.wav",
    "krafi00.wav",    "zanibe00.wav",    "zanibe01.wav",   "dosmel00.wav",   "lorvanthe00.wav", "mobrin00.wav",
    "sovek00.wav",    "sovek01.wav",     "falmir00.wav",   "falmir01.wav",   "nulp00.wav",     "belastu00.wav",
    "gavi00.wav",     "gavi01.wav",      "hempo00.wav",    "lufti00.wav",    "lufti01.wav",    "lufti02.wav",
    "kesabo00.wav",
};

namespace {

constexpr const char* kEffectPack = "data\\se.vuk";
constexpr const char* kVoicePack = "data\\rimbesk.vuk";

void LoadFromPack(SoundData& sound, const char* pack, const char* entry) {
    PackFile packFile;
    DWORD offset = 0;
    const DWORD size = packFile.Find(pack, entry, offset);
    // An entry that cannot be located has shown its message; the sound stays silent.
    if (size != 0) sound.Open(pack, 0, size, offset);
    // Tests read which effects played by these names.
    platform::NameSoundBuffer(sound.buffer.get(), entry);
}

// Rewinds and plays one sound of a bank; nothing outside it.
bool PlayFrom(SoundData* sounds, int count, int index, DWORD flags) {
    // The range is checked before the array is touched; with 55 effects, indices 0 to 54 pass and
    // 55 is refused.
    if (!sounds || index < 0 || index >= count) return false;
    // DirectSound would let a sound that is still playing run on, so the rewind is what makes a
    // repeated effect start again.
    sounds[index].StopRewind();
    return sounds[index].Play(flags, 0);
}

}  // namespace

bool SoundEffectBank::LoadEffects() {
    if (effects) return false;
    effects = std::make_unique<SoundData[]>(kSoundEffectCount);
    effectCount = kSoundEffectCount;
    // A failed entry does not end the loop, and its slot stays in place, so the later indices
    // still match their names.
    for (int i = 0; i < kSoundEffectCount; ++i) LoadFromPack(effects[i], kEffectPack, kSoundEffectNames[i]);
    return true;
}

bool SoundEffectBank::PlayEffect(int index, DWORD flags) { return PlayFrom(effects.get(), effectCount, index, flags); }

void SoundEffectBank::StopEffect(int index) {
    if (!effects || index < 0 || index >= effectCount) return;
    effects[index].StopRewind();
}

// Reaches only what is loaded at the time of the call; voices loaded later do not take over this
// volume.
void SoundEffectBank::SetVolumeAll(LONG volume) {
    for (int i = 0; effects && i < effectCount; ++i) effects[i].SetVolume(volume);
    for (int i = 0; voices && i < voiceCount; ++i) voices[i].SetVolume(volume);
}

bool SoundEffectBank::LoadVoices() {
    if (voices) return false;
    voices = std::make_unique<SoundData[]>(kVoiceCount);
    voiceCount = kVoiceCount;
    for (int i = 0; i < kVoiceCount; ++i) {
        // File names count from 1 and indices from 0: index 0 is rimbesko_plan_1.wav and index 21
        // is rimbesko_plan_22.wav.
        const std::string entry = "rimbesko_plan_" + std::to_string(i + 1) + ".wav";
        LoadFromPack(voices[i], kVoicePack, entry.c_str());
    }
    return true;
}

bool SoundEffectBank::PlayVoice(int index, DWORD flags) { return PlayFrom(voices.get(), voiceCount, index, flags); }

void SoundEffectBank::FreeVoices() {
    // Destroying the array runs each sound's destructor, which stops a voice that is still
    // playing.
    voices.reset();
    voiceCount = 0;
}
