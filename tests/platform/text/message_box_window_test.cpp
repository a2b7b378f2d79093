// The message-box window: its picture, and what closes it (on SDL's dummy
// video driver, so no display is needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/host/sdl_host.h"
#include "platform/text/font_face.h"
#include "platform/text/message_box_window.h"
#include "tests/support/only_these_fonts.h"
#include "tests/support/harness.h"

namespace {

using platform::sdl_host::MessageBoxClose;
using platform::text::MessageBoxPicture;

// Dark pixels (text ink) inside a rectangle of the picture.
int InkIn(const MessageBoxPicture& p, int x0, int y0, int x1, int y1) {
    int ink = 0;
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x)
            if ((p.pixels[static_cast<std::size_t>(y) * p.width + x] & 0xFF) < 0x60) ++ink;
    return ink;
}

TEST(MessageBoxPictureTest, JapaneseTextIsDrawnBetweenCaptionAndButton) {
    MessageBoxPicture picture;
    ASSERT_TRUE(platform::text::PaintMessageBox("ERROR!", "キーボードデバイス取得失敗。", MB_OK | MB_ICONERROR, picture));
    ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(picture.width) * picture.height);
    EXPECT_GE(picture.width, 280);
    EXPECT_GT(picture.button.right, picture.button.left);
    EXPECT_LE(picture.button.bottom, picture.height);
    // 14 full-width characters of ink in the body.
    EXPECT_GT(InkIn(picture, 0, 28, picture.width, picture.button.top), 14 * 10);

    MessageBoxPicture empty;
    ASSERT_TRUE(platform::text::PaintMessageBox("ERROR!", "", MB_OK, empty));
    EXPECT_EQ(InkIn(empty, 0, 28, empty.width, empty.button.top), 0);
}

// The icon of each kind of box: a disc of its colour left of the text, the
// same for a question and an information box but for their signs, and none
// for a box of no kind (its text moves left into the icon's place).
TEST(MessageBoxPictureTest, EachKindOfBoxShowsItsOwnIcon) {
    const struct {
        UINT type;
        std::uint32_t disc;  // 0: no icon
    } kinds[] = {{MB_ICONERROR, 0xFFD03030}, {MB_ICONQUESTION, 0xFF3060C0}, {MB_ICONWARNING, 0xFFE0A020},
                 {MB_ICONINFORMATION, 0xFF3060C0}, {0, 0}};
    // The icon's square: 32 pixels, the padding in from the left and below
    // the caption bar.
    constexpr int kLeft = 16, kTop = 28 + 16, kSize = 32;
    std::vector<std::vector<std::uint32_t>> icons;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.type);
        MessageBoxPicture p;
        ASSERT_TRUE(platform::text::PaintMessageBox("ERROR!", "テスト", MB_OK | k.type, p));
        std::vector<std::uint32_t> icon;
        for (int y = kTop; y < kTop + kSize; ++y)
            for (int x = kLeft; x < kLeft + kSize; ++x) icon.push_back(p.pixels[static_cast<std::size_t>(y) * p.width + x]);
        EXPECT_EQ(icon[static_cast<std::size_t>(kSize / 2) * kSize + 2], k.disc ? k.disc : 0xFFF0F0F0u)
            << "the disc's left edge";
        for (const auto& other : icons) EXPECT_NE(icon, other) << "two kinds show the same icon";
        if (k.disc) icons.push_back(icon);
        else EXPECT_GT(InkIn(p, kLeft, kTop, kLeft + kSize, kTop + kSize), 0) << "the text in the icon's place";
    }
}

TEST(MessageBoxPictureTest, LongTextsWrapAndStayBounded) {
    std::string line;
    for (int i = 0; i < 300; ++i) line += "テキスト";
    std::string many;
    for (int i = 0; i < 500; ++i) many += "行\n";
    for (const std::string& text : {line, many, std::string("\t\t\t\xFF\xFE broken")}) {
        MessageBoxPicture picture;
        ASSERT_TRUE(platform::text::PaintMessageBox(nullptr, text.c_str(), MB_OK, picture));
        EXPECT_LE(picture.width, 640);
        EXPECT_LE(picture.height, 800);
    }
    // Cut after its thirtieth line: a line more makes the box no taller.
    const auto height = [](int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i) text += "行\n";
        text.pop_back();
        MessageBoxPicture picture;
        EXPECT_TRUE(platform::text::PaintMessageBox(nullptr, text.c_str(), MB_OK, picture));
        return picture.height;
    };
    EXPECT_LT(height(29), height(30));
    EXPECT_EQ(height(30), height(31));
}

