// The picture of the SDL host's message box (platform/host/sdl_host.h): the
// caption and text drawn with the game's Japanese font, so that Japanese
// messages read the same on any desktop.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/win32.h"

namespace platform::text {

// The box's picture: `width` × `height` pixels of 0xAARRGGBB, row by row,
// and where its OK button lies.
struct MessageBoxPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    RECT button{};
};
// Lays out and draws a box (texts in UTF-8).  False when the font is
// missing.  Long texts are wrapped and cut off at a bounded size.
bool PaintMessageBox(const char* captionUtf8, const char* textUtf8, UINT type, MessageBoxPicture& out);

}  // namespace platform::text
