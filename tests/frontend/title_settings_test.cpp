// The title's key configuration page (captures and Key.dat) and its options
// page (volumes, screen mode and Option.dat).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/sound_effect_bank.h"
#include "foundation/stream_sound.h"
#include "foundation/text_tex_maker.h"
#include "platform/d3d/headless_frame.h"
#include "tests/frontend/title_fixture.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

using namespace titletest;

std::string KeyBytes(const KeyRecord (&keys)[4]) {
    return std::string(reinterpret_cast<const char*>(keys), sizeof keys);
}

KeyRecord Record(std::uint8_t device, std::int16_t pad, std::initializer_list<int> codes) {
    KeyRecord r{};
    r.device = device;
    r.padIndex = pad;
    std::uint8_t* fields[9] = {&r.keyUp, &r.keyDown, &r.keyLeft, &r.keyRight, &r.keyA,
                               &r.keyB,  &r.keyC,    &r.keyD,    &r.keyPause};
    int i = 0;
    for (int c : codes) *fields[i++] = static_cast<std::uint8_t>(c);
    return r;
}

// From the menu to the key configuration page.
void ToKeyConfig(TitleScene& scene) {
    ToMenu(scene);
    ASSERT_EQ(TapAll(scene, "DA"), 0);
    ASSERT_EQ(scene.subState, TitleScene::kKeyConfig);
}

// The texels of a text's glyphs, one glyph after another: two texts made
// alike are the same text.
std::vector<std::uint32_t> TextTexels(const GlyphTex* text) {
    std::vector<std::uint32_t> texels;
    for (const GlyphTex* g = text; g; g = g->next.get())
        if (g->texture) {
            const std::vector<std::uint32_t> glyph = d3d_test::ReadLevel(g->texture);
            texels.insert(texels.end(), glyph.begin(), glyph.end());
        }
    return texels;
}

// Each step: the keys down for one frame.
void KeyFrames(TitleScene& scene, const std::vector<std::vector<int>>& frames) {
    for (const auto& down : frames) {
        platform::headless::ClearKeyboard();
        for (int code : down) platform::headless::SetKey(code, true);
        Frame(scene);
    }
    Keys({});
}

TEST(TitleKeyConfig, KeyboardCaptureWritesKeyDat) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(0);
        TitleScene scene;
        ToKeyConfig(scene);
        ASSERT_EQ(Tap(scene, 'R'), 0);  // player 1's tab
        ASSERT_EQ(scene.KeyTab(), 1);
        Keys({0x1C});  // Enter starts the capture
        Frame(scene);
        ASSERT_EQ(scene.CaptureStep(), 1);
        ASSERT_NE(scene.PlayerText(0, 0), nullptr);
        EXPECT_EQ(scene.PlayerText(0, 1), nullptr);
        KeyFrames(scene, {
            {0x1C},              // Enter still held: never bound
            {0x10},              // Q: up
            {0x10},              // still held: not taken again
            {0x10, 0x11},        // W: down
            {0x3B, 0x44, 0x45},  // F1 and F10 are passed over, NLock: left
            {0x1C, 0x57, 0x58, 0x64, 0x66, 0x67},  // Enter and F11..F15 passed over, 0x67: right
            {0x14},              // T: A
            {},
            {0x15, 0x16},        // Y and U together: the lower code, Y: B
            {0x16},              // U: C
            {0x10, 0x17},        // Q is bound already, I: D
            {0x18},              // O: pause, the capture ends
        });
        EXPECT_EQ(scene.CaptureStep(), 0);
        ASSERT_NE(scene.PlayerText(0, 9), nullptr);
        // The first frame after a capture ignores every button.
        Keys({0xCB});
        Frame(scene);
        EXPECT_EQ(scene.KeyTab(), 1);
        Keys({});
        Frame(scene);
        // Back to the back tab, and A leaves with Key.dat written.
        ASSERT_EQ(TapAll(scene, "LA"), 0);
        EXPECT_EQ(scene.subState, TitleScene::kMenu);

        KeyRecord expected[4];
        BuildDefaultKeys(expected, 0);
        expected[0] = Record(0, 0, {0x10, 0x11, 0x45, 0x67, 0x14, 0x15, 0x16, 0x17, 0x18});
        EXPECT_EQ(FileBytes("Key.dat"), KeyBytes(expected));
        EXPECT_EQ(std::memcmp(GetGameInfo()->keys, expected, sizeof expected), 0);
        EXPECT_TRUE(hmtest::BoxTexts().empty()) << "a write that succeeds is not told";
    });
}

