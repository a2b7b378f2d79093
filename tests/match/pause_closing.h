// The presses that close the pause menu of a play scene, for the fight's and
// the race's tests: the keyboard's first keys (Z is A, X is B, B the pause
// button), which the first start gives every seat, so that players 0 and 1,
// two people, press each key together.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "foundation/scene.h"
#include "match/pause_menu.h"
#include "match/player_manager.h"
#include "platform/core/dinput.h"
#include "tests/frontend/title_fixture.h"

namespace pausetest {

struct Closing {
    const char* name;
    std::vector<int> presses;  // one key a frame once the menu is open; the last closes it
    int later;                 // the key of a press made once the closing one is let go
    int move;                  // the action that the later press starts
};

inline const std::vector<Closing>& Closings() {
    static const std::vector<Closing> closings = {
        {"A on the resume item", {DIK_Z}, DIK_Z, 16},
        {"B", {DIK_X}, DIK_X, 12},
        {"the pause button", {DIK_B}, DIK_Z, 16},
        // B two frames before the closing A leaves the confirmation.
        {"down, A, B out of the confirmation, up, then A", {DIK_DOWN, DIK_Z, DIK_X, DIK_UP, DIK_Z}, DIK_X, 12},
    };
    return closings;
}

inline int ActionOf(int i) {
    MotionState s;
    GetPlayerManager()->GetState(&s, i);
    return s.action;
}

// Frames without a key until the people stand again (at most 200).
inline void UntilTheyStand(Scene& scene, const std::vector<int>& people) {
    titletest::Keys({});
    auto anyMoves = [&people] {
        for (int i : people)
            if (ActionOf(i) != 0) return true;
        return false;
    };
    for (int f = 0; f < 200 && anyMoves(); ++f) titletest::Frame(scene);
    for (int i : people) ASSERT_EQ(ActionOf(i), 0) << "player " << i;
}

// With the people at the keyboard standing (players 0 and 1 unless told):
// the pause key opens the menu, the presses close it, and the last one stays
// down for 20 frames while they stand, the menu closed from that press on;
// let go and pressed again, the later key starts the move of each.
inline void CloseAndStand(Scene& scene, const PauseMenu& menu, const Closing& c,
                          const std::vector<int>& people = {0, 1}) {
    UntilTheyStand(scene, people);
    titletest::Keys({DIK_B});
    ASSERT_EQ(titletest::Frame(scene), 0);
    titletest::Keys({});
    ASSERT_EQ(titletest::Frame(scene), 0);
    ASSERT_TRUE(menu.paused);
    for (std::size_t k = 0; k < c.presses.size(); ++k) {
        titletest::Keys({c.presses[k]});
        ASSERT_EQ(titletest::Frame(scene), 0);
        ASSERT_EQ(menu.paused == 0, k + 1 == c.presses.size()) << "press " << k;
    }
    for (int f = 0; f < 20; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f << " after the close");
        for (int i : people) EXPECT_EQ(ActionOf(i), 0) << "player " << i;
        titletest::Frame(scene);
    }
    EXPECT_FALSE(menu.paused);
    titletest::Keys({});
    titletest::Frame(scene);
    titletest::Keys({c.later});
    titletest::Frame(scene);
    for (int i : people) EXPECT_EQ(ActionOf(i), c.move) << "the later press of player " << i;
}

}  // namespace pausetest
