// The settings window: its class, size and title, the controls of its
// panels with their texts, places and ids, and how it ends.
#include "tests/config/config_fixture.h"

#include <utility>

#include "platform/text/wingdi.h"

namespace {

using configtest::Item;
using configtest::RunConfig;
using configtest::Text;
using configtest::Window;
using platform::controls::ControlInfo;
using platform::controls::Kind;

// Compares the live window with tables of expected controls, and checks what the window does with
// settings files, with leaving and with failures. The tests run the program in a child through
// RunInChild. Those that look at the window do so inside onTurn, while it exists, and then post a
// close so that RunConfig returns. Files and start-up faults are set up before RunConfig, and
// results such as message boxes and file contents are read after it.
struct Expected {
    Kind kind;
    const char* text;
    int x, y, w, h;
    int id;
    DWORD style;  // beyond WS_CHILD | WS_VISIBLE
};

// Player 1's panel at (5, 5); the others are the same shifted.
const Expected kPlayerPanel[] = {
    {Kind::GroupBox, "PLAYER1", 5, 5, 200, 120, 0, BS_GROUPBOX},
    {Kind::Label, "KEYBOARD", 15, 20, 60, 15, 0, 0},
    {Kind::Label, "上", 15, 35, 30, 15, 0, 0},
    {Kind::Label, "下", 15, 52, 30, 15, 0, 0},
    {Kind::Label, "左", 15, 69, 30, 15, 0, 0},
    {Kind::Label, "右", 15, 86, 30, 15, 0, 0},
    {Kind::Label, "↑", 40, 35, 45, 15, 0, SS_CENTER | SS_SUNKEN},
    {Kind::Label, "↓", 40, 52, 45, 15, 0, SS_CENTER | SS_SUNKEN},
    {Kind::Label, "←", 40, 69, 45, 15, 0, SS_CENTER | SS_SUNKEN},
    {Kind::Label, "→", 40, 86, 45, 15, 0, SS_CENTER | SS_SUNKEN},
    {Kind::Label, "Ａ ： 決定", 95, 35, 60, 15, 0, 0},
    {Kind::Label, "Ｂ ： 取消", 95, 52, 60, 15, 0, 0},
    {Kind::Label, "Ｃ", 95, 69, 30, 15, 0, 0},
    {Kind::Label, "Ｄ", 95, 86, 60, 15, 0, 0},
    {Kind::Label, "Pause", 95, 104, 60, 15, 0, 0},
    {Kind::Label, "Z", 150, 35, 45, 15, 0, SS_CENTER | SS_SUNKEN},
    {Kind::Label, "X", 150, 52, 45, 15, 0, SS_CENTER | SS_SUNKEN},
    {Kind::Label, "C", 150, 69, 45, 15, 0, SS_CENTER | SS_SUNKEN},
    {Kind::Label, "V", 150, 86, 45, 15, 0, SS_CENTER | SS_SUNKEN},
    {Kind::Label, "B", 150, 104, 45, 15, 0, SS_CENTER | SS_SUNKEN},
    {Kind::PushButton, "設定", 160, 15, 30, 17, 150, 0},
};

// This panel exists once, so its places and ids are used unshifted. WS_GROUP on the first radio
// button starts the group, and the second belongs to it because it lacks that style. This is what
// makes the two exclude each other.
const Expected kOptionPanel[] = {
    {Kind::GroupBox, "Option", 5, 253, 400, 80, 0, BS_GROUPBOX},
    {Kind::Label, "BGM音量", 15, 270, 50, 15, 0, 0},
    {Kind::Label, "SE音量", 15, 290, 40, 15, 0, 0},
    {Kind::Label, "ウィンドウサイズ", 15, 310, 90, 15, 0, 0},
    {Kind::ScrollBar, "", 120, 270, 150, 11, 154, 0},
    {Kind::Label, "8", 285, 270, 30, 15, 0, SS_CENTER | SS_SUNKEN},
    {Kind::ScrollBar, "", 120, 290, 150, 11, 155, 0},
    {Kind::Label, "8", 285, 290, 30, 15, 0, SS_CENTER | SS_SUNKEN},
    {Kind::RadioButton, "ウィンドウ", 120, 310, 100, 15, 157, BS_AUTORADIOBUTTON | WS_GROUP},
    {Kind::RadioButton, "フルスクリーン", 240, 310, 100, 15, 156, BS_AUTORADIOBUTTON},
    {Kind::PushButton, "設定保存", 100, 340, 80, 20, 200, 0},
    {Kind::PushButton, "キャンセル", 235, 340, 80, 20, 201, 0},
};

// Indexed by player from zero. The table above already holds the first origin, so tests subtract 5
// from both values: the fourth player's shift is (200, 124), which puts the set button at (360,
// 139).
constexpr int kPanelOrigins[4][2] = {{5, 5}, {205, 5}, {5, 129}, {205, 129}};

// The text comes separately because the group box caption changes with the player. Sizes are
// compared as differences of the rectangle's edges, so they don't depend on the shift.
void ExpectControl(const ControlInfo& c, const Expected& e, int dx, int dy, int idShift, const std::string& text) {
    SCOPED_TRACE(text);
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.text, text);
    EXPECT_EQ(c.rect.left, e.x + dx);
    EXPECT_EQ(c.rect.top, e.y + dy);
    EXPECT_EQ(c.rect.right - c.rect.left, e.w);
    EXPECT_EQ(c.rect.bottom - c.rect.top, e.h);
    // Only controls with an id of their own are shifted by player: 150 becomes 153 for the fourth,
    // just below the first scroll bar's 154. Labels and group boxes stay at 0.
    EXPECT_EQ(c.id, e.id ? e.id + idShift : 0);
    // The whole style is compared, so an extra bit fails as well as a missing one.
    EXPECT_EQ(c.style, WS_CHILD | WS_VISIBLE | e.style);
    // Every control but the scroll bars shows the panel's font.
    if (e.kind == Kind::ScrollBar) EXPECT_EQ(c.font, nullptr);
    else EXPECT_NE(c.font, nullptr);
}

