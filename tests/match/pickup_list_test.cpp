// Reward tokens on the fight stage: what each kind gives its player, how a
// token falls, bounces and homes, how new tokens shorten the supply
// countdown, and that a token never reaches through a player or a sheet
// that is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "chara/kakutou_chara.h"
#include "match/effect_manager.h"
#include "match/effect_sheet.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "tests/chara/fighters_fixture.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"

namespace {

// Inside a child: the fight stage with the four base fighters on it.
void OnTheArena() {
    fighters::LoadArena();
    KakutouChara* behaviours[4];
    fighters::SetUpPlayers(behaviours);
}

// A token at rest on a player's feet, old enough to be collected.
template <typename T = Pickup>
T* TokenOnPlayer(int cell, int player) {
    auto* token = new T;
    const MotionState& s = GetPlayerManager()->GetRecord(player)->state;
    token->x = s.x;
    token->y = s.y;
    token->z = s.z;
    token->cell = static_cast<std::int16_t>(cell);
    token->target = static_cast<std::int16_t>(player);
    token->age = 60;
    return token;
}

template <typename T = Pickup>
T* TokenOnPlayer1(int cell) {
    return TokenOnPlayer<T>(cell, 1);
}

int BoostSum(const MotionState& s) { return s.boostAttack + s.boostThrow + s.boostSpeed + s.boostDefence; }

struct RewardCase {
    const char* name;
    bool move;                                  // a character's own token
    int cell;
    std::function<void(PlayerRecord&)> player;  // player 1 before
    int points, boosts;                         // gained
    std::uint32_t flash;                        // 0: no flash
    std::int16_t collected;                     // collectCount afterwards
};

void Ratings(PlayerRecord& r, std::initializer_list<int> values) {
    int k = 0;
    for (int v : values) r.profile.ratings[k++] = v;
}

const RewardCase kRewardCases[] = {
    {"a points token gives 5 points", false, 0, [](PlayerRecord&) {}, 5, 0, 0, 0},
    {"a stat token raises one boost", false, 1, [](PlayerRecord& r) { Ratings(r, {3, 3, 3, 3, 3, 3, 3, 3, 3}); },
     0, 1, 1, 0},
    {"only the throw has room", false, 1, [](PlayerRecord& r) { Ratings(r, {0, 0, 2, 0, 0, 0, 0, 0, 0}); }, 0, 1,
     0x007D7D00, 0},
    {"a boost used up on one rating still leaves the other", false, 1,
     [](PlayerRecord& r) {
         Ratings(r, {0, 0, 0, 0, 0, 0, 0, 2, 0});
         r.state.boostDefence = 1;
     },
     0, 1, 0x0000C800, 0},
    {"every stat at its best: no boost, still a flash", false, 1,
     [](PlayerRecord& r) { Ratings(r, {0, 0, 0, 0, 0, 0, 0, 0, 0}); }, 0, 0, 1, 0},
    {"boosts already up to the ratings give nothing", false, 1,
     [](PlayerRecord& r) {
         Ratings(r, {2, 1, 2, 2, 1, 1, 2, 0, 0});
         r.state.boostAttack = r.state.boostThrow = r.state.boostSpeed = r.state.boostDefence = 2;
     },
     0, 0, 1, 0},
    {"ximora gathers a spirit point", true, 9, [](PlayerRecord& r) { r.profile.rosterIndex = 26; }, 0, 0, 0, 1},
    {"lufti's gauge stops at 32", true, 9,
     [](PlayerRecord& r) {
         r.profile.rosterIndex = 27;
         r.state.collectCount = 32;
     },
     0, 0, 0, 32},
    {"others get nothing from a character's token", true, 9, [](PlayerRecord& r) { r.profile.rosterIndex = 3; }, 0,
     0, 0, 0},
};

TEST(Pickups, EachKindRewardsItsPlayer) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        fighters::LoadArena();
        EffectManager* effects = GetEffectManager();
        // Each case for a player in every seat: the reward and the effect
        // are the token's player's, nobody else's.
        for (int seat = 0; seat < kPlayerCount; ++seat) {
            for (const RewardCase& c : kRewardCases) {
                SCOPED_TRACE(testing::Message() << c.name << ", player " << seat);
                KakutouChara* behaviours[4];
                fighters::SetUpPlayers(behaviours);
                PlayerRecord* player = GetPlayerManager()->GetRecord(seat);
                c.player(*player);
                const MotionState before = player->state;
                MotionState others[kPlayerCount];
                for (int i = 0; i < kPlayerCount; ++i) others[i] = GetPlayerManager()->GetRecord(i)->state;
                effects->Clear();
                Pickup* token = c.move ? TokenOnPlayer<MovePickup>(c.cell, seat) : TokenOnPlayer<Pickup>(c.cell, seat);
                EXPECT_FALSE(token->Update(nullptr, 4)) << "collected on arrival";
                delete token;
                const MotionState& after = player->state;
                for (int i = 0; i < kPlayerCount; ++i) {
                    if (i == seat) continue;
                    const MotionState& other = GetPlayerManager()->GetRecord(i)->state;
                    EXPECT_EQ(other.pendingPoints, others[i].pendingPoints) << "player " << i;
                    EXPECT_EQ(BoostSum(other), BoostSum(others[i])) << "player " << i;
                    EXPECT_EQ(other.flashTimer, others[i].flashTimer) << "player " << i;
                    EXPECT_EQ(other.collectCount, others[i].collectCount) << "player " << i;
                }
                EXPECT_EQ(after.pendingPoints - before.pendingPoints, c.points);
                EXPECT_EQ(BoostSum(after) - BoostSum(before), c.boosts);
                EXPECT_EQ(after.collectCount, c.collected);
                EXPECT_EQ(after.collectFlag, c.move && c.collected != 0 ? 1 : 0);
                if (c.flash == 0) {
                    EXPECT_EQ(after.flashTimer, 0);
                    EXPECT_EQ(effects->Count(), 0);
                    continue;
                }
                EXPECT_EQ(after.flashTimer, 60);
                if (c.flash != 1) {
                    EXPECT_EQ(after.flashColour, c.flash);
                }
                ASSERT_EQ(effects->Count(), 1) << "the stat's effect over the player";
                const Effect& e = *effects->effects.front();
                EXPECT_EQ(e.y, after.y - 50.0f);
                EXPECT_EQ(e.player, seat);
                // The flash colour and the effect name the stat drawn; when a
                // boost grew, it is that stat's.
                const std::uint32_t colours[4] = {0x00C80000, 0x007D7D00, 0x000000C8, 0x0000C800};
                ASSERT_GE(e.animIndex, 6);
                ASSERT_LE(e.animIndex, 9);
                EXPECT_EQ(after.flashColour, colours[e.animIndex - 6]);
                const std::int16_t grew[4] = {
                    static_cast<std::int16_t>(after.boostAttack - before.boostAttack),
                    static_cast<std::int16_t>(after.boostThrow - before.boostThrow),
                    static_cast<std::int16_t>(after.boostSpeed - before.boostSpeed),
                    static_cast<std::int16_t>(after.boostDefence - before.boostDefence)};
                for (int k = 0; k < 4; ++k) {
                    if (grew[k]) {
                        EXPECT_EQ(after.flashColour, colours[k]);
                    }
                }
            }
        }
    });
}

