// The SDL host's keyboard and pads: SDL's keyboard state mapped from
// scancodes to DirectInput key codes, and SDL's joysticks in SDL's index
// order, read in the background too.  A pad unplugged and plugged in again
// is found again by its GUID (and its name, where pads share a GUID).
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/sdl_host.h"

namespace platform::sdl_host {

// Scancodes name key positions, as DirectInput codes do, so the user's keyboard layout plays no
// part. Several scancodes may share one code; a caller that merges them must treat the code as
// down when any of them is.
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
    // Shares its code with the backslash key above, so holding either one reads as DIK_BACKSLASH
    // down.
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
    // ReadKeyboard takes 0 as "no code" and skips the key, so no real key may be mapped to 0.
    default: return 0;
    }
}

namespace {
// a / b rounded to the nearest integer, halves away from zero; b > 0.
long long RoundDiv(long long a, long long b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }
}  // namespace

// Maps the negative and the positive half separately around the middle. With -1000..1000 the
// middle is 0: -32768 gives -1000, 16384 gives 16384 * 1000 / 32767, rounded to 500, and 32767
// gives 1000. With 0..65535 the middle rounds down to 32767, which is what a stick at 0 answers.
LONG ScaleAxis(int sdlValue, LONG rangeMin, LONG rangeMax) {
    // An empty or reversed range has no width to scale over; its lower bound is the answer for
    // every stick position.
    if (rangeMax <= rangeMin) return rangeMin;
    // The width of a full LONG range, and its product with up to 32768, does not fit in 32 bits,
    // so the sums are done in long long.
    const long long lo = rangeMin, hi = rangeMax;
    long long v = sdlValue;
    // Values outside SDL's range are clamped, which keeps the result within rangeMin..rangeMax and
    // the final cast lossless.
    if (v < -32768) v = -32768;
    if (v > 32767) v = 32767;
    // SDL's ends are -32768 and 32767: each half is mapped on its own, so
    // that both ends and the middle land exactly.
    const long long mid = lo + (hi - lo) / 2;
    // The divisors differ because SDL's negative side is one step longer. Zero goes through the
    // second half and adds nothing to the middle.
    const long long out = v < 0 ? mid + RoundDiv(v * (mid - lo), 32768) : mid + RoundDiv(v * (hi - mid), 32767);
    return static_cast<LONG>(out);
}

