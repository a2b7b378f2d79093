// Character pictures from the packs: sprite sheets, cards, portraits and
// effect sheets.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "chara/chara_open.h"
#include "chara/character_effect_cells.h"
#include "chara/roster.h"
#include "foundation/error_box.h"
#include "foundation/graphics_device.h"
#include "foundation/pack_file.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "foundation/texture_loader.h"
#include "match/effect_sheet.h"

namespace {

// Loads character pictures from the packs into sprite sheets and lays out the cells that cut them
// up. Each loader reads its entry into memory, makes a texture from it, recoloured through a
// colour table where one is asked for and readable, and then sets the rectangles. A missing
// picture does not stop the layout: the sheet gets its cells but no texture. Effect sheets take
// their cells and animations from constant tables filtered by roster.
constexpr char kImagePack[] = "data\\image.vuk";
constexpr char kColorPack[] = "data\\color.vuk";
constexpr char kPortraitPack[] = "data\\cgraphic.vuk";
constexpr D3DCOLOR kColourKey = 0xFFFF00FF;
constexpr int kPelutu = 25;
// 99 cells come from the picture grid; the other 11, numbers 99 to 109, are spare.
constexpr int kSheetCells = 110;
// 256 colours of 4 bytes each.
constexpr int kColourTableBytes = 1024;


// A pack entry in a buffer of our own.
struct PackData {
    std::unique_ptr<BYTE[]> bytes;
    int size = 0;
};

// Failure shows as size 0, with negative results folded into it, so callers test the size and not
// the pointer.
PackData LoadEntry(const char* pack, const char* name) {
    PackData data;
    PackFile file;
    data.size = static_cast<int>(file.Load(pack, name, data.bytes));
    if (data.size <= 0) data.size = 0;
    return data;
}

// The character's colour table `palette` in the renderer's palette form;
// false when it cannot be read whole (the pack reader has said why).
bool LoadPalette(int roster, int palette, PALETTEENTRY* out) {
    char base[64];
    char name[80];
    std::snprintf(base, sizeof base, "%s_color", RosterName(roster));
    // The 0 is a literal character, not padding: palette 3 ends the name in 03, while 10 would end
    // it in 010.
    std::snprintf(name, sizeof name, "%s0%d", base, palette);
    PackData table = LoadEntry(kColorPack, name);
    // A short table is refused before the loop, which reads all 1024 bytes; out is then still
    // unwritten.
    if (table.size < kColourTableBytes) return false;
    for (int i = 0; i < 256; ++i) {
        const BYTE* e = &table.bytes[static_cast<std::size_t>(i) * 4];  // blue, green, red, alpha
        out[i].peRed = e[2];
        out[i].peGreen = e[1];
        out[i].peBlue = e[0];
        // Direct3D 9 takes peFlags as the alpha of a palette entry.
        out[i].peFlags = e[3];
    }
    return true;
}

// The texture of one picture: recoloured into a blank texture of the given
// size when a palette is given, else straight from the file.
void MakeTexture(IDirect3DDevice9* device, const PackData& picture, SpriteSheet* sheet,
                 const PALETTEENTRY* palette, UINT blankWidth, UINT blankHeight) {
    if (picture.size == 0) return;  // nothing to decode; the pack reader has reported it
    // The recolouring loader draws into a texture that must already exist, so a blank one is
    // created first. The plain loader creates the texture itself.
    if (palette) {
        if (!GetSpriteRenderer()->CreateTexture(device, static_cast<int>(blankWidth), static_cast<int>(blankHeight),
                                                &sheet->texture, 0))
            return;
        ::LoadTexSurfaceMem(device, picture.bytes.get(), static_cast<DWORD>(picture.size), sheet->texture,
                            kColourKey, palette, 0);
    } else {
        ::TexMemOpen(device, picture.bytes.get(), static_cast<DWORD>(picture.size), &sheet->texture, kColourKey,
                     nullptr, 0, 0);
    }
    if (sheet->texture) sheet->QuerySize();
}

}  // namespace