// Finds a control of the window at a place; null when there is none.
const ControlInfo* At(const std::vector<ControlInfo>& all, Kind kind, int x, int y) {
    // The place is part of the key, so a control that has moved counts as not found. The result
    // points into the caller's vector and is valid only as long as that vector is.
    for (const auto& c : all)
        if (c.kind == kind && c.rect.left == x && c.rect.top == y) return &c;
    return nullptr;
}

TEST(ConfigWindow, OpensCentredWithItsClassTitleAndClientArea) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            // The checks belong to the first turn only, before any input has changed the window.
            if (turn != 0) return;
            platform::headless::WindowInfo info;
            // ASSERT_TRUE leaves just this callback, so info isn't read if the window could not be
            // described.
            ASSERT_TRUE(platform::headless::DescribeWindow(Window(), &info));
            EXPECT_EQ(info.title, "Harumonariaコンフィグ");
            EXPECT_EQ(info.className, "Harumonariaコンフィグ");
            EXPECT_EQ(info.style, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
            // A menu bar's height more than 350, so the buttons at y 340..360 fit.
            EXPECT_EQ(info.clientWidth, 410);
            EXPECT_EQ(info.clientHeight, 350 + GetSystemMetrics(SM_CYMENU));
            EXPECT_GE(info.clientHeight, 360);
            // Centring goes by the outer size with frame and caption, not by the client area
            // checked above.
            EXPECT_EQ(info.x, (GetSystemMetrics(SM_CXSCREEN) - info.width) / 2);
            EXPECT_EQ(info.y, (GetSystemMetrics(SM_CYSCREEN) - info.height) / 2);
            EXPECT_EQ(info.showCommand, SW_SHOWNORMAL);
            EXPECT_TRUE(info.updated);
            WNDCLASSA wc;
            ASSERT_TRUE(platform::headless::DescribeClass("Harumonariaコンフィグ", &wc));
            EXPECT_EQ(wc.style, CS_HREDRAW | CS_VREDRAW);
            // Win32 takes a system colour index plus one in place of a brush handle; the one keeps
            // colour 0 apart from a null brush.
            EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1)));
            EXPECT_EQ(wc.lpszMenuName, nullptr);
            // Posted rather than sent, so the window is closed from the message loop after this
            // callback has returned.
            PostMessageA(Window(), WM_CLOSE, 0, 0);
        };
        EXPECT_EQ(RunConfig(script), 0);
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

