// The sound device's start-up steps and the message of each failing one.
#include <gtest/gtest.h>

#include "foundation/sound_device.h"
#include "platform/core/faults.h"
#include "tests/foundation/wave_fixtures_test.h"

namespace {

// Runs SoundDevice::Init once without a fault and once with each listed DirectSound call failing,
// and expects success exactly where no message is listed. A failed step must show its own message
// and no other, while a failing SetFormat still leaves a primary buffer.
TEST(SoundDeviceInit, StopsAtTheFirstFailingStepWithItsMessage) {
    struct Case {
        const char* call;  // null: nothing fails
        const char* message;
    };
    const Case cases[] = {
        {nullptr, nullptr},
        {"DirectSoundCreate8", "DirectSoundオブジェクト作成失敗。"},
        {"IDirectSound8::SetCooperativeLevel", "DirectSound強調レベル設定失敗。"},
        {"IDirectSound8::CreateSoundBuffer", "プライマリバッファ作成失敗。"},
        {"IDirectSoundBuffer::SetFormat", nullptr},  // its answer is not looked at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call ? c.call : "none");
        soundtest::StartHeadlessSound();
        if (c.call) platform::faults::Arm(c.call, DSERR_GENERIC, 1);
        SoundDevice device;
        EXPECT_EQ(device.Init(nullptr), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(soundtest::BoxTexts(), std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(soundtest::BoxTexts().empty());
            EXPECT_TRUE(device.primaryBuffer);
        }
        // An early failure can leave either pointer null, so both are tested. The buffer is
        // released before the device that made it.
        if (device.primaryBuffer) device.primaryBuffer->Release();
        if (device.directSound) device.directSound->Release();
    }
}

}  // namespace
