/*
 * Each direction is a single ConvertCodePage call that fills a local string, with the two code
 * pages swapped between them.
 */
#include "foundation/sjis.h"

#include "platform/text/wingdi.h"

namespace hm {

std::string Utf8ToSjis(std::string_view utf8) {
    std::string out;
    platform::text::ConvertCodePage(CP_UTF8, CP_SHIFT_JIS, utf8, out);
    return out;
}

std::string SjisToUtf8(std::string_view sjis) {
    std::string out;
    platform::text::ConvertCodePage(CP_SHIFT_JIS, CP_UTF8, sjis, out);
    return out;
}

}  // namespace hm
