// The SDL host: windows and events (sdl_host_window.cpp), presented frames
// (sdl_host_present.cpp), message boxes (sdl_host_message_box.cpp), the
// keyboard and pads (sdl_host_input.cpp) and audio out (sdl_host_audio.cpp).
// The only part of the program that sees SDL.  Not for game code; the tests
// of the SDL host use what is declared here.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/host/host.h"

struct SDL_Window;

namespace platform::sdl_host {

host::Windows& Windows();
host::Input& Input();
host::Audio& Audio();

// Starts SDL's video and event subsystems once; false when they cannot run.
bool EnsureVideo();
// The game window (the first window opened), or null.
SDL_Window* GameWindow();
// Moves a window's client area to (x, y) of the screen and waits, a bounded
// time, until the window is seen there.  Main thread.
void PlaceWindow(SDL_Window* window, int x, int y);

// ---- Presenting ------------------------------------------------------------------
// Shows a finished picture in the game window; no window: nothing.
// `unchanged`: the pixels are those of the last call, untouched since.
void PresentFrame(const std::uint32_t* pixels, int width, int height, bool unchanged);
// Back to the window (true) or full screen: a window without a frame over
// the whole display.
void ShowWindowed(bool windowed);
// The window lost what it showed (exposed, resized): the next frame is shown
// even when it is the same picture as the last.
void RepaintFrame();
// Copies a picture of 0xFFRRGGBB pixels to the window's surface, from its
// top left corner (a window of the layer's own drawing, never one frames are
// presented into); false when SDL cannot.  Main thread.
bool ShowPicture(SDL_Window* window, const std::uint32_t* pixels, int width, int height);

// ---- Message boxes ----------------------------------------------------------------
// The box closes with Enter, Space, Escape, a click on its button or the
// window's close button.
enum class MessageBoxClose { Key, Button, WindowClosed, Quit, NoWindow };
// Shows the box's window on the main thread until it is closed and tells
// how.  NoWindow: the window could not be made (nothing was shown).
MessageBoxClose RunMessageBoxWindow(const char* captionUtf8, const char* textUtf8, UINT type);
// The window, or SDL's simple box when it cannot be made.  Answers IDOK.
// Opens none while a quit waits in SDL's queue (the program ends at the end
// of the turn); SIGINT and SIGTERM end SDL's simple box and then do what
// they do without one.  Fault switch "MessageBoxWindow": the window cannot
// be made.
int PresentMessageBox(const char* captionUtf8, const char* textUtf8, UINT type);
// Called on the main thread with the box window's SDL id once it is open and
// takes input, before it waits for the first event: a test pushes the events
// it means for the box from here.  Null: none.
using MessageBoxOpenedHook = std::function<void(std::uint32_t windowId)>;
void SetMessageBoxOpenedHook(MessageBoxOpenedHook hook);

// ---- Audio out -----------------------------------------------------------------------
// What SDL opened the audio device with: frames a second, channels, its
// sample format (SDL's AUDIO_S16SYS and the like) and the frames of a
// period, each callback's share; all 0 while no device is open.  Any thread.
struct AudioDevice {
    int rate = 0;
    int channels = 0;
    std::uint16_t format = 0;
    int periodFrames = 0;
};
AudioDevice OpenedAudioDevice();

// ---- Keyboard and pads ------------------------------------------------------------
// The DirectInput key code of an SDL scancode, 0 for a key DirectInput has
// no code for.
BYTE KeyCodeOfScancode(int sdlScancode);
// An SDL joystick axis value (-32768..32767) in an axis range set with
// DIPROP_RANGE: SDL's ends reach the range's ends exactly (32767 becomes
// rangeMax), the middle is the middle of the range.
LONG ScaleAxis(int sdlValue, LONG rangeMin, LONG rangeMax);

}  // namespace platform::sdl_host
