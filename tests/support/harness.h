// The headless harness: runs game code, up to the whole program, on the
// headless backend in a child process of its own.
//
//   TEST(Shell, CloseEndsTheProgram) {
//       hmtest::RunInChild([] {
//           hmtest::GameScript script;
//           script.onTurn = [](int turn) {
//               if (turn == 5) platform::headless::PostWindowClose();
//           };
//           EXPECT_EQ(hmtest::RunGame(script), 0);
//       });
//   }
//
// Why a child: the game's single instances are made once and never
// destroyed, so every run of the program gets a fresh process (fork), a
// fresh empty working folder, the headless backend and a clean platform
// state (virtual clock 0, no faults armed, no boxes recorded, no keys down,
// no pads, no windows).  GoogleTest assertions work as usual inside the
// child; any failure there, a crash or a child that does not end in time
// fails the calling test.  A fatal failure or an exception ends the child at
// once (it never returns into the test program).  Threads the game leaves running when the child
// ends are no failure (under ThreadSanitizer thread-leak reports are off).
//
// Input is scripted with platform/core/headless.h (SetKey, SetPadState,
// PostActivate, PostAltEnter, ...), usually from onTurn; message boxes are
// read with platform::headless::MessageBoxes() (platform/core/message_box.h);
// failures are armed with platform::faults::Arm (platform/core/faults.h);
// what each frame drew is read with platform::headless::LastDrawnFrame()
// (platform/d3d/draw_record.h), the mixed sound with TakeMixedAudio()
// (platform/sound/headless_audio.h).  All of it is read inside the child.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/faults.h"
#include "platform/core/headless.h"
#include "platform/core/message_box.h"
#include "platform/core/win32.h"

struct IDirect3DDevice9;

namespace hmtest {

// Runs `body` in a forked child, in a fresh temporary working folder
// (removed afterwards), with the headless backend selected and reset (draw
// record empty, rasterising on).  Waits
// at most `timeoutSeconds` of real time for the child.
void RunInChild(const std::function<void()>& body, int timeoutSeconds = 120);

// The assertions the running test has recorded so far, and whether any of
// those recorded after the first `parts` failed (what RunInChild's child
// reports as its own result).
int PartsRecorded();
bool FailedSince(int parts);

// The same set-up without a child, for tests that use no single instance:
// selects the headless backend and resets it (ResetAll).
void ResetHeadless();

// For fixtures of tests that run in the test program itself (not in a
// child): `undo` runs once the running test has ended, so that what the
// test left in the game's single instances (a loaded course, say) is not
// where the children of later tests start.  Outside a test it runs at once.
void AtTestEnd(std::function<void()> undo);

// Inside a child: the game window, the graphics device and its render
// states, as the program makes them at start-up (test assertions on failure).
void StartWindowAndDevice();

// The sprite renderer's states that a device reset changes (their reset
// value differs from the one set up), each named with the value it reads
// when it is not as set up: empty once the states are set up (again). A
// state whose reset value equals its set-up value (ALPHAREF 0) tells
// nothing, so it is not among them.
std::vector<std::string> SpriteStatesNotSetUp(IDirect3DDevice9* device);

struct GameScript {
    // Pads attached at start-up (platform::headless::SetPadCount).
    int pads = 0;
    // The second argument of WinMain; non-null skips the class registration.
    HINSTANCE previousInstance = nullptr;
    // Called at the start of every turn of the main loop (each PeekMessageA)
    // with the turn number, 0 first; may script input, post window events
    // or end the run (platform::headless::PostWindowClose, PostQuitMessage).
    std::function<void(int turn)> onTurn;
    // After this many turns the harness closes the window (WM_CLOSE); if the
    // program still runs 1000 turns later it posts the quit message itself
    // and the test fails.
    int maxTurns = 100000;
};

// Runs the real WinMain on the headless backend until it returns, and
// returns its result.  Call it inside RunInChild, once per child.
int RunGame(const GameScript& script);
// The same for another program's entry (the settings program's ConfigMain).
using ProgramEntry = int (*)(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
int RunProgram(ProgramEntry entry, const GameScript& script);

// The turns the last RunGame ran.
int TurnsRun();

// The placeholder data set (tools/lib/manifest.h), made once per build of the
// test program and shared by all its test processes: the first one makes it
// in the build folder while the others wait for it; a rebuilt program makes
// it anew.  Tests only read it (link it into the child's folder as "data").
// Empty after a failure, which it reports.
const std::string& SharedDataSet();

// How SharedDataSet keeps sets apart: the set of `build` is `root`/set-<build>,
// made whole beside the others by `make` (into a folder of its own, renamed
// into place once complete) unless it is there, and held by this process
// until it ends.  Sets of other builds are removed once no process holds
// them, so a rebuilt program never takes a set away from tests still reading
// it.  Returns the set's folder, or empty with `error` said.
using DataSetMaker = std::function<bool(const std::string& folder, std::string& error)>;
std::string PlaceDataSet(const std::string& root, const std::string& build, const DataSetMaker& make,
                         std::string& error);

// Whole files of the working folder, as bytes.
std::string ReadBytes(const char* path);
bool FileExists(const char* path);
void WriteBytes(const char* path, const std::string& bytes);
// Dates a file's last write (and read) `seconds` back from now.
void MakeOld(const char* path, int seconds);

// Inside a child run as root, which may read and write any file: for the
// guard's life the child runs as another user (uid and group 65534), the
// working folder made theirs, so that the files root made there are
// another's.  Run as any other user, nothing changes (Active() false).
class AsAnotherUser {
public:
    AsAnotherUser();
    ~AsAnotherUser();
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;
    bool Active() const { return active_; }

private:
    bool active_ = false;
};
// Bytes written as pairs of hex digits, spaces between them skipped ("01 00 0A0B").
std::string Hex(const char* hex);

// The texts of the recorded message boxes, oldest first.
std::vector<std::string> BoxTexts();

}  // namespace hmtest
