#include <gtest/gtest.h>

#include "platform/core/crt.h"

namespace {

// The classic Windows C library sequence: every seed's draws are part of
// the game's behaviour.
TEST(GameRand, DrawsTheClassicSequence) {
    const struct {
        unsigned int seed;
        int draws[5];
    } cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238, 2437, 8855}},
    };
    for (const auto& c : cases) {
        hm::srand(c.seed);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(hm::rand(), c.draws[i]) << "seed " << c.seed << " draw " << i;
    }
    EXPECT_EQ(hm::RAND_MAX_VALUE, 32767);
}

}  // namespace