TEST(ConfigWindow, PanelsHoldTheirControlsAtTheirPlacesWithTheirIds) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn != 0) return;
            const auto all = platform::controls::ControlsOf(Window());
            // 4 times 21 player controls and 12 option controls make 96. The lookups below find
            // only what the tables list, so this count is what catches an extra control.
            ASSERT_EQ(all.size(), 4 * std::size(kPlayerPanel) + std::size(kOptionPanel));
            for (int n = 0; n < 4; ++n) {
                const int dx = kPanelOrigins[n][0] - 5, dy = kPanelOrigins[n][1] - 5;
                for (const Expected& e : kPlayerPanel) {
                    const ControlInfo* c = At(all, e.kind, e.x + dx, e.y + dy);
                    ASSERT_NE(c, nullptr) << "player " << n + 1 << " " << e.text;
                    // The table's caption names player 1, so the group box text is rebuilt with
                    // the panel's own number.
                    const std::string text = e.kind == Kind::GroupBox ? "PLAYER" + std::to_string(n + 1) : e.text;
                    ExpectControl(*c, e, dx, dy, n, text);
                }
            }
            for (const Expected& e : kOptionPanel) {
                const ControlInfo* c = At(all, e.kind, e.x, e.y);
                ASSERT_NE(c, nullptr) << e.text;
                ExpectControl(*c, e, 0, 0, 0, e.text);
            }
            // GetScrollInfo needs the structure's size and the mask of wanted fields filled in
            // before the call.
            SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL};
            ASSERT_TRUE(GetScrollInfo(Item(154), SB_CTL, &si));
            EXPECT_EQ(si.nMin, 0);
            EXPECT_EQ(si.nMax, 10);
            EXPECT_EQ(si.nPos, 8);
            EXPECT_EQ(IsDlgButtonChecked(Window(), 157), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(Window(), 156), BST_UNCHECKED);
            PostMessageA(Window(), WM_CLOSE, 0, 0);
        };
        EXPECT_EQ(RunConfig(script), 0);
    });
}

TEST(ConfigWindow, PanelsShowTheFilesRecords) {
    hmtest::RunInChild([] {
        // What each record holds, as the game's keys page shows it.  Player
        // 1 a pad whose directions are buttons but one, a stick end (its
        // arrow), and whose A, the first binding after the directions, and
        // pause are stick ends, numbers there.  Player 2
        // keyboard with Delete (211) twice.  Full screen and other volumes.
        KeyRecord keys[4];
        // Fills all four records first, so the two players not replaced below still have valid
        // ones in the file.
        BuildDefaultKeys(keys, 0);
        // Button codes are shown one higher, so 5 reads "6". A stick end reads as an arrow only in
        // a direction slot: 102 under down gives "←", while 101 under A gives "102". Pad index 1
        // likewise reads "PAD2".
        keys[0] = configtest::Record(1, 1, {5, 102, 7, 8, 101, 1, 2, 31, 100});
        // 211 and 0xD3 are the same code, placed in a direction slot and in the pause slot. Both
        // must read "Delete", so the key names don't depend on the slot.
        keys[1] = configtest::Record(0, 0, {211, 0xD0, 0x1E, 0x1F, 0x2C, 0x2D, 0x39, 0xD3, 0x10});
        // Must be in place before RunConfig, as the panels are checked on the very first turn.
        hmtest::WriteBytes("Key.dat", configtest::KeyFileBytes(keys));
        OptionRecord o;
        BuildDefaultOption(&o);
        // Selects button 156, the opposite of the default, so the radio check below can't pass on
        // default settings.
        o.screenMode = 1;
        o.bgmVolume = 0;
        o.seVolume = 10;
        hmtest::WriteBytes("Option.dat", configtest::BytesOf(o));
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn != 0) return;
            auto* state = config::GetConfigState();
            EXPECT_EQ(Text(state->playerPanels[0].deviceLabel), "PAD2");
            EXPECT_EQ(configtest::ValueTexts(0),
                      (std::vector<std::string>{"6", "←", "8", "9", "102", "2", "3", "32", "101"}));
            EXPECT_EQ(Text(state->playerPanels[1].deviceLabel), "KEYBOARD");
            EXPECT_EQ(configtest::ValueTexts(1),
                      (std::vector<std::string>{"Delete", "↓", "A", "S", "Z", "X", "Space", "Delete", "Q"}));
            EXPECT_EQ(Text(state->optionPanel.musicValue), "0");
            EXPECT_EQ(Text(state->optionPanel.effectValue), "10");
            // Each bar's thumb at its own volume (the defaults are equal).
            const std::pair<HWND, int> bars[] = {{state->optionPanel.musicBar, 0}, {state->optionPanel.effectBar, 10}};
            // Asks for the position alone; the range of the bars is checked in the test above.
            for (const auto& [bar, volume] : bars) {
                SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS};
                ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &si));
                EXPECT_EQ(si.nPos, volume);
            }
            EXPECT_EQ(IsDlgButtonChecked(Window(), 156), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(Window(), 157), BST_UNCHECKED);
            PostMessageA(Window(), WM_CLOSE, 0, 0);
        };
        EXPECT_EQ(RunConfig(script), 0);
        EXPECT_TRUE(hmtest::BoxTexts().empty());
    });
}