// Every player's tab takes a capture of its own: the tabs are reached both
// ways round from the back tab.  Each reserved key, pressed alone, is passed
// over and the key beside it is taken: Enter (28), F1..F10 (59..68) and
// F11..F15 with the codes between (87..102).  (Escape ends a capture.)
struct TabCaptureCase {
    const char* there;  // from the back tab
    const char* back;   // to the back tab again
    int player;
    std::vector<int> keys;  // one a frame, each released in between
    std::vector<int> bound;
};

const TabCaptureCase kTabCaptureCases[] = {
    {"R", "L", 0, {2, 28, 27, 29, 59, 58, 68, 69, 87, 86, 102, 103, 0x10, 0x11},
     {2, 27, 29, 58, 69, 86, 103, 0x10, 0x11}},
    {"RR", "LL", 1, {28, 29, 2, 102, 103, 87, 86, 68, 69, 59, 58, 27, 0x12, 0x13},
     {29, 2, 103, 86, 69, 58, 27, 0x12, 0x13}},
    {"LL", "RR", 2, {59, 58, 68, 69, 2, 28, 27, 87, 86, 102, 103, 29, 0x14, 0x15},
     {58, 69, 2, 27, 86, 103, 29, 0x14, 0x15}},
    {"L", "R", 3, {87, 86, 102, 103, 59, 58, 68, 69, 28, 27, 2, 29, 0x16, 0x17},
     {86, 103, 58, 69, 27, 2, 29, 0x16, 0x17}},
};

TEST(TitleKeyConfig, EveryPlayersTabTakesItsOwnCapturePassingOverTheReservedKeys) {
    DataFolder();
    for (const TabCaptureCase& c : kTabCaptureCases) {
        SCOPED_TRACE(testing::Message() << "player " << c.player + 1);
        hmtest::RunInChild([&c] {
            StartTitle(0);
            TitleScene scene;
            ToKeyConfig(scene);
            ASSERT_EQ(TapAll(scene, c.there), 0);
            ASSERT_EQ(scene.KeyTab(), c.player + 1);
            Keys({0x1C});
            Frame(scene);
            ASSERT_EQ(scene.CaptureStep(), 1);
            EXPECT_TRUE(DrawsPartAt(Drawn(), kKeysHelpCapture, 195, 408));
            EXPECT_TRUE(Parts(Drawn(), kKeysHelpPlayer).empty());
            for (int key : c.keys) KeyFrames(scene, {{key}, {}});
            EXPECT_EQ(scene.CaptureStep(), 0);
            Frame(scene);
            ASSERT_EQ(TapAll(scene, c.back), 0);
            ASSERT_EQ(TapAll(scene, "A"), 0);
            EXPECT_EQ(scene.subState, TitleScene::kMenu);
            KeyRecord expected[4];
            BuildDefaultKeys(expected, 0);
            const std::vector<int>& b = c.bound;
            expected[c.player] = Record(0, 0, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]});
            EXPECT_EQ(FileBytes("Key.dat"), KeyBytes(expected));
        });
    }
}

