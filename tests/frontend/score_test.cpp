// The score scene: the bars and numbers of the four totals, the press that
// completes the count and the press that leaves, the event shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "frontend/score_scene.h"
#include "platform/d3d/headless_frame.h"
#include "tests/frontend/select_fixture.h"

namespace {

using namespace selecttest;

// The colour a cell of a generated picture is filled with, found by its rectangle.
std::uint32_t CellAt(const std::string& picture, hm::tools::CellRect r) {
    const std::uint32_t fill = hm::tools::CellFillAt(picture, r);
    if (fill == 0) ADD_FAILURE() << picture << " has no cell at " << r.x << ", " << r.y;
    return fill;
}

hm::tools::CellRect DigitCell(int d) { return {1 + 14 * (d == 0 ? 9 : d - 1), 235, 13, 17}; }
// The plate of the digits.
std::uint32_t Digit(int d) { return CellAt("teammenu.bmp", DigitCell(d)); }

// Whether digit d is drawn with its top left corner at (x, y).
bool DigitAt(const DrawnFrame& drawn, int d, float x, float y) {
    const hm::tools::CellRect c = DigitCell(d);
    for (const auto* draw : drawn.Of("teammenu.bmp", static_cast<float>(c.x), static_cast<float>(c.y), 13, 17))
        if (SpriteX(*draw) == x && SpriteY(*draw) == y) return true;
    return false;
}

void SetTotals(int a, int b, int c, int d) {
    std::int16_t* points = GetGameInfo()->progress.teamPoints;
    points[0] = static_cast<std::int16_t>(a);
    points[1] = static_cast<std::int16_t>(b);
    points[2] = static_cast<std::int16_t>(c);
    points[3] = static_cast<std::int16_t>(d);
}

TEST(Score, BarsNeverDivideByANonPositiveTopNorGrowNegativeOrPastTheirStrip) {
    struct { int total, count, top, height; } cases[] = {
        {1234, 10000, 1234, 226}, {1234, 1233, 1234, 225}, {7, 10000, 1234, 1},
        {0, 10000, 0, 0},         {-5, 10000, -5, 0},      {-5, 10000, 100, 0},
        {20000, 30000, 20000, 112},  // the number stops at 9999
        {500, 10000, 300, 226},      // a total above the top handed in
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScoreScene::BarHeight(c.total, c.count, c.top), c.height) << c.total << " " << c.top;
}

struct PressCase {
    const char* name;
    int eventIndex;
    bool heldFromTheStart;
    int firstPressAt;  // frame of the first press (0: none until counting ends)
    int result;
    int frames;  // frames until the one that returns, that one included
};

// Totals 30, 9, 0, 12: counting starts on frame 31 and is finished on frame
// 41, when the count has reached 30; the test presses on even frames after.
const PressCase kPressCases[] = {
    {"two events played: the press after the count leaves for the next event", 1, false, 0, 12, 42},
    {"the programme's last event: the press leaves for the title", 2, false, 0, 2, 42},
    {"A held from the match never counts", 1, true, 0, 12, 42},
    {"a press in the wait completes the count; a second one leaves", 1, false, 5, 12, 32},
};

TEST(Score, APressCompletesTheCountAndASecondLeaves) {
    DataFolder();
    for (const PressCase& c : kPressCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            StartGame(4);
            GetPlayerManager()->Reset();
            SetTotals(30, 9, 0, 12);
            GetGameInfo()->progress.eventIndex = static_cast<std::int16_t>(c.eventIndex);
            if (c.heldFromTheStart) {
                HoldPad(1, 'A');
            }
            ScoreScene scene;
            ASSERT_EQ(Frame(scene), 0);
            ASSERT_EQ(scene.subState, ScoreScene::kShow);
            int frames = 0;
            int result = 0;
            while (result == 0 && frames < 100) {
                ++frames;
                const bool press = frames == c.firstPressAt || (frames > 31 && scene.Finished() && frames % 2 == 0);
                if (press) HoldPad(2, 'A');
                result = Frame(scene);
                if (press) PadCentred(2);
                if (frames == c.firstPressAt) {
                    EXPECT_EQ(scene.Count(), 10000);
                }
                if (c.heldFromTheStart && frames == 20) PadCentred(1);
            }
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(frames, c.frames);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

TEST(Score, BarsGrowToTheirTotalsUnderTheirNumbers) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(0);
        GetPlayerManager()->Reset();
        GetPlayerManager()->teams[1].members[2].rosterIndex = 4;
        GetPlayerManager()->teams[3].members[1].rosterIndex = 9;
        SetTotals(1234, 7, 1234, 0);
        GameInfo* info = GetGameInfo();
        info->progress.eventIndex = 2;
        info->eventScene[1] = 9;
        ScoreScene scene;
        Frame(scene);
        for (int i = 0; i < 441; ++i) ASSERT_EQ(Frame(scene), 0);
        const std::uint32_t background = CellAt("scorebg.bmp", {0, 0, 640, 480});
        auto f = platform::headless::LastPresentedFrame();
        EXPECT_EQ(f.At(112, 139), background) << "one short of the top: 225 px";
        EXPECT_EQ(scene.Count(), 1233);
        ASSERT_EQ(Frame(scene), 0);  // counting frame 412: both leading bars full
        f = platform::headless::LastPresentedFrame();
        const DrawnFrame drawn = Drawn();
        for (int t : {0, 2}) {
            SCOPED_TRACE(t);
            const int x = 160 * t + 32;
            EXPECT_EQ(f.At(x + 80, 300), CellAt("scoreber.bmp", {1 + 97 * t, 47, 96, 241}));
            EXPECT_EQ(f.At(x + 80, 141), CellAt("scoreber.bmp", {1 + 97 * t, 0, 96, 31})) << "the cap";
            EXPECT_EQ(f.At(x + 80, 138), background);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(f.At(160 * t + 65 + 12 * i, 144), Digit(i + 1));
                EXPECT_TRUE(DigitAt(drawn, i + 1, 160.0f * t + 55 + 12 * i, 141)) << "digit " << i + 1;
            }
        }
        // 7 as one digit in the last place on a bar 1 px high, 0 likewise on none.
        const std::uint32_t cap1 = CellAt("scoreber.bmp", {98, 0, 96, 31});
        EXPECT_EQ(f.At(160 + 65, 369), cap1);
        EXPECT_EQ(f.At(160 + 65 + 36, 369), Digit(7));
        EXPECT_TRUE(DigitAt(drawn, 7, 160 + 55 + 36, 366));
        EXPECT_EQ(f.At(480 + 65 + 36, 370), Digit(0));
        EXPECT_TRUE(DigitAt(drawn, 0, 480 + 55 + 36, 367));
        EXPECT_EQ(f.At(480 + 65 + 24, 370), CellAt("scoreber.bmp", {292, 0, 96, 31}));
        // The event just finished: the second, a fight.
        EXPECT_EQ(f.At(500, 53), CellAt("teammenu.bmp", {1, 70, 420, 22}));
        EXPECT_EQ(f.At(172 + 18, 53), CellAt("teammenu.bmp", {184, 1, 22, 22}));
        EXPECT_EQ(f.At(253 + 130, 50), CellAt("teammenu.bmp", {436, 122, 144, 28}));
        const auto number = drawn.Of("teammenu.bmp", 184, 1, 22, 22);
        ASSERT_EQ(number.size(), 1u);
        EXPECT_EQ(SpriteX(*number[0]), 172);
        EXPECT_EQ(SpriteY(*number[0]), 50);
        const auto kind = drawn.Of("teammenu.bmp", 436, 122, 144, 28);
        ASSERT_EQ(kind.size(), 1u);
        EXPECT_EQ(SpriteX(*kind[0]), 253);
        EXPECT_EQ(SpriteY(*kind[0]), 47);
        // Member 2 of team 1 and member 1 of team 3 have a card; the others'
        // chip frames stand empty, each team's in its own colour.
        EXPECT_NE(f.At(160 + 7 + 60 + 20, 422), f.At(160 + 7 + 90 + 20, 422));
        EXPECT_NE(f.At(480 + 7 + 30 + 20, 422), f.At(480 + 7 + 90 + 20, 422));
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(f.At(160 * t + 7 + 90 + 20, 422), CellAt("charachip.bmp", {28 * t, 0, 28, 56})) << "team " << t;
    });
}