TEST(Pickups, ATokenFallsAndBouncesThenHomesOnItsPlayer) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        OnTheArena();
        // Dropped 40 above the floor, far from its player (player 3 at 500).
        Pickup token;
        token.x = 250;
        token.y = -40;
        token.z = 200;
        token.vx = 1;
        token.target = 3;
        bool bounced = false;
        float lowest = -1000;
        for (int f = 0; f < 60; ++f) {
            const float vy = token.vy, vx = token.vx, x = token.x;
            ASSERT_TRUE(token.Update(nullptr, 4));
            if (vy > 0 && token.vy < 0) {
                // Each bounce keeps nine tenths of its speed across, and it
                // moves on at that speed from the bounce's own frame.
                SCOPED_TRACE(f);
                bounced = true;
                EXPECT_FLOAT_EQ(token.vx, 0.9f * vx);
                EXPECT_FLOAT_EQ(token.x, x + 0.9f * vx);
            }
            lowest = std::max(lowest, token.y);
        }
        EXPECT_TRUE(bounced);
        EXPECT_LT(lowest, 3.0f) << "the floor holds it";
        EXPECT_LT(token.vx, 1.0f) << "each bounce slows it across";
        EXPECT_EQ(GetPlayerManager()->GetRecord(3)->state.pendingPoints, 0);
        // Then it flies at 15 a frame straight for 25 above the player's feet.
        const float x0 = token.x, y0 = token.y;
        ASSERT_TRUE(token.Update(nullptr, 4));
        const float moved = std::hypot(token.x - x0, token.y - y0);
        EXPECT_NEAR(moved, 15.0f, 0.01f);
        const MotionState& target = GetPlayerManager()->GetRecord(3)->state;
        EXPECT_NEAR((token.y - y0) / (token.x - x0), (target.y - 25 - y0) / (target.x - x0), 1e-3f);
        int frames = 0;
        while (token.Update(nullptr, 4)) ASSERT_LT(++frames, 40);
        EXPECT_EQ(target.pendingPoints, 5);
    });
}

