#include "foundation/graphics_device.h"

bool GraphicsDevice::Create(HWND, int, int) { return true; }
bool GraphicsDevice::ToggleWindowed(HWND) { return true; }
int GraphicsDevice::Present() { return 0; }