// The stick's four ends on a pad capture: each once as the first binding
// (up) and the others after it; a button already bound (to D) is passed
// over for pause and the highest button, 32, is taken.
TEST(TitleKeyConfig, EachEndOfThePadsStickBindsItsOwnDirection) {
    DataFolder();
    for (int first = 0; first < 4; ++first) {
        SCOPED_TRACE(testing::Message() << "first end " << first);
        hmtest::RunInChild([first] {
            static constexpr LONG kEnds[4][2] = {{0, -32768}, {0, 32768}, {-32768, 0}, {32768, 0}};
            StartTitle(1);
            TitleScene scene;
            ToKeyConfig(scene);
            ASSERT_EQ(Tap(scene, 'R'), 0);
            Pad(0, 0, 0, {3});
            Frame(scene);
            ASSERT_EQ(scene.CaptureStep(), 1);
            PadCentred(0);
            Frame(scene);
            std::vector<int> codes;
            for (int i = 0; i < 4; ++i) {
                const int end = (first + i) % 4;
                Pad(0, kEnds[end][0], kEnds[end][1], {});
                Frame(scene);
                PadCentred(0);
                Frame(scene);
                codes.push_back(100 + end);
            }
            for (int b : {3, 5, 7, 8, 8, 31}) {
                Pad(0, 0, 0, {b});
                Frame(scene);
                PadCentred(0);
                Frame(scene);
            }
            EXPECT_EQ(scene.CaptureStep(), 0);
            ASSERT_EQ(TapAll(scene, "LA"), 0);
            KeyRecord expected[4];
            BuildDefaultKeys(expected, 1);
            expected[0] = Record(1, 0, {codes[0], codes[1], codes[2], codes[3], 3, 5, 7, 8, 31});
            EXPECT_EQ(FileBytes("Key.dat"), KeyBytes(expected));
        });
    }
}

// A keyboard capture starts on the frame Enter goes down, never from an
// Enter held since the menu chose the page nor with a tab step of its frame.
TEST(TitleKeyConfig, OnlyAFreshEnterStartsAKeyboardCapture) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(0);
        TitleScene scene;
        ToMenu(scene);
        ASSERT_EQ(Tap(scene, 'D'), 0);
        Keys({0x1C});
        Frame(scene);  // the menu's A: onto the page
        ASSERT_EQ(scene.subState, TitleScene::kKeyConfig);
        for (int i = 0; i < 3; ++i) {
            Keys({0x1C});
            Frame(scene);
        }
        EXPECT_EQ(scene.subState, TitleScene::kKeyConfig) << "the held Enter is no new A";
        Keys({0x1C, 0xCD});
        Frame(scene);
        ASSERT_EQ(scene.KeyTab(), 1);
        Keys({0x1C});
        Frame(scene);
        EXPECT_EQ(scene.CaptureStep(), 0) << "Enter held onto the tab";
        Keys({});
        Frame(scene);
        Keys({0x1C});
        Frame(scene);
        EXPECT_EQ(scene.CaptureStep(), 1) << "a fresh Enter";
    });
}

