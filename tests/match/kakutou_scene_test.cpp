// The fight on the generated data: its intro, a fighter's blows against a
// standing opponent down to the knock-out, the end of the fight with the
// places and points by the order of going out, the results written back,
// a scripted fight replayed, four computer fighters fighting to the results
// the same way twice, and the pause menu inside the fight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chara/chara_open.h"
#include "chara/kakutou_chara.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/message_loop.h"
#include "foundation/pack_file.h"
#include "foundation/stream_sound.h"
#include "match/attack_list.h"
#include "match/debug_overlay.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/kakutou_scene.h"
#include "match/pickup_list.h"
#include "match/player_manager.h"
#include "match/supply_items.h"
#include "platform/core/crt.h"
#include "platform/core/dinput.h"
#include "platform/d3d/draw_record.h"
#include "platform/sound/headless_audio.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/match/kept_items.h"
#include "tests/match/pause_closing.h"
#include "tests/support/harness.h"
#include "tests/support/move_timeline.h"

namespace {

constexpr int kIntroFrames = 181;

using fighttest::SetUpTeams;

void SetUpFight() {
    titletest::StartTitle();
    SetUpTeams();
}

int Frame(KakutouScene& scene) { return titletest::Frame(scene); }

// Load and intro; the fight is running afterwards.
void ToFight(KakutouScene& scene) {
    ASSERT_EQ(Frame(scene), 0);  // the load
    fighttest::UseBaseFighters();
    for (int f = 0; f < kIntroFrames; ++f) ASSERT_EQ(Frame(scene), 0);
    ASSERT_EQ(scene.subState, 3);
}

MotionState StateOf(int i) {
    MotionState s;
    GetPlayerManager()->GetState(&s, i);
    return s;
}

void Change(int i, const std::function<void(MotionState&)>& change) {
    MotionState s = StateOf(i);
    change(s);
    GetPlayerManager()->SetState(s, i);
}

// Whether a music stream is playing.
bool Plays(const StreamSoundData* music) {
    DWORD status = 0;
    if (music && music->buffer) music->buffer->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}

// Player 0 presses X (its B button) for a frame every 16 frames.
int TapB(KakutouScene& scene, int frame) {
    titletest::Keys(frame % 16 == 0 ? std::initializer_list<int>{DIK_X} : std::initializer_list<int>{});
    return Frame(scene);
}

TEST(KakutouScene, TheIntroShowsTheMarkersAndTheBannerThenTheFightBegins) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        KakutouScene scene;
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.subState, 2);
        // The items fall from the sky in the intro's frame 60.
        for (int f = 1; f <= 70; ++f) {
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(GetFieldObjectList()->Count(), f < 60 ? 0 : 4) << "intro frame " << f;
        }
        const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
        // A person's marker (cell 6 shifted by 0) over player 0, the
        // computer's (shifted by 208) over the others.
        EXPECT_EQ(f.Of("gauge.bmp", 0, 311, 58, 29).size(), 1u);
        EXPECT_EQ(f.Of("gauge.bmp", 208, 311, 58, 29).size(), 3u);
        // The start banner's four strips.
        EXPECT_EQ(f.Of("stateparts.bmp").size(), 4u);
        for (int k = 70; k < kIntroFrames; ++k) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.subState, 3);
        EXPECT_TRUE(platform::headless::LastDrawnFrame().Of("stateparts.bmp").empty())
            << "the last intro frame shows no strips";
        // The opening banner grows from the first fight frame.
        ASSERT_EQ(Frame(scene), 0);
        const platform::headless::DrawnFrame opening = platform::headless::LastDrawnFrame();
        const auto banner = opening.Of("stateparts.bmp", 80, 16, 144, 112);
        ASSERT_EQ(banner.size(), 1u);
        EXPECT_FLOAT_EQ(banner[0]->Width(), 144.0f);
        // The intro dropped four items, one for each empty hand, so neither
        // supply timer arms; the items are drawn.
        EXPECT_EQ(GetFieldObjectList()->Count(), 4);
        EXPECT_EQ(scene.dropTickA, 0);
        EXPECT_EQ(scene.dropTickB, 0);
        EXPECT_GE(platform::headless::LastDrawnFrame().Of("Item.bmp").size(), 4u);
        EXPECT_TRUE(hmtest::BoxTexts().empty());
        // It grows by a tenth of its size a frame, centred on (320, 194).
        for (int f = 1; f <= 10; ++f) ASSERT_EQ(Frame(scene), 0);
        const platform::headless::DrawnFrame grown = platform::headless::LastDrawnFrame();
        const auto big = grown.Of("stateparts.bmp", 80, 16, 144, 112);
        ASSERT_EQ(big.size(), 1u);
        EXPECT_NEAR(big[0]->Width(), 288.0f, 0.01f);
        EXPECT_NEAR(big[0]->Left() + big[0]->Width() / 2, 320.0f - 0.5f, 0.01f);
    });
}

// Whoever sits at the keys holds them through the whole intro: nobody moves
// or strikes before the fight begins, each person's marker is its seat's
// (cell 6 shifted by 52 a seat), each computer's the computer's (shifted by
// 208); from the fight's first frames the people walk on the keys they hold.
TEST(KakutouScene, TheIntroHoldsEveryFighterStillWhateverIsHeld) {
    const struct {
        const char* name;
        int humans;
    } cases[] = {{"one person", 1}, {"four people", 4}, {"two people", 2}, {"four computers", 0}};
    const float startX[4] = {208, 238, 548, 518}, startZ[4] = {233, 163, 233, 163};
    titletest::DataFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&] {
            SetUpFight();
            GetGameInfo()->humanPlayers = c.humans;
            titletest::GiveEverySeatItsOwnKeys();
            const auto holdAll = [] {
                platform::headless::ClearKeyboard();
                for (int i = 0; i < 4; ++i)
                    for (titletest::SeatKey k : {titletest::kSeatRight, titletest::kSeatB})
                        platform::headless::SetKey(titletest::kSeatKeys[i][k], true);
            };
            KakutouScene scene;
            ASSERT_EQ(Frame(scene), 0);
            fighttest::UseBaseFighters();
            holdAll();
            for (int f = 1; f <= kIntroFrames; ++f) {
                // The intro shows the points popups too: a plus sign at 64.
                if (f == 70)
                    Change(1, [](MotionState& s) {
                        s.pointsShown = 50;
                        s.pointsAge = 1;
                    });
                ASSERT_EQ(Frame(scene), 0);
                if (f == 70) {
                    const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
                    const auto sign = drawn.Of("gauge.bmp", 90, 61, 9, 10);
                    EXPECT_TRUE(sign.size() == 1 && sign[0]->Left() == 157 + 64 - 0.5f);
                    for (int i = 0; i < c.humans; ++i)
                        EXPECT_EQ(drawn.Of("gauge.bmp", 52.0f * i, 311, 58, 29).size(), 1u) << "seat " << i;
                    EXPECT_EQ(drawn.Of("gauge.bmp", 208, 311, 58, 29).size(), 4u - c.humans);
                }
                for (int i = 0; i < 4; ++i) {
                    const MotionState s = StateOf(i);
                    ASSERT_EQ(s.x, startX[i]) << "player " << i << ", intro frame " << f;
                    ASSERT_EQ(s.z, startZ[i]) << "player " << i << ", intro frame " << f;
                    ASSERT_EQ(s.action, 0) << "player " << i << ", intro frame " << f;
                }
            }
            ASSERT_EQ(scene.subState, 3);
            platform::headless::ClearKeyboard();
            for (int i = 0; i < 4; ++i)
                platform::headless::SetKey(titletest::kSeatKeys[i][titletest::kSeatRight], true);
            for (int f = 0; f < 10; ++f) ASSERT_EQ(Frame(scene), 0);
            for (int i = 0; i < c.humans; ++i) EXPECT_GT(StateOf(i).x, startX[i]) << "person " << i;
        });
    }
}

// A picture that could not be loaded leaves its sheet without a texture:
// the display, the markers and the banners then draw nothing in its place,
// no white quads over the fight.
TEST(KakutouScene, PicturesLeftWithoutATextureDrawNothing) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        KakutouScene scene;
        ASSERT_EQ(Frame(scene), 0);
        for (int f = 0; f < 70; ++f) ASSERT_EQ(Frame(scene), 0);
        const std::size_t plain = platform::headless::LastDrawnFrame().Untextured().size();
        const auto drop = [](SpriteSheet& sheet) {
            if (sheet.texture) sheet.texture->Release();
            sheet.texture = nullptr;
        };
        for (int i = 0; i < 2; ++i) drop(scene.hudSheets[i]);
        drop(*scene.stateSheet);
        for (int i = 0; i < 4; ++i) drop(scene.cardSheets[i]);
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(platform::headless::LastDrawnFrame().Untextured().size(), plain) << "in the intro";
        for (int f = 71; f < kIntroFrames + 1; ++f) ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(scene.subState, 3);
        EXPECT_EQ(platform::headless::LastDrawnFrame().Untextured().size(), plain) << "in the fight";
    });
}

