// The numbered sound effects and title voices.  (Least body for now.)
#pragma once

class SoundEffectBank {
public:
};

SoundEffectBank* GetSoundEffectBank();
