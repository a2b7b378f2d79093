// A whole fight of roster characters for the groups' tests: the fight scene
// on the generated data from the load to the results, one person at the
// keys and computer players in the other seats, with what two runs from
// one seed must share.
//
//   titletest::StartTitle();
//   const rostertest::WholeFight first = rostertest::PlayWholeFight({5, 0, 5, 0}, 77, keys, watch);
//   const rostertest::WholeFight second = rostertest::PlayWholeFight({5, 0, 5, 0}, 77, keys, watch);
//   EXPECT_EQ(first, second);
//
// Inside a child, main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "match/effect_manager.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"

namespace rostertest {

inline void Mix(std::uint64_t& h, std::uint64_t v) { h = (h ^ v) * 1099511628211ull; }

struct WholeFight {
    int result = 0;       // the scene id the fight returned
    int fightFrames = 0;
    std::vector<std::string> states;  // each player's place, hit points, position and action at the end
    std::uint64_t drawn = 1469598103934665603ull;  // every frame's draws: texture names and corners
    int nextRand = 0;
    bool operator==(const WholeFight&) const = default;
};

// The fight of `rosters` (player 0 at the keys, or with `humans` 0 every
// seat a computer player) from srand(seed).  Each frame `keys(frame)` may
// press the person's keys (titletest::Keys) and answers whether it did;
// otherwise no key is down, but Z once the results have shown for 300
// frames.  `watch()` runs after every frame.
inline WholeFight PlayWholeFight(const int (&rosters)[kPlayerCount], unsigned seed,
                                 const std::function<bool(int)>& keys, const std::function<void()>& watch,
                                 int humans = 1) {
    fighttest::SetUpRosters(rosters, humans);
    hm::srand(seed);
    GetEffectManager()->Clear();
    WholeFight run;
    {
        KakutouScene scene;
        EXPECT_EQ(titletest::Frame(scene), 0);  // the load
        for (int frame = 0; frame < 40000 && run.result == 0; ++frame) {
            if (!keys(frame)) {
                if (scene.phaseFrames >= 300)
                    titletest::Keys({DIK_Z});  // the results wait for a key
                else
                    titletest::Keys({});
            }
            run.result = titletest::Frame(scene);
            ++run.fightFrames;
            watch();
            for (const platform::headless::Draw& d : platform::headless::LastDrawnFrame().draws) {
                for (char ch : d.textureName) Mix(run.drawn, static_cast<unsigned char>(ch));
                // Through a signed integer: a sprite may stand left of or above the screen.
                Mix(run.drawn, static_cast<std::uint64_t>(static_cast<std::int64_t>(d.Left() * 4)) ^
                                   (static_cast<std::uint64_t>(static_cast<std::int64_t>(d.Top() * 4)) << 20));
            }
        }
        scene.handOnStream = false;
        for (int i = 0; i < kPlayerCount; ++i) {
            MotionState s;
            GetPlayerManager()->GetState(&s, i);
            run.states.push_back(std::to_string(s.place) + " " + std::to_string(s.hitPoints) + " " +
                                 std::to_string(s.x) + " " + std::to_string(s.z) + " " + std::to_string(s.action));
        }
        run.nextRand = hm::rand();
    }
    titletest::Keys({});
    return run;
}

}  // namespace rostertest
