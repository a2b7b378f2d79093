// The data step of play.sh (scripts/data.sh): the placeholder set is made
// only into a missing folder or one the step made itself, never over the
// player's own data.  A stand-in generator records every run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "platform/core/files.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every file and folder below `root` (links not followed), with the bytes of
// each file.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        tree[name] = entry.is_symlink()     ? "link to " + fs::read_symlink(entry.path()).string()
                     : entry.is_directory() ? "folder"
                                            : Read(entry.path());
    }
    return tree;
}

class PlayData : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hm-play-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        SetGenerator(true);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The stand-in generator: logs the run and writes one pack, or fails
    // after writing part of it.
    void SetGenerator(bool works) {
        Write(root_ / "makedata", std::string("#!/bin/sh\necho run >> \"") + (root_ / "runs").string() +
                                      "\"\nmkdir -p \"$1\" && printf placeholder > \"$1/image.vuk\"\n" +
                                      (works ? "" : "exit 1\n"));
        fs::permissions(root_ / "makedata", fs::perms::owner_all);
    }
    // The generator newer than any stamp made so far.
    void AgeStamp() {
        const fs::path stamp = root_ / "data" / ".stamp";
        fs::last_write_time(stamp, fs::last_write_time(root_ / "makedata") - std::chrono::hours(1));
    }

    // Runs the step as play.sh does; true when it succeeded.
    bool Step() {
        const std::string command = "cd '" + root_.string() + "' && bash -c 'source \"" HM_SOURCE_DIR
                                    "/scripts/data.sh\" && hm_prepare_data ./makedata data' >/dev/null";
        return std::system(command.c_str()) == 0;
    }
    int Runs() {
        const std::string log = Read(root_ / "runs");
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    // The file the game opens for a game path, with the step's folder as the
    // working folder, relative to it.
    std::string GameReads(const char* gamePath) {
        const fs::path before = fs::current_path();
        fs::current_path(root_);
        const std::string host = platform::HostPath(gamePath);
        fs::current_path(before);
        return host;
    }

    fs::path root_;
};

TEST_F(PlayData, MakesTheSetIntoAMissingFolderAndKeepsItUpToDate) {
    ASSERT_TRUE(Step());
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(Read(root_ / "data" / "image.vuk"), "placeholder");
    EXPECT_TRUE(fs::exists(root_ / "data" / ".stamp"));
    EXPECT_EQ(Tree(root_).size(), 5u) << "makedata, runs, data and its two files; nothing left beside them";

    ASSERT_TRUE(Step());
    EXPECT_EQ(Runs(), 1) << "up to date";

    Write(root_ / "data" / "image.vuk", "old");
    AgeStamp();
    ASSERT_TRUE(Step());
    EXPECT_EQ(Runs(), 2) << "its own set, older than the generator";
    EXPECT_EQ(Read(root_ / "data" / "image.vuk"), "placeholder");
}

TEST_F(PlayData, NeverWritesIntoDataItDidNotMake) {
    const struct {
        const char* what;
        std::function<void(const fs::path& root)> make;
    } cases[] = {
        {"a folder of one's own",
         [](const fs::path& root) {
             Write(root / "data" / "SOUND.VUK", std::string("RIFF\0\1\2", 7));
             Write(root / "data" / "image.vuk", "mine");
             Write(root / "data" / "sub" / "notes.txt", "kept");
         }},
        {"an empty folder", [](const fs::path& root) { fs::create_directory(root / "data"); }},
        {"a link to one's own folder",
         [](const fs::path& root) {
             Write(root / "mine" / "se.vuk", "effects");
             fs::create_directory_symlink(root / "mine", root / "data");
         }},
        {"a link to nowhere", [](const fs::path& root) { fs::create_directory_symlink(root / "gone", root / "data"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.make(root_);
        const auto before = Tree(root_);
        ASSERT_TRUE(Step());
        ASSERT_TRUE(Step());  // and once more
        EXPECT_EQ(Runs(), 0);
        EXPECT_EQ(Tree(root_), before);
    }
}

// A data folder named in other letters of case, as copied from Windows, is
// the player's own as well: the step makes nothing beside it, and takes away
// a placeholder set of its own there, so that the game, which takes the
// exact name first, reads the player's data.
TEST_F(PlayData, OwnDataOfAnyLetterCaseIsWhatTheGameReads) {
    const struct {
        const char* what;
        std::function<void(const fs::path& root)> make;
        const char* gameReads;  // where the game opens data\image.vuk
        bool placeholderRemoved;
    } cases[] = {
        {"a folder named Data", [](const fs::path& root) { Write(root / "Data" / "image.vuk", "mine"); },
         "Data/image.vuk", false},
        {"a link named DATA to one's own folder",
         [](const fs::path& root) {
             Write(root / "mine" / "IMAGE.VUK", "mine");
             fs::create_directory_symlink(root / "mine", root / "DATA");
         },
         "DATA/IMAGE.VUK", false},
        {"a link named Data to nowhere",
         [](const fs::path& root) { fs::create_directory_symlink(root / "gone", root / "Data"); }, "Data/image.vuk",
         false},
        {"two of other letter cases: the first in byte order",
         [](const fs::path& root) {
             Write(root / "dATA" / "image.vuk", "second");
             Write(root / "Data" / "image.vuk", "first");
         },
         "Data/image.vuk", false},
        {"a folder named Data beside the placeholder set made before",
         [](const fs::path& root) {
             Write(root / "data" / "image.vuk", "placeholder");
             Write(root / "data" / ".stamp", "");
             Write(root / "Data" / "image.vuk", "mine");
         },
         "Data/image.vuk", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.make(root_);
        auto expected = Tree(root_);
        if (c.placeholderRemoved)
            for (const char* name : {"data", "data/image.vuk", "data/.stamp"}) expected.erase(name);
        ASSERT_TRUE(Step());
        ASSERT_TRUE(Step());  // and once more
        EXPECT_EQ(Runs(), 0);
        EXPECT_EQ(Tree(root_), expected);
        EXPECT_EQ(GameReads("data\\image.vuk"), c.gameReads);
    }
}

TEST_F(PlayData, AGeneratorThatFailsLeavesNoFolderBehind) {
    SetGenerator(false);
    EXPECT_FALSE(Step());
    EXPECT_FALSE(fs::exists(root_ / "data"));
    EXPECT_EQ(Tree(root_).size(), 2u) << "makedata and runs only";

    SetGenerator(true);  // so the next run tries again
    ASSERT_TRUE(Step());
    EXPECT_EQ(Read(root_ / "data" / "image.vuk"), "placeholder");
}

}  // namespace
