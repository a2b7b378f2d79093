#include "platform/text/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/text/wingdi.h"

namespace platform::text {
namespace {

// One FreeType library for the process; every FreeType call holds its lock.
struct FreeType {
    std::mutex mutex;
    FT_Library library = nullptr;
};

FreeType& TheFreeType() {
    static FreeType* freeType = [] {
        auto* f = new FreeType;  // lives until the process ends
        if (FT_Init_FreeType(&f->library) != 0) f->library = nullptr;
        return f;
    }();
    return *freeType;
}

// The characters the game's texts are made of: printable ASCII, and the
// Japanese letters and signs of its messages, labels and key names.
constexpr std::u32string_view kGameCharacters =
    U" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    U"←↑→↓、。あいかがきさしすせたてでなにのはまみらりれんァアィイウェエォオカキク"
    U"グコゴサシジスズセソタチッテデトドバパピフブプベボポマムメモャョラリルレロンー上"
    U"下不位作保再列初動化協取右器回囲報壊変失字存定左常強得性情成挙換敗数明書期正武決"
    U"消漢無生画異知範置能色設読調起軸込通量面音（）２：ＡＢＣＤＧＭＳＴ";

// An installed outline face with the characters it has.
struct InstalledFace {
    FaceFile file;
    FcCharSet* characters = nullptr;  // a reference of our own
    bool japanese = false;
};

// Every installed outline face in fontconfig's order for Japanese text.
struct InstalledFaces {
    std::vector<InstalledFace> faces;
    InstalledFaces() = default;
    InstalledFaces(const InstalledFaces&) = delete;
    InstalledFaces& operator=(const InstalledFaces&) = delete;
    ~InstalledFaces() {
        for (InstalledFace& f : faces) FcCharSetDestroy(f.characters);
    }
};

// Guards everything below; taken inside FreeType's lock, never around it.
std::mutex g_familyMutex;
constexpr const char* kGothicFamily = "IPAGothic";
std::map<std::string, std::optional<FaceFile>> g_familyCache;
std::unique_ptr<InstalledFaces> g_installed;  // looked up once
std::optional<std::optional<FaceFile>> g_japaneseFallback;  // chosen once
bool g_fallbackSaid = false;
bool g_lackingSaid = false;

bool FontConfigReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = FcInit() == FcTrue; });
    return ready;
}

std::optional<FaceFile> ListFamily(const std::string& family) {
    if (!FontConfigReady() || family.empty()) return std::nullopt;

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, nullptr);
    FcFontSet* set = objects ? FcFontList(nullptr, pattern, objects) : nullptr;

    std::optional<FaceFile> best;
    bool bestRegular = false;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* file = nullptr;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            int index = 0;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            FcChar8* style = nullptr;
            bool regular = FcPatternGetString(font, FC_STYLE, 0, &style) == FcResultMatch && style &&
                           std::string_view(reinterpret_cast<char*>(style)) == "Regular";
            FaceFile candidate{reinterpret_cast<char*>(file), index, family};
            // Prefer the regular style, then the first path in order, so the
            // choice does not depend on the listing's order.
            if (!best || (regular && !bestRegular) ||
                (regular == bestRegular && candidate.path < best->path)) {
                best = candidate;
                bestRegular = regular;
            }
        }
        FcFontSetDestroy(set);
    }
    if (objects) FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return best;
}

