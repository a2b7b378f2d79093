#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/message_box.h"
#include "platform/core/winuser.h"
#include "tests/support/harness.h"

namespace {

// Each box is one line on standard error, its line ends (a Windows text's
// carriage returns too) spaces.
TEST(MessageBox, MainThreadBoxesAreRecordedAtOnce) {
    hmtest::ResetHeadless();
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "テクスチャ読み込み失敗。\nCharaOpen::GetTex(1)", "ERROR!", MB_OK | MB_ICONERROR),
              IDOK);
    MessageBoxA(nullptr, "一行目\r\n二行目", "ERROR!\r", MB_OK);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged, "ERROR!: テクスチャ読み込み失敗。 CharaOpen::GetTex(1)\nERROR! : 一行目  二行目\n");
    auto boxes = platform::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "ERROR!");
    EXPECT_EQ(boxes[0].text, "テクスチャ読み込み失敗。\nCharaOpen::GetTex(1)");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
    platform::headless::ClearMessageBoxes();
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
}

// A worker never blocks on its box: it gets IDOK at once, and the main
// thread shows the box at its next pump, after the boxes asked for earlier.
TEST(MessageBoxThreaded, WorkerBoxesWaitForTheMainThread) {
    hmtest::ResetHeadless();
    MessageBoxA(nullptr, "first", "ERROR!", MB_ICONERROR);
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = MessageBoxA(nullptr, "ＴＳＣＧスレッド作成失敗。", "ERROR!", MB_ICONERROR); });
    worker.join();
    EXPECT_EQ(answer.load(), IDOK);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    auto texts = hmtest::BoxTexts();
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "ＴＳＣＧスレッド作成失敗。"}));

    // A box the main thread asks for before its next pump comes after the
    // worker's that was asked for first.
    std::thread later([] { MessageBoxA(nullptr, "worker", "ERROR!", MB_ICONERROR); });
    later.join();
    MessageBoxA(nullptr, "main", "ERROR!", MB_ICONERROR);
    texts = hmtest::BoxTexts();
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "ＴＳＣＧスレッド作成失敗。", "worker", "main"}));
}

}  // namespace