TEST(KakutouScene, BlowsFlinchStaggerKnockDownAndKnockOutAStandingOpponent) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        KakutouScene scene;
        ToFight(scene);
        // Player 1 stands just in front of player 0, with few hit points.
        const MotionState own = StateOf(0);
        Change(0, [](MotionState& s) { s.facingRight = 1; });
        Change(1, [&own](MotionState& s) {
            s.x = own.x + 25;
            s.z = own.z;
            s.facingRight = 0;
            s.hitPoints = 30;
        });
        platform::headless::ClearMixedAudio();
        std::set<int> seen;
        bool sparkDrawn = false;
        int frame = 0;
        for (; frame < 2000 && StateOf(1).inPlay; ++frame) {
            ASSERT_EQ(TapB(scene, frame), 0);
            seen.insert(StateOf(1).action);
            sparkDrawn = sparkDrawn || !platform::headless::LastDrawnFrame().Of("effect.bmp").empty();
        }
        EXPECT_TRUE(seen.count(28)) << "flinch";
        EXPECT_TRUE(seen.count(29)) << "stagger";
        EXPECT_TRUE(seen.count(31)) << "launched by the follow-up";
        EXPECT_TRUE(seen.count(33)) << "down";
        EXPECT_TRUE(seen.count(61)) << "knocked out";
        EXPECT_TRUE(sparkDrawn);
        ASSERT_EQ(Frame(scene), 0);  // the places are given in the next frame
        const MotionState out = StateOf(1);
        EXPECT_EQ(out.inPlay, 0);
        EXPECT_LE(out.hitPoints, 0.0f);
        EXPECT_EQ(out.place, 1);  // the first one out
        EXPECT_EQ(out.y, -10000.0f);
        // The hits were heard.
        bool heard = false;
        for (std::int16_t sample : platform::headless::TakeMixedAudio()) heard = heard || sample != 0;
        EXPECT_TRUE(heard);
    });
}

// The window's messages handled as the main loop does between frames.
void HandleMessages() {
    MSG msg{};
    while (DispatchWaitingMessage(&msg) == MessageTurn::Handled) {
    }
}

// A key held when the window loses the focus and released in another
// window is never heard released: the person's fighter stops all the same,
// and walks again once the window has the focus back and the key is held.
TEST(KakutouScene, AKeyHeldWhenTheWindowLosesTheFocusHoldsNoMore) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        KakutouScene scene;
        ToFight(scene);
        // The others far off, so that nobody else moves the person's fighter.
        Change(0, [](MotionState& s) { s.x = 100; });
        for (int i = 1; i < kPlayerCount; ++i) Change(i, [](MotionState& s) { s.x = 740; });
        titletest::Keys({DIK_RIGHT});
        for (int f = 0; f < 10; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(StateOf(0).action, 1) << "walking";
        EXPECT_GT(StateOf(0).x, 100.0f);

        platform::headless::PostActivate(false);
        HandleMessages();
        for (int f = 0; f < 5; ++f) ASSERT_EQ(Frame(scene), 0);
        const float stopped = StateOf(0).x;
        for (int f = 0; f < 20; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(StateOf(0).action, 0) << "standing";
        EXPECT_EQ(StateOf(0).x, stopped);

        platform::headless::PostActivate(true);
        HandleMessages();
        for (int f = 0; f < 10; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(StateOf(0).action, 1) << "walking again";
        EXPECT_GT(StateOf(0).x, stopped);
    });
}

// Players taken out of play by falling out of the arena with few hit
// points, each group in its own frame.
struct EndCase {
    const char* name;
    std::vector<std::vector<int>> outs;  // groups of players going out together
    int places[4];
};

const EndCase kEndCases[] = {
    {"one after another", {{1}, {2}, {3}}, {4, 1, 2, 3}},
    {"two in the same frame share a place", {{3, 1}, {2}}, {4, 2, 3, 2}},
    {"the person first, then two together", {{0}, {2, 3}}, {1, 4, 3, 3}},
    {"three at once", {{1, 2, 3}}, {4, 3, 3, 3}},
};

TEST(KakutouScene, TheFightEndsWhenThreeAreOutAndPointsFollowThePlaces) {
    titletest::DataFolder();
    for (const EndCase& c : kEndCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            SetUpFight();
            KakutouScene scene;
            ToFight(scene);
            // What each gathered in the fight (blows, tokens, a crash), and
            // the teams' totals from the fights before.
            const std::int16_t gathered[4] = {30, -5, 15, 45};
            for (int i = 0; i < 4; ++i) {
                Change(i, [&](MotionState& s) { s.pendingPoints = gathered[i]; });
                GetGameInfo()->progress.teamPoints[i] = static_cast<std::int16_t>(100 * i + 7);
                GetPlayerManager()->teams[i].memberPoints[0] = static_cast<std::int16_t>(3 * i + 1);
            }
            for (const std::vector<int>& group : c.outs) {
                for (int i : group)
                    Change(i, [](MotionState& s) {
                        s.y = 300;
                        s.hitPoints = 20;
                    });
                for (int f = 0; f < 3; ++f) ASSERT_EQ(Frame(scene), 0);
            }
            const int points[5] = {0, 10, 50, 100, 200};
            std::int16_t before[4];
            for (int i = 0; i < 4; ++i) {
                before[i] = StateOf(i).matchPoints;
                ASSERT_EQ(before[i], gathered[i]) << "player " << i;
            }
            // The end sequence: 60 frames to the places, then any key from 300.
            int result = 0;
            int frame = 0;
            for (; frame < 320 && result == 0; ++frame) result = Frame(scene);
            ASSERT_EQ(result, 0);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(StateOf(i).place, c.places[i]) << "player " << i;
                EXPECT_EQ(StateOf(i).matchPoints, before[i] + points[c.places[i]]) << "player " << i;
                EXPECT_EQ(StateOf(i).inPlay, 0);
            }
            // The place plates are drawn.
            EXPECT_FALSE(platform::headless::LastDrawnFrame().Of("gauge.bmp", 428, 120, 68, 36).empty() &&
                         platform::headless::LastDrawnFrame().Of("gauge.bmp", 0, 120, 124, 36).empty());
            titletest::Keys({DIK_Z});
            ASSERT_EQ(Frame(scene), 10);  // the first event is over
            EXPECT_TRUE(scene.handOnStream);
            scene.handOnStream = false;  // no score scene takes the fanfare here
            GameInfo* info = GetGameInfo();
            EXPECT_EQ(info->progress.eventIndex, 1);
            EXPECT_EQ(info->progress.matchesPlayed, 0);
            PlayerManager* manager = GetPlayerManager();
            for (int i = 0; i < 4; ++i) {
                const MotionState s = StateOf(i);
                EXPECT_EQ(s.matchPoints, gathered[i] + points[c.places[i]]) << "player " << i;
                EXPECT_EQ(info->progress.teamPoints[i], 100 * i + 7 + s.matchPoints);
                EXPECT_EQ(manager->teams[i].memberPoints[0], 3 * i + 1 + s.matchPoints);
                EXPECT_GE(manager->teams[i].members[0].hitPoints, 0);
            }
        });
    }
}

// The last fighter standing scores the winner's 200 even when it drops out
// in the update right before the end's frame 60, where the points are
// given: every player has a place by then.
TEST(KakutouScene, TheLastOutJustBeforeTheEndsFrame60StillScores200) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        KakutouScene scene;
        ToFight(scene);
        platform::headless::SetRasterising(false);
        auto dropOut = [](int i) {
            Change(i, [](MotionState& s) {
                s.y = 300;
                s.hitPoints = 20;
            });
        };
        // Three at once; the frames a fall takes to put a player out.
        for (int i : {1, 2, 3}) dropOut(i);
        int fall = 0;
        while (StateOf(1).inPlay && fall < 10) {
            ASSERT_EQ(Frame(scene), 0);
            ++fall;
        }
        ASSERT_EQ(StateOf(1).inPlay, 0);
        while (scene.phaseFrames < 59 - fall) ASSERT_EQ(Frame(scene), 0);
        dropOut(0);
        while (scene.phaseFrames < 59) ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(StateOf(0).inPlay, 0) << "out in the update of the end's frame 59";
        ASSERT_EQ(StateOf(0).place, 0);
        ASSERT_TRUE(GetPickupList()->Empty());
        ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(scene.phaseFrames, 60);
        const int places[4] = {4, 3, 3, 3}, points[4] = {200, 100, 100, 100};
        for (int i = 0; i < kPlayerCount; ++i) {
            EXPECT_EQ(StateOf(i).place, places[i]) << "player " << i;
            EXPECT_EQ(StateOf(i).matchPoints, points[i]) << "player " << i;
        }
    });
}

// A fighter that notes the order in which the fighters are asked to draw
// over the effects and over the display.
class OrderNoting : public KakutouChara {
public:
    OrderNoting(std::vector<int>& overEffects, std::vector<int>& overHud) : overEffects_(overEffects), overHud_(overHud) {}
    bool DrawOverEffects(PlayerRecord* record, const Camera& camera) override {
        overEffects_.push_back(record->profile.playerIndex);
        return KakutouChara::DrawOverEffects(record, camera);
    }
    void DrawOverHud(PlayerRecord* record, const Camera& camera, int player) override {
        overHud_.push_back(player);
        KakutouChara::DrawOverHud(record, camera, player);
    }

private:
    std::vector<int>& overEffects_;
    std::vector<int>& overHud_;
};

// Players are drawn nearest last: by decreasing depth z, whatever their
// numbers, and so is what they draw over the effects and over the display.
TEST(KakutouScene, PlayersAreDrawnByDecreasingDepth) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        KakutouScene scene;
        ToFight(scene);
        std::vector<int> overEffects, overHud;
        for (int i = 0; i < 4; ++i) GetPlayerManager()->behaviours[i] = std::make_unique<OrderNoting>(overEffects, overHud);
        const float depths[4] = {180, 230, 200, 210};
        for (int i = 0; i < 4; ++i) Change(i, [&](MotionState& s) { s.z = depths[i]; });
        platform::headless::SetRasterising(false);
        ASSERT_EQ(Frame(scene), 0);
        // The bodies: the players' sheets drawn untinted (their shadows are
        // dark).
        std::vector<std::string> bodies;
        for (const platform::headless::Draw& d : platform::headless::LastDrawnFrame().draws)
            if (d.textureName.find("00") != std::string::npos && d.textureName.rfind("Kakutou", 0) != 0 &&
                d.Colour() == 0xFFFFFFFFu)
                bodies.push_back(d.textureName.substr(0, 5));
        EXPECT_EQ(bodies, (std::vector<std::string>{"tolve", "triml", "pemdo", "bofla"}));
        EXPECT_EQ(overEffects, (std::vector<int>{1, 3, 2, 0}));
        EXPECT_EQ(overHud, (std::vector<int>{1, 3, 2, 0}));
    });
}

