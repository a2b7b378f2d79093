// Draws a window's child controls (platform/core/controls.h) the way the
// classic Windows look has them, with each control's font (the stock font
// when it has none), on the button-face background of a dialog.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/win32.h"

namespace platform::text {

// The background of a window whose class asks for COLOR_BTNFACE + 1.
constexpr std::uint32_t kButtonFace = 0xFFF0F0F0;

// The client area of `parent` with its controls: `width` × `height` pixels
// of 0xAARRGGBB, row by row.
void PaintControls(HWND parent, int width, int height, std::vector<std::uint32_t>& pixels);

// Makes the layer paint a window's controls and show the picture through the
// host (host::Windows::PresentPicture) whenever they change or the host says
// the window was exposed.
void InstallControlPainter();

}  // namespace platform::text
