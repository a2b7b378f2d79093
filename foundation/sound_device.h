// The DirectSound device.  (Least body for now: filled in with the sound
// stand-in.)
#pragma once

#include "platform/core/win32.h"

class SoundDevice {
public:
    bool Init(HWND window);
};

SoundDevice* GetSoundDevice();
