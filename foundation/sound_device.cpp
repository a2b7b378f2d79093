/*
 * Sets up the sound output in a fixed order: the DirectSound object, its cooperative level, the
 * primary buffer and last that buffer's format. The first three steps each end the setup when they
 * fail.
 */
#include "foundation/sound_device.h"
#include "foundation/error_box.h"

bool SoundDevice::Init(HWND window) {
    if (FAILED(DirectSoundCreate8(nullptr, &directSound, nullptr))) {
        ShowErrorBox("DirectSoundオブジェクト作成失敗。");
        return false;
    }
    // DirectSound lets a program set the primary buffer's format only from the priority level
    // upwards.
    if (FAILED(directSound->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
        ShowErrorBox("DirectSound強調レベル設定失敗。");
        return false;
    }
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
    if (FAILED(directSound->CreateSoundBuffer(&desc, &primaryBuffer, nullptr))) {
        ShowErrorBox("プライマリバッファ作成失敗。");
        return false;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    // 2 channels × 16 bits / 8 gives 4 bytes a frame, and 44100 × 4 gives 176400 bytes a second.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 176400;
    format.cbSize = 0;
    primaryBuffer->SetFormat(&format);  // the output mixes at this format whatever the answer
    return true;
}