TEST(TitleKeyConfig, BindingTextsAreDrawnAtHalfSizeCentredOnTheirColumnsWithAShadow) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(0);
        TitleScene scene;
        ToKeyConfig(scene);
        Frame(scene);
        const DrawnFrame frame = Drawn();
        const float columns[4] = {248, 324, 400, 476};
        const float rows[10] = {169, 200, 222, 244, 266, 288, 310, 332, 354, 376};
        // Texts are the glyph textures, made from no picture of the packs.
        std::vector<const Draw*> glyphs;
        for (std::size_t i = 0; i < frame.draws.size(); ++i) {
            const Draw& d = frame.draws[i];
            if (!d.Textured() || !d.textureName.empty() || d.Colour() != 0xFFFFFFFFu) continue;
            SCOPED_TRACE("draw " + std::to_string(i));
            EXPECT_TRUE(d.linearFilter);
            const auto src = d.Source();
            EXPECT_EQ(d.Width(), src.w / 2) << "half size";
            EXPECT_EQ(d.Height(), src.h / 2);
            // Its shadow just before it, a pixel to the lower right, half black.
            ASSERT_GT(i, 0u);
            const Draw& shadow = frame.draws[i - 1];
            EXPECT_EQ(shadow.texture, d.texture);
            EXPECT_EQ(shadow.Colour(), 0x80000000u);
            EXPECT_EQ(shadow.Left(), d.Left() + 1);
            EXPECT_EQ(shadow.Top(), d.Top() + 1);
            glyphs.push_back(&d);
        }
        // Glyphs follow each other at half their advance (the source is a
        // texel wider than the advance); a text is a run of them on one row.
        int texts = 0;
        int firstColumn = 0;
        for (std::size_t i = 0; i < glyphs.size();) {
            std::size_t j = i + 1;
            float advances = glyphs[i]->Source().w - 1;
            while (j < glyphs.size() && glyphs[j]->Top() == glyphs[i]->Top() &&
                   glyphs[j]->Left() == glyphs[j - 1]->Left() + (glyphs[j - 1]->Source().w - 1) / 2) {
                advances += glyphs[j]->Source().w - 1;
                ++j;
            }
            const float centre = SpriteX(*glyphs[i]) + advances / 4;
            const float top = SpriteY(*glyphs[i]);
            SCOPED_TRACE("text at (" + std::to_string(centre) + ", " + std::to_string(top) + ")");
            EXPECT_NE(std::find(std::begin(columns), std::end(columns), centre), std::end(columns)) << "centred";
            EXPECT_NE(std::find(std::begin(rows), std::end(rows), top), std::end(rows));
            ++texts;
            if (centre == columns[0]) ++firstColumn;
            i = j;
        }
        EXPECT_EQ(firstColumn, 10) << "player 1's device and nine bindings";
        EXPECT_GE(texts, 10);
    });
}

TEST(TitleKeyConfig, PadCaptureOnAnotherPlayersTab) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(1);  // player 1 on pad 0, the others on the keyboard
        TitleScene scene;
        ToKeyConfig(scene);
        ASSERT_EQ(TapAll(scene, "RR"), 0);  // player 2's tab
        Pad(0, 0, 0, {3});                  // any button of any pad takes the tab
        Frame(scene);
        ASSERT_EQ(scene.CaptureStep(), 1);
        EXPECT_EQ(GetGameInfo()->keys[1].device, 1);
        // The tab names the pad that took it, pad 1, as player 1's does; player
        // 3's names the keyboard.
        const std::vector<std::uint32_t> pad1 = TextTexels(scene.PlayerText(0, 0));
        ASSERT_FALSE(pad1.empty());
        EXPECT_EQ(TextTexels(scene.PlayerText(1, 0)), pad1);
        EXPECT_NE(TextTexels(scene.PlayerText(2, 0)), pad1);
        struct Step {
            LONG x, y;
            std::initializer_list<int> buttons;
        };
        const Step steps[] = {
            {0, 0, {3}},              // held from the start: nothing is taken
            {0, 0, {}},
            {0, -32768, {}},          // up: the stick
            {0, -32768, {}},          // still there: the next input needs a release
            {0, 0, {}},
            {0, 0, {5}},              // down: a button may stand for a direction
            {0, 0, {}},
            {-32768, -32768, {}},     // left: the x axis decides
            {0, 0, {}},
            {32767, 0, {}},           // not quite the end: nothing
            {32768, 0, {}},           // right
            {0, 0, {}},
            {0, 0, {7, 2}},           // A: the lower button
            {0, 0, {}},
            {0, 32768, {}},           // B: a stick end is never a button
            {0, 0, {}},
            {0, 0, {2, 9}},           // 2 is bound already: 9
            {0, 0, {}},
            {0, 0, {0}},              // C
            {0, 0, {}},
            {0, 0, {1}},              // D
            {0, 0, {}},
            {0, 0, {31}},             // pause: the capture ends
            {0, 0, {}},
        };
        for (const Step& s : steps) {
            Pad(0, s.x, s.y, s.buttons);
            Frame(scene);
        }
        EXPECT_EQ(scene.CaptureStep(), 0);
        ASSERT_EQ(TapAll(scene, "LLA"), 0);
        EXPECT_EQ(scene.subState, TitleScene::kMenu);

        KeyRecord expected[4];
        BuildDefaultKeys(expected, 1);
        expected[1] = Record(1, 0, {100, 5, 102, 103, 2, 9, 0, 1, 31});
        EXPECT_EQ(FileBytes("Key.dat"), KeyBytes(expected));
    });
}

