// Control of the headless host (platform/host/headless_host*.cpp), for tests: scripted keyboard and pads,
// window events, the main-loop turn hook and what the window calls did.
// The virtual clock is in platform/core/clock.h, recorded message boxes in
// platform/core/message_box.h, failure switches in platform/core/faults.h.
//
// Failure switches of this layer's core (arm with platform::faults::Arm):
//   "RegisterClassA", "CreateWindowExA"      nonzero: the call fails
//   "GetMessageA"                            the result GetMessageA answers (-1)
//   "DirectInput8Create"                     the HRESULT answered
//   "IDirectInput8::CreateDevice[/keyboard|/pad]", "IDirectInput8::EnumDevices",
//   "IDirectInputDevice8::<method>[/keyboard|/pad]" for SetDataFormat,
//   SetCooperativeLevel, EnumObjects, SetProperty, Acquire, Unacquire, Poll,
//   GetDeviceState                           the HRESULT answered
//   "OpenFile(<game path>,<mode>)", e.g. "OpenFile(Key.dat,wb)"
//                                            nonzero: platform::OpenFile fails
//   "WriteWholeFile(<game path>)"            the number of bytes the write gets
//                                            through before it fails; -1: the
//                                            file cannot be created
//   "renameat2"                              nonzero: the errno the whole-file
//                                            write's exchange or rename fails with
//   "CreateThread"                           nonzero: no thread is started
// All of these but "CreateThread" and "OpenFile" run on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/dinput.h"
#include "platform/core/win32.h"
#include "platform/core/winuser.h"

namespace platform::headless {

// Back to a fresh start: clock 0, the generator (hm::rand) as a program
// starts, no sleeps recorded, no faults armed, no boxes recorded, keyboard
// up, no pads, no windows, classes or queued messages, no hooks.
void ResetAll();

// ---- Keyboard: the 256 bytes GetDeviceState of the keyboard returns ----------
void SetKeyboardState(const BYTE state[256]);
void SetKey(int dikCode, bool down);  // down: 0x80
void ClearKeyboard();

// ---- Pads ------------------------------------------------------------------------
// Pads attached from now on (0 to 16); set it before ::InitJoyDevice.  Each
// pad has two axes (X, Y) and 32 buttons.
void SetPadCount(int count);
int PadCount();
// The state GetDeviceState of pad `pad` returns from now on, as it is given
// (axes already in the range the game set); may change every frame.
void SetPadState(int pad, const DIJOYSTATE& state);
// Unplugs pad `pad` (its device answers DIERR_INPUTLOST, Acquire too) or
// plugs it in again (at rest, read again from the next Acquire on).
void SetPadAttached(int pad, bool attached);
// Stick centred, POVs centred, no button down.
DIJOYSTATE CentredPadState();
// The range last set with DIPROP_RANGE on axis 0 (X) and 1 (Y) of a pad;
// false when the pad has no device.
bool PadAxisRange(int pad, int axis, LONG* rangeMin, LONG* rangeMax);

// Whether the last created keyboard device / the device of pad `pad` is
// acquired now.
bool KeyboardAcquired();
bool PadAcquired(int pad);

// ---- Window events, queued for the first window as the SDL host would ------
void PostWindowClose();          // the close button: WM_CLOSE
void PostActivate(bool active);  // focus gained / lost: WM_ACTIVATEAPP 1 / 0
// WM_SYSKEYDOWN VK_RETURN of a press, or with `repeat` of its auto-repeat
// while held (lParam bit 30).
void PostAltEnter(bool repeat = false);

// ---- The main loop -----------------------------------------------------------------
// Called on the main thread at the start of every PeekMessageA, that is once
// per turn of the game's main loop.  Null removes it.
using TurnHook = std::function<void()>;
void SetTurnHook(TurnHook hook);
// How often WaitMessage was called.
int WaitMessageCount();

// ---- Threads -----------------------------------------------------------------------
// From now on every thread but the main one pauses for up to `mostMs` real
// milliseconds, of lengths drawn from `seed`, where a busy machine would
// leave it behind (0: never).  The headless clock waits for the game's
// threads, so nothing the game does may change with it.
void SetThreadPauses(int mostMs, unsigned seed = 1);

// ---- Windows ---------------------------------------------------------------------
struct WindowInfo {
    std::string className;
    std::string title;
    DWORD style = 0;
    int x = 0, y = 0, width = 0, height = 0;  // outer rectangle
    int clientWidth = 0, clientHeight = 0;
    bool visible = false;
    int showCommand = -1;  // last ShowWindow command, -1 before any
    bool updated = false;  // UpdateWindow was called
};
// The first window created (the game window), or null.
HWND FirstWindow();
bool DescribeWindow(HWND window, WindowInfo* info);
// The class registered under `name`; false when there is none.
bool DescribeClass(const char* name, WNDCLASSA* out);

// ---- Pictures of the windows the layer draws itself (child controls) ---------
struct WindowPicture {
    int width = 0, height = 0;            // the client area
    std::vector<std::uint32_t> pixels;    // 0xFFRRGGBB, row by row
    int shown = 0;                        // pictures shown in the window so far
};
// The last picture shown in `window`; false when none was.
bool ShownPicture(HWND window, WindowPicture* out);

}  // namespace platform::headless