// A fading player's shadow fades with it (at most 200, less its height);
// a turned body is drawn with linear filtering, an upright one without.
TEST(KakutouScene, ShadowsFadeWithThePlayerAndTurnedBodiesAreFiltered) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        KakutouScene scene;
        ToFight(scene);
        Change(1, [](MotionState& s) {
            s.action = 61;
            s.actionFrames = 14;  // the knock-out's fade at 255 - 150
        });
        GetPlayerManager()->GetRecord(2)->GetDrawTransform()->angle = 0.5f;
        platform::headless::SetRasterising(false);
        ASSERT_EQ(Frame(scene), 0);
        const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
        const auto draws = [&f](const char* prefix) {
            std::vector<const platform::headless::Draw*> found;
            for (const platform::headless::Draw& d : f.draws)
                if (d.textureName.rfind(prefix, 0) == 0) found.push_back(&d);
            return found;
        };
        const auto faded = draws("tolven00");
        ASSERT_GE(faded.size(), 2u);
        EXPECT_EQ(faded.back()->Alpha(), 105) << "the body";
        EXPECT_LE(faded.front()->Alpha(), 105) << "its shadow, no darker than the body is faint";
        EXPECT_GE(faded.front()->Alpha(), 100);
        const auto whole = draws("bofla00");
        ASSERT_GE(whole.size(), 2u);
        EXPECT_GE(whole.front()->Alpha(), 190) << "a standing player's shadow";
        EXPECT_LE(whole.front()->Alpha(), 200);
        EXPECT_FALSE(whole.back()->linearFilter);
        const auto turned = draws("pemdo00");
        ASSERT_GE(turned.size(), 2u);
        EXPECT_TRUE(turned.back()->linearFilter);
    });
}

// A flashing or poisoned body is drawn with its tint added to the picture;
// its shadow and everything drawn after it are modulated again.
TEST(KakutouScene, FlashingAndPoisonedBodiesAddTheirTint) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        KakutouScene scene;
        ToFight(scene);
        Change(3, [](MotionState& s) {
            s.flashColour = 0xFF0000;
            s.flashTimer = 55;  // the flash's sixth frame: 130 added, at full strength
        });
        static_cast<KakutouChara*>(GetPlayerManager()->GetBehaviour(1))->poisonFrames = 100;
        GetFieldObjectList()->Clear();  // no glowing item on the field
        platform::headless::SetRasterising(false);
        ASSERT_EQ(Frame(scene), 0);
        const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
        // The bodies are each player's last draw from its sheet; the shadow
        // comes first.
        const auto body = [&f](const char* prefix) {
            const platform::headless::Draw* last = nullptr;
            for (const platform::headless::Draw& d : f.draws)
                if (d.textureName.rfind(prefix, 0) == 0) last = &d;
            return last;
        };
        const platform::headless::Draw* flashing = body("triml00");
        const platform::headless::Draw* poisoned = body("tolven00");
        ASSERT_NE(flashing, nullptr);
        ASSERT_NE(poisoned, nullptr);
        for (const platform::headless::Draw& d : f.draws) {
            const bool tinted = &d == flashing || &d == poisoned;
            EXPECT_EQ(d.colourOp, static_cast<DWORD>(tinted ? D3DTOP_ADD : D3DTOP_MODULATE))
                << d.textureName << " " << d.Left() << "," << d.Top();
        }
        EXPECT_EQ(flashing->Colour(), 0xFFFF8282u);
        const D3DCOLOR purple = poisoned->Colour();
        EXPECT_GT(purple & 0xFF, (purple >> 16) & 0xFF) << "more blue than red";
        EXPECT_EQ((purple >> 8) & 0xFF, 0u);
    });
}

// With the information on, the frame rate stands in the top left corner;
// in mode 1 every box of the attack list is laid over the play area in the
// colour of its kind.
TEST(KakutouScene, TheInformationShowsTheFrameRateAndTheBoxesByKind) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        KakutouScene scene;
        ToFight(scene);
        GetDebugOverlay()->CreateFont(GetGraphicsDevice()->device, 6, 12);
        GetDebugOverlay()->showInfo = true;
        GetDebugOverlay()->mode = 1;
        const struct {
            int kind;
            D3DCOLOR colour;
        } kBoxes[] = {{6, 0xC8FF8000}, {4, 0xC8FF4040}, {10, 0xC8FFC000}, {0, 0xC8FF0000}, {12, 0xC8FF0000}};
        // Beyond the arena's depth, where they strike nobody.
        for (std::size_t k = 0; k < std::size(kBoxes); ++k) {
            auto* box = new AttackBox;
            box->kind = kBoxes[k].kind;
            box->x0 = 150.0f + 60.0f * static_cast<float>(k);
            box->x1 = box->x0 + 20;
            box->y0 = -200;
            box->y1 = -170;
            box->z0 = 290;
            box->z1 = 300;
            GetAttackList()->Add(box);
        }
        platform::headless::SetRasterising(false);
        ASSERT_EQ(Frame(scene), 0);
        const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
        for (std::size_t k = 0; k < std::size(kBoxes); ++k) {
            SCOPED_TRACE(kBoxes[k].kind);
            const float left = 150.0f + 60.0f * static_cast<float>(k) - scene.camera.x + 8;
            const platform::headless::Draw* found = nullptr;
            for (const platform::headless::Draw* d : f.Untextured())
                if (d->Left() == left && d->Width() == 20) found = d;
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Colour(), kBoxes[k].colour);
            EXPECT_EQ(found->Top(), 300 - 5 - 200 - scene.camera.y + 24);
            EXPECT_EQ(found->Height(), 30);
        }
        // The frame rate's glyphs: yellow, on the top line, from x 2 on over
        // the width of its nineteen characters.
        float first = 640, last = 0;
        for (const platform::headless::Draw& d : f.draws)
            if (d.Textured() && d.textureName.empty() && d.Colour() == 0xFFFFFF00u && d.Top() < 14 && d.Left() < 300) {
                first = std::min(first, d.Left());
                last = std::max(last, d.Right());
            }
        EXPECT_GE(first, 1.5f);
        EXPECT_LE(first, 4.0f);
        EXPECT_GE(last, 90.0f);
    });
}

// An empty field arms supply timer A for 600, 1200 or 3000 frames by the
// players out, and timer B (1200 frames) only while nobody is out.
TEST(KakutouScene, AnEmptyFieldArmsTheSupplyTimersByThePlayersOut) {
    titletest::DataFolder();
    for (const int out : {0, 1, 2}) {
        SCOPED_TRACE(out);
        hmtest::RunInChild([out] {
            SetUpFight();
            KakutouScene scene;
            ToFight(scene);
            GetFieldObjectList()->Clear();
            for (int i = 0; i < kPlayerCount; ++i) delete GetPlayerManager()->GetRecord(i)->TakeCarried();
            for (int i = 1; i <= out; ++i)
                Change(i, [](MotionState& s) {
                    s.inPlay = 0;
                    s.y = -10000;
                });
            scene.dropTickA = scene.dropTickB = 0;
            scene.dropDelayA = scene.dropDelayB = 0;
            platform::headless::SetRasterising(false);
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(scene.dropTickA, 1);
            EXPECT_EQ(scene.dropDelayA, (out == 0 ? 600 : out == 1 ? 1200 : 3000) - 1) << "counted once";
            EXPECT_EQ(scene.dropTickB, out == 0 ? 1 : 0);
            EXPECT_EQ(scene.dropDelayB, out == 0 ? 1199 : 0);
        });
    }
}

// The end sequence of a fight at score rate 1.5: the fanfare starts at
// its 65th frame, the points are rated (truncated) at the 120th, the count
// waits at 500 for a key, and each member keeps what its player holds but a
// wrapped bundle.
TEST(KakutouScene, TheEndSequencePlaysTheFanfareRatesThePointsAndWaits) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        GetGameInfo()->progress.scoreRate = 1.5f;
        KakutouScene scene;
        ToFight(scene);
        FieldObject* item = GetFieldObjectList()->CreateItem(0);
        GetPlayerManager()->GetRecord(0)->SetCarried(item);
        for (int i = 1; i < 4; ++i)
            Change(i, [](MotionState& s) {
                s.y = 300;
                s.hitPoints = 20;
            });
        const auto fanfare = [&scene] { return Plays(scene.stream); };
        platform::headless::SetRasterising(false);
        int frames = 0;
        while (scene.phaseFrames < 64 && frames++ < 2000) ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(scene.phaseFrames, 64);
        EXPECT_FALSE(fanfare());
        // Each player's out plate by its place: the three out together
        // share place 3, the winner has 4.
        const platform::headless::DrawnFrame placed = platform::headless::LastDrawnFrame();
        for (int i = 0; i < kPlayerCount; ++i) {
            SCOPED_TRACE(i);
            const int place = i == 0 ? 4 : 3;
            const auto plate = placed.Of("gauge.bmp", 431, 314 + 41 * (4 - place), 84, 42);
            bool here = false;
            for (const platform::headless::Draw* d : plate) here = here || d->Left() == 157.0f * i + 60 - 0.5f;
            EXPECT_TRUE(here);
        }
        Change(0, [](MotionState& s) { s.matchPoints = 201; });  // 200 for the win and 1
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_TRUE(fanfare()) << "from frame 65";
        while (scene.phaseFrames < 120) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(StateOf(0).matchPoints, 301) << "201 x 1.5, truncated";
        for (int f = 0; f < 500; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.phaseFrames, 500);
        // What the others hold as the results are taken: player 1 a wrapped
        // bundle, which is never kept, player 2 nothing, player 3 an item.
        FieldObjectList* list = GetFieldObjectList();
        GetPlayerManager()->GetRecord(1)->SetCarried(list->WrapObject(list->CreateItem(1)));
        FieldObject* third = list->CreateItem(2);
        GetPlayerManager()->GetRecord(3)->SetCarried(third);
        titletest::Keys({DIK_Z});
        ASSERT_EQ(Frame(scene), 10);
        scene.handOnStream = false;
        const FieldObject* kept[4] = {item, nullptr, nullptr, third};
        for (int i = 0; i < kPlayerCount; ++i) {
            const TeamRecord& team = GetPlayerManager()->teams[i];
            EXPECT_EQ(team.members[std::clamp<int>(team.activeMember, 0, 4)].keptObject, kept[i]) << "player " << i;
            EXPECT_EQ(GetPlayerManager()->GetRecord(i)->carried, nullptr) << "player " << i;
        }
    });
}