TEST(TitleKeyConfig, EscapeDuringACaptureRestoresTheRecordAndItsTexts) {
    DataFolder();
    hmtest::RunInChild([] {
        StartTitle(0);
        TitleScene scene;
        ToKeyConfig(scene);
        ASSERT_EQ(TapAll(scene, "RR"), 0);
        const KeyRecord before = GetGameInfo()->keys[1];
        Keys({0x1C});
        Frame(scene);
        KeyFrames(scene, {{0x10}, {0x11}});
        ASSERT_EQ(scene.CaptureStep(), 3);
        Keys({0x01});
        Frame(scene);
        EXPECT_EQ(scene.CaptureStep(), 0);
        EXPECT_EQ(std::memcmp(&GetGameInfo()->keys[1], &before, sizeof before), 0);
        for (int item = 0; item < 10; ++item) EXPECT_NE(scene.PlayerText(1, item), nullptr) << item;
        // Escape outside a capture does nothing here.
        Keys({});
        Frame(scene);
        Keys({0x01});
        Frame(scene);
        EXPECT_EQ(scene.subState, TitleScene::kKeyConfig);
        EXPECT_FALSE(QuitQueued());
    });
}

// A Key.dat that cannot be written is told in a box; the old file stays
// whole, the page is left as after a write and draws its last frame, and the
// new bindings hold for the rest of the run.
struct FailedKeyWriteCase {
    const char* name;
    int fault;          // WriteWholeFile's fault: bytes written before the disk fills, or -1
    const char* toTab;  // from the back tab to the player's tab
    const char* back;   // and back again
    int leaveKey;       // Enter (A) or Backspace (B)
};

const FailedKeyWriteCase kFailedKeyWrites[] = {
    {"player 1's keys, the disk fills, left with A", 20, "R", "L", 0x1C},
    {"player 3's keys, Key.dat cannot be made, left with B", -1, "RRR", "RR", 0x0E},
    {"player 4's keys, the disk fills at once, left with B", 0, "L", "R", 0x0E},
};

TEST(TitleKeyConfig, AFailedWriteIsToldKeepsKeyDatWholeAndThePageIsLeft) {
    DataFolder();
    for (const FailedKeyWriteCase& c : kFailedKeyWrites) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartTitle(0);
            const std::string old = FileBytes("Key.dat");
            ASSERT_EQ(old.size(), 56u);
            TitleScene scene;
            ToKeyConfig(scene);
            ASSERT_EQ(TapAll(scene, c.toTab), 0);
            const int player = scene.KeyTab() - 1;
            ASSERT_GE(player, 0);
            Keys({0x1C});
            Frame(scene);
            KeyFrames(scene, {{0x10}, {0x11}, {0x12}, {0x13}, {0x14}, {0x15}, {0x16}, {0x17}, {0x18}});
            ASSERT_EQ(scene.CaptureStep(), 0);
            Frame(scene);
            ASSERT_EQ(TapAll(scene, c.back), 0);
            ASSERT_EQ(scene.KeyTab(), 0);
            ASSERT_TRUE(hmtest::BoxTexts().empty());
            platform::faults::Arm("WriteWholeFile(Key.dat)", c.fault, 1);
            const int presented = platform::headless::PresentedFrameCount();
            Keys({c.leaveKey});
            EXPECT_EQ(Frame(scene), 0);
            EXPECT_EQ(scene.subState, TitleScene::kMenu);
            EXPECT_EQ(hmtest::BoxTexts(), std::vector<std::string>{"キーデータ書き込み失敗。"});
            EXPECT_EQ(FileBytes("Key.dat"), old) << "the old bindings stay whole";
            EXPECT_EQ(platform::headless::PresentedFrameCount(), presented + 1) << "the last frame is drawn";
            EXPECT_EQ(GetGameInfo()->keys[player].keyUp, 0x10) << "the new bindings hold for this run";
            EXPECT_EQ(GetGameInfo()->keys[player].keyPause, 0x18);
        });
    }
}