// Makes two unsaved edits, then leaves by the cancel button or by closing the window. Both ways
// must return 0 and keep the files byte for byte.
TEST(ConfigWindow, CancelAndCloseEndWithoutWritingAndWmNotifyIsIgnored) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "close");
        hmtest::RunInChild([cancel] {
            const std::string keys = configtest::DefaultKeyFile(0);
            const std::string option = configtest::DefaultOptionFile();
            hmtest::WriteBytes("Key.dat", keys);
            hmtest::WriteBytes("Option.dat", option);
            hmtest::GameScript script;
            script.onTurn = [cancel](int turn) {
                if (turn == 0) {
                    // SendMessageA returns the window procedure's own result, so the answer to the
                    // notification can be checked at once.
                    EXPECT_EQ(SendMessageA(Window(), WM_NOTIFY, 0, 0), 0);
                    // Edits that are not saved.
                    SendMessageA(Window(), WM_HSCROLL, SB_LEFT, reinterpret_cast<LPARAM>(Item(154)));
                    platform::headless::PostClickOn(Item(156));
                }
                // The click on the radio button was only posted, so leaving waits until turn 2 to
                // let the loop handle it first.
                if (turn == 2) {
                    if (cancel) platform::headless::PostClickOn(Item(201));
                    else platform::headless::PostWindowClose();
                }
            };
            EXPECT_EQ(RunConfig(script), 0);
            // A low turn count shows that the cancel or close of turn 2 ended the run.
            EXPECT_LT(hmtest::TurnsRun(), 10);
            EXPECT_EQ(hmtest::ReadBytes("Key.dat"), keys);
            EXPECT_EQ(hmtest::ReadBytes("Option.dat"), option);
            // The keys weren't edited, so writing them again would leave the same bytes and pass
            // the comparison above. Counting the calls catches that.
            EXPECT_EQ(platform::faults::CallCount("WriteWholeFile(Key.dat)"), 0);
        });
    }
}

// Arms one fault per run and expects the program to give up before its first turn.
TEST(ConfigWindow, StartUpFailuresEndTheProgramWithZero) {
    struct Case {
        const char* fault;
        std::int64_t result;
        int times;
        std::vector<std::string> boxes;
    };
    // The two DirectInput failures are reported in a box, while failures to register the class or
    // create a window or control end silently.
    const Case cases[] = {
        {"RegisterClassA", 1, 1, {}},
        {"CreateWindowExA", 1, 1, {}},
        {"DirectInput8Create", DIERR_GENERIC, 1, {"DirectInputオブジェクト作成失敗。"}},
        {"IDirectInput8::CreateDevice/keyboard", DIERR_GENERIC, 1, {"キーボードデバイス取得失敗。"}},
        {"CreateWindowExA/control", 1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        hmtest::RunInChild([&c] {
            // Has to come before RunConfig, since the calls that are to fail happen during
            // start-up.
            platform::faults::Arm(c.fault, c.result, c.times);
            hmtest::GameScript script;
            script.maxTurns = 5;
            // A normal close returns 0 too, so the turn count and the boxes below are what prove
            // that start-up failed.
            EXPECT_EQ(RunConfig(script), 0);
            EXPECT_EQ(hmtest::TurnsRun(), 0);
            EXPECT_EQ(hmtest::BoxTexts(), c.boxes);
        });
    }
}

TEST(ConfigWindow, AFailedGetMessageIsReportedAndEndsTheLoop) {
    hmtest::RunInChild([] {
        hmtest::GameScript script;
        script.onTurn = [](int turn) {
            if (turn == 1) {
                // GetMessageA returns -1 for an error, as opposed to 0 for WM_QUIT. A loop that
                // tested only for nonzero would carry on. Arming on turn 1 lets start-up and the
                // first turn pass undisturbed.
                platform::faults::Arm("GetMessageA", -1, 1);
                // WM_NULL asks for nothing, but gives the loop a message to fetch, and so a call
                // that meets the fault.
                PostMessageA(Window(), WM_NULL, 0, 0);
            }
        };
        RunConfig(script);
        EXPECT_EQ(hmtest::BoxTexts(), (std::vector<std::string>{"メッセージ取得失敗"}));
        const auto boxes = platform::headless::MessageBoxes();
        // Stops the test here unless there is exactly one box, so that indexing it below is valid.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "ERROR!");
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
    });
}

}  // namespace
