// The spirit gauge under a gauge holder's panel as the draw record shows
// it, for the characters who keep one (lufti, ximora): the frame, the bar
// scaled across below 32, the full picture at 32.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "match/player_manager.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace rostertest {

// Where the three pictures lie in the holder's effect sheet.
struct GaugeSheet {
    std::string name;  // "lufti_ef.bmp"
    platform::headless::TexelRect frame, bar, full;
};

// For each gauge from empty to full, in a child: player 0 of `roster`
// with that gauge draws the frame at (39, 380), the bar scaled by
// gauge / 32 at (69, 397) only for 1 to 31, and the full picture at (65,
// 378) only at 32.
inline void ExpectSpiritGaugeDrawn(int roster, const GaugeSheet& sheet) {
    struct Case {
        int gauge;
        bool bar, full;
    };
    constexpr Case kCases[] = {{0, false, false}, {1, true, false}, {16, true, false}, {31, true, false},
                               {32, false, true}};
    constexpr float kTexel = 0.5f;  // sprites land half a pixel up and left of the place given
    titletest::DataFolder();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.gauge);
        hmtest::RunInChild([&] {
            hmtest::MoveTimeline fight({.roster = roster, .draw = true});
            fight.Place(0, 300, 200, true);
            for (int i = 1; i < kPlayerCount; ++i) fight.Place(i, 800, 160 + 20.0f * static_cast<float>(i), false);
            fight.State(0).collectCount = static_cast<std::int16_t>(c.gauge);
            fight.Step(0);
            const platform::headless::DrawnFrame frame = platform::headless::LastDrawnFrame();
            auto of = [&](const platform::headless::TexelRect& r) { return frame.Of(sheet.name, r.x, r.y, r.w, r.h); };
            const auto box = of(sheet.frame), bar = of(sheet.bar), full = of(sheet.full);
            ASSERT_EQ(box.size(), 1u);
            EXPECT_EQ(box[0]->Left() + kTexel, 39.0f);
            EXPECT_EQ(box[0]->Top() + kTexel, 380.0f);
            ASSERT_EQ(bar.size(), c.bar ? 1u : 0u);
            if (c.bar) {
                EXPECT_EQ(bar[0]->Left() + kTexel, 69.0f);
                EXPECT_EQ(bar[0]->Top() + kTexel, 397.0f);
                EXPECT_NEAR(bar[0]->Width(), sheet.bar.w * static_cast<float>(c.gauge) / 32.0f, 1e-3);
            }
            ASSERT_EQ(full.size(), c.full ? 1u : 0u);
            if (!c.full) return;
            EXPECT_EQ(full[0]->Left() + kTexel, 65.0f);
            EXPECT_EQ(full[0]->Top() + kTexel, 378.0f);
        });
    }
}

}  // namespace rostertest