// A settings file of the player's own that the player may write but not
// read (bits 0200): its bytes, read as its owner may.
std::string ReadUnreadable(const char* path) {
    EXPECT_EQ(chmod(path, 0600), 0) << path;
    const std::string bytes = FileBytes(path);
    EXPECT_EQ(chmod(path, 0200), 0) << path;
    return bytes;
}

// Run as a player who may write the settings files but not read them, the
// game says so at the start and plays with the defaults, and what it holds
// never goes over the files by itself (the title's counters as its intro
// ends): only a save the player asks for replaces one, the options page
// Option.dat, the key configuration page Key.dat.  Once the player has
// saved Option.dat, the title keeps its counters there again.
TEST(TitleSettings, FilesThatCouldNotBeReadAreReplacedOnlyBySavesThePlayerAsksFor) {
    DataFolder();
    hmtest::RunInChild([] {
        OptionRecord stored;
        BuildDefaultOption(&stored);
        stored.bgmVolume = 3;
        stored.seVolume = 2;
        stored.sequenceTotal = 1234;
        stored.sequenceBest = 5;
        KeyRecord storedKeys[4];
        BuildDefaultKeys(storedKeys, 4);
        hmtest::WriteBytes("Option.dat", OptionBytes(stored));
        hmtest::WriteBytes("Key.dat", KeyBytes(storedKeys));
        for (const char* file : {"Option.dat", "Key.dat"}) {
            // The player's own files, as root gives them to the player the
            // game runs as.
            if (geteuid() == 0) {
                ASSERT_EQ(chown(file, 65534, 65534), 0);
            }
            ASSERT_EQ(chmod(file, 0200), 0);
        }
        const hmtest::AsAnotherUser player;
        StartTitle(1);
        EXPECT_EQ(hmtest::BoxTexts(), (std::vector<std::string>{"キーデータ読み込み失敗。", "オプションデータ読み込み失敗。"}));
        GameInfo* info = GetGameInfo();
        {
            TitleScene scene;
            VisitIntro(scene, "UDAB");
            ASSERT_EQ(scene.subState, TitleScene::kMenu);
            ASSERT_EQ(info->option.sequenceTotal, 1);
            EXPECT_EQ(ReadUnreadable("Option.dat"), OptionBytes(stored)) << "the title's counters are not written";
            for (int i = 0; i < 30; ++i) Frame(scene);

            ASSERT_EQ(TapAll(scene, "DDA"), 0);
            ASSERT_EQ(scene.subState, TitleScene::kOptions);
            ASSERT_EQ(TapAll(scene, "RA"), 0);
            ASSERT_EQ(scene.subState, TitleScene::kMenu);
            EXPECT_EQ(info->option.bgmVolume, 9);
            EXPECT_EQ(ReadUnreadable("Option.dat"), OptionBytes(info->option)) << "the options page's save";
            EXPECT_EQ(ReadUnreadable("Key.dat"), KeyBytes(storedKeys));

            ASSERT_EQ(TapAll(scene, "UA"), 0);
            ASSERT_EQ(scene.subState, TitleScene::kKeyConfig);
            ASSERT_EQ(scene.KeyTab(), 0);
            ASSERT_EQ(Tap(scene, 'A'), 0);
            ASSERT_EQ(scene.subState, TitleScene::kMenu);
            EXPECT_EQ(ReadUnreadable("Key.dat"), KeyBytes(info->keys)) << "the key page's save";
        }
        TitleScene again;
        VisitIntro(again, "UDAB");
        ASSERT_EQ(info->option.sequenceTotal, 2);
        EXPECT_EQ(ReadUnreadable("Option.dat"), OptionBytes(info->option)) << "the counters once the player saved";
        struct stat st;
        ASSERT_EQ(stat("Option.dat", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0200u);
        EXPECT_EQ(hmtest::BoxTexts().size(), 2u) << "no write failed";
    });
}

struct OptionsCase {
    const char* name;
    const char* taps;  // on the options page; the last one leaves
    std::int16_t bgmVolume, seVolume, screenMode;
};

const OptionsCase kOptionsCases[] = {
    {"louder music, silent effects, full screen, left with A", "LRRRRDLLLLLLLLLDRA", 10, 0, 1},
    {"left with B keeps the changes as well", "RDLUURB", 9, 7, 1},
    {"the mode the display has already", "DDLUURLB", 8, 8, 0},
};

TEST(TitleOptions, VolumesAndScreenModeAreWrittenToOptionDat) {
    DataFolder();
    for (const OptionsCase& c : kOptionsCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartTitle(1);
            TitleScene scene;
            ToMenu(scene);
            ASSERT_EQ(TapAll(scene, "DDA"), 0);
            ASSERT_EQ(scene.subState, TitleScene::kOptions);
            const OptionRecord entered = GetGameInfo()->option;
            const std::string taps = c.taps;
            for (std::size_t i = 0; i + 1 < taps.size(); ++i) {
                ASSERT_EQ(Tap(scene, taps[i]), 0);
                ASSERT_EQ(scene.subState, TitleScene::kOptions) << "tap " << i;
            }
            EXPECT_EQ(std::memcmp(&GetGameInfo()->option, &entered, sizeof entered), 0)
                << "nothing is stored before the page is left";
            ASSERT_EQ(Tap(scene, taps.back()), 0);
            EXPECT_EQ(scene.subState, TitleScene::kMenu);

            OptionRecord expected = entered;
            expected.bgmVolume = c.bgmVolume;
            expected.seVolume = c.seVolume;
            expected.screenMode = c.screenMode;
            EXPECT_EQ(FileBytes("Option.dat"), OptionBytes(expected));
            EXPECT_EQ(std::memcmp(&GetGameInfo()->option, &expected, sizeof expected), 0);
            EXPECT_EQ(platform::headless::PresentsWindowed(), c.screenMode == 0);

            // The volumes sound as chosen.
            LONG volume = 1;
            const SoundEffectBank* bank = GetSoundEffectBank();
            ASSERT_TRUE(bank->effects[0].buffer);
            bank->effects[0].buffer->GetVolume(&volume);
            EXPECT_EQ(volume, c.seVolume == 0 ? -10000 : c.seVolume * 300 - 3000);
            if (StreamSoundData* music = scene.Music(); music && music->buffer) {
                music->buffer->GetVolume(&volume);
                EXPECT_EQ(volume, c.bgmVolume * 300 - 3000);
            }
        });
    }
}

