#include "platform/text/message_box_window.h"

namespace platform::text {

void InstallMessageBoxWindow() {}

}  // namespace platform::text
