// The headless host's keyboard and pads: scripted by tests
// (platform/core/headless.h).  Each pad has two axes (X, Y) and 32 buttons
// and answers the state the test set, as it is given.
#include <array>
#include <cstring>
#include <vector>

#include "platform/core/headless.h"
#include "platform/host/headless_host.h"

namespace platform::headless_host {
namespace {

constexpr int kMaxPads = 16;
constexpr int kAxes = 2;

struct ScriptedInput {
    std::array<BYTE, 256> keys{};
    int padCount = 0;
    std::vector<DIJOYSTATE> pads;
};
ScriptedInput g_input;

bool Exists(int pad) { return pad >= 0 && pad < static_cast<int>(g_input.pads.size()); }

class HeadlessInput final : public host::Input {
public:
    void Start() override {}
    void ReadKeyboard(BYTE out[256]) override { std::memcpy(out, g_input.keys.data(), 256); }

    int PadCount() override { return g_input.padCount; }
    const char* PadName(int) override { return nullptr; }
    bool OpenPad(int) override { return true; }
    void ClosePad(int) override {}
    int PadAxisCount(int) override { return kAxes; }
    bool PadAttached(int) override { return true; }
    void UpdatePads() override {}
    bool ReadPad(int pad, const LONG*, const LONG*, DIJOYSTATE* out) override {
        if (!Exists(pad)) return false;
        *out = g_input.pads[static_cast<std::size_t>(pad)];
        return true;
    }
};

}  // namespace

host::Input& Input() {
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
    for (DWORD& pov : s.rgdwPOV) pov = 0xFFFFFFFFu;
    return s;
}

void SetPadCount(int count) {
    if (count < 0) count = 0;
    if (count > headless_host::kMaxPads) count = headless_host::kMaxPads;
    g_input.padCount = count;
    g_input.pads.resize(static_cast<std::size_t>(count), CentredPadState());
}

int PadCount() { return g_input.padCount; }

void SetPadState(int pad, const DIJOYSTATE& state) {
    if (!headless_host::Exists(pad)) return;
    g_input.pads[static_cast<std::size_t>(pad)] = state;
}

}  // namespace platform::headless