bool CharaOpen::GetTex(int roster, int palette, SpriteSheet* left, SpriteSheet* right, bool paletteSwitch) {
    if (!left) {
        ShowErrorBox("テクスチャ読み込み失敗。CharaOpen::GetTex(0)");
        return false;
    }
    if (!right) {
        ShowErrorBox("テクスチャ読み込み失敗。CharaOpen::GetTex(1)");
        return false;
    }
    const char* name = RosterName(roster);
    if (!name) return false;
    const bool wide = roster == kPelutu;
    const float w = wide ? 116.0f : 108.0f;
    const float h = wide ? 90.0f : 86.0f;
    char leftName[64];
    char rightName[64];
    std::snprintf(leftName, sizeof leftName, "%s00l.bmp", name);
    std::snprintf(rightName, sizeof rightName, "%s00r.bmp", name);
    PackData pictures[2] = {LoadEntry(kImagePack, leftName), LoadEntry(kImagePack, rightName)};

    PALETTEENTRY table[256];
    // The table holds values only when this is true, so it must not be passed on otherwise. An
    // unreadable colour table is not a failure: the picture keeps its own colours.
    const bool recolour = paletteSwitch && LoadPalette(roster, palette, table);

    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteSheet* sheets[2] = {left, right};
    for (int s = 0; s < 2; ++s) {
        SpriteSheet* sheet = sheets[s];
        sheet->Release();  // a sheet loaded again gives back its old picture first
        sheet->AllocRects(kSheetCells);
        // The grid is nine columns wide. At 116 pixels that is 1044, hence the extra 20; at 108 it
        // is 972 and fits in 1024. Eleven rows take at most 990.
        MakeTexture(device, pictures[s], sheet, recolour ? table : nullptr, wide ? 1024 + 20 : 1024, 1024);
        // Cells 99 and up are empty until a character's animation table
        // gives them a rectangle; a frame that names one draws nothing.
        for (int c = 99; c < kSheetCells; ++c) sheet->SetRect(0.0f, 0.0f, 0.0f, 0.0f, c);
        // Cells 0 to 65 fill the left six columns row by row, and 66 to 98 fill the three columns
        // to their right, again from the top. Cell 70 is column 6 + 4 % 3 = 7, row 4 / 3 = 1.
        for (int c = 0; c < 99; ++c) {
            int col, row;
            if (c < 66) {
                col = c % 6;
                row = c / 6;
            } else {
                col = 6 + (c - 66) % 3;
                row = (c - 66) / 3;
            }
            // Skips the first pixel column and row of each grid square. Cell 70 of a 108 x 86 grid
            // starts at 757, 87 and measures 107 x 85.
            sheet->SetRect(col * w + 1.0f, row * h + 1.0f, w - 1.0f, h - 1.0f, c);
        }
    }
    return true;
}

bool CharaOpen::GetTex(int roster, int palette, SpriteSheet* card, bool paletteSwitch) {
    if (!card) {
        ShowErrorBox("テクスチャ読み込み失敗。CharaOpen::GetTex(1)");
        return false;
    }
    const char* name = RosterName(roster);
    if (!name) return false;
    char entry[64];
    std::snprintf(entry, sizeof entry, "%s_cc.bmp", name);
    PackData picture = LoadEntry(kImagePack, entry);
    PALETTEENTRY table[256];
    const bool recolour = paletteSwitch && LoadPalette(roster, palette, table);

    card->Release();
    card->AllocRects(5);
    MakeTexture(GetGraphicsDevice()->device, picture, card, recolour ? table : nullptr, 128, 512);
    const bool wide = roster == kPelutu;
    const float w = wide ? 116.0f : 108.0f;
    const float h = wide ? 90.0f : 86.0f;
    // The face lies below the four stacked frames, which end at 4 * 86 = 344, or 4 * 90 = 360 for
    // the wide character.
    card->SetRect(0.0f, wide ? 360.0f : 345.0f, 26.0f, 54.0f, 0);
    for (int k = 1; k <= 4; ++k) card->SetRect(0.0f, (k - 1) * h, w, h, k);
    return true;
}

