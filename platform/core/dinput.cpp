// DirectInput 8: the system keyboard and the game controllers.
#include "platform/core/dinput.h"

#include <optional>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/faults.h"
#include "platform/core/headless.h"
#include "platform/host/host.h"

// Puts the DirectInput 8 interfaces on top of the host's keyboard and pad input.
// DirectInput8Create starts the host's input and hands out the factory object; its EnumDevices
// publishes each attached pad under a GUID that carries the pad's index, and CreateDevice turns
// that GUID back into an index and opens a host handle for it. A Device needs a data format before
// Acquire succeeds, and must be acquired before Poll or GetDeviceState works. The interface
// methods ask the fault switches before they check their arguments. Live devices are also recorded
// in globals, which the headless inspectors at the end read.
const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Joystick = {0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_XAxis = {0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_YAxis = {0xA36D02E1, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_ZAxis = {0xA36D02E2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RxAxis = {0xA36D02F4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RyAxis = {0xA36D02F5, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RzAxis = {0xA36D02E3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// SetProperty compares the address of this object, not its value, so a copy of the GUID is not
// accepted as the range property.
const GUID DIPROP_RANGE_ID = {0x484D0004, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 4}};

// The object list is empty in both formats: the code here looks only at dwDataSize, which
// SetDataFormat matches to the kind of device and GetDeviceState matches to the caller's buffer
// size.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 1,
                                     sizeof(DIJOYSTATE), 0, nullptr};

namespace {

constexpr int kMaxPads = 16;  // devices the inspectors of platform/core/headless.h see
constexpr int kMaxAxes = 8;  // lX .. lRz, two sliders

platform::host::Input& Host() { return platform::host::Current().input; }

enum class Kind { Keyboard, Pad };

class Device;
Device* g_keyboard = nullptr;
// Not owning: a device enters itself when constructed and leaves when destroyed. A pad numbered 16
// or higher can still be created and read, but is not recorded here.
Device* g_pads[kMaxPads] = {};

const char* KindName(Kind kind) { return kind == Kind::Keyboard ? "/keyboard" : "/pad"; }

// A device method's failure armed for its kind of device, else for both.
template <platform::faults::CallName method>
std::optional<std::int64_t> TakeDeviceFault(Kind kind) {
    struct Sites {
        platform::faults::Site* kind[2];
        platform::faults::Site* both;
    };
    // Built once per method name, at the first call, so later calls skip the string building and
    // the lookup. For "Poll" the names are "IDirectInputDevice8::Poll/keyboard",
    // "IDirectInputDevice8::Poll/pad" and the plain "IDirectInputDevice8::Poll".
    static const Sites sites = [] {
        const std::string name = "IDirectInputDevice8::" + std::string(method.View());
        return Sites{{&platform::faults::SiteOf(name + KindName(Kind::Keyboard)),
                      &platform::faults::SiteOf(name + KindName(Kind::Pad))},
                     &platform::faults::SiteOf(name)};
    }();
    // The name for the kind goes first; if it answers, the plain name is not asked at all.
    if (auto f = platform::faults::Take(*sites.kind[kind == Kind::Keyboard ? 0 : 1])) return f;
    return platform::faults::Take(*sites.both);
}

// The pad number encoded in an enumerated pad's instance identifier.
GUID PadInstance(int index) {
    GUID g = GUID_Joystick;
    // Only Data1 differs between pads: index 3 gives 0x484D5003. PadIndexOf relies on the
    // remaining fields staying those of GUID_Joystick.
    g.Data1 = 0x484D5000u + static_cast<std::uint32_t>(index);
    return g;
}
// Inverse of PadInstance; -1 for a GUID that is no pad instance. GUID_Joystick itself gives -1
// too, because its Data1 lies outside the 256 values reserved for indices.
int PadIndexOf(const GUID& g) {
    GUID base = GUID_Joystick;
    // Copying Data1 across makes the comparison below test just the other fields.
    base.Data1 = g.Data1;
    if (!(base == g)) return -1;
    if (g.Data1 < 0x484D5000u || g.Data1 >= 0x484D5000u + 256u) return -1;
    return static_cast<int>(g.Data1 - 0x484D5000u);
}

int AttachedPads() {
    const int n = Host().PadCount();
    return n < 0 ? 0 : n;
}

// One class serves both kinds of device, with kind_ choosing the branch. The format and the
// acquired flag are separate gates: Unacquire or a lost pad clears the flag but keeps the format
// and the axis ranges, so a later Acquire is enough to resume.
class Device : public IDirectInputDevice8A {
public:
    // A pad device holds its pad's handle (host::Input::OpenPad) until it is
    // deleted.
    Device(Kind kind, int padIndex, int handle) : kind_(kind), pad_(padIndex), handle_(handle) {
        // Every slot gets the default range, including axes the pad lacks, so the arrays are fully
        // set before the host is given them.
        for (int i = 0; i < kMaxAxes; ++i) {
            rangeMin_[i] = 0;
            rangeMax_[i] = 65535;
        }
        // The newest device of a kind or pad number replaces an older one in the record.
        if (kind_ == Kind::Keyboard) g_keyboard = this;
        else if (pad_ >= 0 && pad_ < kMaxPads) g_pads[pad_] = this;
    }
    ~Device() override {
        // Clears the record only if it still names this device; destroying an older device must
        // not hide a newer one.
        if (g_keyboard == this) g_keyboard = nullptr;
        if (kind_ == Kind::Pad && pad_ >= 0 && pad_ < kMaxPads && g_pads[pad_] == this) g_pads[pad_] = nullptr;
        if (kind_ == Kind::Pad) Host().ClosePad(handle_);
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (auto f = TakeDeviceFault<"SetDataFormat">(kind_)) return static_cast<HRESULT>(*f);
        if (!format) return DIERR_INVALIDPARAM;
        const DWORD wanted = kind_ == Kind::Keyboard ? 256u : static_cast<DWORD>(sizeof(DIJOYSTATE));
        if (format->dwDataSize != wanted) return DIERR_INVALIDPARAM;
        // The pointer is kept, not a copy, so the format must outlive the device, as the two
        // global formats do.
        format_ = format;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
        if (auto f = TakeDeviceFault<"SetCooperativeLevel">(kind_)) return static_cast<HRESULT>(*f);
        const bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
        const bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
        // Exactly one flag of each pair is required: exclusive with foreground (5) passes, while
        // exclusive alone (1) fails because neither foreground nor background is set. The level is
        // checked but not stored.
        if (exclusive == nonExclusive || fore == back) return DIERR_INVALIDPARAM;
        return DI_OK;
    }

    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID context, DWORD flags) override {
        if (auto f = TakeDeviceFault<"EnumObjects">(kind_)) return static_cast<HRESULT>(*f);
        if (!callback) return DIERR_INVALIDPARAM;
        if (kind_ != Kind::Pad) return DI_OK;
        // DIDFT_ALL is 0, so a bit test could not recognise it and it needs its own comparison.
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
            // The axis number doubles as the position in DIJOYSTATE, whose first eight members are
            // LONGs: axis 2 is at offset 8, the first slider (axis 6) at 24.
            object.dwOfs = static_cast<DWORD>(i * sizeof(LONG));
            // The axis number goes into the instance bits, so axis 2 gets type 0x202. SetProperty
            // decodes the same number when the caller passes this dwType back with DIPH_BYID.
            object.dwType = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i));
            std::snprintf(object.tszName, sizeof object.tszName, "%s", kAxisNames[i]);
            if (callback(&object, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

    HRESULT SetProperty(REFDIPROP property, const DIPROPHEADER* header) override {
        if (auto f = TakeDeviceFault<"SetProperty">(kind_)) return static_cast<HRESULT>(*f);
        if (property != DIPROP_RANGE || !header) return DIERR_INVALIDPARAM;
        // Both sizes must match before the header may be read as the larger DIPROPRANGE below.
        if (header->dwSize != sizeof(DIPROPRANGE) || header->dwHeaderSize != sizeof(DIPROPHEADER))
            return DIERR_INVALIDPARAM;
        if (kind_ != Kind::Pad) return DIERR_INVALIDPARAM;
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
        // Sets all eight slots whatever the pad's axis count; dwObj is not looked at.
        if (header->dwHow == DIPH_DEVICE) {
            for (int i = 0; i < kMaxAxes; ++i) SetRange(i, range->lMin, range->lMax);
            return DI_OK;
        }
        // Stays -1, and so ends as "not found", for an unknown dwHow, an offset that is no
        // multiple of four or an id without an axis bit. Offset 8 and id 0x202 both give axis 2.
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
        if (auto f = TakeDeviceFault<"Acquire">(kind_)) return static_cast<HRESULT>(*f);
        if (!format_) return DIERR_INVALIDPARAM;
        // Tested before the acquired flag, so a pad that is gone reports the loss even if it was
        // acquired earlier.
        if (kind_ == Kind::Pad && !Host().PadAttached(handle_)) return DIERR_INPUTLOST;
        if (acquired_) return DI_NOEFFECT;
        acquired_ = true;
        return DI_OK;
    }

    HRESULT Unacquire() override {
        if (auto f = TakeDeviceFault<"Unacquire">(kind_)) return static_cast<HRESULT>(*f);
        if (!acquired_) return DI_NOEFFECT;
        acquired_ = false;
        return DI_OK;
    }

    HRESULT Poll() override {
        if (auto f = TakeDeviceFault<"Poll">(kind_)) return static_cast<HRESULT>(*f);
        if (!acquired_) return DIERR_NOTACQUIRED;
        // Nothing to refresh: GetDeviceState reads the keyboard from the host directly.
        if (kind_ == Kind::Keyboard) return DI_NOEFFECT;
        Host().UpdatePads();
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, LPVOID data) override {
        if (auto f = TakeDeviceFault<"GetDeviceState">(kind_)) return static_cast<HRESULT>(*f);
        if (!data) return E_POINTER;
        if (!format_) return DIERR_NOTINITIALIZED;
        // The readers below write a whole 256-byte key table or a whole DIJOYSTATE, so the size
        // must be exact before they run.
        if (size != format_->dwDataSize) return DIERR_INVALIDPARAM;
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (kind_ == Kind::Keyboard) return ReadKeyboard(static_cast<BYTE*>(data));
        return ReadPad(static_cast<DIJOYSTATE*>(data));
    }

    bool acquired() const { return acquired_; }
    // False only for an axis outside 0..7; an axis the pad lacks still answers with its stored
    // range. Either output pointer may be null.
    bool range(int axis, LONG* lo, LONG* hi) const {
        if (axis < 0 || axis >= kMaxAxes) return false;
        if (lo) *lo = rangeMin_[axis];
        if (hi) *hi = rangeMax_[axis];
        return true;
    }

private:
    // Clamped to 0..8, which keeps loops and range checks inside the fixed arrays even if the host
    // reports a negative or larger count.
    int AxisCount() const {
        const int n = Host().PadAxisCount(handle_);
        return n < 0 ? 0 : (n > kMaxAxes ? kMaxAxes : n);
    }
    void SetRange(int axis, LONG lo, LONG hi) {
        rangeMin_[axis] = lo;
        rangeMax_[axis] = hi;
    }

    HRESULT ReadKeyboard(BYTE* out) {
        Host().ReadKeyboard(out);
        HideSystemKeys(out);
        return DI_OK;
    }

    // Enter pressed while Alt is held is the window's system key (Alt+Enter
    // reaches the window as WM_SYSKEYDOWN and switches the screen mode): the
    // game does not see it down until it is released, so Alt+Enter is never
    // also an Enter.  Every other key reads as it is, Alt held or not (a key
    // can be bound and held with Alt), and so does an Enter already down
    // when Alt comes.
    void HideSystemKeys(BYTE* keys) {
        const bool alt = (keys[DIK_LMENU] | keys[DIK_RMENU]) & 0x80;
        const bool down = keys[DIK_RETURN] & 0x80;
        // Example over successive reads: Alt and Enter newly down sets altEnter_ and hides Enter;
        // Alt released with Enter still held takes neither branch, so Enter stays hidden; Enter up
        // resets the flag. If Enter was down before Alt, enterWasDown_ prevents the flag from
        // being set.
        if (!down)
            altEnter_ = false;
        else if (!enterWasDown_ && alt)
            altEnter_ = true;
        // Remembers the real key state, taken before the entry is cleared below. Storing the
        // hidden state would make a held Enter look like a new press at the next read.
        enterWasDown_ = down;
        if (altEnter_) keys[DIK_RETURN] = 0;
    }

    HRESULT ReadPad(DIJOYSTATE* out) {
        // Read into a local first, so a failed read leaves the caller's buffer untouched.
        DIJOYSTATE s{};
        if (!Host().ReadPad(handle_, rangeMin_, rangeMax_, &s)) {
            // The pad was unplugged: it must be acquired again once it is back.
            acquired_ = false;
            return DIERR_INPUTLOST;
        }
        *out = s;
        return DI_OK;
    }

    Kind kind_;
    // -1 for the keyboard, as is handle_.
    int pad_;     // the number it was enumerated with
    int handle_;  // the host's
    const DIDATAFORMAT* format_ = nullptr;
    // Until Acquire succeeds again after a lost pad, Poll and GetDeviceState answer
    // DIERR_NOTACQUIRED.
    bool acquired_ = false;
    LONG rangeMin_[kMaxAxes];
    LONG rangeMax_[kMaxAxes];
    bool enterWasDown_ = false;  // Enter at the last read
    bool altEnter_ = false;      // Enter pressed with Alt, held since
};

class DirectInput : public IDirectInput8A {
public:
    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, IUnknown* outer) override {
        const bool keyboard = guid == GUID_SysKeyboard;
        std::string name = "IDirectInput8::CreateDevice";
        // Any GUID other than the keyboard's counts as "/pad" here, even one that is refused
        // further down.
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
            *device = new Device(Kind::Keyboard, -1, -1);
            return DI_OK;
        }
        int index = PadIndexOf(guid);
        // The index is checked against the pads attached now, not those present when the GUID was
        // enumerated. OpenPad can still refuse, which gives the same error.
        if (index < 0 || index >= AttachedPads()) return DIERR_DEVICENOTREG;
        const int handle = Host().OpenPad(index);
        if (handle < 0) return DIERR_DEVICENOTREG;
        *device = new Device(Kind::Pad, index, handle);
        return DI_OK;
    }

    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, LPVOID context,
                        DWORD flags) override {
        if (auto f = platform::faults::Take<"IDirectInput8::EnumDevices">()) return static_cast<HRESULT>(*f);
        if (!callback) return DIERR_INVALIDPARAM;
        if (deviceClass == DI8DEVCLASS_KEYBOARD || deviceClass == DI8DEVCLASS_ALL) {
            DIDEVICEINSTANCEA instance{};
            instance.dwSize = sizeof instance;
            instance.guidInstance = GUID_SysKeyboard;
            instance.guidProduct = GUID_SysKeyboard;
            instance.dwDevType = DI8DEVTYPE_KEYBOARD;
            std::snprintf(instance.tszInstanceName, sizeof instance.tszInstanceName, "Keyboard");
            std::snprintf(instance.tszProductName, sizeof instance.tszProductName, "Keyboard");
            // With DI8DEVCLASS_ALL the keyboard comes first, and stopping here skips the pads as
            // well.
            if (callback(&instance, context) == DIENUM_STOP) return DI_OK;
        }
        if (deviceClass != DI8DEVCLASS_GAMECTRL && deviceClass != DI8DEVCLASS_ALL) return DI_OK;
        const int count = AttachedPads();
        for (int i = 0; i < count; ++i) {
            DIDEVICEINSTANCEA instance{};
            instance.dwSize = sizeof instance;
            // The instance GUID is what CreateDevice needs to find this pad; the product GUID is
            // the same for all pads.
            instance.guidInstance = PadInstance(i);
            instance.guidProduct = GUID_Joystick;
            instance.dwDevType = DI8DEVTYPE_GAMEPAD;
            // May be null, hence the fallback name. snprintf cuts a long name to fit the 260-byte
            // field and still terminates it.
            const char* padName = Host().PadName(i);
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
    if (auto f = platform::faults::Take<"DirectInput8Create">()) {
        if (out) *out = nullptr;
        return static_cast<HRESULT>(*f);
    }
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return E_NOINTERFACE;
    if (!(iid == IID_IDirectInput8A)) return E_NOINTERFACE;
    // Only older versions are refused; a higher number than DIRECTINPUT_VERSION is accepted.
    if (version < DIRECTINPUT_VERSION) return static_cast<HRESULT>(0x8007047Eu);  // old version
    // Reached only once every check has passed, so a refused call does not start the host's input.
    Host().Start();
    *out = static_cast<IDirectInput8A*>(new DirectInput);
    return DI_OK;
}

namespace platform::headless {

// False when no live device is recorded for the pad, even if the pad itself is attached.
bool PadAxisRange(int pad, int axis, LONG* rangeMin, LONG* rangeMax) {
    if (pad < 0 || pad >= kMaxPads || !g_pads[pad]) return false;
    return g_pads[pad]->range(axis, rangeMin, rangeMax);
}

bool KeyboardAcquired() { return g_keyboard && g_keyboard->acquired(); }

bool PadAcquired(int pad) {
    return pad >= 0 && pad < kMaxPads && g_pads[pad] && g_pads[pad]->acquired();
}

}  // namespace platform::headless
