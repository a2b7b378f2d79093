/*
 * Peeks before calling GetMessageA, which would otherwise block, so a turn with no message waiting
 * returns Empty at once.
 */
#include "foundation/message_loop.h"

#include "foundation/error_box.h"

MessageTurn DispatchWaitingMessage(MSG* msg) {
    if (!PeekMessageA(msg, nullptr, 0, 0, PM_NOREMOVE)) return MessageTurn::Empty;
    const BOOL got = GetMessageA(msg, nullptr, 0, 0);
    if (got == -1) {
        ShowErrorBox("メッセージ取得失敗");
        return MessageTurn::Quit;
    }
    if (got == 0) return MessageTurn::Quit;
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return MessageTurn::Handled;
}
