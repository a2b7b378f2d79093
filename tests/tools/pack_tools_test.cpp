// The pack tool and the generator's pack writing: what vukpack builds and
// lists, what it refuses, and a pack the disk did not take whole (/dev/full
// takes no byte), which is reported and fails the tool, so that a data set
// with a pack cut short never passes for a whole one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tools/lib/assets.h"
#include "tools/lib/manifest.h"

namespace {

// The exit status of a shell command.
int Status(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kVukpack = HM_BINARY_DIR "/tools/vukpack ";

// Built from files, listed back: offset, size and name a line.  A name of
// more than 63 bytes or a file that cannot be read is refused, and so is a
// directory the pack is too short for; an entry reaching past the pack's end
// is listed as such.
TEST(PackTool, BuildsListsAndRefusesWhatTheGameCouldNotRead) {
    hmtest::RunInChild([] {
        const std::string longest(63, 'n');
        hmtest::WriteBytes("a.bin", "abc");
        hmtest::WriteBytes(longest.c_str(), "xy");
        EXPECT_EQ(Status(kVukpack + "build p.vuk a.bin " + longest + " 2>said.txt >out.txt"), 0);
        EXPECT_EQ(hmtest::ReadBytes("said.txt"), "");
        EXPECT_EQ(Status(kVukpack + "list p.vuk >out.txt 2>said.txt"), 0);
        EXPECT_EQ(hmtest::ReadBytes("out.txt"), "       146          3  a.bin\n       149          2  " + longest + "\n");

        const std::string tooLong(64, 'm');
        hmtest::WriteBytes(tooLong.c_str(), "z");
        EXPECT_EQ(Status(kVukpack + "build q.vuk a.bin " + tooLong + " 2>said.txt"), 1);
        EXPECT_EQ(hmtest::ReadBytes("said.txt"), "vukpack: " + tooLong + ": name longer than 63 bytes\n");
        EXPECT_EQ(Status(kVukpack + "build q.vuk missing.bin 2>said.txt"), 1);
        EXPECT_EQ(hmtest::ReadBytes("said.txt"), "vukpack: cannot read missing.bin\n");
        EXPECT_FALSE(hmtest::FileExists("q.vuk"));

        // Cut inside its second entry's data, then inside its directory.
        const std::string pack = hmtest::ReadBytes("p.vuk");
        hmtest::WriteBytes("cut.vuk", pack.substr(0, pack.size() - 1));
        EXPECT_EQ(Status(kVukpack + "list cut.vuk >out.txt 2>said.txt"), 0);
        EXPECT_EQ(hmtest::ReadBytes("out.txt"),
                  "       146          3  a.bin\n       149          2  " + longest + "  (past the end)\n");
        hmtest::WriteBytes("cut.vuk", pack.substr(0, 2 + 72 + 71));
        EXPECT_EQ(Status(kVukpack + "list cut.vuk >out.txt 2>said.txt"), 1);
        EXPECT_EQ(hmtest::ReadBytes("out.txt"), "       146          3  a.bin  (past the end)\n");
        EXPECT_EQ(hmtest::ReadBytes("said.txt"), "vukpack: cut.vuk: directory cut short\n");
        std::vector<hm::tools::PackListing> entries;
        const hm::tools::Bytes cut(pack.begin(), pack.begin() + 2 + 72 + 71);
        EXPECT_FALSE(hm::tools::ListPack(cut, entries));
        EXPECT_EQ(entries.size(), 1u);
    });
}

// A pack of no files, and one of empty files, whose directory ends where the
// file does: built, listed whole, with nothing past the end.
TEST(PackTool, PacksOfNoFilesAndOfEmptyFilesAreWhole) {
    hmtest::RunInChild([] {
        EXPECT_EQ(Status(kVukpack + "build none.vuk 2>said.txt"), 0);
        EXPECT_EQ(hmtest::ReadBytes("none.vuk"), std::string(2, '\0'));
        EXPECT_EQ(Status(kVukpack + "list none.vuk >out.txt 2>said.txt"), 0);
        EXPECT_EQ(hmtest::ReadBytes("out.txt"), "");
        EXPECT_EQ(hmtest::ReadBytes("said.txt"), "");

        hmtest::WriteBytes("e.bin", "");
        EXPECT_EQ(Status(kVukpack + "build empty.vuk e.bin 2>said.txt"), 0);
        EXPECT_EQ(hmtest::ReadBytes("empty.vuk").size(), 2u + 72);
        EXPECT_EQ(Status(kVukpack + "list empty.vuk >out.txt 2>said.txt"), 0);
        EXPECT_EQ(hmtest::ReadBytes("out.txt"), "        74          0  e.bin\n");
        EXPECT_EQ(hmtest::ReadBytes("said.txt"), "");
    });
}

// makedata takes one folder: none, or two, is its usage, and makes nothing.
TEST(DataTool, TakesExactlyOneFolder) {
    hmtest::RunInChild([] {
        const std::string makedata = HM_BINARY_DIR "/tools/makedata";
        for (const char* args : {"", " a b"}) {
            SCOPED_TRACE(args);
            EXPECT_EQ(Status(makedata + args + " 2>said.txt"), 2);
            EXPECT_EQ(hmtest::ReadBytes("said.txt"), "usage: makedata <folder>\n");
            EXPECT_FALSE(hmtest::FileExists("a"));
        }
    });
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
        const std::string vukpack = kVukpack + "build ";
        EXPECT_EQ(Status(vukpack + "/dev/full a.bin 2>said.txt"), 1);
        EXPECT_EQ(hmtest::ReadBytes("said.txt"), "vukpack: cannot write /dev/full\n");
        EXPECT_EQ(Status(vukpack + "a.vuk a.bin 2>said.txt"), 0);
        EXPECT_EQ(hmtest::ReadBytes("said.txt"), "");
        EXPECT_EQ(hmtest::ReadBytes("a.vuk").size(), 2u + 72 + 3);

        // The generator makedata runs, with its first pack on a full disk: it says why.
        ASSERT_EQ(mkdir("data", 0755), 0);
        ASSERT_EQ(symlink("/dev/full", "data/RaceData.vuk"), 0);
        std::string error;
        EXPECT_FALSE(hm::tools::GenerateDataSet("data", error));
        EXPECT_EQ(error, "cannot write data/RaceData.vuk: No space left on device");
    });
}

}  // namespace
