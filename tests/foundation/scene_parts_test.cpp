// The four-place figures the menu scenes draw from a strip of digits.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/graphics_device.h"
#include "foundation/scene_parts.h"
#include "foundation/sprite_renderer.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

// A strip of ten digits, each 10 x 16 texels, 12 apart, from (4, 2) on.
constexpr float kDigitStep = 12;
constexpr float kPlaceStep = 15;
constexpr float kX = 100, kY = 50;

class FourPlacesTest : public d3d_test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        shownDevice_ = GetGraphicsDevice()->device;
        GetGraphicsDevice()->device = device;
        ASSERT_TRUE(GetSpriteRenderer()->InitRenderState(device));
        sheet.texture = MakeTexture(128, 32, std::vector<std::uint32_t>(128 * 32, 0xFFFFFFFFu));
        ASSERT_NE(sheet.texture, nullptr);
        ASSERT_TRUE(sheet.QuerySize());
        ASSERT_TRUE(sheet.AllocRects(2));
        sheet.SetRect(0, 0, 1, 1, 0);
        sheet.SetRect(4, 2, 10, 16, 1);
    }
    void TearDown() override {
        sheet.Release();
        GetGraphicsDevice()->device = shownDevice_;
        DeviceTest::TearDown();
    }

    // The (place, digit) pairs one figure draws, in order, read back from
    // where each sprite stands and which digit of the strip it shows.
    std::vector<std::pair<int, int>> Drawn(int value, bool oneFirst) {
        device->BeginScene();
        DrawFourPlaces(sheet, 1, kDigitStep, 0, value, kX, kY, kPlaceStep, oneFirst);
        device->EndScene();
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        std::vector<std::pair<int, int>> out;
        for (const auto& draw : platform::headless::LastDrawnFrame().draws) {
            const auto source = draw.Source();
            EXPECT_EQ(source.y, 2.0f);
            EXPECT_EQ(source.w, 10.0f);
            EXPECT_EQ(draw.Top() + 0.5f, kY);
            // A source outside the strip shows no digit (-1).
            const float at = (source.x - 4) / kDigitStep;
            const int slot = at >= 0 && at <= 9 ? static_cast<int>(at) : -1;
            const int digit = slot < 0 ? -1 : oneFirst ? (slot == 9 ? 0 : slot + 1) : slot;
            out.emplace_back(static_cast<int>((draw.Left() + 0.5f - kX) / kPlaceStep), digit);
        }
        return out;
    }

    SpriteSheet sheet;

private:
    IDirect3DDevice9* shownDevice_ = nullptr;
};

TEST_F(FourPlacesTest, LeadingZerosAreLeftOutTheLastPlaceAlwaysDrawn) {
    using Places = std::vector<std::pair<int, int>>;
    const struct {
        int value;
        bool oneFirst;
        Places places;
    } cases[] = {
        {0, false, {{3, 0}}},
        {7, false, {{3, 7}}},
        {40, false, {{2, 4}, {3, 0}}},
        {305, false, {{1, 3}, {2, 0}, {3, 5}}},
        {1000, false, {{0, 1}, {1, 0}, {2, 0}, {3, 0}}},
        {9999, false, {{0, 9}, {1, 9}, {2, 9}, {3, 9}}},
        {12000, false, {{0, 9}, {1, 9}, {2, 9}, {3, 9}}},  // above the four places: 9999
        {-5, false, {{3, 0}}},
        // The strip that starts at 1: its 0 stands after the 9.
        {0, true, {{3, 0}}},
        {1090, true, {{0, 1}, {1, 0}, {2, 9}, {3, 0}}},
        {8, true, {{3, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.oneFirst ? " from 1" : ""));
        EXPECT_EQ(Drawn(c.value, c.oneFirst), c.places);
    }
}

}  // namespace
