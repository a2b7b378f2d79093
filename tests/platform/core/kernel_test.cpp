#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/win32.h"
#include "tests/support/harness.h"

namespace {

DWORD WaitForever(LPVOID event) {
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}

// The game never ends its music threads: the process must still end while
// one of them waits on an event.
TEST(KernelAtExit, AWaitingThreadDoesNotHoldUpTheEnd) {
    hmtest::RunInChild(
        [] {
            HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            HANDLE thread = CreateThread(nullptr, 0, WaitForever, event, 0, nullptr);
            ASSERT_NE(thread, nullptr);
            Sleep(1);
            EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
            std::exit(0);  // the normal end of the process, with its exit handlers
        },
        20);
}

TEST(KernelEvents, AutoResetAndManualResetEvents) {
    HANDLE autoReset = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
    SetEvent(autoReset);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT) << "the wait reset it";
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "a manual-reset event stays set";
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(autoReset);
    CloseHandle(manual);
}

TEST(KernelEvents, TheLowestSignalledIndexWinsAndOnlyItIsReset) {
    HANDLE events[3];
    for (HANDLE& e : events) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    SetEvent(events[2]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2) << "index 2 stayed set";
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 10), WAIT_TIMEOUT);
    for (HANDLE e : events) CloseHandle(e);
}

struct Relay {
    HANDLE go;
    HANDLE done;
};

DWORD RelayThread(LPVOID param) {
    auto* relay = static_cast<Relay*>(param);
    if (WaitForSingleObject(relay->go, 5000) != WAIT_OBJECT_0) return 1;
    SetEvent(relay->done);
    ExitThread(7);
}

TEST(KernelThreaded, AThreadWakesOnItsEventAndEndsWithItsCode) {
    Relay relay{CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    HANDLE thread = CreateThread(nullptr, 0, RelayThread, &relay, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE) << "it waits for its event";
    SetEvent(relay.go);
    const HANDLE both[2] = {relay.done, thread};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
    CloseHandle(relay.go);
    CloseHandle(relay.done);
}

}  // namespace
