#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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

// Two programs replacing one file at once (the game and the settings
// program, or two games, saving their options): every write is whole, and
// whoever reads the file meanwhile finds one of them whole.
TEST(WholeFileWrite, TwoWritersAtOnceEachReplaceTheFileWhole) {
    hmtest::RunInChild([] {
        constexpr int kWrites = 300;
        const std::string contents[2] = {std::string(284, 'a'), std::string(284, 'b')};
        ASSERT_EQ(platform::WriteWholeFile("Option.dat", contents[0].data(), 284), platform::WholeFileWrite::Written);
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = fork();
            ASSERT_GE(writers[w], 0);
            if (writers[w] == 0) {
                int failed = 0;
                for (int i = 0; i < kWrites; ++i)
                    if (platform::WriteWholeFile("Option.dat", contents[w].data(), 284) != platform::WholeFileWrite::Written)
                        ++failed;
                _exit(failed == 0 ? 0 : 1);
            }
        }
        int torn = 0;
        for (int i = 0; i < kWrites; ++i) {
            const std::string read = hmtest::ReadBytes("Option.dat");
            if (read != contents[0] && read != contents[1]) ++torn;
        }
        for (pid_t writer : writers) {
            int status = 0;
            ASSERT_EQ(waitpid(writer, &status, 0), writer);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
        }
        EXPECT_EQ(torn, 0) << "reads that found neither file whole";
        const std::string last = hmtest::ReadBytes("Option.dat");
        EXPECT_TRUE(last == contents[0] || last == contents[1]);
        for (const auto& entry : std::filesystem::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().rfind("Option.dat.", 0), std::string::npos)
                << "left behind: " << entry.path();
    });
}

// Data copied from Windows keeps whatever case its names had there; the
// game finds it as Windows would.
TEST(GamePaths, NamesOfAnyCaseAreFoundAsWindowsFindsThem) {
    hmtest::RunInChild([] {
        for (const char* folder : {"DATA", "Sub/Deeper"}) std::filesystem::create_directories(folder);
        for (const char* file : {"DATA/SOUND.VUK", "DATA/se.vuk", "DATA/image.VUK", "DATA/Image.vuk",
                                 "DATA/IMAGE.VUK", "DATA/Stage.vuk", "DATA/stage.vuk", "DATA/\xc3\x84ra.bin",
                                 "key.DAT", "Sub/Deeper/x.bin"})
            std::ofstream(file) << file;  // each file holds its own name
        const struct {
            const char* game;
            const char* host;
            bool found;
        } cases[] = {
            {"data\\Sound.vuk", "DATA/SOUND.VUK", true},
            {"data\\se.vuk", "DATA/se.vuk", true},
            {"DATA\\SE.VUK", "DATA/se.vuk", true},
            {"data\\image.vuk", "DATA/IMAGE.VUK", true},  // of several, the first in byte order
            {"data\\stage.vuk", "DATA/stage.vuk", true},  // the exact name before any other
            {"data\\STAGE.vuk", "DATA/Stage.vuk", true},
            {"Key.dat", "key.DAT", true},
            {"sub\\deeper\\X.BIN", "Sub/Deeper/x.bin", true},
            {"./Key.dat", "./key.DAT", true},
            {"data\\Sound.vuk2", "DATA/Sound.vuk2", false},
            {"data\\sound", "DATA/sound", false},
            {"nodata\\se.vuk", "nodata/se.vuk", false},
            {"sub\\deeper\\x.bin\\y", "Sub/Deeper/x.bin/y", false},
            {"data\\\xc3\xa4ra.bin", "DATA/\xc3\xa4ra.bin", false},  // letters beyond ASCII keep their case
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.game);
            EXPECT_EQ(platform::HostPath(c.game), c.host);
            std::FILE* f = platform::OpenFile(c.game, "rb");
            EXPECT_EQ(f != nullptr, c.found);
            if (!f) continue;
            char text[64] = {};
            EXPECT_EQ(std::string(text, std::fread(text, 1, sizeof text, f)),
                      std::filesystem::path(c.host).lexically_normal().string());
            std::fclose(f);
        }

        // Writing replaces the file of the other case; a new file gets the
        // game's name, in the folder of any case.
        EXPECT_EQ(platform::WriteWholeFile("Key.dat", "new", 3), platform::WholeFileWrite::Written);
        EXPECT_EQ(hmtest::ReadBytes("key.DAT"), "new");
        EXPECT_FALSE(hmtest::FileExists("Key.dat"));
        EXPECT_EQ(platform::WriteWholeFile("data\\Option.dat", "o", 1), platform::WholeFileWrite::Written);
        EXPECT_EQ(hmtest::ReadBytes("DATA/Option.dat"), "o");
        std::FILE* made = platform::OpenFile("data\\Made.bin", "wb");
        ASSERT_NE(made, nullptr);
        std::fclose(made);
        EXPECT_TRUE(hmtest::FileExists("DATA/Made.bin"));
    });
}

}  // namespace