// Alt+Enter reaches the window as the system key that switches the screen
// mode; the page under it never also takes it as Enter (on the quit item it
// would end the game, on the options page it would leave it and switch the
// mode back).
struct AltEnterCase {
    const char* name;
    const char* taps;  // from the menu to the item or page
    int page;          // where that leaves the scene
    bool alt;          // Alt+Enter, else Enter alone
    bool quits;
};

const AltEnterCase kAltEnterCases[] = {
    {"Enter alone on the quit item ends the game", "DDD", TitleScene::kMenu, false, true},
    {"Alt+Enter on the quit item only switches the mode", "DDD", TitleScene::kMenu, true, false},
    {"Alt+Enter on the options page only switches the mode", "DDA", TitleScene::kOptions, true, false},
};

// Hands every waiting message to the window as the main loop would; true
// when the quit message was among them.
bool DispatchWaiting() {
    MSG msg{};
    bool quit = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) quit = true;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return quit;
}

// Alt+Enter while the options page is open: the page shows the mode it
// switched to, and leaving keeps that mode, on the display and in the file,
// unless the page's own row chose another after it.
struct SwitchOnThePageCase {
    const char* name;
    const char* before;    // taps on the page before the switches
    int switches;          // Alt+Enter presses
    std::int16_t shown;    // the mode the page then shows
    const char* after;     // taps after them, the last one leaving
    std::int16_t kept;     // the mode left: shown, stored, saved
};

