// One turn of a program's message loop, shared by the game and the settings
// program.  Main thread only.
#pragma once

#include "platform/core/winuser.h"

enum class MessageTurn {
    Empty,    // no message was waiting
    Handled,  // one message was taken and dispatched
    Quit,     // the quit message (its exit code in msg->wParam), or a failed
              // GetMessageA after the box "メッセージ取得失敗"
};
MessageTurn DispatchWaitingMessage(MSG* msg);