// A digest of a whole run: every drawn frame's draws (texture and place)
// and the players' final states.
std::vector<std::string> ScriptedFight() {
    SetUpTeams();
    hm::srand(1234);
    GetEffectManager()->Clear();
    platform::headless::KeepDrawnFrames(true);
    platform::headless::ClearDrawnFrames();
    std::vector<std::string> digest;
    {
        KakutouScene scene;
        ToFight(scene);
        Change(1, [](MotionState& s) {
            s.x = StateOf(0).x + 30;
            s.z = StateOf(0).z;
            s.hitPoints = 40;
        });
        const int script[] = {DIK_X, DIK_RIGHT, DIK_X, DIK_Z, DIK_C, DIK_X, DIK_LEFT, DIK_Z};
        for (int frame = 0; frame < 600; ++frame) {
            const int key = script[(frame / 12) % 8];
            if (frame % 12 < 2)
                titletest::Keys({key});
            else
                titletest::Keys({});
            Frame(scene);
        }
        for (const platform::headless::DrawnFrame& f : platform::headless::DrawnFrames()) {
            std::string line;
            for (const platform::headless::Draw& d : f.draws)
                line += d.textureName + ":" + std::to_string(d.Left()) + "," + std::to_string(d.Top()) + " ";
            digest.push_back(line);
        }
        for (int i = 0; i < 4; ++i) {
            const MotionState s = StateOf(i);
            digest.push_back(std::to_string(s.hitPoints) + " " + std::to_string(s.x) + " " +
                             std::to_string(s.action) + " " + std::to_string(s.matchPoints));
        }
        digest.push_back(std::to_string(hm::rand()));
    }
    platform::headless::KeepDrawnFrames(false);
    return digest;
}

TEST(KakutouScene, AScriptedFightReplaysTheSame) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        const std::vector<std::string> first = ScriptedFight();
        const std::vector<std::string> second = ScriptedFight();
        ASSERT_GT(first.size(), 500u);
        EXPECT_EQ(first, second);
        // Something happened: player 1 was hurt.
        EXPECT_NE(first[first.size() - 4].substr(0, 4), "40.0");
    });
}

TEST(KakutouScene, ThePauseMenuStopsTheFightAndItsQuitLeavesForTheTitle) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        KakutouScene scene;
        ToFight(scene);
        // B is player 0's pause key.
        titletest::Keys({DIK_B});
        ASSERT_EQ(Frame(scene), 0);
        titletest::Keys({});
        ASSERT_EQ(Frame(scene), 0);
        ASSERT_TRUE(scene.pauseMenu->paused);
        const MotionState before = StateOf(0);
        // The opening banner and the camera wait with the fight: a player
        // far to the right would pull the camera along.
        const int banner = scene.bannerFrames;
        const float camera = scene.camera.x;
        ASSERT_LT(banner, 60);
        Change(3, [](MotionState& s) { s.x = 700; });
        titletest::Keys({DIK_RIGHT});
        for (int f = 0; f < 30; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(StateOf(0).x, before.x);  // nobody moves while paused
        EXPECT_EQ(scene.bannerFrames, banner);
        EXPECT_EQ(scene.camera.x, camera);
        // The menu darkens the play area down to the display, not the display
        // itself, and sits in the middle of the play area.
        const platform::headless::DrawnFrame paused = platform::headless::LastDrawnFrame();
        std::vector<const platform::headless::Draw*> shades;
        for (const platform::headless::Draw* d : paused.Untextured())
            if (d->Colour() == 0x80000000u) shades.push_back(d);
        ASSERT_EQ(shades.size(), 1u);
        EXPECT_EQ(shades[0]->Top(), 0.0f);
        EXPECT_EQ(shades[0]->Width(), 640.0f);
        EXPECT_EQ(shades[0]->Height(), 408.0f);
        const auto title = paused.Of("pausemenu.bmp", 1, 1, 310, 58);
        ASSERT_EQ(title.size(), 1u);
        EXPECT_EQ(title[0]->Top(), 165.0f - 29 - 0.5f);
        // Down to quit, decide, then confirm on the right-hand answer.
        int result = 0;
        for (int key : {DIK_DOWN, DIK_Z, DIK_RIGHT, DIK_Z}) {
            titletest::Keys({key});
            if (result == 0) result = Frame(scene);
            titletest::Keys({});
            if (result == 0) result = Frame(scene);
        }
        EXPECT_EQ(result, 2);
    });
}

// The press that closes the pause menu is the menu's: the two people at the
// shared keys stand while it is held, and only a later press starts a move
// (A's 16, B's 12).  Nor does the A that closes it, held, run the rest of a
// fight whose people are out fast; a later A does.
TEST(KakutouScene, ThePressThatClosesThePauseMenuStartsNoMove) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        GetGameInfo()->humanPlayers = 2;
        KakutouScene scene;
        ToFight(scene);
        PlayerManager* manager = GetPlayerManager();
        for (int i = 2; i < kPlayerCount; ++i) manager->GetRecord(i)->cpu = std::make_unique<CPUController>();
        // Nothing to pick up: a press with an item at the feet lifts it.
        GetFieldObjectList()->Clear();
        for (const pausetest::Closing& c : pausetest::Closings()) {
            SCOPED_TRACE(c.name);
            pausetest::CloseAndStand(scene, *scene.pauseMenu, c);
        }
        // Player 1 on a pad that presses nothing: player 2, alone at the
        // keyboard, owns the menu, and a seat without a press before the
        // owner's holds none of its presses back.
        GetGameInfo()->keys[0].device = 1;
        for (const pausetest::Closing& c : pausetest::Closings()) {
            SCOPED_TRACE(std::string("player 2 alone: ") + c.name);
            pausetest::CloseAndStand(scene, *scene.pauseMenu, c, {1});
        }
        GetGameInfo()->keys[0].device = 0;
        // Both people out: player 3 stands, its action frames count the steps.
        for (int i : {0, 1})
            Change(i, [](MotionState& s) {
                s.y = 300;
                s.hitPoints = 20;
            });
        titletest::Keys({});
        for (int f = 0; f < 3; ++f) ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(StateOf(0).inPlay + StateOf(1).inPlay, 0);
        titletest::Keys({DIK_B});
        ASSERT_EQ(Frame(scene), 0);
        titletest::Keys({});
        ASSERT_EQ(Frame(scene), 0);
        ASSERT_TRUE(scene.pauseMenu->paused);
        titletest::Keys({DIK_Z});
        int before = StateOf(3).actionFrames;
        for (int f = 0; f < 5; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_FALSE(scene.pauseMenu->paused);
        EXPECT_EQ(StateOf(3).actionFrames, before + 5) << "one step a frame";
        titletest::Keys({});
        ASSERT_EQ(Frame(scene), 0);
        titletest::Keys({DIK_Z});
        before = StateOf(3).actionFrames;
        for (int f = 0; f < 2; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(StateOf(3).actionFrames, before + 1 + 5) << "a later A runs five";
    });
}

TEST(KakutouScene, EscapeLeavesForTheTitle) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        KakutouScene scene;
        ToFight(scene);
        titletest::Keys({DIK_ESCAPE});
        EXPECT_EQ(Frame(scene), 2);
    });
}

}  // namespace

namespace {

struct CameraCase {
    const char* name;
    float camera;
    float x[4];
    bool in[4];
    float after;
};

const CameraCase kCameraCases[] = {
    {"everybody inside the view: a pixel toward the centre", 0, {200, 300, 400, 450}, {1, 1, 1, 1}, 1},
    {"at the centre it rests", 66, {200, 300, 400, 450}, {1, 1, 1, 1}, 66},
    {"half of an excess to the right, less the drift", 66, {200, 300, 400, 600}, {1, 1, 1, 1}, 86},
    {"players out of play do not count", 66, {200, 300, 400, 690}, {1, 1, 1, 0}, 66},
    {"one out in the first seat neither counts nor stops the count", 66, {690, 300, 400, 600}, {0, 1, 1, 1}, 86},
    {"one out in a middle seat neither counts nor stops the count", 66, {200, 300, 0, 600}, {1, 1, 0, 1}, 86},
    {"never beyond the right end", 132, {700, 700, 700, 700}, {1, 1, 1, 1}, 132},
    {"never beyond the left end", 0, {0, 0, 0, 0}, {1, 1, 1, 1}, 0},
    {"a player left of 50 counts as at 50", 132, {0, 300, 400, 450}, {1, 1, 1, 1}, 26},
    {"one at 60 counts where it is", 132, {60, 300, 400, 450}, {1, 1, 1, 1}, 31},
    {"a player right of 705 counts as at 705", 0, {200, 300, 400, 800}, {1, 1, 1, 1}, 105},
    {"one at 700 counts where it is", 0, {200, 300, 400, 700}, {1, 1, 1, 1}, 103},
};

TEST(KakutouScene, TheCameraFollowsHalfOfAnyExcessAndDriftsToTheCentre) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        GetPlayerManager()->AllocPlayers();
        for (const CameraCase& c : kCameraCases) {
            SCOPED_TRACE(c.name);
            KakutouScene scene;
            scene.camera.x = c.camera;
            for (int i = 0; i < 4; ++i)
                Change(i, [&c, i](MotionState& s) {
                    s.x = c.x[i];
                    s.inPlay = c.in[i];
                });
            scene.UpdateCamera();
            EXPECT_EQ(scene.camera.x, c.after);
        }
    });
}

}  // namespace

