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

}  // namespace
