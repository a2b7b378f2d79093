// Stage pictures and stage files from the packs.
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/error_box.h"
#include "foundation/graphics_device.h"
#include "foundation/pack_file.h"
#include "foundation/texture_loader.h"
#include "match/stage_set.h"

namespace {

// Loads stage pictures and stage files from the packs. Pictures go into a sheet with a single cell
// whose size is given by the caller or the race table. Stage files go through ParseStage, which
// reads the whole record list into a temporary vector, checks it and only then hands it to the
// StageData. A broken file therefore leaves the stage as it was.
constexpr char kStagePack[] = "data\\stage.vuk";
constexpr char kRacePack[] = "data\\stage2.vuk";
constexpr char kPicturePack[] = "data\\sgra.vuk";
constexpr char kBrokenStage[] = "ステージデータ読み込み失敗。StageOpen::ParseStage(0)";
constexpr int kRecordHead = 20;  // type, x, y, z and the ignored slot
// Coordinates beyond this are no stage the game can show.
constexpr float kCoordinateLimit = 1000000.0f;

struct RaceMap {
    const char* file;
    float width, height;
};

constexpr RaceMap kRaceMaps[13] = {
    {"1map01.bmp", 1600, 384},  {"2map01.bmp", 1600, 480},  {"3map01.bmp", 1600, 384},
    {"4map01.bmp", 1280, 384},  {"5map01.bmp", 1600, 416},  {"6map01.bmp", 1600, 416},
    {"7map01.bmp", 960, 384},   {"8map01.bmp", 1600, 384},  {"9map01.bmp", 1600, 384},
    {"10map01.bmp", 640, 896},  {"11map01.bmp", 1600, 384}, {"12map01.bmp", 960, 416},
    {"13map01.bmp", 1600, 384},
};

constexpr const char* kRaceStages[13] = {
    "race01.stg", "race02.stg", "race03.stg", "race04.stg", "race05.stg", "race06.stg", "race07.stg",
    "race08.stg", "race09.stg", "race10.stg", "race11.stg", "race12.stg", "race13.stg",
};

// The count in the first four bytes: leading blanks, one sign, then digits
// up to the first other character.
int ReadCount(const std::uint8_t* bytes) {
    // The bytes "12a4" give 12, " -7x" gives -7 and a field without digits gives 0. Four
    // characters limit the count to 9999.
    int i = 0;
    while (i < 4 && (bytes[i] == ' ' || bytes[i] == '\t')) ++i;
    bool negative = false;
    if (i < 4 && (bytes[i] == '+' || bytes[i] == '-')) {
        negative = bytes[i] == '-';
        ++i;
    }
    int value = 0;
    for (; i < 4 && bytes[i] >= '0' && bytes[i] <= '9'; ++i) value = value * 10 + (bytes[i] - '0');
    return negative ? -value : value;
}

// NaN and infinity are refused as well, since they would upset the comparisons of the collision
// tests.
bool InRange(float v) { return std::isfinite(v) && std::fabs(v) <= kCoordinateLimit; }

// The floats of a payload that are coordinates (all but a picture layer's
// indices and an axis wall's orientation).
bool PayloadInRange(const StageObject& o) {
    int floats = 0;
    switch (o.type) {
    case STAGE_PICTURE: return true;
    // The third value of an axis wall is its orientation, not a float. An unknown type has size 0,
    // so nothing of it is checked.
    case STAGE_AXIS_WALL: floats = 2; break;
    default: floats = StagePayloadSize(o.type) / 4; break;
    }
    for (int k = 0; k < floats; ++k) {
        float v;
        std::memcpy(&v, o.payload.bytes + 4 * k, sizeof v);
        if (!InRange(v)) return false;
    }
    return true;
}

bool LoadPicture(SpriteSheet* sheet, const char* file, float width, float height) {
    std::unique_ptr<BYTE[]> data;
    const DWORD size = PackFile().Load(kPicturePack, file, data);
    sheet->AllocRects(1);
    if (size > 0 && data) {
        ::TexMemOpen(GetGraphicsDevice()->device, data.get(), size, &sheet->texture, 0xFF000000, nullptr, 0, 0);
        if (sheet->texture) sheet->QuerySize();
    }
    // The cell is set from the given size even when no picture was loaded, and the result is still
    // true; the sheet then has a size but no texture.
    sheet->SetRect(0, 0, width, height, 0);
    return true;
}

void LoadStageFile(StageData* stage, const char* pack, const char* name) {
    std::unique_ptr<BYTE[]> data;
    const DWORD size = PackFile().Load(pack, name, data);
    // A file that could not be loaded arrives as null with size 0, which ParseStage refuses
    // without an error box. The result is not passed on.
    StageOpen().ParseStage(stage, data ? data.get() : nullptr, data ? size : 0);
}

}  // namespace

