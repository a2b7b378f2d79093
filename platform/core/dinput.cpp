// DirectInput 8: the system keyboard and the game controllers.
#include "platform/core/dinput.h"

#include <SDL.h>

#include <array>
#include <optional>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/faults.h"
#include "platform/core/headless.h"
#include "platform/core/internal.h"
#include "platform/host/sdl_host.h"

const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Joystick = {0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_XAxis = {0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_YAxis = {0xA36D02E1, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_ZAxis = {0xA36D02E2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RxAxis = {0xA36D02F4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RyAxis = {0xA36D02F5, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RzAxis = {0xA36D02E3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID DIPROP_RANGE_ID = {0x484D0004, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 4}};

const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 1,
                                     sizeof(DIJOYSTATE), 0, nullptr};

namespace platform::input {

BYTE KeyCodeOfScancode(int sc) {
    switch (sc) {
    case SDL_SCANCODE_ESCAPE: return DIK_ESCAPE;
    case SDL_SCANCODE_1: return DIK_1;
    case SDL_SCANCODE_2: return DIK_2;
    case SDL_SCANCODE_3: return DIK_3;
    case SDL_SCANCODE_4: return DIK_4;
    case SDL_SCANCODE_5: return DIK_5;
    case SDL_SCANCODE_6: return DIK_6;
    case SDL_SCANCODE_7: return DIK_7;
    case SDL_SCANCODE_8: return DIK_8;
    case SDL_SCANCODE_9: return DIK_9;
    case SDL_SCANCODE_0: return DIK_0;
    case SDL_SCANCODE_MINUS: return DIK_MINUS;
    case SDL_SCANCODE_EQUALS: return DIK_EQUALS;
    case SDL_SCANCODE_BACKSPACE: return DIK_BACK;
    case SDL_SCANCODE_TAB: return DIK_TAB;
    case SDL_SCANCODE_Q: return DIK_Q;
    case SDL_SCANCODE_W: return DIK_W;
    case SDL_SCANCODE_E: return DIK_E;
    case SDL_SCANCODE_R: return DIK_R;
    case SDL_SCANCODE_T: return DIK_T;
    case SDL_SCANCODE_Y: return DIK_Y;
    case SDL_SCANCODE_U: return DIK_U;
    case SDL_SCANCODE_I: return DIK_I;
    case SDL_SCANCODE_O: return DIK_O;
    case SDL_SCANCODE_P: return DIK_P;
    case SDL_SCANCODE_LEFTBRACKET: return DIK_LBRACKET;
    case SDL_SCANCODE_RIGHTBRACKET: return DIK_RBRACKET;
    case SDL_SCANCODE_RETURN: return DIK_RETURN;
    case SDL_SCANCODE_LCTRL: return DIK_LCONTROL;
    case SDL_SCANCODE_A: return DIK_A;
    case SDL_SCANCODE_S: return DIK_S;
    case SDL_SCANCODE_D: return DIK_D;
    case SDL_SCANCODE_F: return DIK_F;
    case SDL_SCANCODE_G: return DIK_G;
    case SDL_SCANCODE_H: return DIK_H;
    case SDL_SCANCODE_J: return DIK_J;
    case SDL_SCANCODE_K: return DIK_K;
    case SDL_SCANCODE_L: return DIK_L;
    case SDL_SCANCODE_SEMICOLON: return DIK_SEMICOLON;
    case SDL_SCANCODE_APOSTROPHE: return DIK_APOSTROPHE;
    case SDL_SCANCODE_GRAVE: return DIK_GRAVE;
    case SDL_SCANCODE_LSHIFT: return DIK_LSHIFT;
    case SDL_SCANCODE_BACKSLASH: return DIK_BACKSLASH;
    case SDL_SCANCODE_NONUSHASH: return DIK_BACKSLASH;
    case SDL_SCANCODE_Z: return DIK_Z;
    case SDL_SCANCODE_X: return DIK_X;
    case SDL_SCANCODE_C: return DIK_C;
    case SDL_SCANCODE_V: return DIK_V;
    case SDL_SCANCODE_B: return DIK_B;
    case SDL_SCANCODE_N: return DIK_N;
    case SDL_SCANCODE_M: return DIK_M;
    case SDL_SCANCODE_COMMA: return DIK_COMMA;
    case SDL_SCANCODE_PERIOD: return DIK_PERIOD;
    case SDL_SCANCODE_SLASH: return DIK_SLASH;
    case SDL_SCANCODE_RSHIFT: return DIK_RSHIFT;
    case SDL_SCANCODE_KP_MULTIPLY: return DIK_MULTIPLY;
    case SDL_SCANCODE_LALT: return DIK_LMENU;
    case SDL_SCANCODE_SPACE: return DIK_SPACE;
    case SDL_SCANCODE_CAPSLOCK: return DIK_CAPITAL;
    case SDL_SCANCODE_F1: return DIK_F1;
    case SDL_SCANCODE_F2: return DIK_F2;
    case SDL_SCANCODE_F3: return DIK_F3;
    case SDL_SCANCODE_F4: return DIK_F4;
    case SDL_SCANCODE_F5: return DIK_F5;
    case SDL_SCANCODE_F6: return DIK_F6;
    case SDL_SCANCODE_F7: return DIK_F7;
    case SDL_SCANCODE_F8: return DIK_F8;
    case SDL_SCANCODE_F9: return DIK_F9;
    case SDL_SCANCODE_F10: return DIK_F10;
    case SDL_SCANCODE_NUMLOCKCLEAR: return DIK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return DIK_SCROLL;
    case SDL_SCANCODE_KP_7: return DIK_NUMPAD7;
    case SDL_SCANCODE_KP_8: return DIK_NUMPAD8;
    case SDL_SCANCODE_KP_9: return DIK_NUMPAD9;
    case SDL_SCANCODE_KP_MINUS: return DIK_SUBTRACT;
    case SDL_SCANCODE_KP_4: return DIK_NUMPAD4;
    case SDL_SCANCODE_KP_5: return DIK_NUMPAD5;
    case SDL_SCANCODE_KP_6: return DIK_NUMPAD6;
    case SDL_SCANCODE_KP_PLUS: return DIK_ADD;
    case SDL_SCANCODE_KP_1: return DIK_NUMPAD1;
    case SDL_SCANCODE_KP_2: return DIK_NUMPAD2;
    case SDL_SCANCODE_KP_3: return DIK_NUMPAD3;
    case SDL_SCANCODE_KP_0: return DIK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return DIK_DECIMAL;
    case SDL_SCANCODE_NONUSBACKSLASH: return DIK_OEM_102;
    case SDL_SCANCODE_F11: return DIK_F11;
    case SDL_SCANCODE_F12: return DIK_F12;
    case SDL_SCANCODE_F13: return DIK_F13;
    case SDL_SCANCODE_F14: return DIK_F14;
    case SDL_SCANCODE_F15: return DIK_F15;
    case SDL_SCANCODE_INTERNATIONAL2: return DIK_KANA;      // katakana / hiragana
    case SDL_SCANCODE_LANG3: return DIK_KANA;
    case SDL_SCANCODE_LANG4: return DIK_KANA;
    case SDL_SCANCODE_INTERNATIONAL1: return DIK_ABNT_C1;   // ro, "\_"
    case SDL_SCANCODE_INTERNATIONAL4: return DIK_CONVERT;   // henkan
    case SDL_SCANCODE_INTERNATIONAL5: return DIK_NOCONVERT; // muhenkan
    case SDL_SCANCODE_INTERNATIONAL3: return DIK_YEN;
    case SDL_SCANCODE_KP_COMMA: return DIK_NUMPADCOMMA;
    case SDL_SCANCODE_KP_EQUALS: return DIK_NUMPADEQUALS;
    case SDL_SCANCODE_AUDIOPREV: return DIK_PREVTRACK;
    case SDL_SCANCODE_STOP: return DIK_STOP;
    case SDL_SCANCODE_LANG5: return DIK_KANJI;
    case SDL_SCANCODE_AUDIONEXT: return DIK_NEXTTRACK;
    case SDL_SCANCODE_KP_ENTER: return DIK_NUMPADENTER;
    case SDL_SCANCODE_RCTRL: return DIK_RCONTROL;
    case SDL_SCANCODE_MUTE: return DIK_MUTE;
    case SDL_SCANCODE_AUDIOMUTE: return DIK_MUTE;
    case SDL_SCANCODE_CALCULATOR: return DIK_CALCULATOR;
    case SDL_SCANCODE_AUDIOPLAY: return DIK_PLAYPAUSE;
    case SDL_SCANCODE_AUDIOSTOP: return DIK_MEDIASTOP;
    case SDL_SCANCODE_VOLUMEDOWN: return DIK_VOLUMEDOWN;
    case SDL_SCANCODE_VOLUMEUP: return DIK_VOLUMEUP;
    case SDL_SCANCODE_AC_HOME: return DIK_WEBHOME;
    case SDL_SCANCODE_KP_DIVIDE: return DIK_DIVIDE;
    case SDL_SCANCODE_PRINTSCREEN: return DIK_SYSRQ;
    case SDL_SCANCODE_SYSREQ: return DIK_SYSRQ;
    case SDL_SCANCODE_RALT: return DIK_RMENU;
    case SDL_SCANCODE_PAUSE: return DIK_PAUSE;
    case SDL_SCANCODE_HOME: return DIK_HOME;
    case SDL_SCANCODE_UP: return DIK_UP;
    case SDL_SCANCODE_PAGEUP: return DIK_PRIOR;
    case SDL_SCANCODE_LEFT: return DIK_LEFT;
    case SDL_SCANCODE_RIGHT: return DIK_RIGHT;
    case SDL_SCANCODE_END: return DIK_END;
    case SDL_SCANCODE_DOWN: return DIK_DOWN;
    case SDL_SCANCODE_PAGEDOWN: return DIK_NEXT;
    case SDL_SCANCODE_INSERT: return DIK_INSERT;
    case SDL_SCANCODE_DELETE: return DIK_DELETE;
    case SDL_SCANCODE_LGUI: return DIK_LWIN;
    case SDL_SCANCODE_RGUI: return DIK_RWIN;
    case SDL_SCANCODE_APPLICATION: return DIK_APPS;
    case SDL_SCANCODE_POWER: return DIK_POWER;
    case SDL_SCANCODE_SLEEP: return DIK_SLEEP;
    case SDL_SCANCODE_AC_SEARCH: return DIK_WEBSEARCH;
    case SDL_SCANCODE_AC_BOOKMARKS: return DIK_WEBFAVORITES;
    case SDL_SCANCODE_AC_REFRESH: return DIK_WEBREFRESH;
    case SDL_SCANCODE_AC_STOP: return DIK_WEBSTOP;
    case SDL_SCANCODE_AC_FORWARD: return DIK_WEBFORWARD;
    case SDL_SCANCODE_AC_BACK: return DIK_WEBBACK;
    case SDL_SCANCODE_COMPUTER: return DIK_MYCOMPUTER;
    case SDL_SCANCODE_MAIL: return DIK_MAIL;
    case SDL_SCANCODE_MEDIASELECT: return DIK_MEDIASELECT;
    default: return 0;
    }
}

namespace {
// a / b rounded to the nearest integer, halves away from zero; b > 0.
long long RoundDiv(long long a, long long b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }
}  // namespace

LONG ScaleAxis(int sdlValue, LONG rangeMin, LONG rangeMax) {
    if (rangeMax <= rangeMin) return rangeMin;
    const long long lo = rangeMin, hi = rangeMax;
    long long v = sdlValue;
    if (v < -32768) v = -32768;
    if (v > 32767) v = 32767;
    // SDL's ends are -32768 and 32767: each half is mapped on its own, so
    // that both ends and the middle land exactly.
    const long long mid = lo + (hi - lo) / 2;
    const long long out = v < 0 ? mid + RoundDiv(v * (mid - lo), 32768) : mid + RoundDiv(v * (hi - mid), 32767);
    return static_cast<LONG>(out);
}

}  // namespace platform::input

namespace {

constexpr int kMaxHeadlessPads = 16;
constexpr int kHeadlessAxes = 2;
constexpr int kMaxAxes = 8;  // lX .. lRz, two sliders

bool Sdl() { return platform::CurrentBackend() == platform::BackendKind::Sdl; }

enum class Kind { Keyboard, Pad };

struct HeadlessInput {
    std::array<BYTE, 256> keys{};
    int padCount = 0;
    std::vector<DIJOYSTATE> pads;
};
HeadlessInput g_headless;

class Device;
Device* g_keyboard = nullptr;
Device* g_pads[kMaxHeadlessPads] = {};
std::atomic<bool> g_sdlJoystick{false};

const char* KindName(Kind kind) { return kind == Kind::Keyboard ? "/keyboard" : "/pad"; }

std::optional<std::int64_t> TakeDeviceFault(const char* method, Kind kind) {
    std::string name = std::string("IDirectInputDevice8::") + method;
    if (auto f = platform::faults::Take(name + KindName(kind))) return f;
    return platform::faults::Take(name);
}

// The pad number encoded in an enumerated pad's instance identifier.
GUID PadInstance(int index) {
    GUID g = GUID_Joystick;
    g.Data1 = 0x484D5000u + static_cast<std::uint32_t>(index);
    return g;
}
int PadIndexOf(const GUID& g) {
    GUID base = GUID_Joystick;
    base.Data1 = g.Data1;
    if (!(base == g)) return -1;
    if (g.Data1 < 0x484D5000u || g.Data1 >= 0x484D5000u + 256u) return -1;
    return static_cast<int>(g.Data1 - 0x484D5000u);
}

int AttachedPads() {
    if (!Sdl()) return g_headless.padCount;
    if (!g_sdlJoystick.load()) return 0;
    int n = SDL_NumJoysticks();
    return n < 0 ? 0 : n;
}

DWORD HatToPov(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

class Device : public IDirectInputDevice8A {
public:
    Device(Kind kind, int padIndex, SDL_Joystick* joystick) : kind_(kind), pad_(padIndex), joystick_(joystick) {
        for (int i = 0; i < kMaxAxes; ++i) {
            rangeMin_[i] = 0;
            rangeMax_[i] = 65535;
        }
        if (kind_ == Kind::Keyboard) g_keyboard = this;
        else if (pad_ >= 0 && pad_ < kMaxHeadlessPads) g_pads[pad_] = this;
    }
    ~Device() override {
        if (g_keyboard == this) g_keyboard = nullptr;
        if (kind_ == Kind::Pad && pad_ >= 0 && pad_ < kMaxHeadlessPads && g_pads[pad_] == this) g_pads[pad_] = nullptr;
        if (joystick_) SDL_JoystickClose(joystick_);
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (auto f = TakeDeviceFault("SetDataFormat", kind_)) return static_cast<HRESULT>(*f);
        if (!format) return DIERR_INVALIDPARAM;
        const DWORD wanted = kind_ == Kind::Keyboard ? 256u : static_cast<DWORD>(sizeof(DIJOYSTATE));
        if (format->dwDataSize != wanted) return DIERR_INVALIDPARAM;
        format_ = format;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
        if (auto f = TakeDeviceFault("SetCooperativeLevel", kind_)) return static_cast<HRESULT>(*f);
        const bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
        const bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
        if (exclusive == nonExclusive || fore == back) return DIERR_INVALIDPARAM;
        return DI_OK;
    }

    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID context, DWORD flags) override {
        if (auto f = TakeDeviceFault("EnumObjects", kind_)) return static_cast<HRESULT>(*f);
        if (!callback) return DIERR_INVALIDPARAM;
        if (kind_ != Kind::Pad) return DI_OK;
        const bool axes = flags == DIDFT_ALL || (flags & DIDFT_AXIS) != 0;
        if (!axes) return DI_OK;
        static const GUID* const kAxisGuids[kMaxAxes] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis, &GUID_RxAxis,
                                                         &GUID_RyAxis, &GUID_RzAxis, &GUID_ZAxis, &GUID_ZAxis};
        static const char* const kAxisNames[kMaxAxes] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                                         "Y Rotation", "Z Rotation", "Slider", "Slider"};
        for (int i = 0; i < AxisCount(); ++i) {
            DIDEVICEOBJECTINSTANCEA object{};
            object.dwSize = sizeof object;
            object.guidType = *kAxisGuids[i];
            object.dwOfs = static_cast<DWORD>(i * sizeof(LONG));
            object.dwType = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i));
            std::snprintf(object.tszName, sizeof object.tszName, "%s", kAxisNames[i]);
            if (callback(&object, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

    HRESULT SetProperty(REFDIPROP property, const DIPROPHEADER* header) override {
        if (auto f = TakeDeviceFault("SetProperty", kind_)) return static_cast<HRESULT>(*f);
        if (property != DIPROP_RANGE || !header) return DIERR_INVALIDPARAM;
        if (header->dwSize != sizeof(DIPROPRANGE) || header->dwHeaderSize != sizeof(DIPROPHEADER))
            return DIERR_INVALIDPARAM;
        if (kind_ != Kind::Pad) return DIERR_INVALIDPARAM;
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
        if (header->dwHow == DIPH_DEVICE) {
            for (int i = 0; i < kMaxAxes; ++i) SetRange(i, range->lMin, range->lMax);
            return DI_OK;
        }
        int axis = -1;
        if (header->dwHow == DIPH_BYID && (header->dwObj & DIDFT_AXIS))
            axis = static_cast<int>(DIDFT_GETINSTANCE(header->dwObj));
        else if (header->dwHow == DIPH_BYOFFSET && header->dwObj % sizeof(LONG) == 0)
            axis = static_cast<int>(header->dwObj / sizeof(LONG));
        if (axis < 0 || axis >= AxisCount()) return static_cast<HRESULT>(0x80070002u);  // not found
        SetRange(axis, range->lMin, range->lMax);
        return DI_OK;
    }

    HRESULT Acquire() override {
        if (auto f = TakeDeviceFault("Acquire", kind_)) return static_cast<HRESULT>(*f);
        if (!format_) return DIERR_INVALIDPARAM;
        if (kind_ == Kind::Pad && joystick_ && !SDL_JoystickGetAttached(joystick_)) return DIERR_INPUTLOST;
        if (acquired_) return DI_NOEFFECT;
        acquired_ = true;
        return DI_OK;
    }

    HRESULT Unacquire() override {
        if (auto f = TakeDeviceFault("Unacquire", kind_)) return static_cast<HRESULT>(*f);
        if (!acquired_) return DI_NOEFFECT;
        acquired_ = false;
        return DI_OK;
    }

    HRESULT Poll() override {
        if (auto f = TakeDeviceFault("Poll", kind_)) return static_cast<HRESULT>(*f);
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (kind_ == Kind::Keyboard) return DI_NOEFFECT;
        if (joystick_) SDL_JoystickUpdate();
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, LPVOID data) override {
        if (auto f = TakeDeviceFault("GetDeviceState", kind_)) return static_cast<HRESULT>(*f);
        if (!data) return E_POINTER;
        if (!format_) return DIERR_NOTINITIALIZED;
        if (size != format_->dwDataSize) return DIERR_INVALIDPARAM;
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (kind_ == Kind::Keyboard) return ReadKeyboard(static_cast<BYTE*>(data));
        return ReadPad(static_cast<DIJOYSTATE*>(data));
    }

    bool acquired() const { return acquired_; }
    bool range(int axis, LONG* lo, LONG* hi) const {
        if (axis < 0 || axis >= kMaxAxes) return false;
        if (lo) *lo = rangeMin_[axis];
        if (hi) *hi = rangeMax_[axis];
        return true;
    }

private:
    int AxisCount() const {
        if (!joystick_) return kHeadlessAxes;
        int n = SDL_JoystickNumAxes(joystick_);
        return n < 0 ? 0 : (n > kMaxAxes ? kMaxAxes : n);
    }
    void SetRange(int axis, LONG lo, LONG hi) {
        rangeMin_[axis] = lo;
        rangeMax_[axis] = hi;
    }

    HRESULT ReadKeyboard(BYTE* out) {
        if (!Sdl()) {
            std::memcpy(out, g_headless.keys.data(), 256);
            return DI_OK;
        }
        SDL_PumpEvents();
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        std::memset(out, 0, 256);
        for (int sc = 0; keys && sc < count; ++sc)
            if (keys[sc])
                if (BYTE code = platform::input::KeyCodeOfScancode(sc)) out[code] = 0x80;
        return DI_OK;
    }

    HRESULT ReadPad(DIJOYSTATE* out) {
        if (!joystick_) {
            if (pad_ < 0 || pad_ >= static_cast<int>(g_headless.pads.size())) return DIERR_INPUTLOST;
            *out = g_headless.pads[static_cast<std::size_t>(pad_)];
            return DI_OK;
        }
        if (!SDL_JoystickGetAttached(joystick_)) return DIERR_INPUTLOST;
        DIJOYSTATE s{};
        LONG* axes[kMaxAxes] = {&s.lX, &s.lY, &s.lZ, &s.lRx, &s.lRy, &s.lRz, &s.rglSlider[0], &s.rglSlider[1]};
        for (int i = 0; i < AxisCount(); ++i)
            *axes[i] = platform::input::ScaleAxis(SDL_JoystickGetAxis(joystick_, i), rangeMin_[i], rangeMax_[i]);
        int hats = SDL_JoystickNumHats(joystick_);
        for (int i = 0; i < 4; ++i) s.rgdwPOV[i] = i < hats ? HatToPov(SDL_JoystickGetHat(joystick_, i)) : 0xFFFFFFFFu;
        int buttons = SDL_JoystickNumButtons(joystick_);
        for (int i = 0; i < 32 && i < buttons; ++i) s.rgbButtons[i] = SDL_JoystickGetButton(joystick_, i) ? 0x80 : 0;
        *out = s;
        return DI_OK;
    }

    Kind kind_;
    int pad_;
    SDL_Joystick* joystick_;
    const DIDATAFORMAT* format_ = nullptr;
    bool acquired_ = false;
    LONG rangeMin_[kMaxAxes];
    LONG rangeMax_[kMaxAxes];
};

class DirectInput : public IDirectInput8A {
public:
    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, IUnknown* outer) override {
        const bool keyboard = guid == GUID_SysKeyboard;
        std::string name = "IDirectInput8::CreateDevice";
        auto f = platform::faults::Take(name + (keyboard ? "/keyboard" : "/pad"));
        if (!f) f = platform::faults::Take(name);
        if (f) {
            if (device) *device = nullptr;
            return static_cast<HRESULT>(*f);
        }
        if (!device) return E_POINTER;
        *device = nullptr;
        if (outer) return E_NOINTERFACE;
        if (keyboard) {
            *device = new Device(Kind::Keyboard, -1, nullptr);
            return DI_OK;
        }
        int index = PadIndexOf(guid);
        if (index < 0 || index >= AttachedPads()) return DIERR_DEVICENOTREG;
        SDL_Joystick* joystick = nullptr;
        if (Sdl()) {
            joystick = SDL_JoystickOpen(index);
            if (!joystick) return DIERR_DEVICENOTREG;
        }
        *device = new Device(Kind::Pad, index, joystick);
        return DI_OK;
    }

    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, LPVOID context,
                        DWORD flags) override {
        if (auto f = platform::faults::Take("IDirectInput8::EnumDevices")) return static_cast<HRESULT>(*f);
        if (!callback) return DIERR_INVALIDPARAM;
        if (deviceClass == DI8DEVCLASS_KEYBOARD || deviceClass == DI8DEVCLASS_ALL) {
            DIDEVICEINSTANCEA instance{};
            instance.dwSize = sizeof instance;
            instance.guidInstance = GUID_SysKeyboard;
            instance.guidProduct = GUID_SysKeyboard;
            instance.dwDevType = DI8DEVTYPE_KEYBOARD;
            std::snprintf(instance.tszInstanceName, sizeof instance.tszInstanceName, "Keyboard");
            std::snprintf(instance.tszProductName, sizeof instance.tszProductName, "Keyboard");
            if (callback(&instance, context) == DIENUM_STOP) return DI_OK;
        }
        if (deviceClass != DI8DEVCLASS_GAMECTRL && deviceClass != DI8DEVCLASS_ALL) return DI_OK;
        const int count = AttachedPads();
        for (int i = 0; i < count; ++i) {
            DIDEVICEINSTANCEA instance{};
            instance.dwSize = sizeof instance;
            instance.guidInstance = PadInstance(i);
            instance.guidProduct = GUID_Joystick;
            instance.dwDevType = DI8DEVTYPE_GAMEPAD;
            const char* padName = Sdl() ? SDL_JoystickNameForIndex(i) : nullptr;
            std::snprintf(instance.tszInstanceName, sizeof instance.tszInstanceName, "%s",
                          padName ? padName : "Game pad");
            std::snprintf(instance.tszProductName, sizeof instance.tszProductName, "%s",
                          padName ? padName : "Game pad");
            if (callback(&instance, context) == DIENUM_STOP) break;
        }
        (void)flags;
        return DI_OK;
    }
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, IUnknown* outer) {
    if (auto f = platform::faults::Take("DirectInput8Create")) {
        if (out) *out = nullptr;
        return static_cast<HRESULT>(*f);
    }
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return E_NOINTERFACE;
    if (!(iid == IID_IDirectInput8A)) return E_NOINTERFACE;
    if (version < DIRECTINPUT_VERSION) return static_cast<HRESULT>(0x8007047Eu);  // old version
    if (Sdl() && !g_sdlJoystick.load()) {
        // The keyboard needs SDL's events; having no joystick support only
        // means no pads.
        platform::sdl_host::EnsureVideo();
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) g_sdlJoystick.store(true);
    }
    *out = static_cast<IDirectInput8A*>(new DirectInput);
    return DI_OK;
}

namespace platform::core_internal {

void ResetInput() {
    g_headless = HeadlessInput{};
}

}  // namespace platform::core_internal

namespace platform::headless {

void SetKeyboardState(const BYTE state[256]) {
    if (state) std::memcpy(g_headless.keys.data(), state, 256);
}

void SetKey(int dikCode, bool down) {
    if (dikCode >= 0 && dikCode < 256) g_headless.keys[static_cast<std::size_t>(dikCode)] = down ? 0x80 : 0;
}

void ClearKeyboard() { g_headless.keys.fill(0); }

DIJOYSTATE CentredPadState() {
    DIJOYSTATE s{};
    for (DWORD& pov : s.rgdwPOV) pov = 0xFFFFFFFFu;
    return s;
}

void SetPadCount(int count) {
    if (count < 0) count = 0;
    if (count > kMaxHeadlessPads) count = kMaxHeadlessPads;
    g_headless.padCount = count;
    g_headless.pads.resize(static_cast<std::size_t>(count), CentredPadState());
}

int PadCount() { return g_headless.padCount; }

void SetPadState(int pad, const DIJOYSTATE& state) {
    if (pad < 0 || pad >= static_cast<int>(g_headless.pads.size())) return;
    g_headless.pads[static_cast<std::size_t>(pad)] = state;
}

bool PadAxisRange(int pad, int axis, LONG* rangeMin, LONG* rangeMax) {
    if (pad < 0 || pad >= kMaxHeadlessPads || !g_pads[pad]) return false;
    return g_pads[pad]->range(axis, rangeMin, rangeMax);
}

bool KeyboardAcquired() { return g_keyboard && g_keyboard->acquired(); }

bool PadAcquired(int pad) {
    return pad >= 0 && pad < kMaxHeadlessPads && g_pads[pad] && g_pads[pad]->acquired();
}

}  // namespace platform::headless
