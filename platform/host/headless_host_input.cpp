// The headless host's keyboard and pads: scripted by tests
// (platform/core/headless.h).  Each pad has two axes (X, Y) and 32 buttons
// and answers the state the test set, as it is given.  A pad's handle is its
// number.
#include <array>
#include <cstring>
#include <vector>

#include "platform/core/headless.h"
#include "platform/host/headless_host.h"

namespace platform::headless_host {
namespace {

constexpr int kMaxPads = 16;
constexpr int kAxes = 2;

// SetPadCount keeps padCount and the sizes of both vectors equal, so one check of a pad number
// serves both. keys is indexed by DirectInput key code.
struct ScriptedInput {
    std::array<BYTE, 256> keys{};
    int padCount = 0;
    std::vector<DIJOYSTATE> pads;
    std::vector<bool> attached;
};
ScriptedInput g_input;

bool Exists(int pad) { return pad >= 0 && pad < static_cast<int>(g_input.pads.size()); }
bool Attached(int pad) { return Exists(pad) && g_input.attached[static_cast<std::size_t>(pad)]; }

class HeadlessInput final : public host::Input {
public:
    void Start() override {}
    void ReadKeyboard(BYTE out[256]) override { std::memcpy(out, g_input.keys.data(), 256); }

    // A detached pad still counts: of three pads with pad 1 unplugged the answer stays 3, and the
    // others keep their numbers.
    int PadCount() override { return g_input.padCount; }
    const char* PadName(int) override { return nullptr; }
    int OpenPad(int pad) override { return pad; }
    void ClosePad(int) override {}
    int PadAxisCount(int) override { return kAxes; }
    bool PadAttached(int pad) override { return Attached(pad); }
    void UpdatePads() override {}
    // The ranges are ignored, so a test must give axis values already scaled to them. A missing or
    // detached pad leaves *out untouched.
    bool ReadPad(int pad, const LONG*, const LONG*, DIJOYSTATE* out) override {
        if (!Attached(pad)) return false;
        *out = g_input.pads[static_cast<std::size_t>(pad)];
        return true;
    }
};

}  // namespace

host::Input& Input() {
    // Never deleted, so the reference holds even while static objects are destroyed at exit.
    static HeadlessInput& input = *new HeadlessInput;
    return input;
}

void ResetInput() { g_input = ScriptedInput{}; }

}  // namespace platform::headless_host

namespace platform::headless {

using headless_host::g_input;

void SetKeyboardState(const BYTE state[256]) {
    if (state) std::memcpy(g_input.keys.data(), state, 256);
}

void SetKey(int dikCode, bool down) {
    if (dikCode >= 0 && dikCode < 256) g_input.keys[static_cast<std::size_t>(dikCode)] = down ? 0x80 : 0;
}

void ClearKeyboard() { g_input.keys.fill(0); }

DIJOYSTATE CentredPadState() {
    DIJOYSTATE s{};
    // A zeroed hat would read as pushed up (0 degrees); all bits set means centred.
    for (DWORD& pov : s.rgdwPOV) pov = 0xFFFFFFFFu;
    return s;
}

void SetPadCount(int count) {
    if (count < 0) count = 0;
    if (count > headless_host::kMaxPads) count = headless_host::kMaxPads;
    g_input.padCount = count;
    // resize fills in new entries only: going from 1 pad to 3 keeps pad 0's state, and going back
    // to 1 drops pads 1 and 2.
    g_input.pads.resize(static_cast<std::size_t>(count), CentredPadState());
    g_input.attached.resize(static_cast<std::size_t>(count), true);
}

void SetPadAttached(int pad, bool attached) {
    if (!headless_host::Exists(pad)) return;
    const auto i = static_cast<std::size_t>(pad);
    // A pad plugged in again starts at rest.
    if (attached && !g_input.attached[i]) g_input.pads[i] = CentredPadState();
    // Stored after the test above, which needs the old value: attaching a pad that is already
    // attached keeps its state.
    g_input.attached[i] = attached;
}

int PadCount() { return g_input.padCount; }

// A detached pad takes the state too, but attaching it again replaces that with the centred one.
void SetPadState(int pad, const DIJOYSTATE& state) {
    if (!headless_host::Exists(pad)) return;
    g_input.pads[static_cast<std::size_t>(pad)] = state;
}

}  // namespace platform::headless
