/*
 * Checks the DirectInput 8 interfaces against scripted keys and pads, and the conversions of SDL
 * axis values and scancodes that need no device. Input is set through platform::headless and read
 * back through GetDeviceState, so a test covers the path between the two. The fixture resets the
 * headless state and creates the interface; the tests then follow the order the devices need:
 * enumerate, create, set the data format, acquire, read. Failures come either from the scripted
 * state, such as an unplugged pad, or from a fault armed by name. Devices belong to the test that
 * made them, and it releases them before the fixture releases the interface.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/core/dinput.h"
#include "platform/core/faults.h"
#include "platform/core/headless.h"
#include "platform/host/sdl_host.h"
#include "tests/support/harness.h"

namespace {

// SDL's values run from -32768 to 32767, one fewer above zero than below, while the range here may
// end at 32768. Zero must stay 0 and 32767 must still reach 32768, so the upper half is stretched
// by one: 1 stays 1, but 32766 already gives 32767. A range of one value gives that value for any
// input.
TEST(DirectInputAxis, SdlEndsReachTheRangeEndsExactly) {
    const struct {
        int sdl;
        LONG lo, hi, expected;
    } cases[] = {
        {-32768, -32768, 32768, -32768}, {32767, -32768, 32768, 32768}, {0, -32768, 32768, 0},
        {-32767, -32768, 32768, -32767}, {32766, -32768, 32768, 32767}, {1, -32768, 32768, 1},
        {-32768, 0, 65535, 0},           {32767, 0, 65535, 65535},      {-32768, -100, 100, -100},
        {32767, -100, 100, 100},         {0, -100, 100, 0},             {5, 10, 10, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::sdl_host::ScaleAxis(c.sdl, c.lo, c.hi), c.expected) << c.sdl << " in " << c.lo << ".." << c.hi;
}

// The pairs are spelled out because the two numberings follow no common rule. An unknown scancode
// gives 0, which stands for no key. Return and the keypad's Enter must stay apart, since only the
// former is held back with Alt.
TEST(DirectInputKeys, ScancodesMapToTheirKeyCodes) {
    const struct {
        int scancode;
        BYTE code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, DIK_ESCAPE}, {SDL_SCANCODE_RETURN, DIK_RETURN}, {SDL_SCANCODE_Z, DIK_Z},
        {SDL_SCANCODE_B, DIK_B},           {SDL_SCANCODE_UP, DIK_UP},         {SDL_SCANCODE_DOWN, DIK_DOWN},
        {SDL_SCANCODE_LEFT, DIK_LEFT},     {SDL_SCANCODE_RIGHT, DIK_RIGHT},   {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
        {SDL_SCANCODE_RCTRL, DIK_RCONTROL}, {SDL_SCANCODE_RALT, DIK_RMENU},   {SDL_SCANCODE_F12, DIK_F12},
        {SDL_SCANCODE_KP_0, DIK_NUMPAD0},  {SDL_SCANCODE_DELETE, DIK_DELETE}, {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},
        {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT}, {SDL_SCANCODE_UNKNOWN, 0},
        // Modifiers and the keys beside the main block.
        {SDL_SCANCODE_LSHIFT, DIK_LSHIFT}, {SDL_SCANCODE_RSHIFT, DIK_RSHIFT}, {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
        {SDL_SCANCODE_LALT, DIK_LMENU},    {SDL_SCANCODE_LGUI, DIK_LWIN},     {SDL_SCANCODE_RGUI, DIK_RWIN},
        {SDL_SCANCODE_APPLICATION, DIK_APPS}, {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL}, {SDL_SCANCODE_GRAVE, DIK_GRAVE},
        {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102}, {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
        {SDL_SCANCODE_PAUSE, DIK_PAUSE},   {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK}, {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
        {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY}, {SDL_SCANCODE_PAGEUP, DIK_PRIOR}, {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
        // The Japanese keyboard's own keys.
        {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1}, {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA},
        {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT}, {SDL_SCANCODE_F13, DIK_F13}, {SDL_SCANCODE_F15, DIK_F15},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::sdl_host::KeyCodeOfScancode(c.scancode), c.code) << c.scancode;
}

TEST(DirectInputKeys, EveryOrdinaryKeyHasItsOwnCode) {
    // Letters, digits, function keys, the keypad and the arrows: no two share
    // a code and none is left out.
    std::set<int> codes;
    int mapped = 0;
    // SDL numbers these scancodes without gaps, so a plain count from A to the keypad's period
    // visits each of them.
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_KP_PERIOD; ++sc) {
        BYTE code = platform::sdl_host::KeyCodeOfScancode(sc);
        // It shares a code with another key; counted, it would make the set smaller than mapped
        // and fail the comparison at the end.
        if (sc == SDL_SCANCODE_NONUSHASH) continue;  // the same key as backslash
        ASSERT_NE(code, 0) << "scancode " << sc;
        codes.insert(code);
        ++mapped;
    }
    // A set keeps equal codes once, so the sizes agree only when no two keys share one.
    EXPECT_EQ(static_cast<int>(codes.size()), mapped);
}

class DirectInputTest : public ::testing::Test {
protected:
    // The reset must come before the interface is made, so that it starts without keys, pads or
    // faults of an earlier test.
    void SetUp() override {
        hmtest::ResetHeadless();
        void* out = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr), DI_OK);
        di = static_cast<IDirectInput8A*>(out);
    }
    void TearDown() override {
        // Null when SetUp failed to create it, because TearDown runs even then. The release comes
        // before the headless state is reset.
        if (di) di->Release();
        platform::headless::ResetAll();
    }
    // The pads' instances, in enumeration order.
    std::vector<GUID> Pads() {
        std::vector<GUID> found;
        // The callback is a plain function pointer, so the lambda captures nothing and gets the
        // vector through the context pointer.
        auto collect = [](const DIDEVICEINSTANCEA* d, LPVOID ctx) -> BOOL {
            static_cast<std::vector<GUID>*>(ctx)->push_back(d->guidInstance);
            return DIENUM_CONTINUE;
        };
        EXPECT_EQ(di->EnumDevices(DI8DEVCLASS_GAMECTRL, collect, &found, DIEDFL_ATTACHEDONLY), DI_OK);
        return found;
    }
    // Gives back a keyboard with its format set but not acquired: the caller acquires it when the
    // test needs that, and releases it.
    IDirectInputDevice8A* Keyboard() {
        IDirectInputDevice8A* k = nullptr;
        EXPECT_EQ(di->CreateDevice(GUID_SysKeyboard, &k, nullptr), DI_OK);
        EXPECT_EQ(k->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        return k;
    }
    IDirectInput8A* di = nullptr;
};

TEST_F(DirectInputTest, UnacquiredDevicesFailAndKeepTheDestination) {
    IDirectInputDevice8A* k = Keyboard();
    platform::headless::SetKey(DIK_Z, true);
    BYTE state[256];
    // Filled with a value that is neither up (0) nor down (0x80), so a failed read that touched
    // the buffer would show.
    std::memset(state, 0x11, sizeof state);
    EXPECT_EQ(k->GetDeviceState(256, state), DIERR_NOTACQUIRED);
    EXPECT_EQ(state[DIK_Z], 0x11);
    EXPECT_EQ(k->Acquire(), DI_OK);
    EXPECT_TRUE(platform::headless::KeyboardAcquired());
    EXPECT_EQ(k->GetDeviceState(256, state), DI_OK);
    // The key was set before the keyboard was acquired and still reads down: acquiring does not
    // drop what is held. Z and X both replace the filler, so the read writes the keys that are up
    // as well.
    EXPECT_EQ(state[DIK_Z], 0x80);
    EXPECT_EQ(state[DIK_X], 0);
    // 80 bytes is the size of a DIJOYSTATE, whereas the keyboard's format takes 256.
    EXPECT_EQ(k->GetDeviceState(80, state), DIERR_INVALIDPARAM) << "the size of another format";
    EXPECT_EQ(k->Unacquire(), DI_OK);
    EXPECT_FALSE(platform::headless::KeyboardAcquired());
    k->Release();
}

TEST_F(DirectInputTest, PadsAreEnumeratedInOrderAndTakeAnAxisRange) {
    platform::headless::SetPadCount(3);
    const std::vector<GUID> found = Pads();
    ASSERT_EQ(found.size(), 3u);
    IDirectInputDevice8A* pad = nullptr;
    // The third pad on purpose: the headless calls below address it as index 2, which ties the
    // order of enumeration to the scripted numbering.
    ASSERT_EQ(di->CreateDevice(found[2], &pad, nullptr), DI_OK);
    ASSERT_EQ(pad->SetDataFormat(&c_dfDIJoystick), DI_OK);
    int axes = 0;
    // Counts each object it is given and goes on only while they are axes, so the filter passed to
    // EnumObjects is tested together with the count.
    auto count = [](const DIDEVICEOBJECTINSTANCEA* o, LPVOID ctx) -> BOOL {
        ++*static_cast<int*>(ctx);
        return (o->dwType & DIDFT_AXIS) ? DIENUM_CONTINUE : DIENUM_STOP;
    };
    ASSERT_EQ(pad->EnumObjects(count, &axes, DIDFT_AXIS), DI_OK);
    EXPECT_EQ(axes, 2);
    DIPROPRANGE range{};
    // The header holds its two sizes, then the object, then how the object is named. Here it is
    // named by id, as absolute axis number 1, which is the Y axis.
    range.diph = {sizeof range, sizeof range.diph, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(1), DIPH_BYID};
    range.lMin = -32768;
    range.lMax = 32768;
    ASSERT_EQ(pad->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    LONG lo = 0, hi = 0;
    ASSERT_TRUE(platform::headless::PadAxisRange(2, 1, &lo, &hi));
    EXPECT_EQ(lo, -32768);
    EXPECT_EQ(hi, 32768);

    // Starts from a pad at rest and changes two things, so that the values read back can only come
    // from here. Y is at the very end of the range just set and must arrive unchanged.
    DIJOYSTATE s = platform::headless::CentredPadState();
    s.lY = 32768;
    s.rgbButtons[4] = 0x80;
    platform::headless::SetPadState(2, s);
    ASSERT_EQ(pad->Acquire(), DI_OK);
    DIJOYSTATE got{};
    ASSERT_EQ(pad->GetDeviceState(sizeof got, &got), DI_OK);
    EXPECT_EQ(got.lY, 32768);
    EXPECT_EQ(got.rgbButtons[4], 0x80);
    // Ten further on in Data1 lies past the three attached pads, so the id belongs to none of
    // them.
    GUID unknown = found[2];
    unknown.Data1 += 10;
    IDirectInputDevice8A* none = nullptr;
    EXPECT_EQ(di->CreateDevice(unknown, &none, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(none, nullptr);
    pad->Release();
}

// A range is set on an axis the pad has, by its id or its offset, and only
// when it holds more than one value.
TEST_F(DirectInputTest, AxisRangesAreSetOnlyOnAxesThePadHas) {
    platform::headless::SetPadCount(1);
    const std::vector<GUID> found = Pads();
    ASSERT_EQ(found.size(), 1u);
    IDirectInputDevice8A* pad = nullptr;
    ASSERT_EQ(di->CreateDevice(found[0], &pad, nullptr), DI_OK);
    // The Win32 error "file not found" in HRESULT form, which DirectInput uses for an object that
    // a device lacks.
    constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070002u);
    // By offset, an axis is named by its place in DIJOYSTATE: lX at 0, lY at 4, lZ at 8. So 4 sets
    // axis 1, 8 names an axis this pad lacks, and 2 falls inside lX and names none. 5 to 5 holds a
    // single value and is refused; 5 to 6 is the narrowest range taken.
    const struct {
        DWORD how, object;
        LONG lo, hi;
        HRESULT result;
        int axis;  // the axis whose range it sets, or -1
    } cases[] = {
        {DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(1), -100, 100, DI_OK, 1},
        {DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(2), -100, 100, kNotFound, -1},  // a pad of two axes
        {DIPH_BYOFFSET, 4, -200, 200, DI_OK, 1},
        {DIPH_BYOFFSET, 8, -200, 200, kNotFound, -1},
        {DIPH_BYOFFSET, 2, -200, 200, kNotFound, -1},
        {DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0), 5, 5, DIERR_INVALIDPARAM, -1},
        {DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0), 5, 6, DI_OK, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.how) + " " + std::to_string(c.object) + ": " + std::to_string(c.lo) + ".." +
                     std::to_string(c.hi));
        // The cases share one pad and their ranges stay set, so the ranges to compare with are
        // read anew each time.
        LONG before[2][2];
        for (int a = 0; a < 2; ++a) ASSERT_TRUE(platform::headless::PadAxisRange(0, a, &before[a][0], &before[a][1]));
        DIPROPRANGE range{};
        range.diph = {sizeof range, sizeof range.diph, c.object, c.how};
        range.lMin = c.lo;
        range.lMax = c.hi;
        EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &range.diph), c.result);
        // Both axes are checked after each call: a range that was set must not touch the other
        // axis, and a refused one must change neither.
        for (int a = 0; a < 2; ++a) {
            LONG lo = 0, hi = 0;
            ASSERT_TRUE(platform::headless::PadAxisRange(0, a, &lo, &hi));
            EXPECT_EQ(lo, a == c.axis ? c.lo : before[a][0]) << "axis " << a;
            EXPECT_EQ(hi, a == c.axis ? c.hi : before[a][1]) << "axis " << a;
        }
    }
    pad->Release();
}

// A pad unplugged is lost: it reads nothing and cannot be acquired until it
// is back, and then it is acquired again before it reads.  A pad past the
// last one attached cannot be made.
TEST_F(DirectInputTest, AnUnpluggedPadIsLostUntilItIsBackAndAcquiredAgain) {
    platform::headless::SetPadCount(2);
    const std::vector<GUID> found = Pads();
    ASSERT_EQ(found.size(), 2u);
    GUID third = found[1];
    // The first two ids give the step between neighbouring pads, and one more step gives the id
    // that a third pad would have.
    third.Data1 += found[1].Data1 - found[0].Data1;
    IDirectInputDevice8A* none = nullptr;
    EXPECT_EQ(di->CreateDevice(third, &none, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(none, nullptr);

    IDirectInputDevice8A* pad = nullptr;
    ASSERT_EQ(di->CreateDevice(found[1], &pad, nullptr), DI_OK);
    ASSERT_EQ(pad->SetDataFormat(&c_dfDIJoystick), DI_OK);
    DIJOYSTATE s = platform::headless::CentredPadState();
    s.rgbButtons[3] = 0x80;
    platform::headless::SetPadState(1, s);
    ASSERT_EQ(pad->Acquire(), DI_OK);
    DIJOYSTATE got{};
    ASSERT_EQ(pad->GetDeviceState(sizeof got, &got), DI_OK);
    EXPECT_EQ(got.rgbButtons[3], 0x80);

    platform::headless::SetPadAttached(1, false);
    // While the pad is away the error is DIERR_INPUTLOST, for reading and acquiring alike. Once it
    // is back, reading gives DIERR_NOTACQUIRED instead, because losing the pad also ended its
    // acquisition.
    EXPECT_EQ(pad->GetDeviceState(sizeof got, &got), DIERR_INPUTLOST);
    EXPECT_FALSE(platform::headless::PadAcquired(1));
    EXPECT_EQ(pad->Acquire(), DIERR_INPUTLOST);
    EXPECT_FALSE(platform::headless::PadAcquired(1));
    platform::headless::SetPadAttached(1, true);
    EXPECT_EQ(pad->GetDeviceState(sizeof got, &got), DIERR_NOTACQUIRED);
    EXPECT_EQ(pad->Acquire(), DI_OK);
    platform::headless::SetPadState(1, s);
    // Emptied so that the button found below comes from this read and is not left over from the
    // one before the pad was unplugged.
    got = DIJOYSTATE{};
    EXPECT_EQ(pad->GetDeviceState(sizeof got, &got), DI_OK);
    EXPECT_EQ(got.rgbButtons[3], 0x80);
    pad->Release();
}

// An enumeration the caller stops ends there: after the keyboard, no pad.
TEST_F(DirectInputTest, AnEnumerationStoppedAtTheKeyboardListsNoPad) {
    platform::headless::SetPadCount(2);
    for (BOOL answer : {DIENUM_STOP, DIENUM_CONTINUE}) {
        int seen = 0;
        // Carries both the answer to give and the counter, as the callback has just one context
        // pointer.
        struct Context {
            BOOL answer;
            int* seen;
        } context{answer, &seen};
        auto count = [](const DIDEVICEINSTANCEA*, LPVOID ctx) -> BOOL {
            auto* c = static_cast<Context*>(ctx);
            ++*c->seen;
            return c->answer;
        };
        ASSERT_EQ(di->EnumDevices(DI8DEVCLASS_ALL, count, &context, DIEDFL_ATTACHEDONLY), DI_OK);
        // Stopped at once it has seen the keyboard alone; otherwise the keyboard and the two pads,
        // 1 + 2 = 3. Stopping is no error: the call returns DI_OK both times.
        EXPECT_EQ(seen, answer == DIENUM_STOP ? 1 : 3);
    }
}

TEST_F(DirectInputTest, DeviceFaultsCanAimAtOneKind) {
    platform::headless::SetPadCount(1);
    IDirectInputDevice8A* k = Keyboard();
    k->Acquire();
    // The suffix limits the fault to pads, so the keyboard's read right after it must still
    // succeed.
    platform::faults::Arm("IDirectInputDevice8::GetDeviceState/pad", DIERR_INPUTLOST);
    BYTE state[256];
    EXPECT_EQ(k->GetDeviceState(256, state), DI_OK);
    // Without a suffix the fault meets the keyboard too. It is armed for one call, so the first
    // read fails and the second works again.
    platform::faults::Arm("IDirectInputDevice8::GetDeviceState", DIERR_INPUTLOST, 1);
    EXPECT_EQ(k->GetDeviceState(256, state), DIERR_INPUTLOST);
    EXPECT_EQ(k->GetDeviceState(256, state), DI_OK);
    k->Release();
}

TEST(DirectInputCreate, WrongInterfaceOrArmedFailure) {
    hmtest::ResetHeadless();
    // Starts as a pointer that is not null, so finding null afterwards proves that the failing
    // call cleared it.
    void* out = reinterpret_cast<void*>(1);
    // A valid id, but of a device and not of an interface, so it must be refused.
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, GUID_SysKeyboard, &out, nullptr), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    platform::faults::Arm("DirectInput8Create", E_FAIL, 1);
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr), E_FAIL);
    EXPECT_EQ(out, nullptr);
}

// Enter pressed while Alt is held is the window's (it switches the screen
// mode): the keyboard reads it up until it is released.  Any other key
// reads as it is with Alt, so that it can be bound and held with Alt.
TEST_F(DirectInputTest, OnlyEnterPressedWithAltIsKeptFromTheKeyboard) {
    // One reading of the keyboard. The steps of a case depend on each other, because how Enter
    // reads depends on whether Alt was down when Enter was pressed.
    struct Step {
        std::vector<int> held;
        std::vector<int> seen;  // the held keys the keyboard reads down
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the first case Enter goes down while Alt is held and reads up. It still reads up in the
    // third step, with Alt gone, since it was never released. The empty fourth step is that
    // release, so in the fifth Enter reads down. In the third case Enter was down first, and Alt
    // does not take it away.
    const Case cases[] = {
        {"Alt+Enter, then Enter again without Alt",
         {{{DIK_LMENU}, {DIK_LMENU}},
          {{DIK_LMENU, DIK_RETURN}, {DIK_LMENU}},
          {{DIK_RETURN}, {}},  // Alt let go first: still the system key's press
          {{}, {}},
          {{DIK_RETURN}, {DIK_RETURN}}}},
        {"the right Alt too", {{{DIK_RMENU, DIK_RETURN}, {DIK_RMENU}}}},
        {"Enter held before Alt stays down",
         {{{DIK_RETURN}, {DIK_RETURN}}, {{DIK_RETURN, DIK_LMENU}, {DIK_RETURN, DIK_LMENU}}}},
        {"other keys read with Alt",
         {{{DIK_LMENU, DIK_Z}, {DIK_LMENU, DIK_Z}},
          {{DIK_LMENU, DIK_Z, DIK_X, DIK_NUMPADENTER}, {DIK_LMENU, DIK_Z, DIK_X, DIK_NUMPADENTER}},
          {{DIK_Z}, {DIK_Z}}}},
    };
    for (const Case& c : cases) {
        // A new device for each case, with the keys cleared at its end, so that an Enter held back
        // in one case cannot carry over into the next.
        IDirectInputDevice8A* k = Keyboard();
        ASSERT_EQ(k->Acquire(), DI_OK);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // Each step states all the keys held, so the old ones are cleared first. Nothing is
            // read between clearing and setting, so a key held in two steps running must count as
            // one press that goes on.
            platform::headless::ClearKeyboard();
            for (int code : c.steps[i].held) platform::headless::SetKey(code, true);
            BYTE state[256];
            ASSERT_EQ(k->GetDeviceState(256, state), DI_OK);
            const std::vector<int>& seen = c.steps[i].seen;
            // Checks the held keys alone: each must read 0x80 if the step lists it as seen, and 0
            // if it is kept from the keyboard.
            for (int code : c.steps[i].held)
                EXPECT_EQ(state[code], std::find(seen.begin(), seen.end(), code) != seen.end() ? 0x80 : 0)
                    << c.name << ", step " << i << ", key " << code;
        }
        k->Release();
        platform::headless::ClearKeyboard();
    }
}

}  // namespace