TEST(Pickups, ATokenOnItsPlayerWaitsForItsSecondAndArrivesWithoutAnyDistance) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        OnTheArena();
        PlayerRecord* player = GetPlayerManager()->GetRecord(1);
        Pickup* token = TokenOnPlayer1(0);
        token->age = 0;
        int updates = 1;
        while (token->Update(nullptr, 4)) ASSERT_LE(++updates, 61);
        EXPECT_EQ(updates, 61) << "collected in the update in which it is 60";
        EXPECT_EQ(player->state.pendingPoints, 5);
        delete token;
        // Exactly at the aim point the way there has no length.
        token = TokenOnPlayer1(0);
        token->y = player->state.y - 25;
        EXPECT_FALSE(token->Update(nullptr, 4));
        EXPECT_TRUE(std::isfinite(token->x) && std::isfinite(token->y) && std::isfinite(token->z));
        EXPECT_EQ(player->state.pendingPoints, 10);
        delete token;
    });
}

struct CountdownCase {
    const char* name;
    int players;
    std::int16_t countdown;
    int tokens;
    std::int16_t after;
};

const CountdownCase kCountdownCases[] = {
    {"four players in: 10", 4, 600, 1, 590},
    {"three: 30", 3, 600, 1, 570},
    {"two: 60", 2, 600, 1, 540},
    {"two tokens each cut once", 4, 600, 2, 580},
    {"a countdown at 0 stays", 4, 0, 1, 0},
    {"it may end below 0", 4, 5, 1, -5},
    {"it never wraps round", 2, std::numeric_limits<std::int16_t>::min() + 20, 1,
     std::numeric_limits<std::int16_t>::min()},
};

TEST(Pickups, NewTokensShortenTheSupplyCountdownOnce) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        OnTheArena();
        PickupList* list = GetPickupList();
        for (const CountdownCase& c : kCountdownCases) {
            SCOPED_TRACE(c.name);
            list->Clear();
            for (int k = 0; k < c.tokens; ++k) SpawnPickup(0, 250, -40, 200, 0, 0, 0, -1);
            std::int16_t countdown = c.countdown;
            for (int f = 0; f < 10; ++f) list->UpdateAll(&countdown, c.players);
            EXPECT_EQ(countdown, c.after);
        }
        // The race passes none.
        list->Clear();
        SpawnPickup(0, 250, -40, 200, 0, 0, 0, 2);
        for (int f = 0; f < 10; ++f) list->UpdateAll(nullptr, 4);
        EXPECT_FALSE(list->Empty());
        list->Clear();
    });
}

