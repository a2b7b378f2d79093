// The course data of the computer racers: per race section, areas to aim
// for, markers that tell which section and lane a racer is in, places to
// jump and zones where dashing or attacking is not wanted.  Read from the
// section's ".rcd" file of "data\RaceData.vuk".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct CollisionBody;

enum RaceCPUZoneType : std::int32_t {
    COURSE_TARGET = 1,
    COURSE_SECTION = 2,
    COURSE_JUMP = 3,
    COURSE_UNREAD4 = 4,
    COURSE_NO_DASH = 5,
    COURSE_NO_ATTACK = 6,
    COURSE_BARE = 7,
};

// Payloads, as they stand in the file after each zone's header.
struct CourseTargetArea {
    float xMax, zMax;
    std::int16_t ratingLimit, chance, section, lane;
};
struct CourseSectionMarker {
    float xMax, zMax;
    std::int16_t section, lane;
};
struct CourseJumpHint {
    float xMax, zMax;
    std::int16_t ratingLimit, chance, action, unused;
};

// Bytes of the payload a zone type has in the file (type 7 and unknown
// types none).
int CoursePayloadSize(std::int32_t type);

// One zone: its header as read and a view of its payload (owned by the
// RaceCPUData; null for an unknown type).
struct RaceCPUZone {
    std::int32_t type = 0;
    float x = 0, y = 0, z = 0;  // left edge, height, smallest depth
    std::uint8_t* payload = nullptr;

    // Both extents lead every payload; 0 without one.
    float XMax() const;
    float ZMax() const;
    CourseTargetArea Target() const;
    CourseSectionMarker Section() const;
    CourseJumpHint JumpHint() const;
};

class RaceCPUData {
public:
    RaceCPUData() = default;
    RaceCPUData(const RaceCPUData&) = delete;
    RaceCPUData& operator=(const RaceCPUData&) = delete;

    // A zeroed array of count zones in place of any old one.  Data that
    // still holds zones shows "初期化失敗。RaceCPUData::InitRaceCPUData(0)".
    void InitRaceCPUData(std::int32_t count);
    // Gives zone i its zeroed payload by type (type 7: eight bytes).
    void AllocPayload(std::int32_t i, std::int32_t type);

    std::int32_t zoneCount = 0;
    std::unique_ptr<RaceCPUZone[]> zones;
    std::unique_ptr<std::unique_ptr<std::uint8_t[]>[]> payloads;
};

class RaceCPUDataSet {
public:
    // n empty course data; false (and no change) when some exist.
    bool Create(std::int32_t n);
    // Releases the loaded course data; harmless when none is loaded.
    void Destroy();
    // Loads section `section`'s course into element 0 (none made: nothing).
    void Load(int section);

    // The queries read element 0; with no data they find nothing.
    // The first section marker holding the query; while the query is tall
    // (airborne) markers at height 1000 or more are passed over.  -1 none.
    std::int32_t FindSection(const CollisionBody& query) const;
    // Copies of the target areas of the section and lane; 0 and no list
    // when none.
    std::int32_t CollectTargets(std::unique_ptr<RaceCPUZone[]>* out, std::int32_t section,
                                std::int32_t lane) const;
    // The action of the last jump hint that applies to the query and the
    // rating, -1 when none.
    std::int32_t JumpHint(const CollisionBody& query, std::int32_t rating) const;
    std::int32_t FindNoDashZone(const CollisionBody& query) const;
    std::int32_t FindNoAttackZone(const CollisionBody& query) const;
    static bool ZoneContains(const CollisionBody& query, const RaceCPUZone& zone);

    RaceCPUData* Data() const { return count > 0 ? data.get() : nullptr; }

private:
    std::int32_t FindZone(const CollisionBody& query, std::int32_t type) const;

    std::int32_t count = 0;
    std::unique_ptr<RaceCPUData[]> data;
};

RaceCPUDataSet* GetRaceCPUDataSet();

// The ".rcd" file name of a course section ("race01.rcd" for any section
// outside 0..12).
const char* RaceCourseName(int section);
