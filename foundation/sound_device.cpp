#include "foundation/sound_device.h"

bool SoundDevice::Init(HWND) { return true; }