TEST(Pickups, TheListRemovesFinishedTokensAndGoesOnWithTheRest) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        OnTheArena();
        PickupList* list = GetPickupList();
        list->Clear();
        // Collected now, expiring in 181 updates, and a character's token lasting 300.
        list->Add(TokenOnPlayer1(0));
        SpawnPickup(1, 250, -40, 200, 0, 0, 0, -1);
        auto* move = new MovePickup;
        move->x = 250;
        move->y = -40;
        move->z = 200;
        list->Add(move);
        list->Add(nullptr);
        list->UpdateAll(nullptr, 4);
        ASSERT_NE(list->sentinel.next, nullptr);
        EXPECT_EQ(list->sentinel.next->cell, 1) << "the collected one is gone";
        EXPECT_EQ(list->sentinel.next->age, 1) << "the one after it was updated too";
        EXPECT_EQ(list->sentinel.next->next, move);
        EXPECT_EQ(move->age, 1);
        int updates = 1;
        while (list->sentinel.next != move) {
            list->UpdateAll(nullptr, 4);
            ASSERT_LT(++updates, 400);
        }
        EXPECT_EQ(updates, 181) << "a token without a player is never collected";
        while (!list->Empty()) {
            list->UpdateAll(nullptr, 4);
            ASSERT_LT(++updates, 400);
        }
        EXPECT_EQ(updates, 301);
        EXPECT_EQ(GetPlayerManager()->GetRecord(1)->state.pendingPoints, 5);
    });
}

// A token for a player who goes out of play while it falls (a points token,
// and ximora's own, which lasts longer) bounces out its second and then
// goes unclaimed, though it lie on the player's feet: the player is given
// nothing.
TEST(Pickups, ATokenForAPlayerGoneOutOfPlayGoesUnclaimedOnceDoneFalling) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        OnTheArena();
        PlayerRecord* player = GetPlayerManager()->GetRecord(1);
        player->profile.rosterIndex = 26;
        for (bool move : {false, true}) {
            SCOPED_TRACE(move ? "ximora's token" : "a points token");
            player->state.inPlay = 1;
            const MotionState before = player->state;
            Pickup* token = move ? TokenOnPlayer1<MovePickup>(9) : TokenOnPlayer1<Pickup>(0);
            token->age = 0;
            int updates = 0;
            while (token->Update(nullptr, 4)) {
                ASSERT_LT(++updates, 400);
                if (updates == 30) player->state.inPlay = 0;
            }
            EXPECT_EQ(updates, 60) << "gone in the update in which it is 60";
            EXPECT_EQ(player->state.pendingPoints, before.pendingPoints);
            EXPECT_EQ(player->state.collectCount, before.collectCount);
            EXPECT_EQ(player->state.flashTimer, before.flashTimer);
            delete token;
        }
    });
}

TEST(Pickups, ATokenNeverReachesThroughAPlayerOrSheetThatIsGone) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        OnTheArena();
        PlayerManager* manager = GetPlayerManager();
        PickupList* list = GetPickupList();
        list->Load();
        list->Clear();
        // A character's token drawn from player 0's effect sheet.
        manager->GetRecord(0)->effectSheet = std::make_unique<EffectSheet>();
        SpawnMovePickup(manager->GetRecord(0)->effectSheet.get(), 3, 250, -40, 200, 0, 0, 0, 0);
        SpawnPickup(0, 250, -40, 200, 0, 0, 0, 7);  // no such player: no target
        EXPECT_EQ(list->sentinel.next->next->target, -1);
        SpawnPickup(1, 250, -40, 200, 0, 0, 0, 2);
        // The records are made anew: the sheet goes with the old one.
        manager->AllocPlayers();
        const Camera camera;
        list->DrawAll(camera);
        list->DrawShadows(camera);
        // Without records at all the tokens only fall and expire.
        manager->players.reset();
        for (int f = 0; f < 400 && !list->Empty(); ++f) {
            list->UpdateAll(nullptr, 4);
            list->DrawAll(camera);
        }
        EXPECT_TRUE(list->Empty());
        manager->AllocPlayers();
    });
}

}  // namespace