namespace {

// Players 1 to 3 fall out together; the end sequence runs to its key.
int FightToItsResults(KakutouScene& scene) {
    ToFight(scene);
    for (int i = 1; i < 4; ++i)
        Change(i, [](MotionState& s) {
            s.y = 300;
            s.hitPoints = 20;
        });
    for (int f = 0; f < 305; ++f)
        if (Frame(scene) != 0) return -2;
    titletest::Keys({DIK_Z});
    return Frame(scene);
}

struct ResultCase {
    const char* name;
    int eventIndex, matchesPlayed, eventMatches;
    float scoreRate;
    int result, eventAfter, matchesAfter, winnerPoints;
};

const ResultCase kResultCases[] = {
    {"more matches in the event", 0, 0, 2, 1.0f, 5, 0, 1, 200},
    {"the first event's last match", 0, 1, 2, 1.0f, 10, 1, 0, 200},
    {"the last event's last match", 1, 0, 1, 1.0f, 11, 2, 0, 200},
    {"a doubled score rate doubles the points", 1, 0, 1, 2.0f, 11, 2, 0, 400},
};

TEST(KakutouScene, TheResultsGoOnToTheNextMatchTheScoreOrTheEnd) {
    titletest::DataFolder();
    for (const ResultCase& c : kResultCases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            SetUpFight();
            GameInfo* info = GetGameInfo();
            info->progress.eventIndex = static_cast<std::int16_t>(c.eventIndex);
            info->progress.matchesPlayed = static_cast<std::int16_t>(c.matchesPlayed);
            info->progress.scoreRate = c.scoreRate;
            info->eventMatches[c.eventIndex] = static_cast<std::int16_t>(c.eventMatches);
            KakutouScene scene;
            EXPECT_EQ(FightToItsResults(scene), c.result);
            EXPECT_EQ(scene.handOnStream, c.result == 10);
            scene.handOnStream = false;
            EXPECT_EQ(info->progress.eventIndex, c.eventAfter);
            EXPECT_EQ(info->progress.matchesPlayed, c.matchesAfter);
            EXPECT_EQ(info->progress.teamPoints[0], c.winnerPoints);
            EXPECT_EQ(info->progress.teamPoints[1], c.scoreRate == 2.0f ? 200 : 100);  // out together: place 3
        });
    }
}

// A fighter that notes, at each of its steps, whether the box it put into
// play in its last step is still listed.
class BoxEachStep : public KakutouChara {
public:
    explicit BoxEachStep(int& leftOver) : leftOver_(leftOver) {}
    void RunAction(PlayerRecord* record, PlayerRecord* players, int action, int context) override {
        AttackList* list = GetAttackList();
        if (last_ != 0 && list->Find(last_)) ++leftOver_;
        auto* box = new AttackBox();
        box->owner = record->profile.playerIndex;
        box->attackId = last_ = list->NextId();
        box->x0 = box->x1 = -5000;  // out of everybody's reach
        list->Add(box);
        KakutouChara::RunAction(record, players, action, context);
    }

private:
    int& leftOver_;
    std::int16_t last_ = 0;
};

// Once every person is out (and nobody else yet), a press of A or B by any
// of them runs five update steps a frame, each with the boxes of its own
// step only; a person still fighting, or no press, keeps one.
TEST(KakutouScene, OnceEveryPersonIsOutABPressRunsFiveStepsAFrame) {
    const struct {
        const char* name;
        int humans;
        std::vector<int> out;
        int presser;  // -1 nobody
        titletest::SeatKey key;
        int steps;
    } cases[] = {
        {"the one person out presses B", 1, {0}, 0, titletest::kSeatB, 5},
        {"the one person out presses A", 1, {0}, 0, titletest::kSeatA, 5},
        {"the one person out presses nothing", 1, {0}, -1, titletest::kSeatB, 1},
        {"the one person still in presses B", 1, {1}, 0, titletest::kSeatB, 1},
        {"both people out, the second presses A", 2, {0, 1}, 1, titletest::kSeatA, 5},
        {"the second person still fights", 2, {0}, 0, titletest::kSeatB, 1},
        {"the first person still fights", 2, {1}, 1, titletest::kSeatB, 1},
        {"a computer's keys do not count", 1, {0}, 2, titletest::kSeatB, 1},
    };
    titletest::DataFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            SetUpFight();
            GetGameInfo()->humanPlayers = c.humans;
            titletest::GiveEverySeatItsOwnKeys();
            KakutouScene scene;
            ToFight(scene);
            // The computer seats give no input, so player 3 stands and counts.
            for (int i = c.humans; i < kPlayerCount; ++i)
                GetPlayerManager()->GetRecord(i)->cpu = std::make_unique<CPUController>();
            int leftOver = 0;
            GetPlayerManager()->behaviours[2] = std::make_unique<BoxEachStep>(leftOver);
            for (int i : c.out)
                Change(i, [](MotionState& s) {
                    s.y = 300;
                    s.hitPoints = 20;
                });
            titletest::Keys({});
            for (int f = 0; f < 3; ++f) ASSERT_EQ(Frame(scene), 0);
            for (int i : c.out) ASSERT_EQ(StateOf(i).inPlay, 0);
            // Player 3 stands: its action frames count the steps.
            const int before = StateOf(3).actionFrames;
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(StateOf(3).actionFrames, before + 1);
            if (c.presser >= 0) titletest::SeatKeys(c.presser, {c.key});
            ASSERT_EQ(Frame(scene), 0);  // the press enters the history in this frame's first step
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(StateOf(3).actionFrames, before + 1 + 1 + c.steps);
            EXPECT_EQ(leftOver, 0) << "a step saw boxes of the step before";
        });
    }
}

}  // namespace

namespace {

void Mix(std::uint64_t& h, std::uint64_t v) { h = (h ^ v) * 1099511628211ull; }

// Four computer fighters and nobody at the keys, from the intro to the
// results: how it ended, a hash of every drawn frame, the final states and
// the generator's next number.
struct ComputerFight {
    int result = 0;
    int fightFrames = 0;
    std::set<int> hurt;      // players that lost hit points to a blow
    std::set<int> attacked;  // players that started an attack
    std::set<int> dashed, jumped;
    int places[4] = {};
    float hitPoints[4] = {};
    std::vector<std::string> states;
    std::int16_t teamPoints[4] = {};
    std::uint64_t drawn = 1469598103934665603ull;
    int nextRand = 0;
};

ComputerFight RunComputerFight() {
    SetUpTeams();
    GameInfo* info = GetGameInfo();
    info->humanPlayers = 0;
    hm::srand(2024);
    GetEffectManager()->Clear();
    ComputerFight run;
    {
        KakutouScene scene;
        ToFight(scene);
        titletest::Keys({});
        float before[4];
        for (int i = 0; i < 4; ++i) before[i] = StateOf(i).hitPoints;
        for (int frame = 0; frame < 60000 && run.result == 0; ++frame) {
            run.result = Frame(scene);
            ++run.fightFrames;
            for (int i = 0; i < 4; ++i) {
                const MotionState s = StateOf(i);
                if (s.hitPoints < before[i] && s.inPlay) run.hurt.insert(i);
                before[i] = s.hitPoints;
                if (s.action >= 12 && s.action <= 23) run.attacked.insert(i);
                if (s.action == 3) run.dashed.insert(i);
                if (s.action == 5) run.jumped.insert(i);
            }
            // The results wait for a key.
            if (scene.phaseFrames >= 300) titletest::Keys({DIK_Z});
            for (const platform::headless::Draw& d : platform::headless::LastDrawnFrame().draws) {
                for (char ch : d.textureName) Mix(run.drawn, static_cast<unsigned char>(ch));
                Mix(run.drawn, static_cast<std::uint64_t>(static_cast<std::int64_t>(d.Left() * 4)) ^
                                   (static_cast<std::uint64_t>(static_cast<std::int64_t>(d.Top() * 4)) << 20));
            }
        }
        scene.handOnStream = false;
        for (int i = 0; i < 4; ++i) {
            const MotionState s = StateOf(i);
            run.places[i] = s.place;
            run.hitPoints[i] = s.hitPoints;
            run.states.push_back(std::to_string(s.hitPoints) + " " + std::to_string(s.x) + " " + std::to_string(s.z) +
                                 " " + std::to_string(s.action) + " " + std::to_string(s.matchPoints));
            run.teamPoints[i] = info->progress.teamPoints[i];
        }
        run.nextRand = hm::rand();
    }
    titletest::Keys({});
    return run;
}

TEST(KakutouScene, FourComputerFightersFightToTheResultsTheSameTwice) {
    titletest::DataFolder();
    hmtest::RunInChild(
        [] {
            titletest::StartTitle();
            const ComputerFight first = RunComputerFight();
            EXPECT_EQ(first.result, 10);
            // They went at each other.
            EXPECT_EQ(first.attacked.size(), 4u);
            EXPECT_FALSE(first.dashed.empty());
            EXPECT_FALSE(first.jumped.empty());
            EXPECT_GE(first.hurt.size(), 3u);
            // Three were beaten down to no hit points, the last one standing
            // won: places 1 to 4 with their points.
            const int points[5] = {0, 10, 50, 100, 200};
            int winners = 0;
            for (int i = 0; i < 4; ++i) {
                EXPECT_GE(first.places[i], 1) << "player " << i;
                EXPECT_LE(first.places[i], 4) << "player " << i;
                winners += first.places[i] == 4;
                if (first.places[i] < 4) {
                    EXPECT_LE(first.hitPoints[i], 0.0f) << "player " << i;
                }
                // The place's points, and 5 for each reward token picked up.
                EXPECT_GE(first.teamPoints[i], points[first.places[i]]) << "player " << i;
                EXPECT_EQ((first.teamPoints[i] - points[first.places[i]]) % 5, 0) << "player " << i;
            }
            EXPECT_EQ(winners, 1);
            const ComputerFight second = RunComputerFight();
            EXPECT_EQ(second.result, first.result);
            EXPECT_EQ(second.fightFrames, first.fightFrames);
            EXPECT_EQ(second.drawn, first.drawn);
            EXPECT_EQ(second.states, first.states);
            EXPECT_EQ(second.nextRand, first.nextRand);
            EXPECT_TRUE(hmtest::BoxTexts().empty());
        },
        600);
}

}  // namespace

