#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/win32.h"
#include "tests/support/harness.h"

namespace {

// Runs `body` in a plain forked process and returns its exit code (-1 when
// it ended otherwise).  The process prints none of its own assertions.
int ExitCodeOf(const std::function<int()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
        delete listeners.Release(listeners.default_result_printer());
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A child starts at the clock's zero with no sleep recorded, however far its
// parent's clock went.
TEST(Harness, AChildStartsWithTheClockAndTheSleepRecordAtZero) {
    hmtest::AtTestEnd(hmtest::ResetHeadless);
    Sleep(25);
    ASSERT_NE(timeGetTime(), 0u);
    ASSERT_NE(platform::headless::TotalSleptMs(), 0u);
    hmtest::RunInChild([] {
        EXPECT_EQ(timeGetTime(), 0u);
        EXPECT_EQ(platform::headless::TotalSleptMs(), 0u);
    });
}

// A table of cases runs one child after another in one test: a case that
// failed before must not fail the children after it.
TEST(Harness, EachChildReportsOnlyItsOwnFailures) {
    struct Case {
        bool failedBefore;
        bool childFails;
        int expected;  // 1 when RunInChild reported a failure
    };
    constexpr Case kCases[] = {
        {false, false, 0},
        {true, false, 0},
        {false, true, 1},
        {true, true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "failed before " << c.failedBefore << ", child fails " << c.childFails);
        EXPECT_EQ(ExitCodeOf([&] {
                      if (c.failedBefore) ADD_FAILURE() << "an earlier case";
                      const int before = hmtest::PartsRecorded();
                      hmtest::RunInChild([&] { EXPECT_FALSE(c.childFails) << "the child's own failure"; }, 20);
                      return hmtest::FailedSince(before) ? 1 : 0;
                  }),
                  c.expected);
    }
}

// Whatever ends a child's body early ends the child: it never returns into
// the test program, where it would run the rest of the test and every test
// after it as a second copy of the program.
TEST(Harness, AChildEndsWhereItsBodyFailsFatallyOrThrows) {
    struct Case {
        const char* what;
        void (*body)();
    };
    static constexpr Case kCases[] = {
        {"a standard exception", [] { throw std::runtime_error("thrown in the child"); }},
        {"another exception", [] { throw 42; }},
        {"a fatal failure in a helper", [] { [] { ASSERT_TRUE(false) << "the child's fatal failure"; }(); }},
    };
    char pattern[] = "/tmp/hmtest-went-on-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string wentOn = std::string(pattern) + "/went-on";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(wentOn);
        EXPECT_EQ(ExitCodeOf([&] {
                      const int before = hmtest::PartsRecorded();
                      try {
                          hmtest::RunInChild(
                              [&] {
                                  c.body();
                                  hmtest::WriteBytes(wentOn.c_str(), "past the body's end");
                              },
                              20);
                      } catch (...) {
                          // Only a child that went on past its body gets here.
                          hmtest::WriteBytes(wentOn.c_str(), "back in the test program");
                          return 3;
                      }
                      return hmtest::FailedSince(before) ? 1 : 0;
                  }),
                  1)
            << "the failure is reported to the parent";
        EXPECT_EQ(hmtest::ReadBytes(wentOn.c_str()), "") << "the child went on";
    }
    std::filesystem::remove_all(pattern);
}

// A rebuilt test program makes its data set beside the one older tests still
// read, and the old one goes only once nobody holds it.
TEST(Harness, ANewDataSetNeverTakesTheOldOneAway) {
    char pattern[] = "/tmp/hmtest-sets-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const auto makeWith = [](const std::string& mark) {
        return [mark](const std::string& folder, std::string&) {
            std::filesystem::create_directories(folder);
            hmtest::WriteBytes((folder + "/mark").c_str(), mark);
            return true;
        };
    };
    const hmtest::DataSetMaker fails = [](const std::string&, std::string& error) {
        error = "made again";
        return false;
    };
    const auto place = [&](const std::string& build, const hmtest::DataSetMaker& make) {
        return ExitCodeOf([&] {
            std::string error;
            return hmtest::PlaceDataSet(root, build, make, error) == root + "/set-" + build ? 0 : 1;
        });
    };

    // A test of build A holds its set while build B is made.
    int started[2], release[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(release), 0);
    std::fflush(stdout);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(release[1]);
        std::string error;
        const bool placed = hmtest::PlaceDataSet(root, "A", makeWith("A"), error) == root + "/set-A";
        char byte = placed ? 1 : 0;
        if (write(started[1], &byte, 1) != 1) _exit(2);
        if (read(release[0], &byte, 1) < 0) _exit(2);
        _exit(hmtest::ReadBytes((root + "/set-A/mark").c_str()) == "A" ? 0 : 1);
    }
    close(release[0]);
    char byte = 0;
    ASSERT_EQ(read(started[0], &byte, 1), 1);
    EXPECT_EQ(byte, 1) << "set A placed";
    EXPECT_EQ(place("B", makeWith("B")), 0);
    EXPECT_EQ(hmtest::ReadBytes((root + "/set-B/mark").c_str()), "B");
    EXPECT_EQ(hmtest::ReadBytes((root + "/set-A/mark").c_str()), "A") << "still held";
    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder read its set whole to the end";

    // Nobody holds A or B now: a third build removes both; a set in place
    // is not made again.
    EXPECT_EQ(place("C", makeWith("C")), 0);
    EXPECT_FALSE(std::filesystem::exists(root + "/set-A"));
    EXPECT_FALSE(std::filesystem::exists(root + "/set-B"));
    EXPECT_EQ(place("C", fails), 0);
    EXPECT_EQ(hmtest::ReadBytes((root + "/set-C/mark").c_str()), "C");
    EXPECT_NE(place("D", fails), 0) << "a set that cannot be made is no set";
    std::filesystem::remove_all(root);
}

}  // namespace