namespace {

// A homing token arrives when, after its move, it is within 20 of its
// player across and in depth and within 40 in height (all strictly).  Each
// case starts the token straight out from the aim point (25 above the
// player's feet) along one axis, far enough that its 15 a frame bring it to
// the given distance from the player.
TEST(Pickups, ATokenArrivesOnlyWithinItsReachOnEveryAxis) {
    const struct {
        const char* name;
        float dx, dy, dz;  // from the aim point at the start
        bool collected;
        float along;       // the distance on that axis after the move
    } cases[] = {
        {"19.5 to the right", 34.5f, 0, 0, true, 19.5f},
        {"20 to the right", 35, 0, 0, false, 20},
        {"20 to the left", -35, 0, 0, false, -20},
        {"19.5 to the left", -34.5f, 0, 0, true, -19.5f},
        {"19.5 in front", 0, 0, -34.5f, true, -19.5f},
        {"20 in front", 0, 0, -35, false, -20},
        {"20 behind", 0, 0, 35, false, 20},
        {"19.5 behind", 0, 0, 34.5f, true, 19.5f},
        {"39.5 above the feet", 0, -29.5f, 0, true, -39.5f},
        {"40 above the feet", 0, -30, 0, false, -40},
        {"40 below the feet", 0, 80, 0, false, 40},
        {"39.5 below the feet", 0, 79.5f, 0, true, 39.5f},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        OnTheArena();
        const MotionState& player = GetPlayerManager()->GetRecord(1)->state;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const int before = player.pendingPoints;
            Pickup* token = TokenOnPlayer1(0);
            token->x = player.x + c.dx;
            token->y = player.y - 25 + c.dy;
            token->z = player.z + c.dz;
            EXPECT_EQ(token->Update(nullptr, 4), !c.collected);
            const float moved = c.dx != 0 ? token->x - player.x : c.dz != 0 ? token->z - player.z : token->y - player.y;
            EXPECT_FLOAT_EQ(moved, c.along);
            EXPECT_EQ(player.pendingPoints - before, c.collected ? 5 : 0);
            delete token;
        }
    });
}

// A token dropped on the floor bounces back up to nearly three quarters of
// the height it fell from (it keeps four fifths of its speed), and its
// shadow on the floor is black, 200 less its height above the floor.
TEST(Pickups, ATokenBouncesBackToTwoThirdsOfItsFallOverItsShadow) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        OnTheArena();
        PickupList* list = GetPickupList();
        list->Load();
        list->Clear();
        SpawnPickup(0, 250, -40, 200, 0, 0, 0, -1);
        const Pickup* token = list->sentinel.next;
        const Camera camera{0, 0};
        IDirect3DDevice9* device = GetGraphicsDevice()->device;
        device->BeginScene();
        list->DrawShadows(camera);
        device->EndScene();
        GetGraphicsDevice()->Present();
        const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
        const auto shadows = drawn.Of("Item.bmp", 36, 0, 14, 14);
        ASSERT_EQ(shadows.size(), 1u);
        EXPECT_EQ(shadows[0]->Colour(), static_cast<std::uint32_t>(200 - 40) << 24);
        EXPECT_EQ(shadows[0]->Bottom(), 200 + 24 - 0.5f) << "on the floor under it";
        bool falling = true;
        float top = 0;
        for (int f = 0; f < 59; ++f) {
            list->UpdateAll(nullptr, 4);
            if (falling && token->vy < 0) falling = false;
            if (!falling) top = std::min(top, token->y);
        }
        ASSERT_FALSE(falling);
        EXPECT_GT(-top, 40 * 0.65f);
        EXPECT_LT(-top, 40 * 0.8f);
    });
}

}  // namespace