// Without the stock font the box is painted in the best Japanese font;
// without any font for Japanese there is no picture, and no window opens:
// the box is left to the fallback.
TEST(MessageBoxPictureTest, WithoutTheStockFontAnotherJapaneseFontOrNoPicture) {
    const std::string proportional = texttest::InstalledFile("IPAPGothic");
    const std::string latin = texttest::InstalledFile("DejaVu Sans");
    if (proportional.empty() || latin.empty()) GTEST_SKIP() << "fonts-ipafont-gothic and fonts-dejavu-core are needed";
    for (const bool japanese : {true, false}) {
        SCOPED_TRACE(japanese ? "another Japanese font" : "no font for Japanese");
        hmtest::RunInChild([&] {
            texttest::OnlyTheseFonts fonts({japanese ? proportional : latin});
            fonts.Use();
            MessageBoxPicture picture;
            const bool painted = platform::text::PaintMessageBox("ERROR!", "失敗", MB_OK, picture);
            EXPECT_EQ(painted, japanese);
            if (painted) {
                EXPECT_GT(InkIn(picture, 0, 28, picture.width, picture.button.top), 2 * 10);
                return;
            }
            EXPECT_EQ(platform::sdl_host::RunMessageBoxWindow("ERROR!", "失敗", MB_OK), MessageBoxClose::NoWindow);
        });
    }
}

// Runs the window on the dummy driver; the script's events are pushed once
// it is open and takes input, followed by a close of the window itself, so
// a script that fails to close the box ends it as WindowClosed instead of
// leaving it open.
class MessageBoxWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SelectBackend(platform::BackendKind::Headless);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        platform::sdl_host::SetMessageBoxOpenedHook([this](std::uint32_t id) {
            ++opened;
            for (SDL_Event e : script) {
                if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) e.button.windowID = id;
                SDL_PushEvent(&e);
            }
            SDL_Event close{};
            close.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            close.window.windowID = id;
            SDL_PushEvent(&close);
        });
    }
    void TearDown() override {
        platform::sdl_host::SetMessageBoxOpenedHook(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    static constexpr const char* kCaption = "ERROR!";

    MessageBoxClose Run() {
        const MessageBoxClose how = platform::sdl_host::RunMessageBoxWindow(kCaption, "テスト", MB_OK | MB_ICONERROR);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        return how;
    }
    static SDL_Event Key(SDL_Keycode key, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat;
        e.key.keysym.sym = key;
        return e;
    }
    static SDL_Event Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    std::vector<SDL_Event> script;
    int opened = 0;
};

TEST_F(MessageBoxWindowTest, EnterSpaceAndEscapeCloseIt) {
    for (SDL_Keycode key : {SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE, SDLK_ESCAPE}) {
        // A held key's repeats and other keys do not close it.
        script = {Key(key, true), Key(SDLK_a), Key(key)};
        EXPECT_EQ(Run(), MessageBoxClose::Key) << SDL_GetKeyName(key);
    }
}

TEST_F(MessageBoxWindowTest, AClickOnTheButtonClosesIt) {
    MessageBoxPicture picture;
    ASSERT_TRUE(platform::text::PaintMessageBox(kCaption, "テスト", MB_OK | MB_ICONERROR, picture));
    const int bx = (picture.button.left + picture.button.right) / 2;
    const int by = (picture.button.top + picture.button.bottom) / 2;
    // A click beside the button, and a press that leaves the button, do nothing.
    script = {Mouse(SDL_MOUSEBUTTONDOWN, 2, 40), Mouse(SDL_MOUSEBUTTONUP, 2, 40), Mouse(SDL_MOUSEBUTTONDOWN, bx, by),
              Mouse(SDL_MOUSEBUTTONUP, 1, 1),    Mouse(SDL_MOUSEBUTTONDOWN, bx, by), Mouse(SDL_MOUSEBUTTONUP, bx, by)};
    EXPECT_EQ(Run(), MessageBoxClose::Button);
}

TEST_F(MessageBoxWindowTest, AQuitClosesItAndIsHandedBack) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    script = {quit};
    EXPECT_EQ(platform::sdl_host::RunMessageBoxWindow(kCaption, "テスト", MB_OK), MessageBoxClose::Quit);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);
}

TEST_F(MessageBoxWindowTest, ItsOwnCloseButtonClosesIt) {
    script = {Key(SDLK_a)};
    EXPECT_EQ(Run(), MessageBoxClose::WindowClosed);
    EXPECT_EQ(opened, 1);
}

}  // namespace
