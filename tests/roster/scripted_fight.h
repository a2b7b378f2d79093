// A scripted fight of a group's characters in the move timeline, played
// twice alike: players 0 and 3 by the keys a test's script gives, players 1
// and 2 by their computer players (the timeline's setup says who), every
// frame's players, boxes and sounds, the draw record's hash and the next
// rand() written down.  Inside children (hmtest::RunInChild), after
// titletest::DataFolder() in the parent.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "platform/d3d/draw_record.h"
#include "roster/cpu_tactics.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"
#include "tests/support/programme.h"

namespace rostertest {

struct FightDigest {
    std::string text;      // every frame's players, boxes and sounds, the draw hash, the next draw
    bool special[4] = {};  // a special of the character seen
};

// The word player 0 or 3 presses on a frame.
using FightKeys = std::function<std::uint16_t(hmtest::MoveTimeline& fight, int player, int frame)>;
// Whether an action is one of the specials the fight must show.
using IsSpecial = std::function<bool(int action)>;

// Keys that jab at whoever stands nearest until it staggers, then press
// B with forward held at a staggering player close ahead in the lane.
inline std::uint16_t FollowUpOrJab(hmtest::MoveTimeline& fight, int i, int frame) {
    const MotionState& own = fight.State(i);
    const std::uint16_t forward = own.facingRight ? roster::kWordRight : roster::kWordLeft;
    for (int j = 0; j < kPlayerCount; ++j) {
        if (j == i) continue;
        const MotionState& o = fight.State(j);
        const float d = own.facingRight ? o.x - own.x : own.x - o.x;
        if (o.action == 29 && d > -8 && d < 70 && std::fabs(o.z - own.z) <= 17)
            return frame % 2 ? static_cast<std::uint16_t>(forward | roster::kWordB) : 0;
    }
    // Otherwise toward the nearest other player in x and depth, jabbing when close.
    int near = -1;
    float best = 1e9f;
    for (int j = 0; j < kPlayerCount; ++j) {
        if (j == i) continue;
        const MotionState& o = fight.State(j);
        const float dist = std::fabs(o.x - own.x) + std::fabs(o.z - own.z);
        if (dist < best) {
            best = dist;
            near = j;
        }
    }
    const MotionState& o = fight.State(near);
    std::uint16_t word = 0;
    if (o.z < own.z - 4) word |= roster::kWordUp;
    if (o.z > own.z + 4) word |= roster::kWordDown;
    if (std::fabs(o.x - own.x) > 40) word |= o.x > own.x ? roster::kWordRight : roster::kWordLeft;
    else if (frame % 4 == 0) word |= roster::kWordA;
    return word;
}

inline FightDigest PlayScriptedFight(hmtest::MoveTimeline& fight, int frames, unsigned seed, const FightKeys& keys,
                                     const IsSpecial& special) {
    hm::srand(seed);
    FightDigest digest;
    std::ostringstream out;
    std::uint64_t drawHash = 14695981039346656037ull;
    for (int frame = 0; frame < frames; ++frame) {
        const hmtest::TimelineInput inputs[4] = {{keys(fight, 0, frame)}, {}, {}, {keys(fight, 3, frame)}};
        const hmtest::TimelineFrame& f = fight.Step(inputs);
        hmtest::MixFrame(drawHash, platform::headless::LastDrawnFrame());
        out << frame;
        for (int i = 0; i < kPlayerCount; ++i) {
            const hmtest::TimelinePlayer& p = f.player[i];
            digest.special[i] = digest.special[i] || special(p.action);
            out << " | " << p.action << ' ' << p.actionFrames << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' '
                << p.hitPoints << ' ' << fight.State(i).collectCount;
        }
        for (const hmtest::TimelineBox& b : f.boxes) out << " box " << b.owner << ':' << b.attackId;
        for (int s : f.sounds) out << " sound " << s;
        out << '\n';
    }
    out << "draws " << drawHash << "\nnext " << hm::rand() << '\n';
    digest.text = out.str();
    return digest;
}

// Plays the fight twice, each in a child: every player showed a special
// and both records are the same.
inline void ExpectPlaysAlikeTwice(const std::string& name, const std::function<FightDigest()>& play) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (name + "_fight_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* run : {"first", "second"}) {
        hmtest::RunInChild([&] {
            const FightDigest digest = play();
            for (int i = 0; i < kPlayerCount; ++i) EXPECT_TRUE(digest.special[i]) << "player " << i;
            hmtest::WriteBytes((dir / run).c_str(), digest.text);
        }, 300);
    }
    const std::string first = hmtest::ReadBytes((dir / "first").c_str());
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, hmtest::ReadBytes((dir / "second").c_str()));
    std::filesystem::remove_all(dir);
}

}  // namespace rostertest
