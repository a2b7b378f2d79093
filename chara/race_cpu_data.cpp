// The computer racers' course data: the zones of a section and the queries
// of the race CPU.
#include "chara/race_cpu_data.h"

#include <cstring>

#include "foundation/error_box.h"
#include "foundation/pack_file.h"
#include "match/stage_set.h"
#include "platform/core/crt.h"

namespace {

// Turns a section's course file into an array of zones and answers the racers' questions about it.
// Load reads the bytes from the pack, and ParseRaceCPUData walks the zone list twice: once to
// measure it, once to copy heads and payloads into storage made by InitRaceCPUData and
// AllocPayload. The queries then scan the zones of element 0 in file order, so that order decides
// between overlapping zones. They find nothing until Create and Load have both run.
template <typename T>
T ReadPayload(const std::uint8_t* payload) {
    T out{};
    // Copying the bytes instead of casting the pointer avoids alignment and aliasing trouble; a
    // null payload leaves the zeroed value.
    if (payload) std::memcpy(&out, payload, sizeof out);
    return out;
}

constexpr const char* kCourseNames[13] = {
    "race01.rcd", "race02.rcd", "race03.rcd", "race04.rcd", "race05.rcd", "race06.rcd", "race07.rcd",
    "race08.rcd", "race09.rcd", "race10.rcd", "race11.rcd", "race12.rcd", "race13.rcd",
};

}  // namespace

// Sections count from zero but the names from one: section 12 gives "race13.rcd".
const char* RaceCourseName(int section) { return kCourseNames[section >= 0 && section < 13 ? section : 0]; }

// These sizes must match the payload structs, as they both size the memory and step through the
// file: a target area is two floats and four shorts, 16 bytes, a section marker two floats and two
// shorts, 12.
int CoursePayloadSize(std::int32_t type) {
    switch (type) {
    case COURSE_TARGET:
    case COURSE_JUMP: return 16;
    case COURSE_SECTION:
    case COURSE_UNREAD4: return 12;
    case COURSE_NO_DASH:
    case COURSE_NO_ATTACK: return 8;
    default: return 0;
    }
}

float RaceCPUZone::XMax() const { return ReadPayload<float>(payload); }
// The null test comes before the offset is added, because payload + 4 would get past the null test
// in ReadPayload.
float RaceCPUZone::ZMax() const { return payload ? ReadPayload<float>(payload + 4) : 0.0f; }
// Reads 16 bytes whatever the zone's type, so test the type first, as CollectTargets does.
CourseTargetArea RaceCPUZone::Target() const { return ReadPayload<CourseTargetArea>(payload); }
CourseSectionMarker RaceCPUZone::Section() const { return ReadPayload<CourseSectionMarker>(payload); }
CourseJumpHint RaceCPUZone::JumpHint() const { return ReadPayload<CourseJumpHint>(payload); }

// ---- RaceCPUData ---------------------------------------------------------------

void RaceCPUData::InitRaceCPUData(std::int32_t n) {
    if (zones) ShowErrorBox("初期化失敗。RaceCPUData::InitRaceCPUData(0)");
    if (n < 0) n = 0;
    zones = std::make_unique<RaceCPUZone[]>(static_cast<std::size_t>(n));
    payloads = std::make_unique<std::unique_ptr<std::uint8_t[]>[]>(static_cast<std::size_t>(n));
    zoneCount = n;
}

void RaceCPUData::AllocPayload(std::int32_t i, std::int32_t type) {
    if (i < 0 || i >= zoneCount) return;
    int size = CoursePayloadSize(type);
    // The file holds no payload for this type, yet it gets room for both extents, which stay 0.
    if (type == COURSE_BARE) size = 8;
    if (size == 0) {
        payloads[i].reset();
        zones[i].payload = nullptr;
        return;
    }
    payloads[i] = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size));
    zones[i].payload = payloads[i].get();
}

// ---- The file --------------------------------------------------------------------

namespace {

constexpr char kRaceDataPack[] = "data\\RaceData.vuk";
constexpr char kBrokenCourse[] = "コースデータ読み込み失敗。StageOpen::ParseRaceCPUData(0)";
// Type, x, y and z fill the first 16 bytes; the last four are stepped over unread.
constexpr std::size_t kZoneHead = 20;

// The decimal count of the first four characters (digits up to the first
// other character).
int ReadZoneCount(const std::uint8_t* bytes) {
    int value = 0;
    // Stops at the first other character: "12a4" gives 12, and a leading letter gives 0. Up to
    // four bytes are read, so the caller checks the size first.
    for (int i = 0; i < 4 && bytes[i] >= '0' && bytes[i] <= '9'; ++i) value = value * 10 + (bytes[i] - '0');
    return value;
}

}  // namespace

void StageOpen::LoadRaceCPUData(RaceCPUData* target, int section) {
    std::unique_ptr<BYTE[]> bytes;
    const DWORD size = PackFile().Load(kRaceDataPack, RaceCourseName(section), bytes);
    ParseRaceCPUData(target, bytes ? bytes.get() : nullptr, bytes ? size : 0);
}