namespace {

// Inside a child: the fight running, nothing rasterised.
void InAFight(const std::function<void(KakutouScene&)>& body) {
    titletest::DataFolder();
    hmtest::RunInChild([&body] {
        SetUpFight();
        KakutouScene scene;
        ToFight(scene);
        platform::headless::SetRasterising(false);
        body(scene);
    });
}

// An item of kind 0 lying on the arena's floor at x, depth 200.
void LyingItem(float x) {
    FieldObjectList* list = GetFieldObjectList();
    FieldObject* item = list->CreateItem(0);
    item->x = x;
    item->y = 0;
    item->z = 200;
    list->Add(item);
    item->pickable = 1;
}

// Players 1 and 2 out of play, so that supply timer B never arms.
void TwoOut() {
    for (int i : {1, 2})
        Change(i, [](MotionState& s) {
            s.inPlay = 0;
            s.y = -10000;
        });
}

// Supply timer B arms only while nobody is out and at most one item is
// about (on the field or in a hand), and with one about only while timer A
// is idle; A arms only on an empty field.
TEST(KakutouScene, TheSecondSupplyTimerArmsOnlyWithAtMostOneItemAbout) {
    const struct {
        const char* name;
        int lying, carried;
        bool aArmed;
        bool armsA, armsB;
    } cases[] = {
        {"an empty field arms both", 0, 0, false, true, true},
        {"one item lying arms B alone", 1, 0, false, false, true},
        {"one item in a hand arms B alone", 0, 1, false, false, true},
        {"one item about and A armed: nothing", 1, 0, true, false, false},
        {"two items lying: nothing", 2, 0, false, false, false},
        {"one lying, one carried: nothing", 1, 1, false, false, false},
    };
    InAFight([&cases](KakutouScene& scene) {
        FieldObjectList* list = GetFieldObjectList();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            list->Clear();
            for (int i = 0; i < kPlayerCount; ++i) delete GetPlayerManager()->GetRecord(i)->TakeCarried();
            for (int n = 0; n < c.lying; ++n) LyingItem(380.0f + 40.0f * static_cast<float>(n));
            if (c.carried) GetPlayerManager()->GetRecord(0)->SetCarried(list->CreateItem(0));
            scene.dropTickA = c.aArmed ? 1 : 0;
            scene.dropDelayA = c.aArmed ? 500 : 0;
            scene.dropTickB = 0;
            scene.dropDelayB = 0;
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(scene.dropTickA != 0, c.armsA || c.aArmed);
            EXPECT_EQ(scene.dropTickB != 0, c.armsB);
        }
    });
}

// Once its countdown has run out, a timer's chance grows with every step
// and is certain from its tick 8990 on: the drop falls from the sky and the
// timer is idle again.  A countdown still above 0 holds the chance back,
// one cut below 0 by the tokens counts as run out.
TEST(KakutouScene, ASupplyTimerDropsForCertainAtTheEndOfItsChance) {
    const struct {
        std::int16_t countdown;
        bool drops;
    } cases[] = {{1, false}, {0, true}, {-5, true}};
    InAFight([&cases](KakutouScene& scene) {
        FieldObjectList* list = GetFieldObjectList();
        TwoOut();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.countdown);
            for (std::uint32_t seed : {1u, 2u, 3u}) {
                hm::srand(seed);
                list->Clear();
                LyingItem(400);  // keeps A from arming again
                scene.dropTickA = 8980;
                scene.dropDelayA = c.countdown;
                scene.dropTickB = 0;
                ASSERT_EQ(Frame(scene), 0);
                EXPECT_EQ(list->Count(), c.drops ? 2 : 1);
                EXPECT_EQ(scene.dropTickA, c.drops ? 0 : 8980);
                if (c.drops) {
                    EXPECT_EQ(list->Nth(2)->y, -400.0f);
                }
            }
        }
    });
}

// A fighter that counts the frames it is asked to draw over the display.
class HudCounting : public KakutouChara {
public:
    void DrawOverHud(PlayerRecord* record, const Camera& camera, int player) override {
        ++drawnOverHud;
        KakutouChara::DrawOverHud(record, camera, player);
    }
    int drawnOverHud = 0;
};

// Up to the end sequence's frame 60 the world runs, the display shows the
// points popups and the fighters draw over it; from frame 60 the world
// stops, the places take the popups' turn (the winner's place 4, the three
// out together place 3) and nobody draws over the display any more.
TEST(KakutouScene, FromTheEndsSixtiethFrameThePlacesReplaceThePopups) {
    InAFight([](KakutouScene& scene) {
        auto own = std::make_unique<HudCounting>();
        HudCounting* counting = own.get();
        GetPlayerManager()->behaviours[2] = std::move(own);
        // The popup's plus sign (gauge cell 3 shifted by 90, 11) and the
        // place cells 7 (place 4) and 8 (place 3), as drawn in one frame.
        const auto look = [&scene](bool& popup, bool& places) {
            Change(0, [](MotionState& s) {
                s.pointsShown = 50;
                s.pointsAge = 1;
            });
            const int before = scene.phaseFrames;
            ASSERT_EQ(Frame(scene), 0);
            SCOPED_TRACE(testing::Message() << "end frame " << before << " to " << scene.phaseFrames);
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            popup = false;
            for (const platform::headless::Draw* d : f.Of("gauge.bmp", 90, 61, 9, 10))
                popup = popup || d->Left() == 63.5f;
            const auto winner = f.Of("gauge.bmp", 0, 120, 124, 36);
            const auto third = f.Of("gauge.bmp", 258, 120, 98, 36);
            places = winner.size() == 1 && third.size() == 3;
            if (places) {
                EXPECT_EQ(winner[0]->Left(), 38 - 0.5f);
                EXPECT_EQ(winner[0]->Top(), 378 - 0.5f);
            } else {
                EXPECT_TRUE(winner.empty() && third.empty()) << "some places drawn, not all";
            }
        };
        bool popup = false, places = false;
        int hud = counting->drawnOverHud;
        look(popup, places);
        EXPECT_TRUE(popup) << "in the fight";
        EXPECT_FALSE(places) << "in the fight";
        EXPECT_EQ(counting->drawnOverHud, hud + 1) << "in the fight";
        for (int i = 1; i < 4; ++i)
            Change(i, [](MotionState& s) {
                s.y = 300;
                s.hitPoints = 20;
            });
        while (scene.phaseFrames < 58) ASSERT_EQ(Frame(scene), 0);
        // An item falling from the sky falls on up to frame 59, and stands
        // still in the air from frame 60, when the world stops.
        DropSupplyItem(0);
        const FieldObject* falling = GetFieldObjectList()->Nth(GetFieldObjectList()->Count());
        float y = falling->y;
        hud = counting->drawnOverHud;
        look(popup, places);
        EXPECT_EQ(scene.phaseFrames, 59);
        EXPECT_TRUE(popup);
        EXPECT_FALSE(places);
        EXPECT_EQ(counting->drawnOverHud, hud + 1);
        EXPECT_GT(falling->y, y);
        y = falling->y;
        // The winner flashing as it is placed is drawn plain from then on.
        Change(0, [](MotionState& s) {
            s.tint = 0xFFFF8282;
            s.colourOp = D3DTOP_ADD;
        });
        look(popup, places);
        EXPECT_EQ(StateOf(0).tint, 0xFFFFFFFFu);
        EXPECT_EQ(StateOf(0).colourOp, 0u);
        EXPECT_EQ(scene.phaseFrames, 60);
        EXPECT_FALSE(popup);
        EXPECT_TRUE(places);
        EXPECT_EQ(counting->drawnOverHud, hud + 1) << "not from frame 60";
        EXPECT_EQ(falling->y, y);
    });
}

