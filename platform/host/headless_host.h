// Links between the headless host's files; not for game code or tests
// (tests use platform/core/headless.h and the other headless headers).
#pragma once

#include "platform/host/host.h"

namespace platform::headless_host {

host::Windows& Windows();
host::Input& Input();
host::Audio& Audio();

// Keyboard up, no pads.
void ResetInput();

}  // namespace platform::headless_host