namespace {

// Matches the eight axis fields ReadPad fills and the eight entries of its range arrays.
constexpr int kMaxAxes = 8;

// Becomes true once SDL's joystick subsystem runs and is not cleared here. The calls that take no
// handle test it first; those with a handle need no test, as no slot exists before OpenPad has
// succeeded.
std::atomic<bool> g_joystick{false};

// A pad opened for the game's devices.  It keeps the pad's identity, so that
// the pad is found again when it comes back after being unplugged.
struct Slot {
    // GUID and name are taken when the pad is opened and stay as they are; Reattach looks for them
    // among the joysticks present later.
    SDL_JoystickGUID guid{};
    std::string name;
    // May be non-null for an unplugged pad: SDL keeps the object until it is closed. Null once the
    // last holder has closed the slot.
    SDL_Joystick* joystick = nullptr;
    // Opens not yet closed. At 0 the slot is dead and Find no longer answers it.
    int holders = 0;
};
// A handle is an index into this vector, so slots are appended and not erased: erasing one would
// shift the handles after it. Appending may move the slots, so a Slot pointer must not be kept
// across OpenPad.
std::vector<Slot> g_slots;

// Answers null for a handle out of range or already closed, which the methods below turn into
// their "no pad" answers.
Slot* Find(int handle) {
    if (handle < 0 || handle >= static_cast<int>(g_slots.size()) || g_slots[handle].holders == 0) return nullptr;
    return &g_slots[static_cast<std::size_t>(handle)];
}

// The pointer alone does not tell, since it outlives the unplugging; SDL is asked as well.
bool Attached(const Slot& slot) { return slot.joystick && SDL_JoystickGetAttached(slot.joystick); }

// Whether another slot reads the joystick of instance `id`.
bool Taken(SDL_JoystickID id, const Slot* except) {
    // Compared by instance id, which stays with a joystick while it is plugged in; device indices
    // shift as pads come and go. Slots whose own pad is lost do not count.
    for (const Slot& s : g_slots)
        if (&s != except && Attached(s) && SDL_JoystickInstanceID(s.joystick) == id) return true;
    return false;
}

bool SameGuid(const SDL_JoystickGUID& a, const SDL_JoystickGUID& b) { return std::memcmp(a.data, b.data, sizeof a.data) == 0; }

// A lost pad takes the first attached joystick of its GUID that no other
// slot reads, preferring one of its name where several pads share the GUID.
bool Reattach(Slot& slot) {
    // The first free joystick of the right GUID, kept as a fallback. If indices 0 and 2 both match
    // by GUID but only 2 has the slot's name, found is first 0, then 2, and the search ends.
    int found = -1;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SameGuid(SDL_JoystickGetDeviceGUID(i), slot.guid) || Taken(SDL_JoystickGetDeviceInstanceID(i), &slot))
            continue;
        const char* name = SDL_JoystickNameForIndex(i);
        if (name && slot.name == name) {
            found = i;
            break;
        }
        if (found < 0) found = i;
    }
    if (found < 0) return false;
    // The new joystick is opened before the old one is closed, so a failed open leaves the slot as
    // it was and the next PadAttached call can try again.
    SDL_Joystick* joystick = SDL_JoystickOpen(found);
    if (!joystick) return false;
    if (slot.joystick) SDL_JoystickClose(slot.joystick);
    slot.joystick = joystick;
    return true;
}

// DirectInput gives a hat in hundredths of a degree clockwise from up, so right is 90 * 100 =
// 9000. Up is 0, hence the separate value for a centred hat, which other bit combinations get too.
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

// Holds no state of its own: the slots and the joystick flag are file-wide. The slots have no
// lock, so the pad calls belong on one thread.
class SdlInput final : public host::Input {
public:
    void Start() override {
        // SDL counts subsystem starts, so a second success would add another. After a failed start
        // the flag is still false and a later call tries again.
        if (g_joystick.load()) return;
        // The keyboard needs SDL's events; having no joystick support only
        // means no pads.  Pads are read also while another program has the
        // focus, as the game asks for.
        EnsureVideo();
        // Set before the subsystem starts, so that it already applies when the pads are first
        // read.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) g_joystick.store(true);
    }

    void ReadKeyboard(BYTE out[256]) override {
        // SDL's key array changes only as events are pumped; without this the keys could be stale.
        SDL_PumpEvents();
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        // The loop writes only keys that are down, so the rest must be cleared first. It must not
        // write 0 for a released key, as that could undo another scancode with the same code.
        std::memset(out, 0, 256);
        for (int sc = 0; keys && sc < count; ++sc)
            if (keys[sc])
                if (BYTE code = KeyCodeOfScancode(sc)) out[code] = 0x80;
    }

    int PadCount() override {
        if (!g_joystick.load()) return 0;
        const int n = SDL_NumJoysticks();
        // SDL answers a negative number on failure, which becomes "no pads".
        return n < 0 ? 0 : n;
    }
    // The number here is SDL's current device index, not a handle from OpenPad.
    const char* PadName(int pad) override { return g_joystick.load() ? SDL_JoystickNameForIndex(pad) : nullptr; }