// The results take a key only from the end sequence's frame 300 on: one
// held from the start ends them there.  Any button of any seat's keys does,
// a computer's seat too.
TEST(KakutouScene, TheResultsTakeAKeyFromTheEndSequencesFrame300) {
    const struct {
        int seat;
        titletest::SeatKey key;
    } cases[] = {{0, titletest::kSeatA}, {1, titletest::kSeatB}, {2, titletest::kSeatDown}, {3, titletest::kSeatD}};
    titletest::DataFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seat " << c.seat << ", key column " << c.key);
        hmtest::RunInChild([&c] {
            SetUpFight();
            titletest::GiveEverySeatItsOwnKeys();
            KakutouScene scene;
            ToFight(scene);
            platform::headless::SetRasterising(false);
            for (int i = 1; i < 4; ++i)
                Change(i, [](MotionState& s) {
                    s.y = 300;
                    s.hitPoints = 20;
                });
            while (StateOf(1).inPlay || StateOf(2).inPlay || StateOf(3).inPlay) ASSERT_EQ(Frame(scene), 0);
            titletest::SeatKeys(c.seat, {c.key});
            int result = 0;
            for (int f = 0; f < 1000 && result == 0; ++f) result = Frame(scene);
            EXPECT_EQ(result, 10);
            scene.handOnStream = false;
            EXPECT_EQ(scene.phaseFrames, 300);
        });
    }
}

}  // namespace

namespace {

// The fight's supply drops come out of the sky anywhere over the arena's
// floor: across from 120 to 635, in depth from 154 to 235, both ends met.
TEST(KakutouScene, SupplyDropsFallAnywhereOverTheArena) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        FieldObjectList* list = GetFieldObjectList();
        list->Load();
        hm::srand(3);
        float left = 1000, right = 0, front = 1000, back = 0;
        for (int n = 0; n < 3000; ++n) {
            list->Clear();
            DropSupplyItem(0);
            ASSERT_EQ(list->Count(), 1);
            const FieldObject* item = list->Nth(1);
            EXPECT_EQ(item->y, -400.0f);
            left = std::min(left, item->x);
            right = std::max(right, item->x);
            front = std::min(front, item->z);
            back = std::max(back, item->z);
        }
        list->Clear();
        EXPECT_EQ(left, 120.0f);
        EXPECT_EQ(right, 635.0f);
        EXPECT_EQ(front, 154.0f);
        EXPECT_EQ(back, 235.0f);
    });
}

}  // namespace

namespace {

// The intro's sounds frame by frame: the fight's music from the intro's
// frame 60, or 105 for the doubled second event, which has music of its
// own; the gong once, in the intro's last frame, as the fight begins.
TEST(KakutouScene, TheIntroStartsItsMusicByTheEventAndEndsOnTheGong) {
    const struct {
        const char* name;
        std::int16_t eventIndex;
        float scoreRate;
        const char* music;
        int musicFrame;
    } cases[] = {
        {"the first event", 0, 1.0f, "dairan00.wav", 60},
        {"the first event doubled", 0, 2.0f, "dairan00.wav", 60},
        {"the second event", 1, 1.0f, "dairan00.wav", 60},
        {"the second event doubled", 1, 2.0f, "dairan01.wav", 105},
    };
    titletest::DataFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::RunInChild([&c] {
            SetUpFight();
            GetGameInfo()->progress.eventIndex = c.eventIndex;
            GetGameInfo()->progress.scoreRate = c.scoreRate;
            KakutouScene scene;
            ASSERT_EQ(Frame(scene), 0);  // the load
            fighttest::UseBaseFighters();
            ASSERT_NE(scene.bgm, nullptr);
            DWORD offset = 0;
            ASSERT_NE(PackFile().Find("data\\Sound.vuk", c.music, offset), 0u);
            EXPECT_EQ(scene.bgm->packOffset, offset);
            platform::headless::SetRasterising(false);
            for (int f = 1; f <= kIntroFrames; ++f) {
                SCOPED_TRACE(testing::Message() << "intro frame " << f);
                platform::headless::ClearPlayedSounds();
                ASSERT_EQ(Frame(scene), 0);
                EXPECT_EQ(Plays(scene.bgm.get()), f >= c.musicFrame);
                int gongs = 0;
                for (const hmtest::PlayedEffect& e : hmtest::SoundEffectsPlayed())
                    if (e.index == 10) {
                        ++gongs;
                        EXPECT_EQ(e.frame, platform::headless::LastDrawnFrame().number);
                    }
                EXPECT_EQ(gongs, f == kIntroFrames ? 1 : 0);
            }
            EXPECT_EQ(scene.subState, 3);
        });
    }
}

// Each team's fighter by the member who fought: team i's is member
// kFought[i], its first member (where another fought) sitting the match out
// with 50 hit points; every member has won k + 1 points before.
constexpr int kFought[kPlayerCount] = {2, 4, 0, 1};

void SetUpTeamsWhoseFighterIsNotAlwaysTheFirst() {
    SetUpTeams();
    for (int i = 0; i < kPlayerCount; ++i) {
        TeamRecord& team = GetPlayerManager()->teams[i];
        for (int k = 0; k < 5; ++k) team.memberPoints[k] = static_cast<std::int16_t>(k + 1);
        const int m = kFought[i];
        team.activeMember = static_cast<std::int16_t>(m);
        if (m == 0) continue;
        team.members[m] = team.members[0];
        CharaOpen().GetProfile(&team.members[0], 4 + i);
        team.members[0].hitPoints = 50;
    }
}

// The results go to the member who fought, whichever of the five it is: the
// points its player won join its own, and it keeps the hit points it ended
// with, truncated and none below 0, before a match's rest gives it 16; a
// member who sat out keeps its points and rests for 32.
TEST(KakutouScene, TheResultsGoToTheMemberWhoFought) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartTitle();
        SetUpTeamsWhoseFighterIsNotAlwaysTheFirst();
        KakutouScene scene;
        ToFight(scene);
        for (int i = 0; i < kPlayerCount; ++i) EXPECT_EQ(GetPlayerManager()->GetRecord(i)->profile.rosterIndex, i);
        platform::headless::SetRasterising(false);
        for (int i = 1; i < 4; ++i)
            Change(i, [](MotionState& s) {
                s.y = 300;
                s.hitPoints = 20;
            });
        while (scene.phaseFrames < 300) ASSERT_EQ(Frame(scene), 0);
        // How each ended: the winner with 37.8, the others knocked out below
        // 0, with a fraction of a point and at 0 exactly.
        const float hitPoints[kPlayerCount] = {37.8f, -5.0f, 0.6f, 0.0f};
        const int kept[kPlayerCount] = {37, 0, 0, 0};
        for (int i = 0; i < kPlayerCount; ++i)
            Change(i, [&](MotionState& s) {
                s.hitPoints = hitPoints[i];
                s.matchPoints = static_cast<std::int16_t>(11 * (i + 1));
            });
        FieldObject* item = GetFieldObjectList()->CreateItem(2);
        GetPlayerManager()->GetRecord(3)->SetCarried(item);
        titletest::Keys({DIK_Z});
        ASSERT_EQ(Frame(scene), 10);
        scene.handOnStream = false;
        for (int i = 0; i < kPlayerCount; ++i) {
            SCOPED_TRACE(testing::Message() << "team " << i << ", member " << kFought[i] << " fought");
            const TeamRecord& team = GetPlayerManager()->teams[i];
            const int m = kFought[i];
            EXPECT_EQ(GetGameInfo()->progress.teamPoints[i], 11 * (i + 1));
            for (int k = 0; k < 5; ++k) EXPECT_EQ(team.memberPoints[k], k + 1 + (k == m ? 11 * (i + 1) : 0)) << k;
            EXPECT_EQ(team.members[m].hitPoints, kept[i] + 16);
            EXPECT_EQ(team.members[m].keptObject, i == 3 ? item : nullptr);
            if (m != 0) {
                EXPECT_EQ(team.members[0].hitPoints, 50 + 32);
                EXPECT_EQ(team.members[0].keptObject, nullptr);
            }
        }
    });
}

// What the players carry out of a fight their members keep as items lie to
// be picked up; in the next fight, each comes back into the same hands and
// stays there, the bombs unarmed, nobody hurt.
TEST(KakutouScene, TheItemsInHandAreKeptForTheNextFightAsTheyLieToBePickedUp) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        SetUpFight();
        GetGameInfo()->eventMatches[0] = 2;
        platform::headless::SetRasterising(false);
        {
            KakutouScene scene;
            ToFight(scene);
            for (int i = 1; i < 4; ++i)
                Change(i, [](MotionState& s) {
                    s.y = 300;
                    s.hitPoints = 20;
                });
            while (scene.phaseFrames < 300) ASSERT_EQ(Frame(scene), 0);
            keptitems::HandOut();
            titletest::Keys({DIK_Z});
            ASSERT_EQ(Frame(scene), 5);
            keptitems::ExpectKeptAsPickedUp();
        }
        // The next match, from fresh records as character select makes them.
        titletest::Keys({});
        PlayerManager* manager = GetPlayerManager();
        manager->AllocPlayers();
        KakutouScene next;
        ToFight(next);
        for (int i = 1; i < kPlayerCount; ++i) manager->GetRecord(i)->cpu = std::make_unique<CPUController>();
        const FieldObject* held[kPlayerCount];
        float hitPoints[kPlayerCount];
        for (int i = 0; i < kPlayerCount; ++i) {
            held[i] = manager->GetRecord(i)->carried.get();
            ASSERT_NE(held[i], nullptr) << "player " << i;
            hitPoints[i] = StateOf(i).hitPoints;
        }
        for (int f = 0; f < 400; ++f) ASSERT_EQ(Frame(next), 0);
        for (int i = 0; i < kPlayerCount; ++i) {
            EXPECT_EQ(manager->GetRecord(i)->carried.get(), held[i]) << "player " << i;
            EXPECT_EQ(StateOf(i).hitPoints, hitPoints[i]) << "player " << i;
        }
    });
}

// The seed whose first draw of the generator is `roll`.
unsigned SeedForFirstRoll(int roll) {
    for (unsigned seed = 0;; ++seed) {
        hm::srand(seed);
        if (hm::rand() == roll) return seed;
    }
}