const SwitchOnThePageCase kSwitchesOnThePage[] = {
    {"switched, then left with A", "", 1, 1, "A", 1},
    {"switched, then left with B", "D", 1, 1, "B", 1},
    {"switched there and back", "", 2, 0, "A", 0},
    {"full screen chosen on the page, then switched", "DDR", 1, 1, "A", 1},
    {"switched, then the window chosen on the page", "", 1, 1, "DDLA", 0},
};

TEST(TitleOptions, AltEnterOnThePageIsShownAndKeptWhenThePageIsLeft) {
    DataFolder();
    for (const SwitchOnThePageCase& c : kSwitchesOnThePage) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartTitle(0);
            TitleScene scene;
            ToPage(scene, "DDA", TitleScene::kOptions);
            ASSERT_EQ(TapAll(scene, c.before), 0);
            for (int i = 0; i < c.switches; ++i) {
                platform::headless::PostAltEnter();
                DispatchWaiting();
                Frame(scene);
            }
            EXPECT_TRUE(ShowsScreenMode(Drawn(), c.shown));
            ASSERT_EQ(TapAll(scene, c.after), 0);
            ASSERT_EQ(scene.subState, TitleScene::kMenu);
            EXPECT_EQ(GetGameInfo()->option.screenMode, c.kept);
            EXPECT_EQ(platform::headless::PresentsWindowed(), c.kept == 0);
            OptionRecord saved{};
            const std::string bytes = FileBytes("Option.dat");
            ASSERT_EQ(bytes.size(), sizeof saved);
            std::memcpy(&saved, bytes.data(), sizeof saved);
            EXPECT_EQ(saved.screenMode, c.kept);
        });
    }
}

TEST(TitleOptions, AltEnterSwitchesTheScreenModeAndIsNoEnter) {
    DataFolder();
    for (const AltEnterCase& c : kAltEnterCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartTitle(0);
            TitleScene scene;
            ToMenu(scene);
            ASSERT_EQ(TapAll(scene, c.taps), 0);
            ASSERT_EQ(scene.subState, c.page);
            const std::int16_t mode = GetGameInfo()->option.screenMode;

            const std::vector<std::vector<int>> held =
                c.alt ? std::vector<std::vector<int>>{{DIK_LMENU}, {DIK_LMENU, DIK_RETURN}, {DIK_LMENU, DIK_RETURN},
                                                      {DIK_LMENU}, {}}
                      : std::vector<std::vector<int>>{{}, {DIK_RETURN}, {DIK_RETURN}, {}, {}};
            bool quit = false;
            for (std::size_t i = 0; i < held.size(); ++i) {
                platform::headless::ClearKeyboard();
                for (int code : held[i]) platform::headless::SetKey(code, true);
                if (c.alt && i == 1) platform::headless::PostAltEnter();
                quit = DispatchWaiting() || quit;
                Frame(scene);
                quit = DispatchWaiting() || quit;
            }
            EXPECT_EQ(quit, c.quits);
            if (c.quits) return;
            EXPECT_EQ(scene.subState, c.page);
            EXPECT_EQ(GetGameInfo()->option.screenMode, mode == 0 ? 1 : 0) << "switched once";
            EXPECT_EQ(platform::headless::PresentsWindowed(), mode != 0);
        });
    }
}

}  // namespace