// Team t's bar as drawn: its height above the base, and the number on it.
struct Bar {
    int height = -1;
    int number = -1;
    bool operator==(const Bar&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Bar& b) { return out << b.height << " px, " << b.number; }

Bar BarShown(const DrawnFrame& drawn, int t) {
    Bar bar;
    for (const auto* d : drawn.Of("scoreber.bmp")) {
        const auto s = d->Source();
        // The bar's source starts below its cap's, at 47 or lower.
        if (s.x != 1.0f + 97 * t || s.w != 96 || s.y < 47) continue;
        bar.height = static_cast<int>(s.h) - 15;
        EXPECT_EQ(SpriteX(*d), 160.0f * t + 32);
        EXPECT_EQ(SpriteY(*d), 380.0f - static_cast<float>(bar.height));
    }
    int number = 0;
    bool any = false;
    for (const auto* d : drawn.Of("teammenu.bmp")) {
        const auto s = d->Source();
        const float left = 160.0f * t + 55;
        if (s.y != 235 || s.w != 13 || SpriteX(*d) < left || SpriteX(*d) > left + 36) continue;
        EXPECT_EQ(SpriteY(*d), 367.0f - static_cast<float>(bar.height));
        const int slot = static_cast<int>((s.x - 1) / 14);
        const int place = static_cast<int>((SpriteX(*d) - left) / 12);
        number += (slot == 9 ? 0 : slot + 1) * (place == 0 ? 1000 : place == 1 ? 100 : place == 2 ? 10 : 1);
        any = true;
    }
    if (any) bar.number = number;
    return bar;
}

// Whichever seat leads, every bar counts up to its own total along the way
// and stands at its share of the leader's height; the count finishes on the
// first frame the count before it has reached the highest total.
TEST(Score, EveryBarCountsToItsOwnTotalWhicheverSeatLeads) {
    DataFolder();
    static constexpr int kTotals[4] = {100, 90, 61, 7};  // the leader first, the others in the seats after it
    for (int leader = 0; leader < 4; ++leader) {
        SCOPED_TRACE(testing::Message() << "team " << leader << " leads");
        hmtest::RunInChild([leader] {
            platform::headless::SetRasterising(false);
            StartGame(0);
            GetPlayerManager()->Reset();
            int totals[4];
            for (int k = 0; k < 4; ++k) totals[(leader + k) % 4] = kTotals[k];
            SetTotals(totals[0], totals[1], totals[2], totals[3]);
            ScoreScene scene;
            ASSERT_EQ(Frame(scene), 0);
            // Frames 1 to 30 wait and frame 30 + j counts to 3 j: frame 64 finds
            // the count at 99, one short of the lead, frame 65 at 102, so it
            // finishes there, at 105.
            for (int frame = 1; frame <= 70; ++frame) {
                SCOPED_TRACE(frame);
                ASSERT_EQ(Frame(scene), 0);
                const int count = frame <= 30 ? 0 : 3 * std::min(frame - 30, 35);
                EXPECT_EQ(scene.Finished(), frame >= 65);
                const DrawnFrame drawn = Drawn();
                for (int t = 0; t < 4; ++t) {
                    const int v = std::min(totals[t], count);
                    EXPECT_EQ(BarShown(drawn, t), (Bar{226 * v / 100, v})) << "team " << t;
                }
            }
        });
    }
}

// The four teams along the bottom: each member's face from its card, in the
// team's own colours when characters are shared, else in the pictures' own.
TEST(Score, TeamsShowTheirFacesInTheTeamsColoursWhenShared) {
    DataFolder();
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "not shared");
        hmtest::RunInChild([shared] {
            StartGame(0);
            SetProgramme(1, false, shared);
            GiveEveryMemberACharacterOfItsOwn();
            SetTotals(30, 9, 0, 12);
            ScoreScene scene;
            Frame(scene);
            Frame(scene);
            ExpectTheFacesInTheirTeamsColours(shared);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        });
    }
}

TEST(Score, EscapeReturnsToTheTitle) {
    DataFolder();
    hmtest::RunInChild([] {
        StartGame(0);
        ScoreScene scene;
        Frame(scene);
        Frame(scene);
        Keys({0x01});
        EXPECT_EQ(Frame(scene), 2);
    });
}

}  // namespace