// Past its countdown a supply timer's tick grows by 10 a step, and each
// step drops with a chance of 10 in 9000 less the tick: the step's roll of
// the generator, taken modulo that, drops below 10.  From tick 1 (8989 to
// go after the step's 10) through the middle (4500) to the last steps
// (11 and 10, then 1 however far the tick has run past 9000).
TEST(KakutouScene, ASupplyTimersChanceGrowsWithEveryStepPastItsCountdown) {
    const struct {
        std::int32_t tick;  // before the step
        int roll;
        bool drops;
    } cases[] = {
        {1, 9, true},        {1, 10, false},      {1, 8998, true},     {1, 8999, false},
        {4490, 4509, true},  {4490, 4510, false}, {4490, 4499, false}, {8979, 10, false},
        {8979, 11, true},    {8980, 32767, true}, {8990, 32767, true}, {9500, 32767, true},
    };
    InAFight([&cases](KakutouScene& scene) {
        FieldObjectList* list = GetFieldObjectList();
        TwoOut();
        // Nobody else draws from the generator: the computer seats press
        // nothing.
        for (int i = 1; i < kPlayerCount; ++i) GetPlayerManager()->players[i].cpu = std::make_unique<CPUController>();
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "tick " << c.tick << ", roll " << c.roll);
            const unsigned seed = SeedForFirstRoll(c.roll);
            const int second = hm::rand();
            list->Clear();
            LyingItem(400);  // keeps A from arming again
            scene.dropTickA = c.tick;
            scene.dropDelayA = 0;
            scene.dropTickB = 0;
            hm::srand(seed);
            ASSERT_EQ(Frame(scene), 0);
            EXPECT_EQ(list->Count(), c.drops ? 2 : 1);
            EXPECT_EQ(scene.dropTickA, c.drops ? 0 : c.tick + 10);
            if (!c.drops) {
                EXPECT_EQ(hm::rand(), second) << "the step drew its roll alone";
            }
        }
    });
}

// What the fight hands its tokens: supply timer A's countdown, cut by 10,
// 30 or 60 as four, three or two players are in play (the ones out sit in
// the middle seats), while timer B only counts its frames.  And with A idle,
// B counts down on its own.
TEST(KakutouScene, ATokenCutsTimerAsCountdownByThePlayersInPlayAndBRunsAlone) {
    const struct {
        int out;
        int cut;
    } cases[] = {{0, 10}, {1, 30}, {2, 60}};
    InAFight([&cases](KakutouScene& scene) {
        // Nobody strikes, so no token but the test's comes up; the four items
        // of the intro keep either timer from arming.
        for (int i = 1; i < kPlayerCount; ++i) GetPlayerManager()->players[i].cpu = std::make_unique<CPUController>();
        ASSERT_EQ(GetFieldObjectList()->Count(), 4);
        PickupList* tokens = GetPickupList();
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.out << " out");
            for (int i = 1; i <= c.out; ++i)
                Change(i, [](MotionState& s) {
                    s.inPlay = 0;
                    s.y = -10000;
                });
            tokens->Clear();
            scene.dropTickA = scene.dropTickB = 1;
            scene.dropDelayA = scene.dropDelayB = 1000;
            SpawnPickup(0, 400, -40, 200, 0, 0, 0, -1);
            for (int f = 0; f < 3; ++f) ASSERT_EQ(Frame(scene), 0);
            ASSERT_FALSE(tokens->Empty());
            EXPECT_EQ(scene.dropDelayA, 1000 - 3 - c.cut);
            EXPECT_EQ(scene.dropDelayB, 1000 - 3);
        }
        tokens->Clear();
        scene.dropTickA = 0;
        scene.dropDelayA = 0;
        scene.dropTickB = 1;
        scene.dropDelayB = 5;
        for (int f = 0; f < 3; ++f) ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.dropDelayB, 2) << "timer B counts while A is idle";
        EXPECT_EQ(scene.dropTickA, 0);
    });
}

// The start banner's four strips through the intro: from frame 60 they
// brighten by 4 a frame from 20 (full from frame 119), the even ones
// sliding in from 30 to the left of 284 and the odd ones from 30 to the
// right, half a pixel a frame (whole pixels, toward 284), meeting at frame
// 120 and staying there.
TEST(KakutouScene, TheIntroStripsSlideInAndBrighten) {
    const struct {
        int frame;
        std::uint32_t alpha;
        float even, odd;  // x of the strips
    } cases[] = {
        {60, 20, 254, 314},  {61, 24, 255, 313},  {62, 28, 255, 313},   {100, 180, 274, 294},
        {118, 252, 283, 285}, {119, 255, 284, 284}, {120, 255, 284, 284}, {180, 255, 284, 284},
    };
    titletest::DataFolder();
    hmtest::RunInChild([&cases] {
        SetUpFight();
        KakutouScene scene;
        ASSERT_EQ(Frame(scene), 0);  // the load
        platform::headless::SetRasterising(false);
        int frame = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "intro frame " << c.frame);
            while (frame < c.frame) {
                ASSERT_EQ(Frame(scene), 0);
                ++frame;
            }
            const platform::headless::DrawnFrame f = platform::headless::LastDrawnFrame();
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(k);
                const auto strip = f.Of("stateparts.bmp", 4, 56.0f * k, 72, 58);
                ASSERT_EQ(strip.size(), 1u);
                EXPECT_EQ(strip[0]->Colour(), c.alpha << 24 | 0xFFFFFFu);
                EXPECT_EQ(strip[0]->Left(), (k % 2 == 0 ? c.even : c.odd) - 0.5f);
                EXPECT_EQ(strip[0]->Top(), 105.0f + 56.0f * k - 0.5f);
            }
        }
    });
}

// The fight's music plays until the end sequence gives the places, in its
// frame 60, and stops then though a token still in the air holds the
// places back.
TEST(KakutouScene, TheMusicStopsInTheEndsSixtiethFrame) {
    InAFight([](KakutouScene& scene) {
        ASSERT_TRUE(Plays(scene.bgm.get()));
        for (int i = 1; i < 4; ++i)
            Change(i, [](MotionState& s) {
                s.y = 300;
                s.hitPoints = 20;
            });
        int frames = 0;
        while (scene.phaseFrames == 0 && frames++ < 100) ASSERT_EQ(Frame(scene), 0);
        ASSERT_EQ(scene.phaseFrames, 1) << "the end's first frame";
        GetPickupList()->Clear();
        for (int end = 2; end <= 59; ++end) {
            ASSERT_EQ(Frame(scene), 0);
            ASSERT_EQ(scene.phaseFrames, end);
            EXPECT_TRUE(Plays(scene.bgm.get())) << "end frame " << end;
        }
        SpawnPickup(0, 300, -100, 200, 0, 0, 0, 0);  // holds the places back
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.phaseFrames, 59) << "waiting for the token";
        EXPECT_FALSE(Plays(scene.bgm.get()));
        for (int f = 0; f < 300 && !GetPickupList()->Empty(); ++f) ASSERT_EQ(Frame(scene), 0);
        ASSERT_TRUE(GetPickupList()->Empty());
        ASSERT_EQ(Frame(scene), 0);
        EXPECT_EQ(scene.phaseFrames, 60);
        EXPECT_FALSE(Plays(scene.bgm.get()));
    });
}


// The last one out is knocked out by the survivor or by a player already
// out: its five tokens fly to the survivor, who collects them and so holds
// the end's frame 60 back until they are in; tokens for a player out of
// play go unclaimed once they are done falling, and the end does not wait
// for them (it waited for their 180th update, two seconds on).
TEST(KakutouScene, TheEndWaitsOnlyForTheTokensThatCanStillBeCollected) {
    const struct {
        const char* name;
        int attacker;      // who knocked player 3 out
        int gained[4];     // points of the tokens by player
        bool waited;       // the end stood at frame 59 for a while
    } cases[] = {
        {"by the survivor", 0, {20, 0, 0, 0}, true},
        {"by a player already out", 1, {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InAFight([&c](KakutouScene& scene) {
            TwoOut();
            Change(3, [&c](MotionState& s) {
                s.hitPoints = 0;
                s.lastAttacker = static_cast<std::int16_t>(c.attacker);
            });
            GetPlayerManager()->RunActionOf(61, 3);
            MotionState before[4];
            for (int i = 0; i < 4; ++i) before[i] = StateOf(i);
            int frames = 0;
            while (scene.phaseFrames == 0 && frames++ < 100) ASSERT_EQ(Frame(scene), 0);
            ASSERT_EQ(scene.phaseFrames, 1) << "player 3 out";
            ASSERT_FALSE(GetPickupList()->Empty()) << "its tokens in the air";
            int atFrame59 = 0;
            while (scene.phaseFrames < 60 && frames++ < 400) {
                ASSERT_EQ(Frame(scene), 0);
                if (scene.phaseFrames == 59) ++atFrame59;
            }
            ASSERT_EQ(scene.phaseFrames, 60);
            EXPECT_TRUE(GetPickupList()->Empty());
            EXPECT_EQ(atFrame59 > 1, c.waited) << atFrame59 << " frames at 59";
            // Two out together, then player 3, then the survivor's place.
            const int places[4] = {4, 2, 2, 3}, points[5] = {0, 10, 50, 100, 200};
            for (int i = 0; i < 4; ++i) {
                const MotionState s = StateOf(i);
                EXPECT_EQ(s.place, places[i]) << "player " << i;
                EXPECT_EQ(s.matchPoints + s.pendingPoints,
                          before[i].matchPoints + before[i].pendingPoints + c.gained[i] + points[places[i]])
                    << "player " << i;
            }
        });
    }
}

}  // namespace
