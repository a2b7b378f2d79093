// The data tools on a full disk (/dev/full takes no byte): a pack the disk
// did not take whole is reported and the tool fails, so that a data set
// with a pack cut short never passes for a whole one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/harness.h"
#include "tools/lib/assets.h"
#include "tools/lib/manifest.h"

namespace {

// The exit status of a shell command.
int Status(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FullDisk, APackTheDiskDidNotTakeWholeIsReported) {
    hmtest::RunInChild([] {
        // However little of the file is waiting in memory when it is closed.
        for (std::size_t size : {std::size_t{10}, std::size_t{1} << 20}) {
            SCOPED_TRACE(size);
            EXPECT_FALSE(hm::tools::WriteFile("/dev/full", hm::tools::Bytes(size, 7)));
            EXPECT_TRUE(hm::tools::WriteFile("whole.bin", hm::tools::Bytes(size, 7)));
            EXPECT_EQ(hmtest::ReadBytes("whole.bin"), std::string(size, '\7'));
        }

        hmtest::WriteBytes("a.bin", "abc");
        const std::string vukpack = HM_BINARY_DIR "/tools/vukpack build ";
        EXPECT_EQ(Status(vukpack + "/dev/full a.bin 2>said.txt"), 1);
        EXPECT_EQ(hmtest::ReadBytes("said.txt"), "vukpack: cannot write /dev/full\n");
        EXPECT_EQ(Status(vukpack + "a.vuk a.bin 2>said.txt"), 0);
        EXPECT_EQ(hmtest::ReadBytes("said.txt"), "");
        EXPECT_EQ(hmtest::ReadBytes("a.vuk").size(), 2u + 72 + 3);

        // The generator makedata runs, with its first pack on a full disk.
        ASSERT_EQ(mkdir("data", 0755), 0);
        ASSERT_EQ(symlink("/dev/full", "data/RaceData.vuk"), 0);
        std::string error;
        EXPECT_FALSE(hm::tools::GenerateDataSet("data", error));
        EXPECT_EQ(error, "cannot write data/RaceData.vuk");
    });
}

}  // namespace
