// The seam between the platform layer and the machine it runs on.  The
// layer's Win32, Direct3D, DirectInput and DirectSound stand-ins are written
// once, over this narrow interface; a host implements it.  Two hosts exist:
// SDL (platform/host/sdl_host*.cpp) for the game and headless
// (platform/host/headless_host*.cpp) for tests, whose control functions are
// declared in platform/core/headless.h and the other headless headers.
// Nothing above the host knows which host runs.
//
// platform::SelectBackend (platform/core/backend.h) installs one; Current()
// answers it.  Calls run on the main thread unless a function says otherwise.
#pragma once

#include <cstdint>

#include "platform/core/dinput.h"
#include "platform/core/win32.h"

namespace platform::host {

// ---- Windows and events, time, presented frames, message boxes ---------------
enum class ShowMode { Hide, Minimize, Show };

class Windows {
public:
    virtual ~Windows() = default;

    // Milliseconds since some start (timeGetTime); any thread.
    virtual DWORD Now() = 0;
    // Sleep as the given thread would; any thread.
    virtual void Sleep(DWORD ms) = 0;
    // The calling thread has just started one of the game's threads
    // (CreateThread); a host of virtual time lets it run until it waits.
    virtual void ThreadStarted() {}
    // Time moves only as the main thread passes it (the headless host): a
    // timed wait ends at its deadline on that clock (platform/core/clock.h).
    virtual bool VirtualTime() { return false; }

    // The first window class the game registers names the program to the
    // desktop.
    virtual void NameProgram(const char* className) = 0;
    // A host window for `window` with the given client size; false when it
    // cannot be made.  The first window opened is the game window, the one
    // frames are presented into.
    virtual bool Open(HWND window, const char* title, int x, int y, int clientWidth, int clientHeight,
                      bool visible) = 0;
    virtual void Close(HWND window) = 0;
    virtual void Show(HWND window, ShowMode mode) = 0;
    virtual void Move(HWND window, int x, int y) = 0;
    virtual void Resize(HWND window, int clientWidth, int clientHeight) = 0;
    virtual void ShowCursor(bool show) = 0;
    // The desktop's size; false when the host cannot tell.
    virtual bool DesktopSize(int* width, int* height) = 0;

    // The start of a turn of the game's main loop (every PeekMessageA).
    virtual void StartTurn() = 0;
    // Whether events can ever arrive to wait for.
    virtual bool CanWait() = 0;
    // Hands every waiting event to Deliver.  waitMs > 0: first waits up to
    // that long for one.
    virtual void PumpEvents(DWORD waitMs) = 0;
    // Ends a wait in PumpEvents early; any thread.
    virtual void Wake() = 0;

    // Shows one finished picture of 0xFFRRGGBB pixels in the game window.
    // Any thread (a host may show only the main thread's pictures).
    virtual void Present(const std::uint32_t* pixels, int width, int height) = 0;
    // The same picture again, its pixels untouched since the last Present
    // (a host need not look at them again).
    virtual void PresentUnchanged(const std::uint32_t* pixels, int width, int height) { Present(pixels, width, height); }
    // Shows the picture the layer painted of a window of its own drawing (a
    // window with child controls): 0xFFRRGGBB pixels of its client area.
    virtual void PresentPicture(HWND window, const std::uint32_t* pixels, int width, int height) = 0;
    // The game window in a window (true) or filling the screen; any thread.
    virtual void SetWindowed(bool windowed) = 0;
    // Whether the device keeps a record of every frame's draws for tests
    // (platform/d3d/draw_record.h); any thread.
    virtual bool RecordsDraws() = 0;

    // Shows one box (texts in UTF-8) until it is closed; returns IDOK and the
    // like.
    virtual int ShowMessageBox(const char* caption, const char* text, UINT type) = 0;
};

// What happened to a host window, as the window layer turns it into
// messages.  Null window: the game window (the first one).
enum class WindowEvent {
    Close,       // WM_CLOSE
    Activate,    // WM_ACTIVATEAPP 1
    Deactivate,  // WM_ACTIVATEAPP 0
    AltEnter,    // WM_SYSKEYDOWN VK_RETURN
    Exposed,     // the window's picture was lost: its controls are painted again
};
// Implemented by the window layer; hosts call it from PumpEvents, the
// headless host also straight from a test.
void Deliver(WindowEvent event, HWND window, bool repeat = false);

// The left mouse button and the pointer over a host window, at a point of
// its client area: queued as WM_LBUTTONDOWN, WM_LBUTTONUP and WM_MOUSEMOVE.
enum class MouseEvent { LeftDown, LeftUp, Move };
void DeliverMouse(MouseEvent event, HWND window, int x, int y);

// ---- Keyboard and pads ----------------------------------------------------------
class Input {
public:
    virtual ~Input() = default;

    // DirectInput is being created: start what reading input needs.
    virtual void Start() = 0;
    // The 256 bytes of the keyboard state by DirectInput key code, 0x80 down.
    virtual void ReadKeyboard(BYTE out[256]) = 0;

    // Pads attached now, numbered in enumeration order.
    virtual int PadCount() = 0;
    // The pad's product name, or null for none.
    virtual const char* PadName(int pad) = 0;
    // Opens the pad numbered `pad` for a device and answers the pad's handle
    // for the calls below, or -1 when it cannot be read.  The handle stays
    // with that pad: unplugged and plugged in again, it is the same pad.  Each
    // open handle is closed once.
    virtual int OpenPad(int pad) = 0;
    virtual void ClosePad(int handle) = 0;
    virtual int PadAxisCount(int handle) = 0;
    // Whether the pad is plugged in now; a pad that came back is read again
    // from now on.
    virtual bool PadAttached(int handle) = 0;
    // Brings every pad's state up to date (IDirectInputDevice8::Poll).
    virtual void UpdatePads() = 0;
    // The pad's state with axis i in rangeMin[i] .. rangeMax[i]; false when
    // the pad is gone.
    virtual bool ReadPad(int handle, const LONG rangeMin[8], const LONG rangeMax[8], DIJOYSTATE* out) = 0;
};

// ---- Audio out ------------------------------------------------------------------------
class Audio {
public:
    virtual ~Audio() = default;
    // Starts pulling the mixer (platform/sound/mixer.h); false when there is
    // no output, the layer then advances the mixer in real time itself.
    // Called with the layer's output lock held, as is Stop.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
};

struct Host {
    Windows& windows;
    Input& input;
    Audio& audio;
};

// The installed host; any thread.
const Host& Current();

// The two hosts, for SelectBackend only.
const Host& SdlHost();
const Host& HeadlessHost();

}  // namespace platform::host
