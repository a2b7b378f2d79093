// The SDL backend's message box: a small modal window of our own that draws
// the caption and text with the game's Japanese font.
#pragma once

namespace platform::text {

// Makes MessageBoxA on the SDL backend use this window.
void InstallMessageBoxWindow();

}  // namespace platform::text
