#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/core/faults.h"
#include "platform/core/files.h"
#include "tests/support/harness.h"

namespace {

TEST(WholeFileWrite, ReplacesAndNeverTruncates) {
    hmtest::RunInChild([] {
        using platform::WholeFileWrite;
        EXPECT_EQ(platform::WriteWholeFile("a.dat", "hello", 5), WholeFileWrite::Written);
        EXPECT_EQ(hmtest::ReadBytes("a.dat"), "hello");
        EXPECT_EQ(platform::WriteWholeFile("a.dat", "ab", 2), WholeFileWrite::Written);
        EXPECT_EQ(hmtest::ReadBytes("a.dat"), "ab");

        // A write that fails part way leaves the old bytes and no stray file.
        platform::faults::Arm("WriteWholeFile(a.dat)", 1, 1);
        EXPECT_EQ(platform::WriteWholeFile("a.dat", "xyz", 3), WholeFileWrite::Short);
        EXPECT_EQ(hmtest::ReadBytes("a.dat"), "ab");
        EXPECT_FALSE(hmtest::FileExists("a.dat.tmp"));
        platform::faults::Arm("WriteWholeFile(new.dat)", 0, 1);
        EXPECT_EQ(platform::WriteWholeFile("new.dat", "xyz", 3), WholeFileWrite::Short);
        EXPECT_FALSE(hmtest::FileExists("new.dat"));

        // A read-only file stays as it is, whoever runs the program.
        ASSERT_EQ(chmod("a.dat", 0444), 0);
        EXPECT_EQ(platform::WriteWholeFile("a.dat", "xyz", 3), WholeFileWrite::NotCreated);
        EXPECT_EQ(platform::OpenFile("a.dat", "wb"), nullptr);
        std::FILE* f = platform::OpenFile("a.dat", "rb");
        EXPECT_NE(f, nullptr);
        if (f) std::fclose(f);
        EXPECT_EQ(hmtest::ReadBytes("a.dat"), "ab");

        // Game paths use backslashes.
        ASSERT_EQ(mkdir("sub", 0755), 0);
        EXPECT_EQ(platform::WriteWholeFile("sub\\b.dat", "q", 1), WholeFileWrite::Written);
        EXPECT_EQ(hmtest::ReadBytes("sub/b.dat"), "q");
        EXPECT_EQ(platform::WriteWholeFile("nofolder\\b.dat", "q", 1), WholeFileWrite::NotCreated);

        platform::faults::Arm("OpenFile(sub\\b.dat,rb)", 1, 1);
        EXPECT_EQ(platform::OpenFile("sub\\b.dat", "rb"), nullptr);
    });
}

}  // namespace
