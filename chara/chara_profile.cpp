// The fixed profile of every character.
#include <cstring>

#include "chara/chara_open.h"
#include "chara/roster.h"

namespace {

// Fills a character's record from a constant table whose row number is the roster index.
// GetProfile first clears the caller's record, then copies one row into it or, for an index
// outside the table, marks the record empty. Nothing is kept between calls, and the narrow types
// of a row widen as they are copied.
struct ProfileRow {
    std::int16_t maxHitPoints;
    std::int8_t ratings[9];
    std::int8_t weight;
};

// A row's place is its only link to its character, so inserting or swapping rows moves values to
// other characters. Rows left off the end would compile and read as zeros.
constexpr ProfileRow kProfiles[kRosterCount] = {
    {210, {1, 1, 1, 1, 2, 0, 1, 0, 2}, 0},   // bofla
    {200, {3, 2, 2, 3, 1, 2, 3, 2, 3}, 0},   // tolven
    {210, {4, 3, 1, 1, 3, 2, 3, 3, 2}, 0},   // pemdo
    {230, {0, 0, 1, 3, 4, 5, 1, 5, 5}, 0},   // triml
    {180, {2, 2, 2, 2, 2, 2, 0, 2, 5}, 0},   // varolk
    {240, {1, 1, 1, 0, 1, 1, 4, 1, 3}, -1},  // ulbrosk
    {240, {0, 0, 0, 1, 2, 1, 5, 1, 3}, -1},  // quistel
    {200, {4, 2, 1, 0, 3, 3, 3, 2, 2}, 1},   // mobrin
    {140, {5, 5, 5, 5, 5, 5, 5, 5, 5}, 0},   // lorvanthe
    {230, {2, 1, 4, 4, 2, 2, 2, 3, 2}, 1},   // sotlag
    {245, {1, 2, 2, 4, 4, 0, 1, 4, 3}, 1},   // zanibe
    {230, {2, 3, 1, 1, 3, 3, 3, 4, 3}, 1},   // dosmel
    {210, {2, 2, 0, 4, 2, 1, 1, 3, 3}, 0},   // krafi
    {220, {3, 3, 4, 3, 1, 2, 3, 1, 2}, 1},   // pim
    {160, {5, 4, 5, 4, 1, 1, 3, 3, 2}, -1},  // vask
    {255, {4, 4, 1, 4, 5, 3, 3, 4, 4}, 0},   // bimeso
    {250, {1, 1, 1, 1, 3, 3, 2, 1, 2}, 1},   // sovek
    {210, {3, 2, 2, 2, 1, 1, 2, 2, 2}, 0},   // falmir
    {180, {4, 3, 4, 4, 1, 0, 3, 4, 2}, -1},  // omdu
    {160, {4, 5, 3, 4, 2, 3, 5, 3, 2}, -1},  // hovastri
    {210, {3, 3, 1, 1, 1, 2, 1, 1, 2}, 0},   // wonpaler
    {240, {2, 2, 1, 1, 4, 2, 1, 5, 3}, 1},   // belastu
    {240, {1, 1, 1, 2, 5, 3, 1, 3, 5}, 1},   // gavi
    {209, {3, 2, 5, 5, 1, 3, 3, 1, 2}, -1},  // hempo
    {190, {4, 4, 4, 4, 1, 1, 3, 4, 2}, -1},  // gorbal
    {250, {1, 1, 1, 2, 4, 3, 1, 2, 4}, 1},   // pelutu
    {210, {2, 2, 2, 1, 1, 1, 2, 1, 2}, 0},   // ximora
    {200, {4, 4, 3, 3, 3, 3, 2, 1, 2}, 0},   // lufti
    {220, {4, 2, 2, 3, 0, 2, 4, 4, 4}, 0},   // uvo
    {180, {4, 4, 1, 3, 4, 4, 3, 4, 4}, 0},   // kesabo
};

}  // namespace

void CharaOpen::GetProfile(CharaProfile* out, int roster) {
    if (!out) return;
    // This also zeroes playerIndex and hitPoints, which no later line sets. Roster 4, for example,
    // comes out with maxHitPoints 180 and hitPoints 0.
    std::memset(out, 0, sizeof *out);
    out->keptObject = nullptr;
    if (roster < 0 || roster >= kRosterCount) {
        // maxHitPoints and weight keep their cleared 0 here.
        out->rosterIndex = -1;
        for (auto& r : out->ratings) r = 5;
        return;
    }
    const ProfileRow& row = kProfiles[roster];
    out->rosterIndex = static_cast<std::int16_t>(roster);
    out->maxHitPoints = row.maxHitPoints;
    for (int i = 0; i < 9; ++i) out->ratings[i] = row.ratings[i];
    out->weight = row.weight;
}
