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
        } steps[] = {{1, 1000.0f / 30}, {2, 100.0f}, {3, 1000.0f}, {4, 1000.0f}, {0, 1000.0f / 60}};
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
        EXPECT_FLOAT_EQ(GetFrameTimer()->msPerFrame, 1000.0f / 60);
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

}  // namespace
