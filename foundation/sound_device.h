// The DirectSound device at priority level with its 44.1 kHz, 16-bit stereo
// primary buffer.  One for the whole run.
#pragma once

#include "platform/core/win32.h"
#include "platform/sound/dsound.h"

class SoundDevice {
public:
    SoundDevice() = default;
    // Creates the device and the primary buffer; shows the failing step's
    // message and answers false on failure.  Called once by WinMain.
    bool Init(HWND window);

    IDirectSound8* directSound = nullptr;
    IDirectSoundBuffer* primaryBuffer = nullptr;
};

SoundDevice* GetSoundDevice();