    // Turns a device index into a slot index. Opening the same pad twice gives the same handle
    // with two holders, and two ClosePad calls then release it.
    int OpenPad(int pad) override {
        if (!g_joystick.load()) return -1;
        SDL_Joystick* joystick = SDL_JoystickOpen(pad);
        if (!joystick) return -1;
        // SDL returns the same pointer for a joystick that is already open, so comparing pointers
        // finds its slot. Closed slots hold null and cannot match: a pad opened as handle 0,
        // closed and opened again gets a new handle.
        for (std::size_t i = 0; i < g_slots.size(); ++i) {
            Slot& slot = g_slots[i];
            if (slot.joystick != joystick) continue;
            // The slot keeps a single SDL open however many holders it has, because ClosePad
            // closes the joystick once, with the last holder.
            SDL_JoystickClose(joystick);  // SDL counts the opens of one joystick
            ++slot.holders;
            return static_cast<int>(i);
        }
        Slot slot;
        slot.guid = SDL_JoystickGetGUID(joystick);
        const char* name = SDL_JoystickName(joystick);
        // SDL may have no name for the pad, and a std::string cannot be built from null. With an
        // empty name Reattach goes by the GUID.
        slot.name = name ? name : "";
        slot.joystick = joystick;
        slot.holders = 1;
        g_slots.push_back(std::move(slot));
        return static_cast<int>(g_slots.size() - 1);
    }
    void ClosePad(int handle) override {
        Slot* slot = Find(handle);
        // An unknown or already closed handle is ignored, so holders cannot drop below 0. With two
        // holders the first close stops here.
        if (!slot || --slot->holders > 0) return;
        if (slot->joystick) SDL_JoystickClose(slot->joystick);
        // Cleared so that OpenPad and Taken pass over this slot and do not touch the freed
        // joystick.
        slot->joystick = nullptr;
    }

    // Counts all the pad's axes, which may be more than the eight ReadPad reports.
    int PadAxisCount(int handle) override {
        Slot* slot = Find(handle);
        return slot && slot->joystick ? SDL_JoystickNumAxes(slot->joystick) : 0;
    }
    // The one place that looks for a lost pad. Until it is called, ReadPad keeps failing for that
    // slot even if the pad is back.
    bool PadAttached(int handle) override {
        Slot* slot = Find(handle);
        return slot && (Attached(*slot) || Reattach(*slot));
    }
    void UpdatePads() override {
        if (g_joystick.load()) SDL_JoystickUpdate();
    }

    bool ReadPad(int handle, const LONG rangeMin[8], const LONG rangeMax[8], DIJOYSTATE* out) override {
        Slot* slot = Find(handle);
        if (!slot || !Attached(*slot)) return false;
        SDL_Joystick* joystick = slot->joystick;
        // Filled in locally, so *out is written only on success. Axes the pad lacks stay 0
        // whatever their range, and missing buttons stay up.
        DIJOYSTATE s{};
        // SDL's axis i goes to the i-th field listed here and uses rangeMin[i] and rangeMax[i], so
        // this order must agree with the caller's range arrays.
        LONG* axes[kMaxAxes] = {&s.lX, &s.lY, &s.lZ, &s.lRx, &s.lRy, &s.lRz, &s.rglSlider[0], &s.rglSlider[1]};
        const int axisCount = SDL_JoystickNumAxes(joystick);
        for (int i = 0; i < axisCount && i < kMaxAxes; ++i)
            *axes[i] = ScaleAxis(SDL_JoystickGetAxis(joystick, i), rangeMin[i], rangeMax[i]);
        const int hats = SDL_JoystickNumHats(joystick);
        // All four hats are written, since a missing one left at 0 would read as held up.
        for (int i = 0; i < 4; ++i) s.rgdwPOV[i] = i < hats ? HatToPov(SDL_JoystickGetHat(joystick, i)) : 0xFFFFFFFFu;
        const int buttons = SDL_JoystickNumButtons(joystick);
        // The state has room for 32 buttons; further ones are dropped.
        for (int i = 0; i < 32 && i < buttons; ++i) s.rgbButtons[i] = SDL_JoystickGetButton(joystick, i) ? 0x80 : 0;
        *out = s;
        return true;
    }
};

}  // namespace

// The object is created on first use and never deleted, so the reference stays valid until the
// process ends.
host::Input& Input() {
    static SdlInput& input = *new SdlInput;
    return input;
}

}  // namespace platform::sdl_host
