// The GDI font calls the game makes, as our own declarations: the screen
// device context, fonts made from a LOGFONTA, text metrics and glyph
// bitmaps, Shift-JIS lead bytes and code-page conversion.
//
// Fonts are drawn with FreeType.  The Japanese gothic faces the game names
// ("MS ゴシック", "ＭＳ ゴシック", "ＭＳゴシック", "MS Gothic") are IPAGothic;
// when IPAGothic is not installed, font creation fails instead of letting
// another face stand in for kana and kanji.  Any other face name is used
// when a family of exactly that name is installed, else it is IPAGothic too.
// Face names may be given in UTF-8 or in Shift-JIS.
//
// Every call is safe from any thread; handles are checked, so a stale or
// foreign handle answers failure instead of being dereferenced.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/win32.h"

using HFONT = HGDIOBJ;

constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
    LONG lfHeight;  // > 0 cell height, < 0 character height (em), 0 default
    LONG lfWidth;   // average character width, 0 natural
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

struct FIXED {
    WORD fract;
    short value;
};
struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};

struct GLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    POINT gmptGlyphOrigin;  // left of the box from the pen, top above the baseline
    short gmCellIncX;
    short gmCellIncY;
};

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_MODERN = 0x30;
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_BITMAP = 1;
constexpr UINT GGO_GRAY2_BITMAP = 4;
constexpr UINT GGO_GRAY4_BITMAP = 5;
constexpr UINT GGO_GRAY8_BITMAP = 6;
constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

constexpr UINT CP_ACP = 0;  // the game's code page: 932
constexpr UINT CP_SHIFT_JIS = 932;
constexpr UINT CP_UTF8 = 65001;

// The screen context (any window gives the same kind of context; nothing
// is drawn through it).  Each call makes a new context; ReleaseDC ends it.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// Null when the face cannot be found or opened.  Weight, italic,
// underline, strike-out, escapement and orientation are not drawn.
HFONT CreateFontIndirectA(const LOGFONTA* logFont);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  LPCSTR faceName);
// Selects a font into a context and answers the one it replaced (a new
// context starts with the stock font); null for a bad context or font.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// A font still selected into a context stays usable there until replaced.
BOOL DeleteObject(HGDIOBJ object);

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);

// The glyph of `character` (a byte 0..255, or lead byte × 256 + trail byte
// of Shift-JIS) in the context's font.  GGO_BITMAP rows are bits, most
// significant first, padded to 32 bits; the grey formats give one byte per
// pixel of level 0..4, 0..16 or 0..64, rows padded to 4 bytes.  With no
// buffer (or size 0) it answers the size needed; otherwise it fills the
// buffer and answers the size written, GDI_ERROR when the buffer is too
// small.  A glyph without ink (a space, or a character the font lacks)
// answers 0 bytes with a black box of 1 × 1, its origin and its advance.
// Only the identity transformation is accepted.
DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics,
                       DWORD bufferSize, LPVOID buffer, const MAT2* transform);

// Lead bytes of code page 932 (0x81..0x9F and 0xE0..0xFC).
BOOL IsDBCSLeadByte(BYTE byte);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte);

namespace platform::text {

// Converts text between code page 932 (CP_ACP or CP_SHIFT_JIS) and UTF-8
// (CP_UTF8).  A character the target cannot hold, or a broken sequence,
// becomes "?"; false tells that this happened (the rest is converted).
bool ConvertCodePage(UINT fromCodePage, UINT toCodePage, std::string_view text, std::string& out);

}  // namespace platform::text
