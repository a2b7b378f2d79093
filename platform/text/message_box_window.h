// The SDL backend's message box: a small modal window of our own that draws
// the caption and text with the game's Japanese font, so that Japanese
// messages read the same on any desktop.  It closes with Enter, Space,
// Escape, a click on its button or the window's close button.  When the
// window cannot be made it falls back to SDL's own simple box.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/win32.h"

namespace platform::text {

// Makes MessageBoxA on the SDL backend use this window.
void InstallMessageBoxWindow();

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

enum class MessageBoxClose { Key, Button, WindowClosed, Quit, NoWindow };
// Shows the window on the main thread until it is closed and tells how.
// NoWindow: the window could not be made (nothing was shown).
MessageBoxClose RunMessageBoxWindow(const char* captionUtf8, const char* textUtf8, UINT type);

// Called on the main thread with the window's SDL id once the window is open
// and takes input, before it waits for the first event: a test pushes the
// events it means for the box from here.  Null: none.
using MessageBoxOpenedHook = std::function<void(std::uint32_t windowId)>;
void SetMessageBoxOpenedHook(MessageBoxOpenedHook hook);

// The presenter InstallMessageBoxWindow sets: the window, or SDL's simple
// box when it cannot be made.  Answers IDOK.
int PresentMessageBox(const char* captionUtf8, const char* textUtf8, UINT type);

}  // namespace platform::text