bool CharaOpen::GetTex(int roster, int mode, SpriteSheet* picture) {
    if (!picture) {
        ShowErrorBox("テクスチャ読み込み失敗。CharaOpen::GetTex(1)");
        return false;
    }
    // The extra picture is not looked up in the roster names, so its index is tested first.
    const char* name = roster == kRosterExtraPicture ? "camouflage" : RosterName(roster);
    if (!name) return false;
    char entry[64];
    std::snprintf(entry, sizeof entry, "%s.bmp", name);
    PackData data = LoadEntry(kPortraitPack, entry);
    // Any other mode leaves the picture as it was and still returns true.
    if (mode != 0 && mode != 1) return true;
    picture->Release();
    const UINT height = mode == 0 ? 408 : 480;
    if (data.size > 0) {
        ::TexMemOpen(GetGraphicsDevice()->device, data.bytes.get(), static_cast<DWORD>(data.size),
                     &picture->texture, kColourKey, nullptr, 640, height);
        if (picture->texture) picture->QuerySize();
    }
    picture->AllocRects(1);
    picture->SetRect(0.0f, 0.0f, 640.0f, static_cast<float>(height), 0);
    return true;
}

namespace {

// A character has an effect sheet exactly when a cell row carries its index, so an index with no
// rows needs no range check.
bool HasEffectSheet(int roster) {
    for (const EffectCellRow& row : kCharacterEffectCells)
        if (row.roster == roster) return true;
    return false;
}

}  // namespace

EffectSheet* CharaOpen::GetEffectTex(int roster, int player, EffectSheet* current) {
    if (!HasEffectSheet(roster)) return current;
    auto sheet = std::make_unique<EffectSheet>();
    sheet->sheet = std::make_unique<SpriteSheet>();
    char entry[64];
    std::snprintf(entry, sizeof entry, "%s_ef.bmp", RosterName(roster));
    PackData picture = LoadEntry(kImagePack, entry);
    if (picture.size > 0)
        ::TexMemOpen(GetGraphicsDevice()->device, picture.bytes.get(), static_cast<DWORD>(picture.size),
                     &sheet->sheet->texture, kColourKey, nullptr, 0, 0);
    BuildEffectRects(sheet.get(), roster);
    if (sheet->sheet->texture) sheet->sheet->QuerySize();
    // Ownership passes to the caller, who tells a new sheet from current by comparing pointers, as
    // the unique_ptr form does before resetting its slot.
    return sheet.release();
}

void CharaOpen::BuildEffectRects(EffectSheet* sheet, int roster) {
    if (!sheet || !sheet->sheet) return;
    int cells = 0;
    // Counts the matching rows first, since the rectangles are allocated in one go before any is
    // set; each true comparison adds 1.
    for (const EffectCellRow& row : kCharacterEffectCells) cells += row.roster == roster;
    sheet->sheet->AllocRects(cells);
    int cell = 0;
    // Cells are numbered by their order among the roster's own rows, and the frame rows refer to
    // those numbers. Reordering a character's cell rows therefore changes what its frames show.
    for (const EffectCellRow& row : kCharacterEffectCells)
        if (row.roster == roster) sheet->sheet->SetRect(row.x, row.y, row.w, row.h, cell++);

    int animations = 0;
    // The count is the highest animation number plus one, not the number of different ones. If
    // rows name only 0 and 2, three are allocated and number 1 gets no frames.
    for (const EffectFrameRow& row : kCharacterEffectFrames)
        if (row.roster == roster) animations = std::max(animations, row.animation + 1);
    EffectAnimation* list = sheet->AllocAnimations(animations);
    for (int a = 0; a < animations; ++a) {
        int frames = 0;
        for (const EffectFrameRow& row : kCharacterEffectFrames) frames += row.roster == roster && row.animation == a;
        EffectFrame* out = list[a].Alloc(frames);
        // Frames keep their table order within an animation. This condition must match the count
        // above, or out would run past the allocated frames.
        for (const EffectFrameRow& row : kCharacterEffectFrames)
            if (row.roster == roster && row.animation == a) *out++ = EffectFrame{row.cell, row.duration};
    }
}