bool SupportsJapanese(FcPattern* font) {
    FcBool outline = FcFalse;
    FcLangSet* langs = nullptr;
    return FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline &&
           FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch && langs &&
           FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

// A pattern asking for Japanese text in outline fonts, as fontconfig's
// configuration and defaults complete it.
FcPattern* JapanesePattern() {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    FcLangSet* langs = FcLangSetCreate();
    if (langs) {
        FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcLangSetDestroy(langs);
    }
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// The installed outline faces, best for Japanese text first (g_familyMutex held).
const InstalledFaces& Installed() {
    if (g_installed) return *g_installed;
    g_installed = std::make_unique<InstalledFaces>();
    if (!FontConfigReady()) return *g_installed;
    FcPattern* pattern = JapanesePattern();
    if (!pattern) return *g_installed;
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcBool outline = FcFalse;
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        FcCharSet* characters = nullptr;
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file ||
            FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || !family ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch || !characters)
            continue;
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        g_installed->faces.push_back(InstalledFace{
            FaceFile{reinterpret_cast<char*>(file), index, reinterpret_cast<char*>(family)},
            FcCharSetCopy(characters), SupportsJapanese(font)});
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return *g_installed;
}

// Of the installed faces that cover Japanese, the one that has the most of
// the characters the game writes; of several, the first in fontconfig's
// order.  None when no installed face covers Japanese.
std::optional<FaceFile> MatchJapanese() {
    std::optional<FaceFile> best;
    std::size_t bestCount = 0;
    for (const InstalledFace& face : Installed().faces) {
        if (!face.japanese) continue;
        std::size_t count = 0;
        for (char32_t c : kGameCharacters) count += FcCharSetHasChar(face.characters, c) ? 1 : 0;
        if (!best || count > bestCount) {
            best = face.file;
            bestCount = count;
        }
    }
    return best;
}

bool SameFace(const FaceFile& a, const FaceFile& b) { return a.path == b.path && a.index == b.index; }

// The installed faces other than `except` that have the character, in
// fontconfig's order for Japanese text.
std::vector<FaceFile> FacesWith(char32_t character, const FaceFile& except) {
    std::lock_guard lock(g_familyMutex);
    std::vector<FaceFile> found;
    for (const InstalledFace& face : Installed().faces)
        if (!SameFace(face.file, except) && FcCharSetHasChar(face.characters, character)) found.push_back(face.file);
    return found;
}

std::string Utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Says once on standard error that a character is in no installed font.
// Control codes, which no font draws, are not said.
void SayLacking(char32_t character) {
    if (character < 0x20 || (character >= 0x7F && character < 0xA0) || character > 0x10FFFF ||
        (character >= 0xD800 && character <= 0xDFFF))
        return;
    std::lock_guard lock(g_familyMutex);
    if (g_lackingSaid) return;
    g_lackingSaid = true;
    std::fprintf(stderr, "fonts: no installed font has U+%04X (%s); what no font has is left blank\n",
                 static_cast<unsigned>(character), Utf8Of(character).c_str());
    std::fflush(stderr);
}

// The face that stands in for a missing family; says once on standard
// error which one it is.
std::optional<FaceFile> JapaneseFallback(const std::string& missing) {
    std::lock_guard lock(g_familyMutex);
    if (!g_japaneseFallback) g_japaneseFallback = MatchJapanese();
    const std::optional<FaceFile>& fallback = *g_japaneseFallback;
    if (!g_fallbackSaid) {
        g_fallbackSaid = true;
        if (fallback)
            std::fprintf(stderr,
                         "fonts: %s is not installed; Japanese text is set in %s (%s) instead, a character it "
                         "lacks in the next installed font that has it\n",
                         missing.c_str(), fallback->family.c_str(), fallback->path.c_str());
        else
            std::fprintf(stderr, "fonts: %s is not installed, nor any other font for Japanese text\n",
                         missing.c_str());
        std::fflush(stderr);
    }
    return fallback;
}

// Full-width ASCII to ASCII, spaces dropped, letters in upper case.
std::u32string NormaliseFaceName(std::u32string_view name) {
    std::u32string out;
    for (char32_t c : name) {
        if (c >= 0xFF01 && c <= 0xFF5E) c = c - 0xFF01 + 0x21;
        if (c == U' ' || c == 0x3000) continue;
        if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
        out.push_back(c);
    }
    return out;
}

std::string FaceNameAsUtf8(std::string_view faceName) {
    if (IsValidUtf8(faceName)) return std::string(faceName);
    std::string utf8;
    ConvertCodePage(CP_SHIFT_JIS, CP_UTF8, faceName, utf8);
    return utf8;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

std::optional<FaceFile> FindFamilyFile(const std::string& family) {
    std::lock_guard lock(g_familyMutex);
    auto it = g_familyCache.find(family);
    if (it != g_familyCache.end()) return it->second;
    auto found = ListFamily(family);
    g_familyCache.emplace(family, found);
    return found;
}

void ReloadFontConfiguration() {
    std::lock_guard lock(g_familyMutex);
    FontConfigReady();
    FcInitReinitialize();
    g_familyCache.clear();
    g_installed.reset();
    g_japaneseFallback.reset();
    g_fallbackSaid = false;
    g_lackingSaid = false;
}

std::string GothicFamily() { return kGothicFamily; }

std::string FamilyForFaceName(std::string_view faceName) {
    const std::string utf8 = FaceNameAsUtf8(faceName);
    const std::u32string name = NormaliseFaceName(DecodeUtf8(utf8));
    static const std::u32string kGothicNames[] = {U"MSゴシック", U"MSGOTHIC"};
    bool gothic = name.empty();
    for (const auto& g : kGothicNames) gothic = gothic || name == g;
    if (!gothic && FindFamilyFile(utf8)) return utf8;
    return GothicFamily();
}

struct Font::Impl {
    FT_Face face = nullptr;
    FaceFile file;
    FT_F26Dot6 charWidth = 0;  // the size set on every face, 26.6 points at 72 dpi
    FT_F26Dot6 charHeight = 0;
    // The faces that draw the characters `face` lacks, opened on first use;
    // null for a character no installed face has.  Both live as long as the
    // font; FreeType's lock guards them.
    std::vector<std::pair<FaceFile, FT_Face>> standIns;
    std::map<char32_t, FT_Face> drawnBy;

    ~Impl() {
        std::lock_guard lock(TheFreeType().mutex);
        for (auto& [opened, standIn] : standIns)
            if (standIn) FT_Done_Face(standIn);
        if (face) FT_Done_Face(face);
    }

    // The face and glyph that draw the character: the font's own face, else
    // the first other installed face that has it, at the same size; the own
    // face's missing glyph (index 0) when none has it.  FreeType's lock held.
    std::pair<FT_Face, FT_UInt> GlyphOf(char32_t character) {
        if (character > 0x10FFFF) return {face, 0};
        if (const FT_UInt index = FT_Get_Char_Index(face, character)) return {face, index};
        auto it = drawnBy.find(character);
        if (it == drawnBy.end()) it = drawnBy.emplace(character, StandInFor(character)).first;
        if (!it->second) return {face, 0};
        return {it->second, FT_Get_Char_Index(it->second, character)};
    }

    FT_Face StandInFor(char32_t character) {
        for (const FaceFile& candidate : FacesWith(character, file)) {
            FT_Face standIn = OpenStandIn(candidate);
            if (standIn && FT_Get_Char_Index(standIn, character) != 0) return standIn;
        }
        SayLacking(character);
        return nullptr;
    }

    FT_Face OpenStandIn(const FaceFile& candidate) {
        for (auto& [opened, standIn] : standIns)
            if (SameFace(opened, candidate)) return standIn;
        FT_Face standIn = nullptr;
        if (FT_New_Face(TheFreeType().library, candidate.path.c_str(), candidate.index, &standIn) != 0)
            standIn = nullptr;
        if (standIn && (!FT_IS_SCALABLE(standIn) || FT_Set_Char_Size(standIn, charWidth, charHeight, 72, 72) != 0)) {
            FT_Done_Face(standIn);
            standIn = nullptr;
        }
        // A face that cannot be opened is remembered too, as null, so it is tried once.
        standIns.emplace_back(candidate, standIn);
        return standIn;
    }
};

Font::~Font() = default;

std::unique_ptr<Font> Font::Open(std::string_view faceName, int height, int width) {
    std::string family = FamilyForFaceName(faceName);
    auto file = FindFamilyFile(family);
    if (!file) {
        file = JapaneseFallback(family);
        if (!file) return nullptr;
        family = file->family;
    }

    FreeType& ft = TheFreeType();
    std::unique_ptr<Font> font(new Font);
    font->impl_ = std::make_unique<Impl>();
    font->family_ = family;
    std::lock_guard lock(ft.mutex);
    if (!ft.library) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(ft.library, file->path.c_str(), file->index, &face) != 0) return nullptr;
    font->impl_->face = face;
    font->impl_->file = *file;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;

    // The cell is the Windows ascent and descent of the OS/2 table, as GDI
    // measures it; faces without one use their horizontal header.
    double upem = face->units_per_EM;
    double winAscent = face->ascender;
    double winDescent = -face->descender;
    double avgWidth = upem / 2;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        if (os2->xAvgCharWidth > 0) avgWidth = os2->xAvgCharWidth;
    }
    if (winAscent + winDescent <= 0) return nullptr;

    if (height == 0) height = 16;
    const double cell = winAscent + winDescent;
    double ppemY = height > 0 ? height * upem / cell : -static_cast<double>(height);
    double ppemX = width > 0 ? width * upem / avgWidth : ppemY;
    // Bounded sizes: a wild LOGFONTA must not ask FreeType for giant bitmaps.
    ppemY = std::clamp(ppemY, 1.0, 1024.0);
    ppemX = std::clamp(ppemX, 1.0, 1024.0);
    font->impl_->charWidth = Round(ppemX * 64);
    font->impl_->charHeight = Round(ppemY * 64);
    if (FT_Set_Char_Size(face, font->impl_->charWidth, font->impl_->charHeight, 72, 72) != 0) return nullptr;

    FontMetrics& m = font->metrics_;
    if (height > 0 && height <= 1024) {
        m.height = height;
        m.ascent = std::min(height, Round(winAscent * height / cell));
        m.descent = height - m.ascent;
    } else {
        m.ascent = Round(winAscent * ppemY / upem);
        m.descent = Round(winDescent * ppemY / upem);
        m.height = m.ascent + m.descent;
    }
    m.internalLeading = std::max(0, m.height - Round(ppemY));
    m.aveCharWidth = std::max(1, Round(avgWidth * ppemX / upem));
    m.maxCharWidth = std::max(m.aveCharWidth, Round(face->max_advance_width * ppemX / upem));
    return font;
}