// A section outside 0 to 12 falls back to the first, as in GetRaceTex, so picture and stage still
// match.
const char* RaceStageName(int section) { return kRaceStages[section >= 0 && section < 13 ? section : 0]; }

bool StageOpen::GetKakutouTex(SpriteSheet* sheet) {
    if (!sheet) {
        ShowErrorBox("テクスチャ読み込み失敗。StageOpen::GetKakutouTex(0)");
        return false;
    }
    return LoadPicture(sheet, "KakutouStage00.bmp", 736, 384);
}

bool StageOpen::GetRaceTex(SpriteSheet* sheet, int section) {
    if (!sheet) {
        ShowErrorBox("テクスチャ読み込み失敗。StageOpen::GetRaceTex(0)");
        return false;
    }
    const RaceMap& map = kRaceMaps[section >= 0 && section < 13 ? section : 0];
    return LoadPicture(sheet, map.file, map.width, map.height);
}

void StageOpen::LoadKakutouStage(StageData* stage) { LoadStageFile(stage, kStagePack, "Kakutou00.stg"); }

void StageOpen::LoadRaceStage(StageData* stage, int section) {
    LoadStageFile(stage, kRacePack, RaceStageName(section));
}

bool StageOpen::ParseStage(StageData* stage, const std::uint8_t* bytes, std::size_t size) {
    if (!stage) return false;
    if (!bytes || size == 0) return false;
    if (size < 4) {
        ShowErrorBox(kBrokenStage);
        return false;
    }
    const int count = ReadCount(bytes);
    // A count of zero or less is a valid empty stage, not an error.
    if (count <= 0) {
        stage->InitStageData(0);
        return true;
    }
    // Everything is read and checked before the stage takes any of it.
    std::vector<StageObject> objects;
    std::size_t at = 4;
    for (int i = 0; i < count; ++i) {
        // at never passes size, because each step is checked before it is taken, so the unsigned
        // subtraction cannot wrap. A file with one box floor needs 4 + 20 + 8 = 32 bytes; bytes
        // beyond the last record are ignored.
        if (size - at < static_cast<std::size_t>(kRecordHead)) {
            ShowErrorBox(kBrokenStage);
            return false;
        }
        StageObject o{};
        std::memcpy(&o.type, bytes + at, 4);
        std::memcpy(&o.x, bytes + at + 4, 4);
        std::memcpy(&o.y, bytes + at + 8, 4);
        std::memcpy(&o.z, bytes + at + 12, 4);
        at += kRecordHead;
        // The file stores no payload length, so the type alone tells where the next record starts.
        const std::size_t payload = static_cast<std::size_t>(StagePayloadSize(o.type));
        if (size - at < payload) {
            ShowErrorBox(kBrokenStage);
            return false;
        }
        std::memcpy(o.payload.bytes, bytes + at, payload);
        o.hasPayload = payload > 0;
        at += payload;
        if (!InRange(o.x) || !InRange(o.y) || !InRange(o.z) || !PayloadInRange(o)) {
            ShowErrorBox(kBrokenStage);
            return false;
        }
        objects.push_back(o);
    }
    // From here nothing can be refused any more, so the old objects may go.
    stage->InitStageData(count);
    for (int i = 0; i < count; ++i) {
        stage->AllocPayload(i, objects[i].type);
        stage->objects[i] = objects[i];
    }
    return true;
}
