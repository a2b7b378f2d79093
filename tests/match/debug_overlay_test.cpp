// The debug overlay's keys: views, the frame rate, the reset and the item
// drops, with the delay between acting keys.
#include <gtest/gtest.h>

#include <initializer_list>

#include "foundation/frame_timer.h"
#include "foundation/input_devices.h"
#include "match/debug_overlay.h"
#include "match/field_object_list.h"
#include "platform/core/dinput.h"
#include "tests/frontend/title_fixture.h"
#include "tests/support/harness.h"

namespace {

// One frame of the overlay with exactly these keys down.
void Frame(std::initializer_list<int> keys) {
    titletest::Keys(keys);
    GetInputDevices()->Poll();
    GetDebugOverlay()->HandleKeys();
}

void Start() {
    titletest::StartGame();
    GetFrameTimer()->Reset();
}

TEST(DebugOverlay, HoldingAKeyActsOnceEverySixteenFrames) {
    hmtest::RunInChild([] {
        Start();
        DebugOverlay* overlay = GetDebugOverlay();
        std::vector<int> changes;
        for (int frame = 0; frame < 100; ++frame) {
            const int before = overlay->mode;
            Frame({DIK_NUMPAD1});
            if (overlay->mode != before) changes.push_back(frame);
        }
        EXPECT_EQ(changes, (std::vector<int>{0, 16, 32, 48, 64, 80, 96}));
        EXPECT_EQ(overlay->mode, 1);  // seven steps of 0, 1, 2
    });
}

TEST(DebugOverlay, TheRateStepsDownToOneFrameASecondAndStaysThere) {
    hmtest::RunInChild([] {
        Start();
        DebugOverlay* overlay = GetDebugOverlay();
        FrameTimer* timer = GetFrameTimer();
        const struct {
            int step;
            float ms;
        } steps[] = {{1, 1000.0f / 30}, {2, 100.0f}, {3, 1000.0f}, {4, 1000.0f}, {0, FrameTimer::kFrameMs}};
        for (const auto& s : steps) {
            Frame({DIK_NUMPAD2});
            EXPECT_EQ(overlay->rateStep, s.step);
            EXPECT_FLOAT_EQ(timer->msPerFrame, s.ms);
            for (int k = 0; k < 5; ++k) Frame({DIK_NUMPAD2});  // the delay of 5
            EXPECT_EQ(overlay->rateStep, s.step);
        }
    });
}

TEST(DebugOverlay, ViewsToggleAndNumpadNineTurnsEverythingOff) {
    hmtest::RunInChild([] {
        Start();
        DebugOverlay* overlay = GetDebugOverlay();
        // Several keys in one frame all act; the last sets the delay.
        Frame({DIK_NUMPAD7, DIK_NUMPAD8, DIK_NUMPAD1, DIK_NUMPAD2});
        EXPECT_EQ(overlay->collisionView, 1);
        EXPECT_TRUE(overlay->showInfo);
        EXPECT_EQ(overlay->mode, 1);
        EXPECT_EQ(overlay->rateStep, 1);
        EXPECT_EQ(overlay->keyDelay, 15);  // Numpad8 comes after Numpad2
        for (int k = 0; k < 15; ++k) Frame({});
        Frame({DIK_NUMPAD9});
        EXPECT_EQ(overlay->collisionView, 0);
        EXPECT_FALSE(overlay->showInfo);
        EXPECT_EQ(overlay->mode, 0);
        EXPECT_EQ(overlay->rateStep, 0);
        EXPECT_FLOAT_EQ(GetFrameTimer()->msPerFrame, FrameTimer::kFrameMs);
        // Numpad9 sets no delay: the next frame's key acts at once.
        Frame({DIK_NUMPAD7});
        EXPECT_EQ(overlay->collisionView, 1);
        for (int k = 0; k < 15; ++k) Frame({});
        Frame({DIK_NUMPAD7});
        EXPECT_EQ(overlay->collisionView, 0);
    });
}

TEST(DebugOverlay, FunctionKeysDropSupplyItemsFromTheSky) {
    hmtest::RunInChild([] {
        Start();
        FieldObjectList* list = GetFieldObjectList();
        Frame({DIK_F1, DIK_F2});
        ASSERT_EQ(list->Count(), 2);
        for (int n = 1; n <= 2; ++n) {
            const FieldObject* item = list->Nth(n);
            EXPECT_EQ(item->kind, n - 1);
            EXPECT_EQ(item->x, 500.0f);
            EXPECT_EQ(item->y, -400.0f);
            EXPECT_EQ(item->z, 248.0f);
            EXPECT_EQ(item->inFlight, 1);
            EXPECT_EQ(item->airborne, 1);
            EXPECT_EQ(item->pickable, 0);
            EXPECT_EQ(item->launchPending, 0);
        }
        for (int k = 0; k < 5; ++k) Frame({DIK_F7});  // the delay of 5
        EXPECT_EQ(list->Count(), 2);
        Frame({DIK_F7});
        ASSERT_EQ(list->Count(), 3);
        EXPECT_EQ(list->Nth(3)->kind, 6);
        list->Clear();
    });
}

// The keypad is a keyboard player's natural second set of arrows, and the
// keys page takes any key: a key that a keyboard player has bound, in any
// seat and as any of its nine keys, is that player's and no developer key,
// while the keys nobody has bound keep their use (F7 beside it drops its
// item) and a pad player's button numbers bind no key.
TEST(DebugOverlay, AKeyAPlayerHasBoundIsThePlayersOnly) {
    const struct {
        int key;
        int seat;
        titletest::SeatKey column;
    } cases[] = {
        {DIK_NUMPAD2, 1, titletest::kSeatDown}, {DIK_NUMPAD8, 1, titletest::kSeatUp},
        {DIK_NUMPAD1, 3, titletest::kSeatA},    {DIK_NUMPAD7, 2, titletest::kSeatB},
        {DIK_NUMPAD9, 0, titletest::kSeatPause}, {DIK_F3, 2, titletest::kSeatC},
        {DIK_NUMPAD2, 3, titletest::kSeatD},
    };
    hmtest::RunInChild([&cases] {
        Start();
        titletest::GiveEverySeatItsOwnKeys();
        DebugOverlay* overlay = GetDebugOverlay();
        FrameTimer* timer = GetFrameTimer();
        FieldObjectList* list = GetFieldObjectList();
        // Every switch on, at ten frames a second: any key that acts shows.
        auto dirty = [&] {
            overlay->keyDelay = 0;
            overlay->mode = 1;
            overlay->rateStep = 2;
            timer->SetRate(10);
            overlay->collisionView = 1;
            overlay->showInfo = true;
            list->Clear();
        };
        auto unchanged = [&] {
            return overlay->mode == 1 && overlay->rateStep == 2 && timer->msPerFrame == 100.0f &&
                   overlay->collisionView == 1 && overlay->showInfo;
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "key " << c.key << " seat " << c.seat << " column " << c.column);
            titletest::GiveEverySeatItsOwnKeys();
            KeyRecord& record = GetGameInfo()->keys[c.seat];
            std::uint8_t* columns[9] = {&record.keyUp, &record.keyDown, &record.keyLeft, &record.keyRight, &record.keyA,
                                        &record.keyB,  &record.keyC,    &record.keyD,    &record.keyPause};
            *columns[c.column] = static_cast<std::uint8_t>(c.key);
            dirty();
            Frame({c.key, DIK_F7});
            EXPECT_TRUE(unchanged());
            ASSERT_EQ(list->Count(), 1) << "F7's item alone";
            EXPECT_EQ(list->Nth(1)->kind, 6);
            // The same number in a pad player's record is a button, no key.
            record.device = 1;
            dirty();
            Frame({c.key});
            EXPECT_FALSE(unchanged() && list->Count() == 0) << "the key acts again";
        }
        list->Clear();
    });
}

}  // namespace