int Font::Advance(char32_t character) const {
    std::lock_guard lock(TheFreeType().mutex);
    const auto [face, index] = impl_->GlyphOf(character);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return 0;
    return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

bool Font::Render(char32_t character, GlyphStyle style, GlyphImage& out) const {
    out = GlyphImage{};
    std::lock_guard lock(TheFreeType().mutex);
    const auto [face, index] = impl_->GlyphOf(character);
    const FT_Int32 flags =
        FT_LOAD_NO_BITMAP | (style == GlyphStyle::Mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (index == 0) return true;  // lacking: no ink, the missing glyph's advance
    if (FT_Render_Glyph(slot, style == GlyphStyle::Mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return false;

    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0 || !bitmap.buffer) return true;
    out.width = static_cast<int>(bitmap.width);
    out.rows = static_cast<int>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.rows, 0);
    const int pitch = std::abs(bitmap.pitch);
    for (int y = 0; y < out.rows; ++y) {
        const int memoryRow = bitmap.pitch >= 0 ? y : out.rows - 1 - y;
        const unsigned char* row = bitmap.buffer + static_cast<std::size_t>(memoryRow) * pitch;
        std::uint8_t* dst = out.coverage.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                dst[x] = static_cast<std::uint8_t>(
                    bitmap.num_grays > 1 && bitmap.num_grays != 256 ? row[x] * 255 / (bitmap.num_grays - 1)
                                                                    : row[x]);
        }
    }
    return true;
}

TextLayout LayoutText(const Font& font, std::u32string_view text, const LayoutOptions& options) {
    constexpr int kFarRight = 1 << 24;  // beyond any picture; keeps x from overflowing
    TextLayout layout;
    std::vector<PlacedChar>& placed = layout.chars;
    const int tabStop = 8 * std::max(1, font.Metrics().aveCharWidth);
    const int maxLines = std::max(1, options.maxLines);
    int x = 0;
    int line = 0;
    std::size_t lineStart = 0;  // the line's first character in `placed`
    for (char32_t c : text) {
        if (c == U'\r') continue;
        if (c == U'\n' && !options.singleLine) {
            if (line + 1 >= maxLines) break;
            ++line;
            x = 0;
            lineStart = placed.size();
            continue;
        }
        if (c == U'\t' && options.expandTabs) {
            x = std::min((x / tabStop + 1) * tabStop, kFarRight);
            continue;
        }
        const int advance = font.Advance(c);
        if (options.wrapWidth > 0 && x > 0 && x + advance > options.wrapWidth) {
            if (line + 1 >= maxLines) break;
            ++line;
            // Break after the line's last space when there is one, else here.
            std::size_t breakAt = placed.size();
            for (std::size_t i = placed.size(); i > lineStart + 1; --i)
                if (placed[i - 1].character == U' ') {
                    breakAt = i;
                    break;
                }
            const int shift = breakAt < placed.size() ? placed[breakAt].x : x;
            for (std::size_t i = breakAt; i < placed.size(); ++i) {
                placed[i].x -= shift;
                placed[i].line = line;
            }
            x -= shift;
            lineStart = breakAt;
            if (c == U' ' && x == 0) continue;  // no space at the start of a wrapped line
        }
        placed.push_back({c, x, line, advance});
        x = std::min(x + advance, kFarRight);
    }
    layout.lines = line + 1;
    for (const PlacedChar& p : placed) layout.width = std::max(layout.width, p.x + p.advance);
    return layout;
}

namespace {
// The length of the well-formed UTF-8 sequence at `i` with its code point,
// or 0 when the bytes there are broken.
int DecodeOne(std::string_view text, std::size_t i, char32_t& c) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < length; ++k) {
        const auto t = static_cast<unsigned char>(text[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}
}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const int length = DecodeOne(text, i, c);
        out.push_back(length ? c : char32_t{0xFFFD});
        i += length ? length : 1;
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const int length = DecodeOne(text, i, c);
        if (!length) return false;
        i += length;
    }
    return true;
}

std::optional<char32_t> Cp932CodeToUnicode(unsigned int code) {
    char bytes[2];
    std::size_t length = 0;
    if (code > 0xFFFF) return std::nullopt;
    if (code > 0xFF) bytes[length++] = static_cast<char>(code >> 8);
    bytes[length++] = static_cast<char>(code & 0xFF);
    if (code < 0x80) return static_cast<char32_t>(code);
    std::string utf8;
    if (!ConvertCodePage(CP_SHIFT_JIS, CP_UTF8, std::string_view(bytes, length), utf8)) return std::nullopt;
    const std::u32string decoded = DecodeUtf8(utf8);
    if (decoded.size() != 1) return std::nullopt;
    return decoded[0];
}

}  // namespace platform::text
