/*
 * Turns a roster index into the character's name through a fixed table.
 */
#include "chara/roster.h"

namespace {

// The position is the roster index, so moving an entry renames characters everywhere.
constexpr const char* kNames[kRosterCount] = {
    "bofla",  "tolven",   "pemdo", "triml",  "varolk", "ulbrosk",  "quistel", "mobrin",
    "lorvanthe", "sotlag", "zanibe", "dosmel", "krafi", "pim",     "vask",    "bimeso",
    "sovek",  "falmir",   "omdu",  "hovastri", "wonpaler", "belastu", "gavi",  "hempo",
    "gorbal", "pelutu",   "ximora", "lufti", "uvo",    "kesabo",
};

}  // namespace

const char* RosterName(int roster) {
    if (roster < 0 || roster >= kRosterCount) return nullptr;
    return kNames[roster];
}