bool StageOpen::ParseRaceCPUData(RaceCPUData* target, const std::uint8_t* bytes, std::size_t size) {
    if (!target || !bytes || size == 0) return false;
    if (size < 4) {
        ShowErrorBox(kBrokenCourse);
        return false;
    }
    const int count = ReadZoneCount(bytes);
    // Every zone is measured against the file before the data takes any.
    std::size_t at = 4;
    for (int i = 0; i < count; ++i) {
        // The subtraction cannot wrap, since at starts at 4 with size at least 4 and advances only
        // after a check. Two zones of types 3 and 5 need 4 + 20 + 16 + 20 + 8 = 68 bytes.
        if (size - at < kZoneHead) {
            ShowErrorBox(kBrokenCourse);
            return false;
        }
        std::int32_t type;
        std::memcpy(&type, bytes + at, 4);
        at += kZoneHead;
        const std::size_t payload = static_cast<std::size_t>(CoursePayloadSize(type));
        if (size - at < payload) {
            ShowErrorBox(kBrokenCourse);
            return false;
        }
        at += payload;
    }
    target->InitRaceCPUData(count);
    // The second pass takes the same steps as the first, so it needs no bounds checks of its own.
    at = 4;
    for (int i = 0; i < count; ++i) {
        RaceCPUZone& zone = target->zones[i];
        std::memcpy(&zone.type, bytes + at, 4);
        std::memcpy(&zone.x, bytes + at + 4, 4);
        std::memcpy(&zone.y, bytes + at + 8, 4);
        std::memcpy(&zone.z, bytes + at + 12, 4);
        at += kZoneHead;
        target->AllocPayload(i, zone.type);
        const std::size_t payload = static_cast<std::size_t>(CoursePayloadSize(zone.type));
        if (payload > 0) std::memcpy(zone.payload, bytes + at, payload);
        at += payload;
    }
    return true;
}

// ---- RaceCPUDataSet --------------------------------------------------------------

bool RaceCPUDataSet::Create(std::int32_t n) {
    if (data) return false;
    if (n < 1) n = 1;
    data = std::make_unique<RaceCPUData[]>(static_cast<std::size_t>(n));
    count = n;
    return true;
}

void RaceCPUDataSet::Destroy() {
    data.reset();
    count = 0;
}

void RaceCPUDataSet::Load(int section) {
    if (!data) return;
    StageOpen().LoadRaceCPUData(&data[0], section);
}

bool RaceCPUDataSet::ZoneContains(const CollisionBody& query, const RaceCPUZone& zone) {
    // The test uses the end point of the query's motion, edges included: x 100 with vx 5 is inside
    // a zone starting at 105. The zone's height must lie from top to top + vy, so a negative vy
    // matches nothing.
    const float z = query.z + query.vz;
    if (z < zone.z || z > zone.ZMax()) return false;
    const float x = query.x + query.vx;
    if (x < zone.x || x > zone.XMax()) return false;
    const float top = query.y + query.footOffset;
    return zone.y >= top && zone.y <= top + query.vy;
}

std::int32_t RaceCPUDataSet::FindZone(const CollisionBody& query, std::int32_t type) const {
    const RaceCPUData* d = Data();
    if (!d) return -1;
    for (std::int32_t i = 0; i < d->zoneCount; ++i) {
        const RaceCPUZone& zone = d->zones[i];
        if (zone.type != type) continue;
        if (type == COURSE_SECTION && query.tall && zone.y >= 1000.0f) continue;
        if (ZoneContains(query, zone)) return i;
    }
    return -1;
}

std::int32_t RaceCPUDataSet::FindSection(const CollisionBody& query) const { return FindZone(query, COURSE_SECTION); }
std::int32_t RaceCPUDataSet::FindNoDashZone(const CollisionBody& query) const {
    return FindZone(query, COURSE_NO_DASH);
}
std::int32_t RaceCPUDataSet::FindNoAttackZone(const CollisionBody& query) const {
    return FindZone(query, COURSE_NO_ATTACK);
}

std::int32_t RaceCPUDataSet::CollectTargets(std::unique_ptr<RaceCPUZone[]>* out, std::int32_t section,
                                            std::int32_t lane) const {
    out->reset();
    const RaceCPUData* d = Data();
    if (!d) return 0;
    auto matches = [&](const RaceCPUZone& zone) {
        if (zone.type != COURSE_TARGET) return false;
        const CourseTargetArea t = zone.Target();
        return t.section == section && t.lane == lane;
    };
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < d->zoneCount; ++i)
        if (matches(d->zones[i])) ++n;
    if (n == 0) return 0;
    *out = std::make_unique<RaceCPUZone[]>(static_cast<std::size_t>(n));
    // The copies share their payload pointers with the course data, so they must not be used after
    // it is reloaded or destroyed.
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < d->zoneCount; ++i)
        if (matches(d->zones[i])) (*out)[k++] = d->zones[i];
    return n;
}

std::int32_t RaceCPUDataSet::JumpHint(const CollisionBody& query, std::int32_t rating) const {
    const RaceCPUData* d = Data();
    if (!d) return -1;
    std::int32_t answer = -1;
    for (std::int32_t i = 0; i < d->zoneCount; ++i) {
        const RaceCPUZone& zone = d->zones[i];
        if (zone.type != COURSE_JUMP) continue;
        const CourseJumpHint hint = zone.JumpHint();
        // The limit is inclusive: a hint with limit 3 applies to ratings up to 3.
        if (hint.ratingLimit < rating || !ZoneContains(query, zone)) continue;
        // A chance of 0 counts as certain, just like 100, and uses no random number.
        if (hint.chance == 0 || hint.chance == 100) {
            answer = hint.action;
        } else {
            const int roll = hm::rand() % 100;
            // A later success replaces an earlier answer, a failed roll leaves it. After a certain
            // hint with action 2, one with chance 30 and action 5 gives 5 on rolls 0 to 29,
            // otherwise 2.
            if (roll < hint.chance) answer = hint.action;
        }
    }
    return answer;
}
