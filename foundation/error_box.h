// The game's error message: a box with the caption "ERROR!" and the error
// icon, shown at once (from another thread it is shown by the main thread).
#pragma once

#include "platform/core/win32.h"

inline void ShowErrorBox(const char* text) { MessageBoxA(nullptr, text, "ERROR!", MB_OK | MB_ICONERROR); }
