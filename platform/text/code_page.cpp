// Code page 932 (Shift-JIS with the Windows extensions) and UTF-8, through
// iconv; and the lead bytes of code page 932.
#include <iconv.h>

#include <cerrno>
#include <map>
#include <utility>

#include "platform/text/font_face.h"
#include "platform/text/wingdi.h"

namespace {

const char* IconvName(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_SHIFT_JIS: return "CP932";
        case CP_UTF8: return "UTF-8";
        default: return nullptr;
    }
}

// iconv descriptors are not shared between threads: each thread keeps its
// own, closed when the thread ends.
struct Converters {
    std::map<std::pair<UINT, UINT>, iconv_t> open;
    ~Converters() {
        for (auto& [key, cd] : open) iconv_close(cd);
    }
    iconv_t Get(const char* from, const char* to, UINT fromCp, UINT toCp) {
        auto key = std::make_pair(fromCp, toCp);
        auto it = open.find(key);
        if (it != open.end()) {
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
            return it->second;
        }
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
        open.emplace(key, cd);
        return cd;
    }
};

// How many bytes make up the broken or unmappable character at `i`.
std::size_t SkipLength(UINT fromCodePage, std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (fromCodePage == CP_UTF8) {
        std::size_t n = 1;
        if (b >= 0xC0)
            while (i + n < text.size() && n < 4 && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        return n;
    }
    // A lead byte takes its trail byte with it only when that byte can be a
    // trail byte; otherwise the next byte (a newline, a space) is a character
    // of its own.
    if (!IsDBCSLeadByte(b) || i + 1 >= text.size()) return 1;
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC) ? 2 : 1;
}

}  // namespace

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte) {
    if (codePage != CP_ACP && codePage != CP_SHIFT_JIS) return FALSE;
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

BOOL IsDBCSLeadByte(BYTE byte) { return IsDBCSLeadByteEx(CP_ACP, byte); }

namespace platform::text {

bool ConvertCodePage(UINT fromCodePage, UINT toCodePage, std::string_view text, std::string& out) {
    out.clear();
    const char* from = IconvName(fromCodePage);
    const char* to = IconvName(toCodePage);
    if (!from || !to) return false;
    if (std::string_view(from) == to) {
        out.assign(text);
        return fromCodePage != CP_UTF8 || IsValidUtf8(text);
    }
    thread_local Converters converters;
    iconv_t cd = converters.Get(from, to, fromCodePage, toCodePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;

    bool clean = true;
    std::size_t done = 0;
    char buffer[256];
    while (done < text.size()) {
        char* in = const_cast<char*>(text.data() + done);
        std::size_t inLeft = text.size() - done;
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        done = text.size() - inLeft;
        if (result != static_cast<std::size_t>(-1)) break;
        if (error == E2BIG) continue;
        // A broken sequence or a character the target lacks: one "?" for it.
        clean = false;
        out.push_back('?');
        if (error == EINVAL) break;  // cut off at the end
        done += SkipLength(fromCodePage, text, done);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return clean;
}

}  // namespace platform::text
