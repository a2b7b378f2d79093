#include "tools/lib/manifest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

#include "chara/character_effect_cells.h"
#include "frontend/portrait_crop.h"
#include "tools/lib/lettering.h"

namespace hm::tools {

namespace {

const char* const kRosterNames[30] = {
    "bofla",  "tolven", "pemdo", "triml",  "varolk",  "ulbrosk",  "quistel",  "mobrin", "lorvanthe", "sotlag",
    "zanibe", "dosmel", "krafi", "pim",    "vask",    "bimeso",   "sovek",    "falmir", "omdu",      "hovastri",
    "wonpaler", "belastu", "gavi", "hempo", "gorbal", "pelutu", "ximora", "lufti", "uvo", "kesabo",
};

// ---- The manifest, by area of the game ---------------------------------------

// A caption of a picture's table: the rectangle it sits in, its text, and
// how it looks.
struct CaptionRow {
    int x, y, w, h;
    const char* text;
    Look look = Look::Plain;
    int maxHeight = 96;
};
constexpr Look kLit = Look::Lit, kDim = Look::Dim;

template <std::size_t N>
void AddCaptions(Asset& a, const CaptionRow (&rows)[N]) {
    for (const CaptionRow& r : rows) a.captions.push_back({{r.x, r.y, r.w, r.h}, r.text, r.look, r.maxHeight});
}

// What the title's cells show, where the pages draw them; a caption covers
// only the part of its cell that stays in sight (a row label runs under
// the values drawn to its right).  Only the bars, bands, field backgrounds,
// the volume bars and the two cells never drawn carry no text.
constexpr CaptionRow kTitleCaptions[] = {
    {312, 321, 310, 26, "Options"},
    {1, 1, 310, 18, "Start"},
    {1, 21, 310, 18, "Keys"},
    {1, 41, 310, 18, "Options"},
    {1, 61, 310, 18, "Quit"},
    {1, 81, 125, 18, "Players"},
    {312, 376, 31, 31, "→"},
    {1, 321, 170, 18, "Start a programme"},
    {1, 341, 170, 18, "Keys of each player"},
    {1, 361, 170, 18, "Volumes and screen"},
    {1, 381, 170, 18, "Close the game"},
    // The player count: the chosen piece from this row, the others from the
    // row below.
    {1, 101, 68, 18, "→1 player", kLit},
    {69, 101, 68, 18, "→2 players", kLit},
    {137, 101, 68, 18, "→3 players", kLit},
    {205, 101, 68, 18, "→4 players", kLit},
    {1, 121, 68, 18, "1 player", kDim},
    {69, 121, 68, 18, "2 players", kDim},
    {137, 121, 68, 18, "3 players", kDim},
    {205, 121, 68, 18, "4 players", kDim},
    {1, 141, 125, 18, "Music volume"},
    {1, 161, 125, 18, "Sound effects"},
    {1, 301, 125, 18, "Screen mode"},
    // The screen mode: the first piece shows its left 110 pixels, the
    // second lies over the rest.
    {1, 241, 110, 18, "Window", kDim},
    {1, 221, 110, 18, "→ Window", kLit},
    {1, 281, 110, 18, "Full screen", kDim},
    {1, 261, 110, 18, "→ Full screen", kLit},
    {1, 421, 170, 18, "←→ music volume"},
    {1, 441, 170, 18, "←→ effects volume"},
    {1, 461, 170, 18, "← window  → full"},
    {312, 349, 310, 26, "Key configuration"},
    // The tabs: back, then the four players; the chosen one lit.
    {312, 21, 130, 18, "Back", kDim},
    {312, 1, 130, 18, "→ Back", kLit},
    // The players' tabs in one size of letters, lit or not, with room
    // inside the lit one's frame.
    {312, 61, 68, 18, "Player 1", kDim, 13},
    {380, 61, 68, 18, "Player 2", kDim, 13},
    {448, 61, 68, 18, "Player 3", kDim, 13},
    {516, 61, 68, 18, "Player 4", kDim, 13},
    {312, 41, 68, 18, "→Player 1", kLit, 13},
    {380, 41, 68, 18, "→Player 2", kLit, 13},
    {448, 41, 68, 18, "→Player 3", kLit, 13},
    {516, 41, 68, 18, "→Player 4", kLit, 13},
    // The rows' labels, 20 pixels apart; the page shows the fourth and
    // fifth each in the other's row.
    {312, 81, 120, 18, "Device"},
    {312, 101, 120, 18, "Up"},
    {312, 121, 120, 18, "Down"},
    {312, 141, 120, 18, "Right"},
    {312, 161, 120, 18, "Left"},
    {312, 181, 120, 18, "A  decide"},
    {312, 201, 120, 18, "B  cancel"},
    {312, 221, 120, 18, "C  jump"},
    {312, 241, 120, 18, "D  dash"},
    {1, 604, 120, 18, "Pause"},
    {312, 261, 235, 18, "←→ a player's tab, Enter: back"},
    {312, 281, 327, 18, "Enter: keyboard keys, pad button: that pad"},
    {1, 744, 440, 18, "Press up, down, left, right, A, B, C, D, pause in turn; Esc: undo"},
    // The switch: its background shows both values, the piece drawn over
    // it the one set.
    {312, 461, 68, 18, "Off", kDim},
    {380, 461, 68, 18, "On", kDim},
    {312, 441, 68, 18, "→ Off", kLit},
    {380, 441, 68, 18, "→ On", kLit},
    {312, 604, 310, 26, "Rules"},
    {1, 624, 220, 18, "Free choice of characters"},
    {1, 644, 220, 18, "Shared characters"},
    {1, 664, 220, 18, "Final-match bonus"},
    {1, 684, 220, 18, "Time limit to choose"},
    {1, 704, 220, 18, "Restore the defaults"},
    {1, 724, 220, 18, "Next"},
    {0, 1796, 208, 49, "HARUMONARIA"},
    {0, 1844, 208, 21, "four teams of five"},
    {0, 1864, 208, 16, "races and fights"},
    {312, 688, 327, 26, "Programme"},
    {312, 1120, 144, 23, "Event 1"},
    {312, 1143, 144, 23, "Event 2"},
    {1, 1164, 57, 29, "Start"},
    {312, 820, 220, 18, "Restore the defaults"},
    {312, 840, 83, 18, "Race"},
    {312, 900, 83, 18, "Fight"},
    {312, 920, 38, 18, "×1"},
    {312, 940, 38, 18, "×2"},
    {312, 960, 38, 18, "×3"},
    {312, 980, 38, 18, "×4"},
    {312, 1000, 38, 18, "×5"},
    {312, 1020, 38, 18, "×6"},
    {312, 1040, 38, 18, "×7"},
    {312, 1060, 38, 18, "×8"},
    {312, 1080, 38, 18, "×9"},
    {396, 840, 13, 18, "<"},
    {410, 840, 13, 18, ">"},
    {617, 840, 22, 13, "best"},
    {617, 855, 22, 13, "all"},
    {622, 870, 11, 13, "0"},
    {622, 885, 11, 13, "1"},
    {622, 900, 11, 13, "2"},
    {622, 915, 11, 13, "3"},
    {622, 930, 11, 13, "4"},
    {622, 945, 11, 13, "5"},
    {622, 960, 11, 13, "6"},
    {622, 975, 11, 13, "7"},
    {622, 990, 11, 13, "8"},
    {622, 1005, 11, 13, "9"},
};

// The sound-effect bank: 55 effects and the title's 22 voices.
void AddSoundBank(std::vector<Asset>& m) {
    static const char* const kEffects[55] = {
        "sys00.wav",     "sys01.wav",      "sys02.wav",       "swing00.wav",     "swing01.wav",
        "swing02.wav",   "hit00.wav",      "hit01.wav",       "hit02.wav",       "end00.wav",
        "gong00.wav",    "gun00.wav",      "down00.wav",      "jamp00.wav",      "counter.wav",
        "stateup.wav",   "wall00.wav",     "step00.wav",      "step01.wav",      "icebreak.wav",
        "courseout.wav", "coursegoal.wav", "waterdash.wav",   "waterland.wav",   "thunder.wav",
        "bofla00.wav",   "tolven00.wav",   "tolven01.wav",    "tolven02.wav",    "tolven03.wav",
        "pemdo00.wav",   "varolk00.wav",   "varolk01.wav",    "quistel00.wav",   "quistel01.wav",
        "quistel02.wav", "krafi00.wav",    "zanibe00.wav",    "zanibe01.wav",    "dosmel00.wav",
        "lorvanthe00.wav", "mobrin00.wav", "sovek00.wav",     "sovek01.wav",     "falmir00.wav",
        "falmir01.wav",  "nulp00.wav",     "belastu00.wav",   "gavi00.wav",      "gavi01.wav",
        "hempo00.wav",   "lufti00.wav",    "lufti01.wav",     "lufti02.wav",     "kesabo00.wav",
    };
    for (const char* name : kEffects) m.push_back(SoundAsset("se.vuk", name, 200));
    for (int i = 1; i <= 22; ++i)
        m.push_back(SoundAsset("rimbesk.vuk", "rimbesko_plan_" + std::to_string(i) + ".wav", 500, 11025, 8, 2));
}

// The title scene: its three pictures and its music.
void AddTitle(std::vector<Asset>& m) {
    m.push_back(PictureAsset("image.vuk", "title.bmp", 640, 480, 0xFF000000, {{0, 0, 640, 480}}));
    Asset logo = PictureAsset("image.vuk", "titlelogo.bmp", 640, 480, 0, {{0, 0, 640, 480}});
    logo.captions.push_back({{20, 60, 600, 120}, "Harumonaria"});
    m.push_back(std::move(logo));

    // Cells 0..60, in the order the scene numbers them.
    std::vector<CellRect> c = {
        {0, 481, 640, 20}, {0, 502, 640, 20}, {0, 543, 640, 60}, {312, 321, 310, 26},  // 0..3
        {1, 1, 310, 18}, {1, 21, 310, 18}, {1, 41, 310, 18}, {1, 61, 310, 18},  // 4..7
        {1, 81, 310, 18}, {312, 376, 31, 31}, {1, 321, 310, 18}, {1, 341, 310, 18},  // 8..11
        {1, 361, 310, 18}, {1, 381, 310, 18}, {1, 401, 310, 18}, {1, 101, 310, 18},  // 12..15
        {1, 141, 310, 18}, {1, 161, 310, 18}, {1, 301, 310, 18}, {1, 201, 310, 18},  // 16..19
        {1, 181, 310, 18}, {1, 241, 310, 18}, {1, 221, 310, 18}, {1, 281, 310, 18},  // 20..23
        {1, 261, 310, 18}, {1, 421, 310, 18}, {1, 441, 310, 18}, {1, 461, 310, 18},  // 24..27
        {312, 349, 310, 26}, {312, 21, 310, 18}, {312, 1, 310, 18}, {312, 61, 310, 18},  // 28..31
        {312, 41, 310, 18}, {312, 81, 310, 18}, {312, 261, 310, 18}, {312, 281, 327, 18},  // 32..35
        {312, 301, 310, 18}, {312, 421, 310, 18}, {312, 461, 310, 18}, {312, 441, 70, 18},  // 36..39
        {1, 604, 310, 18}, {312, 604, 310, 26}, {1, 624, 310, 18}, {1, 744, 638, 18},  // 40..43
        {0, 1796, 208, 49}, {0, 1844, 208, 21}, {0, 1864, 208, 16}, {0, 1700, 640, 32},  // 44..47
        {0, 1734, 640, 60}, {312, 688, 327, 26}, {312, 1120, 327, 23}, {312, 764, 327, 37},  // 48..51
        {1, 1164, 57, 29}, {312, 820, 328, 18}, {312, 840, 83, 18}, {312, 920, 38, 18},  // 52..55
        {396, 840, 13, 18}, {617, 840, 22, 13}, {617, 855, 22, 13}, {622, 870, 11, 13},  // 56..59
        {629, 1020, 4, 13},  // 60
    };
    // The pages also read rectangles beside these cells (the player-count
    // choices, the rules page's rows, the match counts, the volumes, digits
    // 1..9): they come from drawn_rects.inc, after these so the cells keep
    // their numbers.
    Asset parts = PictureAsset("image.vuk", "titleparts.bmp", 640, 1880, 0, std::move(c));
    AddCaptions(parts, kTitleCaptions);
    parts.fillStrength = 160;  // under the key page's binding texts
    parts.plates = {{{622, 870, 11, 163}}};  // the menu's counters: digits 0 to 9 and the point
    parts.figures = {{{629, 1020, 4, 13}, "."}};
    // Bands: the row bars, the bottom bar, the header band, the rules
    // page's bottom bar and event panels with the captions and the field
    // backgrounds on them (a caption runs on under its event's fields), and
    // the key page's row labels, which lie on its row bars and run on under
    // the bindings drawn to their right.
    for (CellRect band : {CellRect{0, 481, 640, 20}, CellRect{0, 502, 640, 20}, CellRect{0, 543, 640, 60},
                          CellRect{0, 1700, 640, 32}, CellRect{0, 1734, 640, 60}, CellRect{312, 1120, 327, 23},
                          CellRect{312, 1143, 327, 23}, CellRect{312, 764, 327, 37}, CellRect{1, 604, 310, 18}})
        parts.tones.push_back({band, Tone::Band});
    for (int row = 0; row < 9; ++row) parts.tones.push_back({{312, 81 + 20 * row, 310, 18}, Tone::Band});
    // The tab row is drawn whole, wider than its four players' tabs: its
    // end past them is of the key page's row bar it lies on.
    parts.cells.push_back({584, 61, 38, 18});
    parts.tones.push_back({{584, 61, 38, 18}, Tone::Band});
    // The volume bars: the fill drawn over its background.
    parts.tones.push_back({{1, 181, 310, 18}, Tone::Bright});
    parts.tones.push_back({{1, 201, 310, 18}, Tone::Dark});
    // The fill is 14 pixels a level and 6 more wide, but the page draws its
    // background whole: the track is the part the loudest level's fill
    // covers, outlined, and the rest is the row bar it lies on.
    constexpr int kLoudestFill = 14 * 10 + 6;
    for (const CellTone piece : {CellTone{{1, 201, kLoudestFill, 18}, Tone::Dark},
                                 CellTone{{1 + kLoudestFill, 201, 310 - kLoudestFill, 18}, Tone::Band}}) {
        parts.cells.push_back(piece.at);
        parts.tones.push_back(piece);
    }
    m.push_back(std::move(parts));

    m.push_back(MusicAsset("Sound.vuk", "title.wav", 6206, 2000));
}

// The large character portraits of the picture cache, result and staff roll:
// read as 640 x 408 (cell 0) or 640 x 480 (cell 1), in the character's
// colour.  The extra picture of team select's last cell is a "?".
void AddPortraits(std::vector<Asset>& m) {
    for (int roster = 0; roster <= 30; ++roster) {
        std::string name = roster < 30 ? std::string(kRosterNames[roster]) + ".bmp" : "camouflage.bmp";
        Asset a = PictureAsset("cgraphic.vuk", name, 640, 480, 0xFFFF00FF, {{0, 0, 640, 408}, {0, 0, 640, 480}});
        a.colourBase = 2 * roster;
        a.roster = roster < 30 ? roster : -1;
        // The name where every screen showing the portrait leaves it in
        // sight: inside the column the staff roll shows of it and below the
        // roll's points plate, below team select's top bar and above its
        // name plate, clear of the result's emblems.
        const int column = roster < 30 ? kPortraitCropX[roster] : 166;
        a.captions.push_back({{column + 4, 74, 120, 32}, roster < 30 ? kRosterNames[roster] : "?"});
        m.push_back(std::move(a));
    }
}

// ---- Match play: stages, their pictures and the head-up display -----------

// A picture cut into a grid of numbered cells (the scenery of a stage).
// The last row and column take what is left over, so the grid covers the
// whole picture.
std::vector<CellRect> Grid(int width, int height, int cellWidth, int cellHeight) {
    std::vector<CellRect> cells;
    for (int y = 0; y + cellHeight <= height; y += cellHeight) {
        const int h = y + 2 * cellHeight > height ? height - y : cellHeight;
        for (int x = 0; x + cellWidth <= width; x += cellWidth)
            cells.push_back({x, y, x + 2 * cellWidth > width ? width - x : cellWidth, h});
    }
    return cells;
}

// A map object the race draws whole, some of them over the whole course in
// front of the runners: a see-through lattice of a rail along its top and
// its bottom and posts 64 pixels apart, the rest of it the colour key.
std::vector<CellRect> Lattice(int width, int height) {
    constexpr int kRail = 6, kPost = 8, kStep = 64;
    std::vector<CellRect> cells = {{0, 0, width, std::min(kRail, height)}};
    if (height > 2 * kRail) cells.push_back({0, height - kRail, width, kRail});
    for (int x = 0; x + kPost <= width; x += kStep)
        if (height > 2 * kRail) cells.push_back({x, kRail, kPost, height - 2 * kRail});
    return cells;
}

// The fight arena: one floor under the four starts, the supply-drop area
// (x 120..635, depth 154..235) and the fall-out return point (378, 208),
// walls in front and behind, open at both ends so players can fall off.
// The walls reach a little below the floor, so that a body pulled down
// while it walks still meets them, and well above the players' heads.
std::vector<Record> FightArena() {
    return {
        StagePicture(0, 0),
        StageBox(2, {40, 0, 150}, 716, 240),
        StageAxisWall({40, 16, 150}, 716, -150, 1),
        StageAxisWall({40, 16, 240}, 716, -150, 1),
    };
}

// One stretch of a race section's ground, x from..to, its height going from
// yFrom to yTo (a slope when they differ), its front at the section's or
// further back.
struct Ground {
    float xFrom, xTo, yFrom, yTo;
    float zFront = 0;  // 0: the section's
};

// A special area across the whole depth of level ground: 8 slow, 10
// water, 11 knock-back.
struct Area {
    std::int32_t type;
    float xFrom, xTo;
};

struct RaceSection {
    const char* map;           // the stage picture
    int width, height;         // its size
    float zFront, zBack;       // depth range of the runners, entry and exit together
    std::vector<Ground> ground;
    std::vector<Corner> drops;  // supply-drop points above the ground get a ledge
    std::vector<Area> areas = {};
};

// The third section's water fills a pool 32 deep between two ramps: a
// runner on its floor stands with the water at its head.
// Depths cover the section's entry range and the next section's take-over
// range; heights reach the goal's height limit before the goal line, but in
// the tenth section, whose view is too narrow for a climb of 448 before its
// line at 224: there the climb ends past the line, and a runner finishes at
// its top, gone back to the depths the goal takes.  The climb keeps to the
// entry's depths, where the camera, which follows the highest runner at 4 a
// frame, keeps a climbing runner in sight.  The ground runs on past the
// view's end as far as a finisher's run after the line takes it.
const std::vector<RaceSection>& RaceSections() {
    static const std::vector<RaceSection> sections = {
        {"1map01.bmp", 1600, 384, 184, 376, {{-200, 1800, 0, 0}}, {{656, -48, 280}, {912, -48, 328}}},
        {"2map01.bmp", 1600, 480, 192, 384, {{-200, 192, -160, -160}, {192, 960, -160, 0}, {960, 1800, 0, 0}}, {}},
        {"3map01.bmp", 1600, 384, 104, 408,
         {{-200, 860, 0, 0}, {860, 900, 0, 32}, {900, 1100, 32, 32}, {1100, 1140, 32, 0}, {1140, 1800, 0, 0}},
         {{488, -16, 320}, {864, -16, 192}}, {{8, 560, 700}, {10, 900, 1100}, {8, 1000, 1100}}},
        {"4map01.bmp", 1280, 384, 104, 408, {{-200, 1480, 0, 0}}, {}, {{11, 600, 616}}},
        {"5map01.bmp", 1600, 416, 216, 360, {{-200, 1100, 0, 0}, {1100, 1200, 0, -128}, {1200, 1800, -128, -128}},
         {{331, -155, 246}, {656, -48, 288}, {516, -149, 251}, {733, -149, 252}}},
        {"6map01.bmp", 1600, 416, 232, 360,
         {{-200, 100, -176, -176}, {100, 300, -176, 0}, {300, 1100, 0, 0}, {1100, 1200, 0, -96},
          {1200, 1800, -96, -96}},
         {}},
        {"7map01.bmp", 960, 384, 216, 344, {{-200, 1160, 0, 0}}, {}},
        {"8map01.bmp", 1600, 384, 328, 376, {{-200, 300, 0, 0}, {300, 1100, 0, -112}, {1100, 1800, -112, -112}},
         {}},
        {"9map01.bmp", 1600, 384, 264, 376, {{-200, 1800, 0, 0}},
         {{339, -32, 298}, {586, -32, 358}, {803, -32, 274}, {1267, -32, 348}}},
        {"10map01.bmp", 640, 896, 600, 888,
         {{-200, 60, 0, 0, 700}, {60, 460, 0, -448, 700}, {460, 1200, -448, -448}}, {}},
        {"11map01.bmp", 1600, 384, 232, 344, {{-200, 1800, 0, 0}},
         {{373, -91, 276}, {649, -37, 321}, {954, -51, 282}, {509, -128, 272}, {1202, -96, 266}}},
        {"12map01.bmp", 960, 416, 152, 392, {{-200, 1160, 0, 0}}, {{153, -64, 159}, {457, -64, 169}}},
        {"13map01.bmp", 1600, 384, 216, 344, {{-200, 1800, 0, 0}}, {{656, -48, 280}, {912, -48, 328}}},
    };
    return sections;
}

// The goal of each section as far as the course's shape follows it: its x
// and the depth it accepts (0: any depth).
struct CourseGoal {
    float x, heightLimit, depthLimit;  // 0: any height, any depth
};
constexpr CourseGoal kGoals[13] = {
    {1280, 0, 0}, {1296, 0, 0},   {1296, 0, 0}, {976, 0, 0},  {1270, -112, 392}, {1286, -80, 368}, {656, 0, 312},
    {1296, 0, 0}, {1296, 0, 0}, {224, -448, 672}, {1296, 0, 0}, {656, 0, 0},       {1296, 0, 0},
};

// Where the race draws each section's picture: a point of the course shows
// at the picture's row y + z - offset.
constexpr float kSceneryOffsets[13] = {0, -96, 32, 32, 0, 0, 0, 32, 0, 0, 0, 0, 0};

// Where a runner can stand at x on a section's course: the ground's height
// and the depths between its walls; none before the ground, or from the
// view's end wall on.  Past a goal that takes only the part of the depths
// behind a limit, the deeper part is walled off.
struct CourseColumn {
    bool ground = false;
    float y = 0, front = 0, back = 0;
};
CourseColumn CourseAt(const RaceSection& s, int n, float x) {
    CourseColumn c;
    if (x >= static_cast<float>(s.width) - 40) return c;
    for (const Ground& g : s.ground) {
        if (x < g.xFrom || x >= g.xTo) continue;
        c.ground = true;
        c.y = g.yFrom + (g.yTo - g.yFrom) * (x - g.xFrom) / (g.xTo - g.xFrom);
        c.front = g.zFront != 0 ? g.zFront : s.zFront;
        c.back = s.zBack;
        const CourseGoal& goal = kGoals[n];
        if (goal.heightLimit == 0 && goal.depthLimit > 0 && x >= goal.x) c.back = std::min(c.back, goal.depthLimit);
        return c;
    }
    return c;
}

// Whether a runner at (x, y, z) has passed the section's goal.
bool PastTheGoal(int n, float x, float y, float z) {
    const CourseGoal& g = kGoals[n];
    return g.x < x && (g.heightLimit == 0 || y <= g.heightLimit) && (g.depthLimit == 0 || z <= g.depthLimit);
}

// The section's stage file: the picture layer, the ground (box floors on
// the level, quad floors on slopes, wound so that falling bodies land),
// walls 4 outside the depth range, and a ledge under every drop point that
// lies above the ground.  A runner who has not finished never runs out of
// the view: a wall stands at the view's right end (a finisher's run after
// the line goes through it), and where the goal takes only the part of the
// ground's depths behind a limit, the deeper part ends in a wall at the line
// and the course past it is no deeper than the limit.
std::vector<Record> RaceStage(const RaceSection& s, int n) {
    std::vector<Record> r = {StagePicture(0, 0)};
    const float back = s.zBack + 4;
    auto frontOf = [&s](const Ground& g) { return (g.zFront != 0 ? g.zFront : s.zFront) - 4; };
    for (const Ground& g : s.ground) {
        const float front = frontOf(g);
        if (g.yFrom == g.yTo)
            r.push_back(StageBox(2, {g.xFrom, g.yFrom, front}, g.xTo, back));
        else
            r.push_back(StageQuad(7, {g.xFrom, g.yFrom, front}, {g.xFrom, g.yFrom, back}, {g.xTo, g.yTo, back},
                                  {g.xTo, g.yTo, front}));
    }
    for (const Corner& d : s.drops) r.push_back(StageBox(2, {d.x - 24, d.y, d.z - 16}, d.x + 24, d.z + 16));
    const float front = s.zFront - 4;
    for (const Area& a : s.areas) r.push_back(StageBox(a.type, {a.xFrom, 0, front}, a.xTo, back));
    // The walls reach from a little below the lowest ground to well above
    // the highest.
    float low = 0, high = 0;
    for (const Ground& g : s.ground) {
        low = std::max({low, g.yFrom, g.yTo});
        high = std::min({high, g.yFrom, g.yTo});
    }
    const float left = s.ground.front().xFrom, right = s.ground.back().xTo;
    const float foot = low + 16, top = high - 150;
    // The front follows the ground; where it steps back, a wall across
    // the step.
    for (std::size_t k = 0; k < s.ground.size(); ++k) {
        const Ground& g = s.ground[k];
        r.push_back(StageAxisWall({g.xFrom, foot, frontOf(g)}, g.xTo, top, 1));
        if (k > 0 && frontOf(s.ground[k - 1]) != frontOf(g)) {
            const float a = frontOf(s.ground[k - 1]), b = frontOf(g);
            r.push_back(StageAxisWall({g.xFrom, foot, std::min(a, b)}, std::max(a, b), top, 0));
        }
    }
    r.push_back(StageAxisWall({left, foot, back}, right, top, 1));
    // The camera stops with the picture's right edge 16 past the view's;
    // a runner's figure stays whole 40 short of it.
    r.push_back(StageAxisWall({static_cast<float>(s.width) - 40, foot, front}, back, top, 0));
    const CourseGoal& goal = kGoals[n];
    if (goal.heightLimit == 0 && goal.depthLimit > 0 && goal.depthLimit < back) {
        r.push_back(StageAxisWall({goal.x, foot, goal.depthLimit}, back, top, 0));
        // Begun just past the line, so that a runner held right against the
        // line's wall can still go back in depth, and one past the line
        // cannot go deeper beside it.
        r.push_back(StageAxisWall({goal.x + 1, foot, goal.depthLimit + 4}, right, top, 1));
    }
    return r;
}

// The computer racers' course of a section: section markers tiling the
// route with rising numbers, each with a target area a little past the next
// marker, inside the depths the goal accepts; jump hints before the special
// areas; no dashing at the very start of the race.
std::vector<Record> RaceCourse(const RaceSection& s, int n) {
    constexpr float kStep = 160;
    const float left = s.ground.front().xFrom, right = s.ground.back().xTo;
    const float limit = kGoals[n].depthLimit > 0 ? std::min(s.zBack, kGoals[n].depthLimit) : s.zBack;
    const float zLow = s.zFront + 16, zHigh = std::max(zLow + 8, limit - 16);
    auto groundAt = [&](float x) {
        for (const Ground& g : s.ground)
            if (x >= g.xFrom && x <= g.xTo) return g.yFrom + (g.yTo - g.yFrom) * (x - g.xFrom) / (g.xTo - g.xFrom);
        return s.ground.back().yTo;
    };
    std::vector<Record> r;
    std::int16_t section = 0;
    for (float x = left; x < right; x += kStep, ++section) {
        const float next = x + kStep;
        r.push_back(CourseSection({x, groundAt(x), s.zFront - 4}, next, s.zBack + 4, section, 0));
        // Nimble runners try the far end of the next stretch first.
        r.push_back(CourseTarget({next + 80, 0, zLow}, next + 120, zHigh, 4, 50, section, 0));
        r.push_back(CourseTarget({next + 40, 0, zLow}, next + 80, zHigh, 10, 100, section, 0));
    }
    for (const Area& a : s.areas)
        r.push_back(CourseJump({a.xFrom - 48, 0, s.zFront - 4}, a.xFrom - 16, s.zBack + 4, 10, 0, 0));
    if (n == 0) r.push_back(CourseNoDash({left, 0, s.zFront - 4}, 0, s.zBack + 4));
    return r;
}

void AddRaceCourses(std::vector<Asset>& m) {
    const std::vector<RaceSection>& sections = RaceSections();
    for (std::size_t n = 0; n < sections.size(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "race%02d.rcd", static_cast<int>(n) + 1);
        m.push_back(RecordAsset("RaceData.vuk", name, AssetKind::Course, RaceCourse(sections[n], static_cast<int>(n))));
    }
}

void AddStages(std::vector<Asset>& m) {
    // The fight's camera shows 624 pixels from x 0 to 132: 20 more than the
    // arena's cell.
    Asset arena = PictureAsset("sgra.vuk", "KakutouStage00.bmp", 768, 384, 0xFF000000, Grid(768, 384, 96, 128));
    arena.colourBase = 100;
    arena.calm = true;
    m.push_back(std::move(arena));
    m.push_back(RecordAsset("stage.vuk", "Kakutou00.stg", AssetKind::Stage, FightArena()));

    const std::vector<RaceSection>& sections = RaceSections();
    for (std::size_t n = 0; n < sections.size(); ++n) {
        const RaceSection& s = sections[n];
        const int rows = std::max(1, s.height / 128);
        Asset map = PictureAsset("sgra.vuk", s.map, s.width, s.height, 0xFF000000,
                                 Grid(s.width, s.height, 160, s.height / rows));
        map.colourBase = 130 + 20 * static_cast<int>(n);
        map.calm = true;
        map.raceSection = static_cast<int>(n);
        m.push_back(std::move(map));
        char name[32];
        std::snprintf(name, sizeof name, "race%02d.stg", static_cast<int>(n) + 1);
        m.push_back(RecordAsset("stage2.vuk", name, AssetKind::Stage, RaceStage(s, static_cast<int>(n))));
    }

    // The race's map objects, drawn over the scenery of some sections.
    struct MapObjects {
        const char* name;
        int width, height;
        std::vector<CellRect> cells;
    };
    const MapObjects objects[] = {
        {"2mapobj.bmp", 1123, 208, {{0, 0, 1123, 208}}},
        {"6mapobj.bmp", 831, 36, {{0, 0, 831, 36}}},
        {"7mapobj.bmp", 960, 384, {{192, 176, 192, 128}, {584, 0, 376, 384}}},
        {"8mapobj.bmp", 1600, 384, {{0, 0, 1600, 384}}},
        {"11mapobj.bmp", 1600, 384, {{0, 0, 1600, 384}}},
        {"12mapobj.bmp", 296, 416, {{0, 0, 296, 416}}},
        {"13mapobj.bmp", 199, 384, {{0, 0, 199, 384}}},
    };
    for (const MapObjects& o : objects) {
        const bool whole = o.cells.size() == 1 && o.cells[0] == CellRect{0, 0, o.width, o.height};
        Asset a = PictureAsset("sgra.vuk", o.name, o.width, o.height, 0xFFFF00FF,
                               whole ? Lattice(o.width, o.height) : o.cells);
        a.colourBase = 400 + static_cast<int>(&o - objects);
        a.calm = true;
        // Pieces drawn over the course: a rail along their top and bottom,
        // see-through between, so that the ground and the goal show.
        if (!whole)
            for (const CellRect& c : o.cells) a.keyedClear.push_back({c.x, c.y + 6, c.w, c.h - 12});
        m.push_back(std::move(a));
    }
}

// The race's own pictures and music: the goal and start patterns with the
// course decorations, the lightning, the race music and the fanfare.
void AddRaceDisplay(std::vector<Asset>& m) {
    Asset parts = PictureAsset("image.vuk", "raceparts.bmp", 448, 480, 0,
                               {{192, 0, 64, 480}, {256, 0, 64, 480}, {0, 80, 64, 48}, {102, 160, 90, 26},
                                {66, 34, 124, 124}, {1, 199, 71, 16}, {320, 0, 128, 128}});
    parts.softCells = {0, 1, 4};  // the goal and start patterns and the flash, added to the course
    // The course's furniture: the markers on the ground and the sign.
    parts.captions = {{parts.cells[2], "marker"}, {parts.cells[3], "sign"}};
    m.push_back(std::move(parts));
    Asset thunder = PictureAsset("image.vuk", "thunder.bmp", 604, 480, 0,
                                 {{0, 0, 124, 480}, {124, 0, 124, 480}, {248, 0, 124, 480}, {372, 0, 124, 480},
                                  {496, 0, 108, 86}, {496, 86, 108, 86}, {496, 172, 108, 86}});
    thunder.softCells = {0, 1, 2, 3};  // the time-out's bolt, added to the course
    m.push_back(std::move(thunder));
    m.push_back(MusicAsset("Sound.vuk", "race00.wav", 9116, 2000));
    m.push_back(MusicAsset("Sound.vuk", "fanfare.wav", 29669, 2000));
}

// The play scenes' display: the frame around the play area, the gauge
// parts, the runner chip and the banners.
void AddPlayDisplay(std::vector<Asset>& m) {
    // The fight reads the whole frame as one rectangle; the race its four
    // borders.  The play area inside stays transparent; the frame is a band.
    Asset frame = PictureAsset("image.vuk", "flame.bmp", 640, 480, 0xFFFF00FF,
                               {{0, 0, 8, 408}, {632, 0, 8, 408}, {0, 408, 640, 72}, {8, 0, 624, 24}});
    for (const CellRect& border : frame.cells) frame.tones.push_back({border, Tone::Band});
    m.push_back(std::move(frame));

    // Cells 0..12 of the fight, the race's own 12..18 and 9 after them, then
    // every rectangle the panels read beside them (digits 1..9 and the three
    // signs next to digit 0, the hit-point rows), each numbered.
    std::vector<CellRect> gauge = {
        {0, 0, 98, 16},     {0, 401, 27, 17},   {1, 357, 98, 9},    {0, 50, 9, 10},     {99, 48, 18, 13},
        {431, 314, 84, 42}, {0, 311, 58, 29},   {0, 120, 124, 36},  {258, 120, 98, 36}, {356, 120, 70, 36},
        {428, 120, 68, 36}, {101, 34, 5, 7},    {515, 415, 117, 32}, {515, 168, 114, 42}, {515, 332, 114, 42},
        {515, 373, 114, 42}, {480, 301, 35, 14}, {504, 170, 11, 14}, {493, 170, 11, 14}, {115, 404, 128, 46},
        {496, 120, 70, 36},
    };
    for (int digit = 1; digit <= 9; ++digit) gauge.push_back({9 * digit, 50, 9, 10});
    for (int sign = 0; sign < 3; ++sign) gauge.push_back({90, 50 + 11 * sign, 9, 10});
    for (int row = 1; row < 4; ++row) gauge.push_back({1, 357 + 11 * row, 98, 9});
    for (int row = 0; row < 4; ++row) gauge.push_back({101, 357 + 11 * row, 98, 9});
    gauge.push_back({515, 447, 117, 32});  // the burst icon of two charges and more
    Asset parts = PictureAsset("image.vuk", "gauge.bmp", 640, 480, 0, std::move(gauge));
    parts.colourBase = 400;
    // The boost levels' digits 1, 2, 3, too small for letters.
    for (int level = 1; level <= 3; ++level)
        parts.figures.push_back({{96 + 5 * level, 34, 5, 7}, std::to_string(level)});
    // The score's digits and signs, too small for letters that read.
    for (int digit = 0; digit <= 9; ++digit) parts.figures.push_back({{9 * digit, 50, 9, 10}, std::to_string(digit)});
    for (int sign = 0; sign < 3; ++sign) parts.figures.push_back({{90, 50 + 11 * sign, 9, 10}, sign == 1 ? "+" : "-"});
    // The strips of figures: the score's digits and signs, the boost levels,
    // the race clock's digits (warm for the last ten seconds) and the
    // players' markers; and the pieces read 41 apart, 42 high: the out
    // plates (with the race clock's caption, whose last row is their first)
    // and the race's places and misfortunes.
    using Shade = Asset::Shade;
    parts.plates = {{{0, 50, 99, 32}},     {{101, 34, 15, 7}},     {{504, 170, 11, 131}},
                    {{493, 170, 11, 131}, Shade::Warm},     {{0, 311, 266, 29}}, {{431, 301, 84, 178}},
                    {{515, 168, 114, 247}}};
    m.push_back(std::move(parts));

    // 0 the state banner of the first row, 1 the big banner.  The banner's
    // four strips are read 58 high, 56 apart: one plate.
    Asset banners = PictureAsset("image.vuk", "stateparts.bmp", 256, 256, 0, {{4, 0, 72, 58}, {80, 16, 144, 112}});
    banners.plates = {{{4, 0, 72, 226}}};
    m.push_back(std::move(banners));
    AddRaceDisplay(m);
}

// The two sprite sheets of every character, 9 x 11 frames of 108 x 86 (116
// x 90 for pelutu) each with a one-pixel gutter on its left and top, numbered
// in two blocks: columns 0..5 row by row (0..65), then columns 6..8 (66..98).
// varolk's sheets also hold the five overlay pictures 100..104 and, 64
// pixels below each, its second half.
void AddCharacterSheets(std::vector<Asset>& m) {
    constexpr int kPelutu = 25, kVarolk = 4;
    for (int roster = 0; roster < 30; ++roster) {
        const int w = roster == kPelutu ? 116 : 108;
        const int h = roster == kPelutu ? 90 : 86;
        std::vector<CellRect> cells;
        for (int c = 0; c < 99; ++c) {
            const int col = c < 66 ? c % 6 : 6 + (c - 66) % 3;
            const int row = c < 66 ? c / 6 : (c - 66) / 3;
            cells.push_back({col * w + 1, row * h + 1, w - 1, h - 1});
        }
        std::vector<int> numbers;
        if (roster == kVarolk) {
            numbers.resize(99);
            std::iota(numbers.begin(), numbers.end(), 0);
            for (int half = 0; half < 2; ++half)
                for (int i = 0; i < 5; ++i) {
                    cells.push_back({72 * i, 860 + 64 * half, 72, 64});
                    numbers.push_back(100 + i);
                }
        }
        for (int facing : {-1, 1}) {
            const std::string name = std::string(kRosterNames[roster]) + (facing < 0 ? "00l.bmp" : "00r.bmp");
            Asset a = PalettedAsset("image.vuk", name, 9 * w, 1024, cells);
            a.cellNumbers = numbers;
            a.facing = facing;
            a.character = kRosterNames[roster];
            a.roster = roster;
            m.push_back(std::move(a));
        }
    }
}

// A row of `count` extra cells of w x h at (0, y) on both of a roster's
// character sheets, numbered from 200, drawn over the character cells they
// overlap.
void AddSheetRow(std::vector<Asset>& m, int roster, int y, int w, int h, int count) {
    for (Asset& a : m) {
        if (a.name != std::string(kRosterNames[roster]) + "00l.bmp" &&
            a.name != std::string(kRosterNames[roster]) + "00r.bmp")
            continue;
        if (a.cellNumbers.empty()) {
            a.cellNumbers.resize(a.cells.size());
            std::iota(a.cellNumbers.begin(), a.cellNumbers.end(), 0);
        }
        for (int pose = 0; pose < count; ++pose) {
            a.cells.push_back({w * pose, y, w, h});
            a.cellNumbers.push_back(200 + pose);
        }
    }
}

// hovastri's companion: eight 40 x 40 cells in a row at y 880 of both its
// sheets, one a pose; the race shows the first three.
void AddRaceCompanions(std::vector<Asset>& m) {
    constexpr int kHovastri = 19;
    AddSheetRow(m, kHovastri, 880, 40, 40, 8);
}

// pemdo's doll: twelve 40 x 60 cells in a row at y 946 of both her sheets,
// below her own cells.
void AddFightDolls(std::vector<Asset>& m) {
    constexpr int kPemdo = 2;
    AddSheetRow(m, kPemdo, 946, 40, 60, 12);
}

// belastu's board: four 128 x 41 pictures in a row at y 955 of both her
// sheets, below her own cells.
void AddBelastuBoard(std::vector<Asset>& m) {
    constexpr int kBelastu = 21;
    AddSheetRow(m, kBelastu, 955, 128, 41, 4);
}

// Four colour tables of every character, one for each player's team colour.
void AddColourTables(std::vector<Asset>& m) {
    for (int roster = 0; roster < 30; ++roster)
        for (int team = 0; team < 4; ++team)
            m.push_back(ColourTableAsset("color.vuk", std::string(kRosterNames[roster]) + "_color0" +
                                                          std::to_string(team), team));
}

// Cells of the characters' effect sheets the game draws grown to several
// times their size (three of lufti's glows).
struct GrownEffectCell {
    int roster;
    CellRect at;
};
constexpr GrownEffectCell kGrownEffectCells[] = {
    {27, {0, 0, 128, 128}},
    {27, {1, 129, 126, 126}},
    {27, {129, 129, 126, 126}},
};

// The spirit gauges the game draws over a player's panel from a character's
// effect sheet (ximora's and lufti's): the cells of the frame, the fill and
// the full mark, and where it draws each, from the panel's left edge (the
// fill narrowed to the part filled; the full mark over the frame instead of
// the fill).
struct SpiritGauge {
    int roster, frame, fill, full;
};
constexpr SpiritGauge kSpiritGauges[] = {{26, 3, 4, 5}, {27, 6, 7, 8}};
struct ScreenPoint {
    int x, y;
};
constexpr ScreenPoint kGaugeFrameAt{39, 380}, kGaugeFillAt{69, 397}, kGaugeFullAt{65, 378};
// Of the full mark over the last panel (from 471), the part on the 640-wide
// screen.
constexpr int kGaugeFullInSight = 640 - (3 * 157 + kGaugeFullAt.x);

// The gauge of the character's effect sheet: its tracks where the fill is
// drawn over the frame and over the full mark, and the part of the full mark
// that lies on the frame, the rest of it see-through.
void AddSpiritGauge(Asset& a, const SpiritGauge& g) {
    const CellRect fill = a.cells[static_cast<std::size_t>(g.fill)];
    const CellRect frame = a.cells[static_cast<std::size_t>(g.frame)];
    const CellRect full = a.cells[static_cast<std::size_t>(g.full)];
    Asset::Gauge gauge;
    gauge.frame = g.frame;
    gauge.fill = g.fill;
    gauge.full = g.full;
    gauge.roster = g.roster;
    gauge.frameTrack = {kGaugeFillAt.x - kGaugeFrameAt.x, kGaugeFillAt.y - kGaugeFrameAt.y, fill.w, fill.h};
    gauge.fullTrack = {kGaugeFillAt.x - kGaugeFullAt.x, kGaugeFillAt.y - kGaugeFullAt.y, fill.w, fill.h};
    const int left = std::max(kGaugeFrameAt.x, kGaugeFullAt.x), top = std::max(kGaugeFrameAt.y, kGaugeFullAt.y);
    const int right = std::min(kGaugeFrameAt.x + frame.w, kGaugeFullAt.x + full.w);
    const int bottom = std::min(kGaugeFrameAt.y + frame.h, kGaugeFullAt.y + full.h);
    const CellRect on{left - kGaugeFullAt.x, top - kGaugeFullAt.y, right - left, bottom - top};
    gauge.fullOnFrame = on;
    const CellRect off[] = {{full.x, full.y, full.w, on.y},
                            {full.x, full.y + on.y + on.h, full.w, full.h - on.y - on.h},
                            {full.x, full.y + on.y, on.x, on.h},
                            {full.x + on.x + on.w, full.y + on.y, full.w - on.x - on.w, on.h}};
    for (const CellRect& r : off)
        if (r.w > 0 && r.h > 0) a.keyedClear.push_back(r);
    gauge.title = a.character + "'s spirit";
    gauge.fullTitle = "Spirit full!";
    a.gauges.push_back(std::move(gauge));
}

// The characters' own effect sheets, with the cells the game cuts from them.
// zanibe's glow pictures lie in a row from its cell 9 on, 108 pixels apart.
void AddEffectSheets(std::vector<Asset>& m) {
    constexpr int kZanibe = 10;
    for (int roster = 0; roster < 30; ++roster) {
        std::vector<CellRect> cells;
        // Every pixel the row's rectangle touches: a cell that starts a
        // fraction into a pixel reads into the pixel after its width.
        for (const EffectCellRow& row : kCharacterEffectCells)
            if (row.roster == roster) {
                const int x = static_cast<int>(std::floor(row.x)), y = static_cast<int>(std::floor(row.y));
                cells.push_back({x, y, static_cast<int>(std::ceil(row.x + row.w)) - x,
                                 static_cast<int>(std::ceil(row.y + row.h)) - y});
            }
        if (cells.empty()) continue;
        std::vector<int> numbers;
        if (roster == kZanibe) {
            numbers.resize(cells.size());
            std::iota(numbers.begin(), numbers.end(), 0);
            const CellRect glow = cells[9];
            for (int i = 1; i < 8; ++i) {
                cells.push_back({glow.x + 108 * i, glow.y, glow.w, glow.h});
                numbers.push_back(9);
            }
        }
        int width = 0, height = 0;
        for (const CellRect& c : cells) {
            width = std::max(width, c.x + c.w);
            height = std::max(height, c.y + c.h);
        }
        Asset a = PictureAsset("image.vuk", std::string(kRosterNames[roster]) + "_ef.bmp", width, height,
                               0xFFFF00FF, std::move(cells));
        for (const GrownEffectCell& g : kGrownEffectCells)
            for (std::size_t i = 0; i < a.cells.size(); ++i)
                if (g.roster == roster && a.cells[i] == g.at) a.grownCells.push_back(static_cast<int>(i));
        a.cellNumbers = std::move(numbers);
        if (roster == kZanibe) a.haloCells = {6};  // the summons' halo, drawn over the players
        a.colourBase = 64;
        a.soft = true;
        a.character = kRosterNames[roster];
        for (const SpiritGauge& g : kSpiritGauges)
            if (g.roster == roster) AddSpiritGauge(a, g);
        m.push_back(std::move(a));
    }
}

// Cells of one kind laid out in a row or column: `count` rectangles of
// w x h, the first at (x, y), each next one (dx, dy) on.
void AddRun(std::vector<CellRect>& cells, int x, int y, int w, int h, int dx, int dy, int count) {
    for (int i = 0; i < count; ++i) cells.push_back({x + dx * i, y + dy * i, w, h});
}

// A picture whose cells take the colours from `base` on, so that pictures
// drawn together on one screen never share a colour.
Asset Based(Asset a, int base) {
    a.colourBase = base;
    return a;
}

// The pause menu of the matches and the selection screens.
void AddPauseMenu(std::vector<Asset>& m) {
    Asset menu = Based(PictureAsset("image.vuk", "pausemenu.bmp", 640, 304, 0,
                                    {{1, 1, 310, 58}, {0, 221, 640, 56}, {0, 281, 640, 22}, {1, 141, 310, 18},
                                     {1, 161, 310, 18}, {1, 201, 310, 18}, {1, 61, 310, 18}, {1, 81, 310, 18},
                                     {1, 101, 310, 18}, {1, 121, 155, 18},
                                     {156, 121, 155, 18}}),  // 10: the highlight on the right answer
                       260);
    // The bands behind the title and the lines.
    menu.tones = {{menu.cells[1], Tone::Band}, {menu.cells[2], Tone::Band}};
    m.push_back(std::move(menu));
}

// Team select and game select: backgrounds, parts, chips, name plates, the
// team menu both share, their music, and the characters' cards.  Every
// rectangle the scenes read is a cell of its own.
void AddSelection(std::vector<Asset>& m) {
    m.push_back(Based(PictureAsset("image.vuk", "tsbg.bmp", 640, 480, 0, {{0, 0, 640, 480}}), 100));
    m.push_back(Based(PictureAsset("image.vuk", "gsbg.bmp", 640, 480, 0xFF000000, {{0, 0, 640, 480}}), 280));

    // 0..3 player labels, 4, 5 rating panel, 6..9 rating strips, 10..19 digits 0..9.
    std::vector<CellRect> parts;
    AddRun(parts, 0, 0, 96, 32, 97, 0, 4);
    parts.push_back({0, 32, 139, 21});
    parts.push_back({0, 53, 143, 158});
    AddRun(parts, 143, 53, 96, 7, 0, 8, 4);
    AddRun(parts, 140, 33, 15, 19, 16, 0, 10);
    Asset ratings = Based(PictureAsset("image.vuk", "csparts.bmp", 388, 212, 0, std::move(parts)), 110);
    ratings.softCells = {6, 7, 8, 9};  // the rating strips, added to the screen
    ratings.plates = {{{140, 33, 159, 19}}};  // the hit points' digits
    m.push_back(std::move(ratings));

    // 0..3 a member frame per player; 4 the runner chip of the play display.
    std::vector<CellRect> frames;
    AddRun(frames, 0, 0, 28, 56, 28, 0, 4);
    frames.push_back({0, 56, 28, 56});
    Asset slots = Based(PictureAsset("image.vuk", "charachip.bmp", 112, 112, 0xFFFF00FF, std::move(frames)), 130);
    // An empty member slot shows whose team it is in.
    for (int p = 0; p < 4; ++p)
        slots.captions.push_back({slots.cells[static_cast<std::size_t>(p)], "P" + std::to_string(p + 1)});
    m.push_back(std::move(slots));

    // 0, owner marks 1..4, then the chip of roster index i as cell 5 + i.
    std::vector<CellRect> chips = {{0, 0, 52, 44}};
    AddRun(chips, 0, 44, 52, 44, 52, 0, 4);
    for (int group = 0; group < 6; ++group) AddRun(chips, 0, 88 + 44 * group, 52, 44, 52, 0, 5);
    Asset chipSheet = Based(PictureAsset("image.vuk", "tschip.bmp", 260, 352, 0xFFFF00FF, std::move(chips)), 140);
    chipSheet.rosterCellFirst = 5;
    m.push_back(std::move(chipSheet));

    // The name plate of roster index i as cell i.
    std::vector<CellRect> plates;
    for (int group = 0; group < 6; ++group) AddRun(plates, 1, 1 + 40 * group, 150, 38, 152, 0, 5);
    Asset names = Based(PictureAsset("image.vuk", "charaname.bmp", 760, 240, 0, std::move(plates)), 180);
    names.rosterCellFirst = 0;
    m.push_back(std::move(names));

    // Team select: 0 top bar, 1..5 digits 1..5, 6, 7 the "of" mark, 8..11
    // player tags.  Game select: 12..20 its cells, 21 cursor mark, 22..30
    // digits 1..9, 31, 32 arrows.
    std::vector<CellRect> menu = {{1, 47, 420, 22}};
    // The digits reach over their gutters: the rate figure 2.0 is read one
    // pixel left of digit 2.
    AddRun(menu, 1, 1, 16, 22, 16, 0, 5);
    menu.push_back({161, 1, 22, 22});
    menu.push_back({253, 1, 22, 22});
    AddRun(menu, 1, 151, 72, 28, 73, 0, 4);
    for (CellRect c : std::vector<CellRect>{{1, 435, 326, 20}, {1, 404, 326, 30}, {1, 296, 310, 18},
                                            {1, 356, 310, 18}, {312, 296, 326, 26}, {1, 24, 85, 22},
                                            {436, 122, 144, 28}, {1, 199, 33, 15}, {253, 215, 62, 19},
                                            {312, 323, 30, 30}})
        menu.push_back(c);
    AddRun(menu, 1, 235, 13, 17, 14, 0, 9);
    AddRun(menu, 281, 235, 13, 17, 14, 0, 2);
    Asset teamMenu = Based(PictureAsset("image.vuk", "teammenu.bmp", 640, 456, 0, std::move(menu)), 210);
    // The strips of figures: the digits 1 to 9, the event numbers, the rate
    // 1.5 and the clock's digits (lit for the last seconds).
    teamMenu.plates = {{{1, 1, 143, 22}}, {{161, 1, 92, 22}}, {{391, 1, 17, 22}}, {{1, 235, 139, 17}},
                       {{141, 235, 139, 17}, Asset::Shade::Warm}};
    m.push_back(std::move(teamMenu));

    // 0 grid frame, 1 overlay, 2..5 cursors, 6..9 row highlights.
    std::vector<CellRect> grid = {{0, 0, 282, 264}, {282, 0, 282, 264}};
    AddRun(grid, 262, 264, 60, 60, 60, 0, 4);
    AddRun(grid, 1, 265, 260, 44, 0, 45, 4);
    m.push_back(Based(PictureAsset("image.vuk", "csparts2.bmp", 568, 448, 0, std::move(grid)), 250));

    m.push_back(MusicAsset("Sound.vuk", "teamselect.wav", 10675, 2000));
    m.push_back(MusicAsset("Sound.vuk", "lselect.wav", 8000, 2000));

    // Cards: 0 the small face, 1..4 the card frames; pelutu's are larger.
    for (int roster = 0; roster < 30; ++roster) {
        const bool wide = roster == 25;
        const int w = wide ? 116 : 108, h = wide ? 90 : 86;
        std::vector<CellRect> card = {{0, wide ? 360 : 345, 26, 54}};
        AddRun(card, 0, 0, w, h, 0, h, 4);
        Asset a = PalettedAsset("image.vuk", std::string(kRosterNames[roster]) + "_cc.bmp", 128, 512, std::move(card));
        a.character = kRosterNames[roster];
        a.roster = roster;
        a.faceCell = 0;
        for (int frame = 0; frame < 4; ++frame) {
            const int top = frame * h;
            // The screens draw the card bottom-centred at (82, 219) over the
            // player label at (33, 198), whose rows down to the heading
            // strip at 219 would stay in sight but for the card: it is
            // keyed clear there.
            a.keyedClear.push_back({w / 2 - (82 - 33), top + h - (219 - 198), 96, 219 - 198});
            // The frames of a decided player, between the name under the
            // team part and the label.
            const int band = (h - 2) / 4, nameBottom = band + 19;
            if (frame > 0) a.cellWords.push_back({{1, top + nameBottom, w - 2, h - (219 - 198) - nameBottom}, "Ready!"});
        }
        m.push_back(std::move(a));
    }
}

// Character select: its background, masks and face frames, its music, and
// the cells it reads of the team menu it shares with the other selection
// screens (appended, so theirs keep their numbers; the whole menu moves to
// colours of its own, clear of the pause menu's drawn over it).
void AddCharaSelect(std::vector<Asset>& m) {
    m.push_back(Based(PictureAsset("image.vuk", "csbg.bmp", 640, 480, 0xFF000000, {{0, 0, 640, 480}}), 300));

    // 0 panel top, 1 bottom, 2..5 each player's decided caption, 6 blocked.
    std::vector<CellRect> masks = {{0, 0, 160, 51}, {0, 51, 160, 66}};
    AddRun(masks, 0, 117, 160, 82, 0, 81, 4);
    masks.push_back({0, 442, 160, 72});
    Asset panel = Based(PictureAsset("image.vuk", "csmask.bmp", 160, 514, 0xFFFF00FF, std::move(masks)), 310);
    // A decided caption, drawn at (x, 193) over the cross of faces (the
    // left, centre and right faces at y 212, the upper one at 165, the
    // lower one at 257, 44 pixels square), is see-through over them, so
    // that the faces stay in sight once the player has decided.
    for (int p = 0; p < 4; ++p)
        for (const CellRect face : {CellRect{12, 212, 136, 44}, CellRect{58, 165, 44, 44}, CellRect{58, 257, 44, 44}}) {
            const int top = std::max(face.y - 193, 0), bottom = std::min(face.y + face.h - 193, 82);
            panel.keyedClear.push_back({face.x, 117 + 81 * p + top, face.w, bottom - top});
        }
    m.push_back(std::move(panel));

    // 0..3 each player's face frame, then the face of roster index i as cell 4 + i.
    std::vector<CellRect> faces;
    AddRun(faces, 0, 0, 44, 44, 44, 0, 4);
    for (int row = 0; row < 6; ++row) AddRun(faces, 0, 44 + 44 * row, 44, 44, 44, 0, 5);
    Asset faceSheet = Based(PictureAsset("image.vuk", "csmask2.bmp", 220, 308, 0xFFFF00FF, std::move(faces)), 320);
    faceSheet.rosterCellFirst = 4;
    m.push_back(std::move(faceSheet));

    m.push_back(MusicAsset("Sound.vuk", "cselect.wav", 13714, 2000));

    for (Asset& a : m) {
        if (a.name != "teammenu.bmp") continue;
        a.height = 480;
        a.colourBase = 360;
        std::vector<CellRect>& menu = a.cells;
        menu.push_back({1, 24, 420, 22});           // top bar
        AddRun(menu, 81, 1, 15, 22, 16, 0, 4);       // small digits 6..9
        AddRun(menu, 184, 1, 22, 22, 23, 0, 3);      // event numbers 2..4
        AddRun(menu, 1, 122, 144, 28, 145, 0, 3);    // event kinds of scene ids 6..8
        menu.push_back({1, 253, 422, 21});          // time bar
        menu.push_back({1, 180, 123, 18});          // time caption
        menu.push_back({127, 235, 13, 17});         // time digit 0
        AddRun(menu, 141, 235, 13, 17, 14, 0, 10);   // the last nine seconds' digits 1..9, 0
        menu.push_back({0, 456, 410, 24});          // rate banner
        menu.push_back({391, 1, 17, 22});           // rate 1.5
    }
}

// The next-event announcement: the lettering and the jingle (its stage views
// are the race's and the fight's own pictures).
void AddNextEvent(std::vector<Asset>& m) {
    // 0..3 the number strips of events 1..4, 4..7 the kind strips of scene ids 6..9.
    std::vector<CellRect> strips;
    AddRun(strips, 1, 1, 186, 36, 0, 37, 4);
    AddRun(strips, 1, 149, 186, 36, 0, 37, 4);
    m.push_back(Based(PictureAsset("image.vuk", "letteritem.bmp", 188, 298, 0xFFFF00FF, std::move(strips)), 290));
    m.push_back(SoundAsset("se.vuk", "koto.wav", 1500));
}

// The fight: the shared effect picture, the fight music and the fanfare.
void AddFight(std::vector<Asset>& m) {
    std::vector<CellRect> cells;
    for (int i = 0; i < 5; ++i) cells.push_back({32 * i, 0, 32, 32});
    for (int i = 0; i < 4; ++i) cells.push_back({48 * i, 32, 48, 48});
    for (int i = 0; i < 8; ++i) cells.push_back({64 * i, 80, 64, 64});
    cells.push_back({160, 0, 32, 32});
    cells.push_back({0, 144, 130, 130});
    cells.push_back({130, 144, 130, 130});
    for (int i = 0; i < 4; ++i) cells.push_back({1 + 47 * i, 288, 48, 48});
    for (int i = 0; i < 4; ++i) cells.push_back({1 + 47 * i, 335, 48, 43});
    cells.push_back({2, 387, 72, 72});
    cells.push_back({77, 387, 72, 72});
    cells.push_back({153, 387, 12, 12});
    cells.push_back({770, 258, 252, 252});
    cells.push_back({514, 258, 124, 124});
    cells.push_back({642, 258, 124, 124});
    cells.push_back({514, 386, 124, 124});
    for (int i = 0; i < 3; ++i) cells.push_back({642 + 128 * i, 2, 124, 124});
    for (int i = 0; i < 3; ++i) cells.push_back({642 + 128 * i, 130, 124, 124});
    Asset effects = Based(PictureAsset("image.vuk", "effect.bmp", 1024, 512, 0, std::move(cells)), 300);
    effects.soft = true;
    // The spreading blast (cells 9 to 16) is drawn up to eight and a half
    // times its size: a glow with no number.
    for (int i = 9; i <= 16; ++i) effects.grownCells.push_back(i);
    effects.smokeCells = {28};  // the weakness smoke, a puff a frame
    m.push_back(std::move(effects));

    m.push_back(MusicAsset("Sound.vuk", "dairan00.wav", 47142, 2000));
    m.push_back(MusicAsset("Sound.vuk", "dairan01.wav", 3860, 2000));
    // "fanfare.wav", handed on to the score scene, is made with the race's display above.
}

// The supply items' sheet: one cell a kind, the alternate looks from cell 8
// (no kind uses cell 7; it only keeps the numbering and gets a corner of its own).
void AddItems(std::vector<Asset>& m) {
    std::vector<CellRect> cells = {
        {0, 18, 42, 8},  {0, 26, 62, 22}, {42, 14, 22, 12}, {0, 0, 18, 18},  {0, 78, 36, 34},
        {84, 50, 20, 20}, {42, 50, 42, 8}, {114, 0, 14, 14}, {64, 0, 50, 50}, {36, 78, 36, 34},
        {72, 78, 36, 34}, {0, 50, 42, 10}, {0, 60, 30, 14},  {30, 60, 14, 8},
    };
    m.push_back(Based(PictureAsset("image.vuk", "Item.bmp", 128, 128, 0xFFFF00FF, std::move(cells)), 200));
}

// The score scene: its background and bars, and the top bar it reads of the
// team menu (appended, so the other screens' cells keep their numbers).
void AddScore(std::vector<Asset>& m) {
    m.push_back(Based(PictureAsset("image.vuk", "scorebg.bmp", 640, 480, 0xFF000000, {{0, 0, 640, 480}}), 440));
    // 0..3 the bars of teams 0..3, 4..7 their caps.
    std::vector<CellRect> bars;
    AddRun(bars, 1, 47, 96, 241, 97, 0, 4);
    AddRun(bars, 1, 0, 96, 31, 97, 0, 4);
    m.push_back(Based(PictureAsset("image.vuk", "scoreber.bmp", 389, 288, 0xFFFF00FF, std::move(bars)), 450));
    for (Asset& a : m)
        if (a.name == "teammenu.bmp") a.cells.push_back({1, 70, 420, 22});
}

// The result scene: its two backgrounds, the flame, its parts and its two
// pieces of music (the result music has no loop point of its own).
void AddResultScreens(std::vector<Asset>& m) {
    // The teams' counts and totals are read digit by digit, 20 pixels wide
    // and 23 apart: what they lie on (the show's two backgrounds, under the
    // streaks, auras and sparks it adds; the closing's flame strip) is the
    // digits' own dark plate, so that each reads as one figure.
    for (Asset a : {Based(PictureAsset("image.vuk", "resultbg.bmp", 640, 640, 0xFF000000, {{0, 0, 640, 640}}), 458),
                    Based(PictureAsset("image.vuk", "resultloopbg.bmp", 640, 480, 0xFFFF00FF, {{0, 0, 640, 480}}), 459),
                    Based(PictureAsset("image.vuk", "rexultflame.bmp", 640, 43, 0xFFFF00FF, {{0, 0, 640, 43}}), 457)}) {
        a.plates = {{a.cells[0]}};
        m.push_back(std::move(a));
    }

    // 0, 1 the intro captions, 2..5 the streaks, 6..9 the auras, 10..13 the
    // sparks, 14 the second emblem, 15..18 each team's winner emblem, 19..22
    // each team's points label, then each team's digits 0..9.
    std::vector<CellRect> parts = {{772, 313, 332, 42}, {772, 357, 332, 42}, {2, 481, 386, 187},
                                   {2, 2, 36, 476},     {41, 2, 31, 476},    {75, 2, 313, 476}};
    AddRun(parts, 391, 161, 188, 252, 191, 0, 2);
    AddRun(parts, 391, 416, 188, 252, 191, 0, 2);
    AddRun(parts, 391, 2, 103, 156, 106, 0, 4);
    parts.push_back({815, 2, 193, 200});
    AddRun(parts, 2, 671, 323, 324, 326, 0, 4);
    AddRun(parts, 1003, 205, 43, 24, 0, 27, 4);
    for (int t = 0; t < 4; ++t) AddRun(parts, 773, 205 + 27 * t, 20, 24, 23, 0, 10);
    Asset result = Based(PictureAsset("image.vuk", "resultparts.bmp", 1304, 996, 0, std::move(parts)), 460);
    for (int i = 2; i <= 13; ++i) result.softCells.push_back(i);  // added to the screen
    for (int t = 0; t < 4; ++t) result.plates.push_back({{773, 205 + 27 * t, 227, 24}});  // each team's digits
    m.push_back(std::move(result));

    m.push_back(MusicAsset("Sound.vuk", "result.wav", 0, 8000));
    m.push_back(MusicAsset("Sound.vuk", "fanfare01.wav", 10000, 2000));
}

// The staff roll: its background, its parts, the ending's caption sheet it
// shares, and its music.
void AddStaffRoll(std::vector<Asset>& m) {
    m.push_back(Based(PictureAsset("image.vuk", "srloopbg.bmp", 640, 480, 0, {{0, 0, 640, 480}}), 420));
    // 0 opening strip, 1..7 credit strips, 8, 9 top labels, 10..13 team
    // labels, 14..23 digits 0..9, 24 points label, 25 points plate, 26 closing strip.
    std::vector<CellRect> parts = {{1, 1, 638, 88}};
    AddRun(parts, 1, 91, 638, 88, 0, 90, 7);
    parts.push_back({1, 831, 308, 26});
    parts.push_back({1, 859, 308, 26});
    AddRun(parts, 1, 887, 49, 26, 51, 0, 4);
    AddRun(parts, 1, 811, 15, 18, 17, 0, 10);
    parts.push_back({171, 811, 40, 18});
    parts.push_back({510, 811, 129, 22});
    parts.push_back({1, 721, 638, 88});
    Asset roll = Based(PictureAsset("image.vuk", "srparts.bmp", 640, 914, 0, std::move(parts)), 380);
    // The opening and closing strips come and go under a white screen: bright,
    // in dark ink.
    roll.tones = {{roll.cells[0], Tone::Bright}, {roll.cells[26], Tone::Bright}};
    roll.plates = {{{1, 811, 169, 18}}};  // the points' digits
    m.push_back(std::move(roll));
    m.push_back(MusicAsset("Sound.vuk", "ed.wav", 0, 8000));
}

// The reward tokens' two cells of "Item.bmp", the picture the supply items
// are drawn from too: they join its entry when the items' cells are there
// already, else the entry starts with them.
void AddPickups(std::vector<Asset>& m) {
    const std::vector<CellRect> tokens = {{36, 0, 14, 14}, {18, 0, 18, 18}};
    for (Asset& a : m)
        if (a.pack == "image.vuk" && a.name == "Item.bmp") {
            a.cells.insert(a.cells.end(), tokens.begin(), tokens.end());
            a.width = std::max(a.width, 128);
            a.height = std::max(a.height, 128);
            return;
        }
    m.push_back(PictureAsset("image.vuk", "Item.bmp", 128, 128, 0xFFFF00FF, tokens));
}

// The ending: its four pictures (numbered in the order the scene shows them:
// "ED4.bmp" third, "ED3.bmp" last), the text lines
// of "edparts.bmp" (0 the staff roll's caption, then the ending's lines 0..29
// and its closing caption; its line 30 lies under the staff roll's caption)
// and its music, which goes back a minute in when it loops.
void AddEnding(std::vector<Asset>& m) {
    const std::pair<const char*, std::uint32_t> pictures[4] = {
        {"ED1.bmp", 0xFF000000}, {"ED2.bmp", 0xFF000000}, {"ED4.bmp", 0}, {"ED3.bmp", 0}};
    for (int i = 0; i < 4; ++i) {
        Asset a = Based(PictureAsset("image.vuk", pictures[i].first, 640, 480, pictures[i].second, {{0, 0, 640, 480}}),
                        500 + i);
        a.label = i + 1;
        a.captions.push_back({{20, 20, 600, 40}, "The ending, picture " + std::to_string(i + 1)});
        m.push_back(std::move(a));
    }
    std::vector<CellRect> lines = {{1, 741, 638, 38}};
    const int tops[30] = {1,   21,  41,  81,  101, 121, 161, 181, 201, 221, 241, 261, 281, 301, 321,
                          341, 361, 381, 421, 441, 461, 481, 501, 541, 561, 601, 621, 641, 661, 701};
    for (int k = 0; k < 30; ++k) {
        const int next = k + 1 < 30 ? tops[k + 1] : 741;
        lines.push_back({1, tops[k], 638, next - tops[k] - 2});
    }
    lines.push_back({1, 781, 638, 58});
    Asset text = Based(PictureAsset("image.vuk", "edparts.bmp", 640, 840, 0xFFFF00FF, std::move(lines)), 421);
    // The staff roll's caption for a lone winner who missed the ending,
    // shown over a white screen (bright, dark ink); the ending's lines and
    // its closing caption.
    text.tones = {{text.cells[0], Tone::Bright}};
    // The lines in one size, whatever room the picture leaves each, the
    // caption for the lone winner in two rows of it.
    constexpr int kLineSize = 16;
    const CellRect& lone = text.cells[0];
    text.captions.push_back({{lone.x, lone.y, lone.w, lone.h / 2}, "Team 1 won! The ending asks for", Look::Plain,
                             kLineSize});
    text.captions.push_back({{lone.x, lone.y + lone.h / 2, lone.w, lone.h / 2},
                             "the default rules and programme, with bofla in team 1", Look::Plain, kLineSize});
    for (int k = 0; k < 30; ++k)
        text.captions.push_back({text.cells[static_cast<std::size_t>(1 + k)], "The ending, line " + std::to_string(k + 1),
                                 Look::Plain, kLineSize});
    text.captions.push_back({text.cells[31], "The end"});
    m.push_back(std::move(text));
    m.push_back(MusicAsset("Sound.vuk", "ed_eplo.wav", 60000, 2000));
}

// ---- What the other screens' cells show ---------------------------------------

// The pause menu of the matches and the selection screens: the two items
// plain (the one not chosen shows) and highlighted, the question and its
// two answers, plain and highlighted.
constexpr CaptionRow kPauseCaptions[] = {
    {1, 1, 310, 58, "Pause"},
    {1, 141, 310, 18, "Resume", kDim},
    {1, 161, 310, 18, "Quit", kDim},
    {1, 61, 310, 18, "→ Resume", kLit},
    {1, 81, 310, 18, "→ Quit", kLit},
    {1, 101, 310, 18, "Quit to the title?"},
    {1, 201, 155, 18, "No", kDim},
    {156, 201, 155, 18, "Yes, quit", kDim},
    {1, 121, 155, 18, "→ No", kLit},
    {156, 121, 155, 18, "→ Yes, quit", kLit},
};

// Team select's grid: each player's cursor and the highlight over the row
// (a whole group) that player would take, in letters small enough to leave
// them bright all over.
constexpr CaptionRow kGridCaptions[] = {
    {262, 264, 60, 60, "→P1", kLit, 20},
    {322, 264, 60, 60, "→P2", kLit, 20},
    {382, 264, 60, 60, "→P3", kLit, 20},
    {442, 264, 60, 60, "→P4", kLit, 20},
    {1, 265, 260, 44, "→ Player 1's row", kLit, 18},
    {1, 310, 260, 44, "→ Player 2's row", kLit, 18},
    {1, 355, 260, 44, "→ Player 3's row", kLit, 18},
    {1, 400, 260, 44, "→ Player 4's row", kLit, 18},
};

// The play scenes' banners: the four strips of the start banner, one above
// the other once they meet, and the fight's opening banner.
constexpr CaptionRow kStateCaptions[] = {
    {4, 0, 72, 58, "Get"},
    {4, 56, 72, 58, "ready"},
    {4, 112, 72, 58, "to"},
    {4, 168, 72, 58, "start"},
    {80, 16, 144, 112, "Fight!"},
};

// The member panels of team select and character select: whose panel, the
// hit points' caption, the eight ratings beside their bars (the panel's left
// 36 pixels, the bars from 37 on, rows 20 apart) and the digits.
constexpr CaptionRow kPanelCaptions[] = {
    // The labels' top 21 rows, all the screens leave in sight of them.
    {0, 0, 96, 21, "Player 1"},
    {97, 0, 96, 21, "Player 2"},
    {194, 0, 96, 21, "Player 3"},
    {291, 0, 96, 21, "Player 4"},
    {0, 32, 36, 21, "HP"},
    // Between the two figures the screens draw on the hit points' panel,
    // the current hit points (from x 36 on) and the maximum (from x 92).
    {81, 33, 11, 19, "/"},
    {1, 56, 35, 14, "B atk"},
    {1, 76, 35, 14, "A atk"},
    {1, 96, 35, 14, "swing"},
    {1, 116, 35, 14, "throw"},
    {1, 136, 35, 14, "run"},
    {1, 156, 35, 14, "jump"},
    {1, 176, 35, 14, "guard"},
    {1, 196, 35, 14, "rise"},
    {140, 33, 15, 19, "0"},
    {156, 33, 15, 19, "1"},
    {172, 33, 15, 19, "2"},
    {188, 33, 15, 19, "3"},
    {204, 33, 15, 19, "4"},
    {220, 33, 15, 19, "5"},
    {236, 33, 15, 19, "6"},
    {252, 33, 15, 19, "7"},
    {268, 33, 15, 19, "8"},
    {284, 33, 15, 19, "9"},
};

// The selection screens' shared menu strip: the top bars (with room left
// between the pieces drawn over them: team select's player tag, member and
// team size; character select's event, kind, match and rate; the score
// scene's event and kind), the digits, the player tags, the event kinds,
// the time limit and the rate banner.
constexpr CaptionRow kTeamMenuCaptions[] = {
    {24, 47, 84, 22, "Picking:"},
    {207, 47, 10, 22, "/"},
    {1, 24, 21, 22, "Ev."},
    {268, 24, 12, 22, "/"},
    {296, 24, 86, 22, "points ×"},
    {1, 70, 60, 22, "Event"},
    {290, 70, 130, 22, "is over"},
    {1, 1, 16, 22, "1"},
    {17, 1, 16, 22, "2"},
    {33, 1, 16, 22, "3"},
    {49, 1, 16, 22, "4"},
    {65, 1, 16, 22, "5"},
    {81, 1, 15, 22, "6"},
    {97, 1, 15, 22, "7"},
    {113, 1, 15, 22, "8"},
    {129, 1, 15, 22, "9"},
    {391, 1, 17, 22, "1.5"},
    {161, 1, 22, 22, "1"},
    {184, 1, 22, 22, "2"},
    {207, 1, 22, 22, "3"},
    {230, 1, 22, 22, "4"},
    {1, 151, 72, 28, "Player 1"},
    {74, 151, 72, 28, "Player 2"},
    {147, 151, 72, 28, "Player 3"},
    {220, 151, 72, 28, "Player 4"},
    {1, 122, 144, 28, "Race"},
    {436, 122, 144, 28, "Fight"},
    {1, 180, 123, 18, "Time left"},
    {1, 235, 13, 17, "1"},
    {15, 235, 13, 17, "2"},
    {29, 235, 13, 17, "3"},
    {43, 235, 13, 17, "4"},
    {57, 235, 13, 17, "5"},
    {71, 235, 13, 17, "6"},
    {85, 235, 13, 17, "7"},
    {99, 235, 13, 17, "8"},
    {113, 235, 13, 17, "9"},
    {127, 235, 13, 17, "0"},
    {141, 235, 13, 17, "1"},
    {155, 235, 13, 17, "2"},
    {169, 235, 13, 17, "3"},
    {183, 235, 13, 17, "4"},
    {197, 235, 13, 17, "5"},
    {211, 235, 13, 17, "6"},
    {225, 235, 13, 17, "7"},
    {239, 235, 13, 17, "8"},
    {253, 235, 13, 17, "9"},
    {267, 235, 13, 17, "0"},
    {0, 456, 410, 24, "The last matches count more!"},
    {312, 323, 30, 30, "→"},
};

// Character select's team panels: how the panel chooses (the face on the
// side of the direction held, the middle one while none is; nothing on the
// screen marks it), each player's decided caption and the one shown while
// two directions are held.
constexpr CaptionRow kTeamPanelCaptions[] = {
    {0, 2, 160, 24, "Hold a direction:"},
    {0, 26, 160, 24, "that face plays"},
    {0, 52, 160, 21, "none held: the middle"},
    {0, 73, 160, 21, "A: decide"},
    {0, 94, 160, 22, "D: back to the list"},
    // The decided captions lie over the cross of faces: their words in the
    // corners the faces leave free (TeamPanelFaces).
    {0, 117, 58, 19, "Player 1"},
    {102, 117, 58, 19, "ready"},
    {0, 198, 58, 19, "Player 2"},
    {102, 198, 58, 19, "ready"},
    {0, 279, 58, 19, "Player 3"},
    {102, 279, 58, 19, "ready"},
    {0, 360, 58, 19, "Player 4"},
    {102, 360, 58, 19, "ready"},
    {0, 442, 160, 72, "One direction only"},
};

// The next-event announcement's strips: the event's number, then its kind.
constexpr CaptionRow kNextEventCaptions[] = {
    {1, 1, 186, 36, "Event 1"},
    {1, 38, 186, 36, "Event 2"},
    {1, 75, 186, 36, "Event 3"},
    {1, 112, 186, 36, "Event 4"},
    {1, 149, 186, 36, "Race"},
    {1, 260, 186, 36, "Fight"},
};

// The score scene's bars, one team's each: its name on the cap, below the
// points drawn on it (rows 2 to 18), which stands on every bar, and none on
// the bar's base, which the cap of a short bar would cut through.
constexpr CaptionRow kScoreCaptions[] = {
    {1, 19, 96, 12, "Team 1", Look::Plain, 12},
    {98, 19, 96, 12, "Team 2", Look::Plain, 12},
    {195, 19, 96, 12, "Team 3", Look::Plain, 12},
    {292, 19, 96, 12, "Team 4", Look::Plain, 12},
};

// The result: its two captions, each team's winner emblem (centred near the
// screen's right edge: its text in the part that stays in sight) and points
// label.
constexpr CaptionRow kResultCaptions[] = {
    {772, 313, 332, 42, "The results"},
    {772, 357, 332, 42, "And the winner is"},
    {10, 731, 270, 60, "Team 1 wins"},
    {336, 731, 270, 60, "Team 2 wins"},
    {662, 731, 270, 60, "Team 3 wins"},
    {988, 731, 270, 60, "Team 4 wins"},
    // Drawn over the winner's portrait above the totals.
    {815, 2, 193, 200, "Final totals ↓"},
    // Each team's points label: whose points they are.
    {1003, 205, 43, 12, "Team 1"},
    {1003, 217, 43, 12, "pts"},
    {1003, 232, 43, 12, "Team 2"},
    {1003, 244, 43, 12, "pts"},
    {1003, 259, 43, 12, "Team 3"},
    {1003, 271, 43, 12, "pts"},
    {1003, 286, 43, 12, "Team 4"},
    {1003, 298, 43, 12, "pts"},
};

// The staff roll: its strips, labels and digits.
constexpr CaptionRow kStaffRollCaptions[] = {
    {1, 1, 638, 88, "Staff roll"},
    {1, 91, 638, 88, "Credits 1"},
    {1, 181, 638, 88, "Credits 2"},
    {1, 271, 638, 88, "Credits 3"},
    {1, 361, 638, 88, "Credits 4"},
    {1, 451, 638, 88, "Credits 5"},
    {1, 541, 638, 88, "Credits 6"},
    {1, 631, 638, 88, "Credits 7"},
    {1, 721, 638, 88, "Thank you for playing"},
    {1, 831, 308, 26, "The teams"},
    {1, 859, 308, 26, "The winners"},
    {1, 887, 49, 26, "Team 1"},
    {52, 887, 49, 26, "Team 2"},
    {103, 887, 49, 26, "Team 3"},
    {154, 887, 49, 26, "Team 4"},
    {1, 811, 15, 18, "0"},
    {18, 811, 15, 18, "1"},
    {35, 811, 15, 18, "2"},
    {52, 811, 15, 18, "3"},
    {69, 811, 15, 18, "4"},
    {86, 811, 15, 18, "5"},
    {103, 811, 15, 18, "6"},
    {120, 811, 15, 18, "7"},
    {137, 811, 15, 18, "8"},
    {154, 811, 15, 18, "9"},
    {171, 811, 40, 18, "pts"},
};

// The play display (its score digits and signs are figures): each player's
// row of boost icons (attack, throw, speed, defence; the third and fourth rows a pixel
// higher), the marker over each player's head (a person's own, or the
// computer's), the standings at a fight's end (its survivor first: its
// place 4) and on the plates of the players out (the race's last section
// reads the same plates, its winner first), and the race's places, its two
// misfortunes, its clock's caption and digits (a strip of its own for the
// last ten seconds) and the plate of a runner out of play.
constexpr CaptionRow kGaugeCaptions[] = {
    // The markers are read 58 wide, 52 apart: each one's own part is the 46
    // pixels no other read reaches, the rest plate.
    {6, 311, 46, 29, "P1"},
    {58, 311, 46, 29, "P2"},
    {110, 311, 46, 29, "P3"},
    {162, 311, 46, 29, "P4"},
    {214, 311, 46, 29, "CPU"},
    {0, 120, 124, 36, "1st"},
    {258, 120, 98, 36, "2nd"},
    {356, 120, 70, 36, "3rd"},
    {428, 120, 68, 36, "4th"},
    {431, 314, 84, 42, "1st"},
    {431, 355, 84, 42, "2nd"},
    {431, 396, 84, 42, "3rd"},
    {431, 437, 84, 42, "4th"},
    {515, 168, 114, 42, "1st"},
    {515, 209, 114, 42, "2nd"},
    {515, 250, 114, 42, "3rd"},
    {515, 291, 114, 42, "4th"},
    {515, 332, 114, 42, "Off the course"},
    {515, 373, 114, 42, "Struck by lightning"},
    {480, 301, 35, 14, "time"},
    {504, 170, 11, 14, "0"},
    {504, 183, 11, 14, "1"},
    {504, 196, 11, 14, "2"},
    {504, 209, 11, 14, "3"},
    {504, 222, 11, 14, "4"},
    {504, 235, 11, 14, "5"},
    {504, 248, 11, 14, "6"},
    {504, 261, 11, 14, "7"},
    {504, 274, 11, 14, "8"},
    {504, 287, 11, 14, "9"},
    {493, 170, 11, 14, "0"},
    {493, 183, 11, 14, "1"},
    {493, 196, 11, 14, "2"},
    {493, 209, 11, 14, "3"},
    {493, 222, 11, 14, "4"},
    {493, 235, 11, 14, "5"},
    {493, 248, 11, 14, "6"},
    {493, 261, 11, 14, "7"},
    {493, 274, 11, 14, "8"},
    {493, 287, 11, 14, "9"},
    {115, 404, 128, 46, "Out"},
    {99, 48, 18, 13, "pts"},
    {515, 415, 117, 32, "Burst"},
    {515, 447, 117, 32, "Burst ×2+"},
    {0, 401, 27, 17, "atk"},
    {27, 401, 27, 17, "thr"},
    {54, 401, 27, 17, "spd"},
    {81, 401, 27, 17, "def"},
    {0, 421, 27, 17, "atk"},
    {27, 421, 27, 17, "thr"},
    {54, 421, 27, 17, "spd"},
    {81, 421, 27, 17, "def"},
    {0, 440, 27, 17, "atk"},
    {27, 440, 27, 17, "thr"},
    {54, 440, 27, 17, "spd"},
    {81, 440, 27, 17, "def"},
    {0, 460, 27, 17, "atk"},
    {27, 460, 27, 17, "thr"},
    {54, 460, 27, 17, "spd"},
    {81, 460, 27, 17, "def"},
};

Asset& Named(std::vector<Asset>& m, const char* name) {
    for (Asset& a : m)
        if (a.name == name) return a;
    std::fprintf(stderr, "makedata: the manifest has no %s\n", name);
    std::abort();
}

int FitTextHeight(std::string_view text, int w, int h, int limit);

// Where the screens show one character by its cell (chips, name plates,
// faces), the cell carries its name, every name at the size of the longest.
void AddRosterCaptions(Asset& a, int firstCell) {
    int height = 96;
    for (int roster = 0; roster < 30; ++roster) {
        const CellRect& c = a.cells[static_cast<std::size_t>(firstCell + roster)];
        height = std::min(height, FitTextHeight(kRosterNames[roster], c.w - 4, c.h - 2, 96));  // as DrawCaption
    }
    for (int roster = 0; roster < 30; ++roster) {
        const CellRect& c = a.cells[static_cast<std::size_t>(firstCell + roster)];
        a.captions.push_back({c, kRosterNames[roster], Look::Plain, std::max(height, 8)});
    }
}

void AddScreenCaptions(std::vector<Asset>& m) {
    AddCaptions(Named(m, "pausemenu.bmp"), kPauseCaptions);
    AddCaptions(Named(m, "csparts.bmp"), kPanelCaptions);
    AddCaptions(Named(m, "teammenu.bmp"), kTeamMenuCaptions);
    AddCaptions(Named(m, "csmask.bmp"), kTeamPanelCaptions);
    AddCaptions(Named(m, "letteritem.bmp"), kNextEventCaptions);
    AddCaptions(Named(m, "scoreber.bmp"), kScoreCaptions);
    Asset& result = Named(m, "resultparts.bmp");
    AddCaptions(result, kResultCaptions);
    for (int t = 0; t < 4; ++t)  // each team's digits 0..9, in a row of its own
        for (int d = 0; d < 10; ++d)
            result.captions.push_back({{773 + 23 * d, 205 + 27 * t, 20, 24}, std::to_string(d)});
    AddCaptions(Named(m, "srparts.bmp"), kStaffRollCaptions);
    AddCaptions(Named(m, "gauge.bmp"), kGaugeCaptions);
    AddCaptions(Named(m, "csparts2.bmp"), kGridCaptions);
    AddCaptions(Named(m, "stateparts.bmp"), kStateCaptions);
    Asset& chips = Named(m, "tschip.bmp");
    for (int p = 0; p < 4; ++p)
        chips.captions.push_back({chips.cells[static_cast<std::size_t>(1 + p)], "P" + std::to_string(p + 1)});
    AddRosterCaptions(chips, 5);
    AddRosterCaptions(Named(m, "charaname.bmp"), 0);
    AddRosterCaptions(Named(m, "csmask2.bmp"), 4);
}

// Rectangles the game reads from a picture beside the cells listed above,
// as the drawn-cells test's headless runs of the game draw them (written by
// that test; see drawn_rects.inc).
struct DrawnRect {
    const char* picture;
    int x, y, w, h;
    DrawnAs how;
};

constexpr DrawnAs kPlain = DrawnAs::Plain, kAdded = DrawnAs::Added, kDarkened = DrawnAs::Darkened;
constexpr DrawnRect kDrawnRects[] = {
#include "tools/lib/drawn_rects.inc"
    {nullptr, 0, 0, 0, 0, kPlain},
};

// Each picture's cells listed by hand, then the rectangles drawn beside
// them; a recorded listed cell is drawn as the runs draw it.
void AddDrawnRects(std::vector<Asset>& m) {
    for (Asset& a : m) {
        if (a.kind != AssetKind::Picture && a.kind != AssetKind::PalettedPicture) continue;
        a.listedCells = a.cells.size();
        a.drawnAs.assign(a.cells.size(), DrawnAs::Unrecorded);
        for (const DrawnRect& r : kDrawnRects) {
            if (!r.picture || a.name != r.picture) continue;
            const CellRect rect{r.x, r.y, r.w, r.h};
            bool listed = false;
            for (std::size_t i = 0; i < a.listedCells; ++i)
                if (a.cells[i] == rect) {
                    a.drawnAs[i] = r.how;
                    listed = true;
                }
            if (listed) continue;
            a.cells.push_back(rect);
            a.drawnAs.push_back(r.how);
        }
    }
}

// The figure cells of both sprite sheets of every character that no other
// cell overlaps get a window below their team band and name, a frame of
// the cell's fill left round it.
void AddBodyWindows(std::vector<Asset>& m) {
    constexpr std::size_t kFigureCells = 99;
    for (Asset& a : m) {
        if (a.kind != AssetKind::PalettedPicture || a.facing == 0) continue;
        for (std::size_t i = 0; i < a.cells.size(); ++i) {
            const CellRect& c = a.cells[i];
            if (i >= kFigureCells) continue;
            const bool alone = std::none_of(a.cells.begin(), a.cells.end(), [&c](const CellRect& o) {
                return &o != &c && o.x < c.x + c.w && c.x < o.x + o.w && o.y < c.y + c.h && c.y < o.y + o.h;
            });
            if (!alone) continue;
            const int top = 1 + std::max(1, (c.h - 2) / 4) + 20;
            a.windows.push_back({c.x + 4, c.y + top, c.w - 8, c.h - top - 7});
        }
    }
}

std::vector<Asset> BuildManifest() {
    std::vector<Asset> m;
    AddSoundBank(m);
    AddTitle(m);
    AddPortraits(m);
    AddStages(m);
    AddRaceCourses(m);
    AddPlayDisplay(m);
    AddCharacterSheets(m);
    AddRaceCompanions(m);
    AddFightDolls(m);
    AddBelastuBoard(m);
    AddColourTables(m);
    AddEffectSheets(m);
    AddPauseMenu(m);
    AddSelection(m);
    AddNextEvent(m);
    AddCharaSelect(m);
    AddFight(m);
    AddItems(m);
    AddPickups(m);
    AddScore(m);
    AddResultScreens(m);
    AddStaffRoll(m);
    AddEnding(m);
    AddScreenCaptions(m);
    AddDrawnRects(m);
    AddBodyWindows(m);

    // Every sound its own pitch: quarter tones upwards from 220 Hz.
    int k = 0;
    for (Asset& a : m)
        if ((a.kind == AssetKind::Sound || a.kind == AssetKind::Music) && a.hz == 0)
            a.hz = 220.0 * std::pow(2.0, k++ / 24.0);
    return m;
}

// ---- Pictures ----------------------------------------------------------------

// Digits 0-9, the signs + and - and the point, 3 x 5 pixels, one row of
// three bits per line (bit 2 leftmost).
constexpr std::uint8_t kGlyphs[13][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7},
    {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 7, 2, 0}, {0, 0, 7, 0, 0}, {0, 0, 0, 6, 6},
};

const std::uint8_t* GlyphOf(char c) { return kGlyphs[c == '+' ? 10 : c == '-' ? 11 : c == '.' ? 12 : c - '0']; }

constexpr std::uint32_t kInkDark = 0xFF181818;
constexpr std::uint32_t kInkLight = 0xFFF8F8F8;

// Draws the figure at (x, y), each font pixel s x s.
void DrawGlyphs(Bmp& bmp, int x, int y, std::string_view text, int s, std::uint32_t ink) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* glyph = GlyphOf(text[i]);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (glyph[row] & (4 >> col))
                    bmp.FillRect(x + (static_cast<int>(i) * 4 + col) * s, y + row * s, s, s, ink);
    }
}

void DrawNumber(Bmp& bmp, int x, int y, int n, int s, std::uint32_t ink) {
    DrawGlyphs(bmp, x, y, std::to_string(n), s, ink);
}

int GlyphsWidth(std::string_view text, int s) { return (4 * static_cast<int>(text.size()) - 1) * s; }
int NumberWidth(int n, int s) { return GlyphsWidth(std::to_string(n), s); }

// The largest font scale up to limit at which the figure fits into w x h
// (0: none).
int FitScale(std::string_view text, int w, int h, int limit) {
    for (int s = limit; s >= 1; --s)
        if (GlyphsWidth(text, s) <= w && 5 * s <= h) return s;
    return 0;
}
int FitScale(int n, int w, int h, int limit) { return FitScale(std::to_string(n), w, h, limit); }

// The relative luminance of the colour, 0 black to 1 white, as screens
// show sRGB.
double Luminance(std::uint32_t rgb) {
    double sum = 0;
    for (const auto& [shift, weight] : {std::pair{16, 0.2126}, std::pair{8, 0.7152}, std::pair{0, 0.0722}}) {
        const double c = ((rgb >> shift) & 0xFF) / 255.0;
        sum += weight * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
}

// The ink that stands out most from the fill: light or dark, by the ratio
// of their luminances, so that letters on a mid colour read too.
std::uint32_t InkOn(std::uint32_t fill) {
    const double l = Luminance(fill);
    return (Luminance(kInkLight) + 0.05) / (l + 0.05) >= (l + 0.05) / (Luminance(kInkDark) + 0.05) ? kInkLight
                                                                                                      : kInkDark;
}

// Each of red, green and blue times weight / 256.
std::uint32_t Dimmed(std::uint32_t colour, std::uint32_t weight) {
    std::uint32_t out = colour & 0xFF000000u;
    for (int shift : {0, 8, 16}) out |= (((colour >> shift) & 0xFF) * weight >> 8) << shift;
    return out;
}

// from + (to - from) * weight / 255, per component.
std::uint32_t Mixed(std::uint32_t from, std::uint32_t to, int weight) {
    std::uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(a + (b - a) * weight / 255) << shift;
    }
    return out;
}

// Every component moved by delta, within 0x01..0xFF.
std::uint32_t Shifted(std::uint32_t colour, int delta) {
    std::uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16})
        out |= static_cast<std::uint32_t>(std::clamp(static_cast<int>((colour >> shift) & 0xFF) + delta, 1, 255))
               << shift;
    return out;
}

// Cells drawn largest first, so that a small cell lying on a large one stays
// visible; the rectangles the game reads beside the listed cells after
// those, whole over the cells they overlap (gavi's poses across two cells of
// her sheets).
std::vector<int> DrawOrder(const Asset& a) {
    const std::vector<CellRect>& cells = a.cells;
    std::vector<int> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    const auto beside = [&a](int i) { return static_cast<std::size_t>(i) >= a.listedCells; };
    std::stable_sort(order.begin(), order.end(), [&](int i, int j) {
        if (beside(i) != beside(j)) return beside(j);
        return static_cast<long>(cells[i].w) * cells[i].h > static_cast<long>(cells[j].w) * cells[j].h;
    });
    return order;
}

// One cell filled and outlined.  fill and ink are pixel values of the
// picture (colours, or palette indices).
void DrawCell(Bmp& bmp, const CellRect& c, std::uint32_t fill, std::uint32_t ink) {
    bmp.FillRect(c.x, c.y, c.w, c.h, fill);
    bmp.FillRect(c.x, c.y, c.w, 1, ink);
    bmp.FillRect(c.x, c.y + c.h - 1, c.w, 1, ink);
    bmp.FillRect(c.x, c.y, 1, c.h, ink);
    bmp.FillRect(c.x + c.w - 1, c.y, 1, c.h, ink);
}

// The cell's number at its bottom left corner (cells that share a top left
// corner mostly differ in height), at most `limit` font pixels a dot.
void DrawCellNumber(Bmp& bmp, const CellRect& c, int number, std::uint32_t ink, int limit = 6) {
    const int s = FitScale(number, c.w - 4, c.h - 4, std::clamp(std::min(c.w, c.h) / 16, 1, limit));
    if (s > 0) DrawNumber(bmp, c.x + 2, c.y + c.h - 2 - 5 * s, number, s, ink);
}

int NumberOf(const Asset& a, int i) {
    return static_cast<std::size_t>(i) < a.cellNumbers.size() ? a.cellNumbers[static_cast<std::size_t>(i)] : i;
}

// An arrow across the cell at height midY, its tip near the side the
// character faces, its head `half` pixels high each way from the middle.
void DrawFacingArrow(Bmp& bmp, const CellRect& c, int midY, int facing, std::uint32_t ink, int half) {
    const int m = std::max(2, half);
    const int tip = facing > 0 ? c.x + c.w - 4 : c.x + 3;
    const int back = facing > 0 ? tip - 3 * m : tip + 3 * m;
    bmp.FillRect(std::min(tip, back), midY - m / 4, std::abs(tip - back) + 1, std::max(1, m / 2), ink);
    for (int dy = -m; dy <= m; ++dy) {
        const int len = m - std::abs(dy) + 1;
        bmp.FillRect(facing > 0 ? tip - m : tip + std::abs(dy), midY + dy, len, 1, ink);
    }
}

// The height of a figure cell's facing arrow: its tip across the middle row.
int FacingArrowMidY(const CellRect& c) {
    const int arrowHalf = std::max(2, std::min(c.w, c.h) / 8);
    return c.y + c.h / 2 + std::max(0, arrowHalf - 2);
}

// What a figure cell shows beside its name: its number and an arrow the way
// the sheet faces, so that a sheet drawn for the wrong facing shows at once.
// A figure with a window keeps the window for the figures behind it: its
// arrow is small, at the side it faces, and its number small in the frame
// below the window.
void DrawFigureMarks(Bmp& bmp, const CellRect& c, int number, int facing, std::uint32_t ink, bool windowed,
                     bool numbered) {
    if (numbered && windowed && FitScale(number, c.w - 4, 5, 1) > 0)
        DrawNumber(bmp, c.x + 2, c.y + c.h - 6, number, 1, ink);
    else if (numbered)
        DrawCellNumber(bmp, c, number, ink, 3);
    if (facing != 0)
        DrawFacingArrow(bmp, c, FacingArrowMidY(c), facing, ink, windowed ? 3 : std::min(c.w, c.h) / 8);
}

// A figure's window holds two parts: a row of places for its first letters,
// beside its facing arrow, and below it the tiles in its colours.
constexpr int kLetterRow = 12;

// The places in a figure cell's window where its character writes its first
// letters: boxes of the window's letter row that the facing arrow does not
// touch, the same on every figure cell of a size and facing.
const std::vector<CellRect>& LetterPlaces(const CellRect& c, const CellRect& window, int facing) {
    thread_local std::map<std::tuple<int, int, int>, std::vector<CellRect>> made;
    auto [it, fresh] = made.try_emplace({c.w, c.h, facing});
    std::vector<CellRect>& places = it->second;
    if (!fresh) return places;
    const CellRect cell{0, 0, c.w, c.h};
    Bmp probe(c.w, c.h, 8, 0);
    DrawFigureMarks(probe, cell, 88, facing, 1, true, true);
    constexpr int kColumns = 4;
    const int w = (window.w - (kColumns - 1)) / kColumns;
    for (int column = 0; column < kColumns; ++column) {
        const CellRect box{window.x - c.x + column * (w + 1), window.y - c.y, w, kLetterRow};
        bool clear = true;
        for (int y = box.y - 1; y <= box.y + box.h && clear; ++y)
            for (int x = box.x - 1; x <= box.x + box.w && clear; ++x) clear = probe.At(x, y) == 0;
        if (clear) places.push_back(box);
    }
    return places;
}

// Which of the places a character writes its letters in: two of the three
// beside the arrow, so that a figure behind another mostly shows its
// letters through the front one's window too.
std::array<int, 2> LetterPlacesOf(int roster) {
    constexpr std::array<int, 2> kPairs[3] = {{1, 2}, {0, 2}, {0, 1}};
    return kPairs[std::clamp(roster, 0, 29) % 3];
}

// The window's part below the letters, where the tiles lie.
CellRect TileZone(const CellRect& window) {
    return {window.x, window.y + kLetterRow + 1, window.w, window.h - kLetterRow - 1};
}

// The tiles of a figure's window, 27 places in three rows of nine: each
// character fills five of them, a line of the affine plane of order 5 (its
// points numbered 5 x + y), so that any two characters share at most one
// tile and of four figures on one spot each keeps at least two tiles that
// none of the other three covers.  Neither letters nor arrows lie on them.
std::array<int, 5> TilesOf(int roster) {
    const int line = std::clamp(roster, 0, 29);
    std::array<int, 5> tiles{};
    for (int k = 0; k < 5; ++k)
        tiles[static_cast<std::size_t>(k)] = line < 25 ? 5 * k + (line / 5 * k + line % 5) % 5 : 5 * (line - 25) + k;
    return tiles;
}

// Tile place k of the window's tile zone, a pixel apart from the next.
CellRect TileRect(const CellRect& window, int k) {
    constexpr int kColumns = 9, kRows = 3;
    const CellRect zone = TileZone(window);
    const int column = k % kColumns, row = k / kColumns;
    const int x = zone.x + column * (zone.w + 1) / kColumns, right = zone.x + (column + 1) * (zone.w + 1) / kColumns - 1;
    const int y = zone.y + row * (zone.h + 1) / kRows, bottom = zone.y + (row + 1) * (zone.h + 1) / kRows - 1;
    return {x, y, right - x, bottom - y};
}

// A figure's tiles in its window: the character's colour on their left, its
// second colour on their right.
void DrawFigureTiles(Bmp& bmp, const CellRect& window, int roster) {
    for (int k : TilesOf(roster)) {
        const CellRect t = TileRect(window, k);
        bmp.FillRect(t.x, t.y, t.w / 2, t.h, static_cast<std::uint32_t>(CharacterPaletteIndex(roster)));
        bmp.FillRect(t.x + t.w / 2, t.y, t.w - t.w / 2, t.h, static_cast<std::uint32_t>(CharacterAccentIndex(roster)));
    }
}

void DrawLabel(Bmp& bmp, int label, std::uint32_t ink) {
    const int s = FitScale(label, bmp.width / 2, bmp.height / 2, 24);
    if (s > 0) DrawNumber(bmp, (bmp.width - NumberWidth(label, s)) / 2, (bmp.height - 5 * s) / 2, label, s, ink);
}

// A cell of a soft picture: half strength in its middle, fading all the way
// to black at its edges, so that many of them added over one another (the
// result's falling streaks) still leave the picture under them in sight;
// its outermost pixels are black, so that a cell read a pixel into the next
// (the effects' cells 47 apart) adds nothing of it.
void DrawSoftCell(Bmp& bmp, const CellRect& c, std::uint32_t fill) {
    const int ramp = std::max(1, (std::min(c.w, c.h) - 1) / 2);
    for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x) {
            const int edge = std::min({x - c.x, c.x + c.w - 1 - x, y - c.y, c.y + c.h - 1 - y});
            bmp.FillRect(x, y, 1, 1, Dimmed(fill, static_cast<std::uint32_t>(128 * std::min(edge, ramp) / ramp)));
        }
}

bool IsSmokeCell(const Asset& a, int i) {
    return std::find(a.smokeCells.begin(), a.smokeCells.end(), i) != a.smokeCells.end();
}

// The grey a darkening cell is drawn from (its middle is half of it): white,
// or a dark grey for a smoke cell, 0x28 in its middle, so that a dozen puffs
// over one another take less than a third of what lies under them.
std::uint32_t DarkeningGrey(const Asset& a, int i) { return IsSmokeCell(a, i) ? 0xFF505050u : 0xFFFFFFFFu; }

// ---- Texts -------------------------------------------------------------------

Lettering& Letters() {
    thread_local Lettering lettering;
    return lettering;
}

// The tallest font, up to `limit` pixels, at which the text fits a box of
// w x h; 0 when it does not fit at 8 pixels.
int FitTextHeight(std::string_view text, int w, int h, int limit) {
    for (int height = std::min(limit, h); height >= 8; --height)
        if (Letters().Width(text, height) <= w) return height;
    return 0;
}

enum class Align { Centre, RowStart };

// Where a text of the mask's size stands in the box: in its middle, or, as
// menu rows are read, near the left edge of a wide row.
std::pair<int, int> TextOrigin(const TextMask& mask, const CellRect& box, Align align) {
    const bool left = align == Align::RowStart && box.w >= 100 && box.h <= 30 && box.w >= mask.width + 12;
    const int x = left ? box.x + 6 : box.x + (box.w - mask.width) / 2;
    return {x, box.y + (box.h - mask.height) / 2};
}

// The text over the 24-bit picture inside the box, in `ink` blended by the
// glyphs' coverage times weight / 255.
void DrawText(Bmp& bmp, const CellRect& box, std::string_view text, int limit, std::uint32_t ink, int weight = 255,
              Align align = Align::Centre) {
    const int height = FitTextHeight(text, box.w, box.h, limit);
    if (height == 0) return;
    const TextMask mask = Letters().Render(text, height);
    const auto [left, top] = TextOrigin(mask, box, align);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const int px = left + x, py = top + y;
            if (px < box.x || py < box.y || px >= box.x + box.w || py >= box.y + box.h) continue;
            if (px < 0 || py < 0 || px >= bmp.width || py >= bmp.height) continue;
            if (const int c = mask.At(x, y) * weight / 255; c > 0) bmp.At(px, py) = Mixed(bmp.At(px, py), ink, c);
        }
}

// The pixels of a text ringed by an outline, from the box's top left
// corner: glyph pixels (ink) and the ring around them.
struct OutlinedText {
    std::vector<std::pair<int, int>> ink, ring;
};

// Made once for each text and box size (a character's name goes into
// every cell of its sheets).
const OutlinedText& OutlinedTextOf(std::string_view text, int w, int h, int limit) {
    thread_local std::map<std::tuple<std::string, int, int, int>, OutlinedText> made;
    auto [it, fresh] = made.try_emplace({std::string(text), w, h, limit});
    OutlinedText& out = it->second;
    if (!fresh) return out;
    const int height = FitTextHeight(text, w - 2, h - 2, limit);  // the ring outside the glyphs
    if (height == 0) return out;
    const TextMask mask = Letters().Render(text, height);
    const auto [left, top] = TextOrigin(mask, {0, 0, w, h}, Align::Centre);
    const auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < mask.width && y < mask.height && mask.At(x, y) >= 112;
    };
    for (int y = -1; y <= mask.height; ++y)
        for (int x = -1; x <= mask.width; ++x) {
            const int bx = left + x, by = top + y;
            if (bx < 0 || by < 0 || bx >= w || by >= h) continue;
            bool ring = false;
            for (int dy = -1; dy <= 1 && !ring; ++dy)
                for (int dx = -1; dx <= 1 && !ring; ++dx) ring = solid(x + dx, y + dy);
            if (solid(x, y))
                out.ink.push_back({bx, by});
            else if (ring)
                out.ring.push_back({bx, by});
        }
    return out;
}

// The text over an 8-bit picture inside the box: glyph pixels in palette
// index `ink`, ringed by index `outline` so that it reads on any cell.
void DrawOutlinedText(Bmp& bmp, const CellRect& box, std::string_view text, int limit, std::uint32_t ink,
                      std::uint32_t outline) {
    const OutlinedText& t = OutlinedTextOf(text, box.w, box.h, limit);
    const auto put = [&](const std::vector<std::pair<int, int>>& at, std::uint32_t value) {
        for (const auto& [x, y] : at)
            if (box.x + x < bmp.width && box.y + y < bmp.height) bmp.At(box.x + x, box.y + y) = value;
    };
    put(t.ink, ink);
    put(t.ring, outline);
}

// A caption: its text in the ink that reads on the fill under its middle;
// a lit piece also gets a frame of that ink, a dim one greyed text.
void DrawCaption(Bmp& bmp, const Caption& t) {
    const CellRect& b = t.at;
    const std::uint32_t under = bmp.At(b.x + b.w / 2, b.y + b.h / 2);
    const std::uint32_t ink = InkOn(under);
    if (t.look == Look::Lit) {
        bmp.FillRect(b.x + 1, b.y + 1, b.w - 2, 1, ink);
        bmp.FillRect(b.x + 1, b.y + b.h - 2, b.w - 2, 1, ink);
        bmp.FillRect(b.x + 1, b.y + 1, 1, b.h - 2, ink);
        bmp.FillRect(b.x + b.w - 2, b.y + 1, 1, b.h - 2, ink);
    }
    // Inside the frame, with room to spare where the box has it.
    const int side = t.look == Look::Lit ? 2 : b.w >= 24 ? 2 : 0;
    const int top = t.look == Look::Lit ? 2 : b.h >= 16 ? 1 : 0;
    DrawText(bmp, {b.x + side, b.y + top, b.w - 2 * side, b.h - 2 * top}, t.text, t.maxHeight, ink,
             t.look == Look::Dim ? 150 : 255, Align::RowStart);
}

// The strip cell i lies in (Asset::plates), or none.
const Asset::Plate* PlateOf(const Asset& a, int i) {
    const CellRect& c = a.cells[static_cast<std::size_t>(i)];
    for (const Asset::Plate& p : a.plates)
        if (c.x >= p.at.x && c.y >= p.at.y && c.x + c.w <= p.at.x + p.at.w && c.y + c.h <= p.at.y + p.at.h) return &p;
    return nullptr;
}

bool IsHaloCell(const Asset& a, int i) {
    return std::find(a.haloCells.begin(), a.haloCells.end(), i) != a.haloCells.end();
}

// Whether (x, y) lies on the ring of a halo of the cell: between the ellipse
// the cell holds and one a sixth smaller.
bool OnHaloRing(const CellRect& c, int x, int y) {
    const double rx = c.w / 2.0, ry = c.h / 2.0;
    const double dx = (x + 0.5 - c.x - rx) / rx, dy = (y + 0.5 - c.y - ry) / ry;
    const double d = dx * dx + dy * dy;
    constexpr double kInner = 5.0 / 6.0;
    return d <= 1.0 && d >= kInner * kInner;
}

// A halo: its ring in the cell's fill, the rest the colour key.
void DrawHalo(Bmp& bmp, const Asset& a, const CellRect& c, std::uint32_t ring) {
    const std::uint32_t key = BackgroundColour(a.colourKey);
    for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x) bmp.At(x, y) = OnHaloRing(c, x, y) ? ring : key;
}

// The gauge cell i belongs to (Asset::gauges), or none.
const Asset::Gauge* GaugeOf(const Asset& a, int i) {
    for (const Asset::Gauge& g : a.gauges)
        if (i == g.frame || i == g.fill || i == g.full) return &g;
    return nullptr;
}

// A gauge's fill, and the darkest and lightest of its parts: the frame, and
// the full mark.
std::uint32_t GaugeFillColour(const Asset::Gauge& g) { return CharacterColour(g.roster); }
std::uint32_t GaugeFrameColour(const Asset::Gauge& g) { return Dimmed(CharacterColour(g.roster), 64); }
std::uint32_t GaugeFullColour(const Asset::Gauge& g) { return Mixed(CharacterColour(g.roster), 0xFFFFFFFFu, 170); }
// The empty track inside the frame, and the rim round a track.
constexpr std::uint32_t kGaugeTrack = 0xFF0A0A0A;
constexpr std::uint32_t kGaugeTrackRim = 0xFF808080;

// Cell i of the gauge: the fill flat; the frame and the full mark (its part
// on the frame) outlined in their ink, their track ringed by a rim (in that
// ink on the full mark), empty in the frame and filled whole in the full
// mark, and their words above it (the frame's in the part the full mark
// covers, so that the frame's end left in sight beside the mark holds no
// sliver of them; the full mark's in the part of it on the screen over the
// last panel).
void DrawGaugeCell(Bmp& bmp, const CellRect& c, const Asset::Gauge& g, int i) {
    if (i == g.fill) {
        bmp.FillRect(c.x, c.y, c.w, c.h, GaugeFillColour(g));
        return;
    }
    const bool full = i == g.full;
    const std::uint32_t fill = full ? GaugeFullColour(g) : GaugeFrameColour(g), ink = InkOn(fill);
    const CellRect on = full ? g.fullOnFrame : CellRect{0, 0, c.w, c.h};
    DrawCell(bmp, {c.x + on.x, c.y + on.y, on.w, on.h}, fill, ink);
    const CellRect& t = full ? g.fullTrack : g.frameTrack;
    bmp.FillRect(c.x + t.x - 1, c.y + t.y - 1, t.w + 2, t.h + 2, full ? ink : kGaugeTrackRim);
    bmp.FillRect(c.x + t.x, c.y + t.y, t.w, t.h, full ? GaugeFillColour(g) : kGaugeTrack);
    const int left = full ? on.x + 2 : kGaugeFullAt.x - kGaugeFrameAt.x + 2;
    const int right = full ? std::min(on.x + on.w, kGaugeFullInSight) - 2 : c.w - 2;
    DrawText(bmp, {c.x + left, c.y + on.y + 1, right - left, t.y - on.y - 2}, full ? g.fullTitle : g.title, 16, ink);
}

// A flat band (a cell of the band tone that is neither soft nor calm): one
// colour, no outline and no number.
bool IsBandCell(const Asset& asset, int i) {
    return !IsSoftCell(asset, i) && !asset.calm && ToneOf(asset, i) == Tone::Band;
}

constexpr CourseInk kCourseInk = {
    {0xFF58606C, 0xFF606A76}, 0xFF3A4048, {0xFF6E4C3A, 0xFF4A3426}, {0xFFF0F0E8, 0xFF1C1C1C}, 0xFFE0C048,
};

// Where the race section's picture shows a point of its course.
int CourseRow(int n, float y, float z) { return static_cast<int>(std::lround(y + z - kSceneryOffsets[n])); }

// Rows top..bottom of column x in the walls' stripes, running down to the
// right.
void PaintWall(Bmp& bmp, int x, int top, int bottom) {
    for (int y = std::max(0, top); y <= std::min(bmp.height - 1, bottom); ++y)
        if (x >= 0 && x < bmp.width) bmp.At(x, y) = kCourseInk.walls[((x + y) / 4) % 2];
}

// Columns x..x+7 of a wall across the course (a plane of one x), over the
// depths it closes from `from` to `to` of the ground at height y: with its
// face above them where it meets the wall on the far side (face), and on to
// the kerb where it meets the near side (near), else short of `to`.
void PaintCrossWall(Bmp& bmp, int n, int x, float y, float from, float to, bool face, bool near) {
    for (int k = 0; k < 8; ++k)
        PaintWall(bmp, x + k, face ? CourseRow(n, y, from) - 16 : CourseRow(n, y, from) + 1,
                  near ? CourseRow(n, y, to) + 4 : CourseRow(n, y, to) - 1);
}

// The sign "Goal" in a box of the sign's colour.
void PaintGoalSign(Bmp& bmp, int x, int y) {
    const CellRect box{std::clamp(x, 0, bmp.width - 44), std::clamp(y, 0, bmp.height - 18), 44, 18};
    bmp.FillRect(box.x, box.y, box.w, box.h, kCourseInk.sign);
    DrawText(bmp, {box.x + 2, box.y + 1, box.w - 4, box.h - 2}, "Goal", 16, InkOn(kCourseInk.sign));
}

// A race section's course over its picture, column by column: the ground
// between its walls in lanes 32 deep, a mark where its height passes a step
// of 32, the ledges under the drop points above it, the walls (a face above
// the far side, a kerb along the near side, walls across it at its end and
// where its depths change), and the goal line: 8 columns past the goal's x
// over the depths where a runner crosses it from the side, or 6 rows behind
// its depth limit where a runner crosses it in depth; the sign beside it.
void PaintRaceCourse(Bmp& bmp, int n) {
    const RaceSection& s = RaceSections()[static_cast<std::size_t>(n)];
    struct Across {
        int x;
        float y, from, to;
        bool face = false, near = true;
    };
    std::vector<Across> walls, lines;  // lines: crossed from the side
    std::vector<int> steps;            // the columns of the marks
    int lineFrom = -1, lineTo = -1, lineRow = 0;  // crossed in depth
    CourseColumn before;
    for (int x = 0; x < bmp.width; ++x) {
        const float fx = static_cast<float>(x);
        const CourseColumn c = CourseAt(s, n, fx);
        if (c.ground) {
            const int top = CourseRow(n, c.y, c.front), bottom = CourseRow(n, c.y, c.back);
            for (int row = std::max(0, top); row <= std::min(bmp.height - 1, bottom); ++row) {
                const float z = static_cast<float>(row) + kSceneryOffsets[n] - c.y;
                bmp.At(x, row) = kCourseInk.lanes[static_cast<int>(std::floor(z / 32)) & 1];
            }
            if (before.ground && std::floor(c.y / 32) != std::floor(before.y / 32))
                steps.push_back(x);
            PaintWall(bmp, x, top - 16, top - 1);
            PaintWall(bmp, x, bottom + 1, bottom + 4);
            if (before.ground && before.front != c.front)
                walls.push_back({x, c.y, std::min(before.front, c.front), std::max(before.front, c.front), true, false});
            if (before.ground && before.back > c.back) walls.push_back({x, c.y, c.back, before.back});
        } else if (before.ground) {
            walls.push_back({x, before.y, before.front, before.back, true});
        }
        // The depths past the goal that the column before leaves short of
        // it, and the last depth it takes where the ground runs on behind.
        float from = 1e9f, to = -1e9f;
        for (float z = c.front; c.ground && z <= c.back; z += 1) {
            const bool past = PastTheGoal(n, fx, c.y, z);
            if (past && before.ground && z >= before.front && z <= before.back &&
                !PastTheGoal(n, fx - 1, before.y, z)) {
                from = std::min(from, z);
                to = std::max(to, z);
            }
            if (past && z + 1 <= c.back && !PastTheGoal(n, fx, c.y, z + 1)) {
                if (lineFrom < 0) lineFrom = x;
                lineTo = x;
                lineRow = CourseRow(n, c.y, z);
            }
        }
        if (from <= to) lines.push_back({x, c.y, from, to});
        before = c;
    }
    for (const int step : steps)
        for (int k = 0; k < 2; ++k) {
            const CourseColumn c = CourseAt(s, n, static_cast<float>(step + k));
            if (c.ground)
                bmp.FillRect(step + k, CourseRow(n, c.y, c.front), 1, CourseRow(n, c.y, c.back) - CourseRow(n, c.y, c.front) + 1,
                             kCourseInk.step);
        }
    for (const Across& w : walls) PaintCrossWall(bmp, n, w.x, w.y, w.from, w.to, w.face, w.near);
    // The ledges under the drop points above the ground, floors only, which
    // a runner may pass under: their top and its near edge.
    for (const Corner& d : s.drops) {
        const CourseColumn under = CourseAt(s, n, d.x);
        if (!under.ground || d.y >= under.y) continue;
        for (int x = static_cast<int>(d.x) - 24; x <= static_cast<int>(d.x) + 24; ++x) {
            PaintWall(bmp, x, CourseRow(n, d.y, d.z + 16) + 1, CourseRow(n, d.y, d.z + 16) + 4);
            for (int row = CourseRow(n, d.y, d.z - 16); row <= CourseRow(n, d.y, d.z + 16); ++row)
                if (x >= 0 && x < bmp.width && row >= 0 && row < bmp.height) bmp.At(x, row) = kCourseInk.lanes[1];
        }
    }
    const auto square = [&](int x, int row) {
        if (x >= 0 && x < bmp.width && row >= 0 && row < bmp.height) bmp.At(x, row) = kCourseInk.goal[(x / 4 + row / 4) % 2];
    };
    for (const Across& l : lines)
        for (int k = 0; k < 8; ++k)
            for (int row = CourseRow(n, l.y, l.from); row <= CourseRow(n, l.y, l.to); ++row) square(l.x + k, row);
    for (int x = lineFrom; lineFrom >= 0 && x <= lineTo; ++x)
        for (int row = lineRow - 5; row <= lineRow; ++row) square(x, row);
    // The sign above the line's far end (below its near end where the
    // picture has no room above), or behind a line crossed in depth.
    if (!lines.empty()) {
        const Across& l = lines.front();
        const int top = CourseRow(n, l.y, l.from) - 16;
        PaintGoalSign(bmp, l.x - 18, top >= 20 ? top - 20 : CourseRow(n, l.y, l.to) + 6);
    } else if (lineFrom >= 0) {
        PaintGoalSign(bmp, (lineFrom + lineTo) / 2 - 22, lineRow - 30);
    }
}

Bytes MakeTrueColourPicture(const Asset& a) {
    Bmp bmp(a.width, a.height, 24, a.soft && a.colourKey == 0 ? 0xFF000000u : BackgroundColour(a.colourKey));
    const std::vector<int> order = DrawOrder(a);
    std::vector<std::uint32_t> fills;
    std::vector<bool> bands;
    for (int i = 0; i < static_cast<int>(a.cells.size()); ++i) {
        fills.push_back(CellFill(a, i));
        bands.push_back(IsBandCell(a, i));
    }
    auto ink = [&](int i) {
        if (IsSoftCell(a, i)) return Dimmed(kInkLight, 96);
        if (a.calm) return Shifted(fills[i], 0x14);
        return InkOn(fills[i]);
    };
    for (int i : order) {
        const CellRect& c = a.cells[i];
        if (IsSoftCell(a, i))
            DrawSoftCell(bmp, c, IsDarkeningCell(a, i) ? DarkeningGrey(a, i) : CellColour(a.colourBase + i));
        else if (const Asset::Gauge* g = GaugeOf(a, i))
            DrawGaugeCell(bmp, c, *g, i);
        else if (IsHaloCell(a, i))
            DrawHalo(bmp, a, c, fills[i]);
        else if (bands[i] || PlateOf(a, i))
            bmp.FillRect(c.x, c.y, c.w, c.h, fills[i]);
        else
            DrawCell(bmp, c, fills[i], a.calm ? Shifted(fills[i], -0x0C) : ink(i));
    }
    for (int i : order) {
        const CellRect& c = a.cells[i];
        if (CarriesNumber(a, i)) DrawCellNumber(bmp, c, NumberOf(a, i), ink(i));
        if (!a.character.empty() && !IsSoftCell(a, i) && !IsHaloCell(a, i) && !GaugeOf(a, i))
            DrawText(bmp, {c.x + 1, c.y + 1, c.w - 2, std::min(c.h - 2, 24)}, a.character, 20, ink(i));
    }
    if (a.raceSection >= 0) PaintRaceCourse(bmp, a.raceSection);
    for (const Caption& t : a.captions) DrawCaption(bmp, t);
    for (const Asset::Figure& f : a.figures) {
        const std::uint32_t under = bmp.At(f.at.x + f.at.w / 2, f.at.y + f.at.h / 2);
        const int s = std::max(1, FitScale(f.text, f.at.w, f.at.h, 8));
        DrawGlyphs(bmp, f.at.x + (f.at.w - GlyphsWidth(f.text, s) + 1) / 2, f.at.y + (f.at.h - 5 * s) / 2, f.text,
                   s, InkOn(under));
    }
    for (const CellRect& r : a.keyedClear) bmp.FillRect(r.x, r.y, r.w, r.h, BackgroundColour(a.colourKey));
    if (a.label >= 0)
        DrawLabel(bmp, a.label, a.cells.empty() ? kInkDark : InkOn(fills[0]));
    return MakeBmp(bmp);
}

// What a small cell of a character shows of its name: the whole name where
// it fits the box at a readable size, else its first three letters (which
// tell every character of the roster apart).
std::string ShortName(const std::string& name, const CellRect& box) {
    constexpr int kReadable = 11;
    if (FitTextHeight(name, box.w - 2, box.h - 2, 18) >= kReadable) return name;  // as DrawOutlinedText
    return name.substr(0, 3);
}

// The palette index every cell of the character picture is filled with.
int CellPaletteIndex(const Asset& a, int i) {
    return a.roster >= 0 ? CharacterPaletteIndex(a.roster) : kPaletteCellFirst + i % (kTeamFirst - kPaletteCellFirst);
}

// Character pictures: every cell in the character's palette index, its top
// part in the team range, so that a colour table recolours the team parts
// only; below that the character's name, and an arrow the way it faces.
Bytes MakePalettedPicture(const Asset& a) {
    Bmp bmp(a.width, a.height, 8, 0);
    for (int i = 0; i < 256; ++i) bmp.palette.push_back(CharacterPaletteEntry(i, -1));
    const int teamShades = 256 - kTeamFirst;
    const std::vector<int> order = DrawOrder(a);
    // Each cell whole before the next: a smaller cell drawn over a larger
    // one (varolk's overlay pictures) covers it, number and all.
    for (int i : order) {
        const CellRect& c = a.cells[i];
        const int fill = CellPaletteIndex(a, i);
        const std::uint32_t ink = InkOn(CharacterPaletteEntry(fill, -1)) == kInkLight ? 2 : 1;
        DrawCell(bmp, c, static_cast<std::uint32_t>(fill), 1);
        const int band = std::max(1, (c.h - 2) / 4);
        bmp.FillRect(c.x + 1, c.y + 1, c.w - 2, band, static_cast<std::uint32_t>(kTeamFirst + i % teamShades));
        bool windowed = false;
        for (const CellRect& r : a.windows)
            if (r.x >= c.x && r.y >= c.y && r.x + r.w <= c.x + c.w && r.y + r.h <= c.y + c.h) {
                bmp.FillRect(r.x, r.y, r.w, r.h, 0);
                DrawFigureTiles(bmp, r, a.roster);
                windowed = true;
            }
        // The small face: the name, or its first letters, below the team
        // band, in place of a number, over a foot in the second colour.
        if (i == a.faceCell) {
            const int foot = std::max(1, (c.h - 2) / 10);
            bmp.FillRect(c.x + 1, c.y + c.h - 1 - foot, c.w - 2, foot,
                         static_cast<std::uint32_t>(CharacterAccentIndex(a.roster)));
            const CellRect box{c.x + 1, c.y + 1 + band, c.w - 2, c.h - 2 - band - foot};
            DrawOutlinedText(bmp, box, ShortName(a.character, box), 18, 2, 1);
            continue;
        }
        // The name under the team band of a figure's cell (a companion's
        // small cell has no room for it), the arrow's tip across the
        // middle row.
        if (!a.character.empty() && c.h >= 60)
            DrawOutlinedText(bmp, {c.x + 1, c.y + 1 + band, c.w - 2, std::min(18, (c.h - 2 - band) / 2)},
                             a.character, 18, 2, 1);
        DrawFigureMarks(bmp, c, NumberOf(a, i), a.facing, ink, windowed, CarriesNumber(a, i));
        for (const CellRect& r : a.windows) {
            if (r.x < c.x || r.y < c.y || r.x + r.w > c.x + c.w || r.y + r.h > c.y + c.h) continue;
            const std::vector<CellRect>& places = LetterPlaces(c, r, a.facing);
            for (int p : LetterPlacesOf(a.roster)) {
                if (static_cast<std::size_t>(p) >= places.size()) continue;
                const CellRect& box = places[static_cast<std::size_t>(p)];
                DrawOutlinedText(bmp, {c.x + box.x, c.y + box.y, box.w, box.h}, a.character.substr(0, 3), 11, 2, 1);
            }
        }
        for (const auto& [at, text] : a.cellWords)
            if (at.x >= c.x && at.y >= c.y && at.x + at.w <= c.x + c.w && at.y + at.h <= c.y + c.h)
                DrawOutlinedText(bmp, at, text, 24, 2, 1);
    }
    for (const CellRect& r : a.keyedClear) bmp.FillRect(r.x, r.y, r.w, r.h, 0);
    if (a.label >= 0) DrawLabel(bmp, a.label, 2);
    return MakeBmp(bmp);
}

Bytes MakeColourTableAsset(const Asset& a) {
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < 256; ++i) colours[i] = CharacterPaletteEntry(i, a.team);
    return MakeColourTable(colours);
}

// ---- Sounds ------------------------------------------------------------------

// Every sound's and music's amplitude.  A busy fight sounds a dozen
// effects over the music at once, and their peaks meet at about three
// times one tone's: at this level the mix stays well below full scale, at
// the default volumes and at the loudest.
constexpr double kToneLevel = 0.15;

std::uint32_t FramesOf(const Asset& a, int ms) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(a.rate) * ms / 1000);
}

Bytes MakeSound(const Asset& a) {
    Wave wave = WaveFormatOf(a);
    const std::uint32_t frames = FramesOf(a, a.lengthMs);
    const std::uint32_t fade = a.rate / 200;  // 5 ms, no clicks
    wave.data = SynthTone(wave, a.hz, frames, kToneLevel, fade, fade);
    return MakeWave(wave);
}

// Music: the tone runs with phase 0 at the loop point and the part from the
// loop point to the end holds a whole number of its periods (the pitch is
// moved slightly to make it so), so the end joins the loop point seamlessly.
Bytes MakeMusic(const Asset& a) {
    Wave wave = WaveFormatOf(a);
    const std::uint32_t block = wave.BlockAlign();
    const std::uint32_t loopFrame = LoopByte(a) / block;
    const std::uint32_t frames = FramesOf(a, a.lengthMs);
    const std::uint32_t loopFrames = frames - loopFrame;
    const double seconds = static_cast<double>(loopFrames) / a.rate;
    const double hz = std::max(1.0, std::round(a.hz * seconds)) / seconds;
    wave.data = SynthTone(wave, hz, frames, kToneLevel, a.rate / 50, 0, -static_cast<std::int64_t>(loopFrame));
    return MakeWave(wave);
}

Asset Entry(const std::string& pack, const std::string& name, AssetKind kind) {
    Asset a;
    a.pack = pack;
    a.name = name;
    a.kind = kind;
    return a;
}

}  // namespace

// ---- Public ------------------------------------------------------------------

Asset PictureAsset(const std::string& pack, const std::string& name, int width, int height,
                   std::uint32_t colourKey, std::vector<CellRect> cells) {
    Asset a = Entry(pack, name, AssetKind::Picture);
    a.width = width;
    a.height = height;
    a.colourKey = colourKey;
    a.cells = std::move(cells);
    return a;
}

Asset PalettedAsset(const std::string& pack, const std::string& name, int width, int height,
                    std::vector<CellRect> cells) {
    Asset a = PictureAsset(pack, name, width, height, 0xFFFF00FF, std::move(cells));
    a.kind = AssetKind::PalettedPicture;
    return a;
}

Asset ColourTableAsset(const std::string& pack, const std::string& name, int team) {
    Asset a = Entry(pack, name, AssetKind::ColourTable);
    a.team = team;
    return a;
}

Asset SoundAsset(const std::string& pack, const std::string& name, int lengthMs, std::uint32_t rate,
                 std::uint16_t bits, std::uint16_t channels) {
    Asset a = Entry(pack, name, AssetKind::Sound);
    a.lengthMs = lengthMs;
    a.rate = rate;
    a.bits = bits;
    a.channels = channels;
    return a;
}

Asset MusicAsset(const std::string& pack, const std::string& name, int loopStartMs, int loopLengthMs) {
    Asset a = SoundAsset(pack, name, loopStartMs + loopLengthMs);
    a.kind = AssetKind::Music;
    a.loopStartMs = loopStartMs;
    return a;
}

Asset RecordAsset(const std::string& pack, const std::string& name, AssetKind kind, std::vector<Record> records) {
    Asset a = Entry(pack, name, kind);
    a.records = std::move(records);
    return a;
}

const std::vector<Asset>& Manifest() {
    static const std::vector<Asset> manifest = BuildManifest();
    return manifest;
}

std::uint32_t CellColour(int n) {
    // A permutation of 0..511 spreads neighbouring cells over the colours;
    // each component takes one of eight levels from 0x30 to 0xF4.
    const int code = (n * 157) & 511;
    auto level = [](int v) { return static_cast<std::uint32_t>(0x30 + (v & 7) * 0x1C); };
    return 0xFF000000u | level(code) << 16 | level(code >> 3) << 8 | level(code >> 6);
}

bool SoftByDefault(const Asset& asset, int i) {
    return asset.soft || std::find(asset.softCells.begin(), asset.softCells.end(), i) != asset.softCells.end();
}

bool CarriesNumber(const Asset& asset, int i) {
    const CellRect& c = asset.cells[static_cast<std::size_t>(i)];
    if (asset.kind == AssetKind::PalettedPicture) {
        if (i == asset.faceCell) return false;
    } else {
        const bool whole = c.x == 0 && c.y == 0 && c.w == asset.width && c.h == asset.height;
        if (!asset.captions.empty() || whole || IsBandCell(asset, i)) return false;
    }
    if (std::find(asset.grownCells.begin(), asset.grownCells.end(), i) != asset.grownCells.end()) return false;
    if (PlateOf(asset, i) || IsHaloCell(asset, i) || GaugeOf(asset, i) || IsSmokeCell(asset, i)) return false;
    return std::none_of(asset.keyedClear.begin(), asset.keyedClear.end(), [&c](const CellRect& r) {
        return r.x < c.x + c.w && c.x < r.x + r.w && r.y < c.y + c.h && c.y < r.y + r.h;
    });
}

namespace {

DrawnAs DrawnAsOf(const Asset& asset, int i) {
    const std::size_t at = static_cast<std::size_t>(i);
    return at < asset.drawnAs.size() ? asset.drawnAs[at] : DrawnAs::Unrecorded;
}

}  // namespace

bool IsSoftCell(const Asset& asset, int i) {
    const DrawnAs how = DrawnAsOf(asset, i);
    if (how != DrawnAs::Unrecorded) return how != DrawnAs::Plain;
    return SoftByDefault(asset, i);
}

bool IsDarkeningCell(const Asset& asset, int i) { return DrawnAsOf(asset, i) == DrawnAs::Darkened; }

std::uint32_t SoftCellColour(int n) { return Dimmed(CellColour(n), 128); }

std::uint32_t CalmCellColour(int n) {
    // CellColour's eight levels a component, squeezed into a band of 0x18
    // over a dark slate.
    const std::uint32_t c = CellColour(n);
    std::uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16})
        out |= (0x34 + (shift == 0 ? 0x08 : 0) + (((c >> shift) & 0xFF) - 0x30) * 0x18 / (0xF4 - 0x30)) << shift;
    return out;
}

namespace {

// The six families of the characters' colours, hues far apart: red, gold,
// green, cyan, blue, magenta.
constexpr std::uint32_t kHueFamilies[6] = {0xFFD84848, 0xFFD8B028, 0xFF40B040, 0xFF28B0B8, 0xFF4C6CE8, 0xFFB848C8};

int FamilyOf(int roster) { return std::clamp(roster, 0, 29) % 6; }
int ShadeOf(int roster) { return std::clamp(roster, 0, 29) / 6; }

}  // namespace

std::uint32_t CharacterColour(int roster) {
    // The five of a team select row fall into five families; the five of a
    // family are shades of its hue, told apart by their second colours.
    const std::uint32_t hue = kHueFamilies[FamilyOf(roster)];
    switch (ShadeOf(roster)) {
    case 1: return Mixed(hue, 0xFFFFFFFFu, 60);
    case 2: return Dimmed(hue, 190);
    case 3: return Mixed(hue, 0xFF909090u, 120);
    case 4: return Mixed(Dimmed(hue, 150), 0xFFFFFFFFu, 60);
    default: return hue;
    }
}

std::uint32_t CharacterAccent(int roster) {
    return kHueFamilies[(FamilyOf(roster) + 1 + ShadeOf(roster)) % 6];
}

namespace {

// The smallest cell that holds the rectangle whole (the first of equals);
// -1 for none.
int SmallestCellHolding(const Asset& a, const CellRect& r) {
    int best = -1;
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        const CellRect& c = a.cells[i];
        const bool holds = r.x >= c.x && r.y >= c.y && r.x + r.w <= c.x + c.w && r.y + r.h <= c.y + c.h;
        if (holds && (best < 0 || c.w * c.h < a.cells[best].w * a.cells[best].h)) best = static_cast<int>(i);
    }
    return best;
}

// The roster index whose colour cell i is in; -1 for none.
int RosterOfCell(const Asset& a, int i) {
    if (a.roster >= 0) return a.roster;
    if (a.rosterCellFirst >= 0 && i >= a.rosterCellFirst && i < a.rosterCellFirst + 30) return i - a.rosterCellFirst;
    return -1;
}

// A band's colour: a dark slate, apart from black, the pictures' grey
// background and the calm scenery.
constexpr std::uint32_t kBandColour = 0xFF1E2434;

}  // namespace

Tone ToneOf(const Asset& asset, int i) {
    const CellRect& c = asset.cells[static_cast<std::size_t>(i)];
    for (const CellTone& t : asset.tones)
        if (t.at == c) return t.tone;
    bool lit = false, dim = false, plain = false;
    for (const Caption& t : asset.captions)
        if (SmallestCellHolding(asset, t.at) == i) (t.look == Look::Lit ? lit : t.look == Look::Dim ? dim : plain) = true;
    if (plain || lit == dim) return Tone::Own;
    return lit ? Tone::Bright : Tone::Dark;
}

std::uint32_t CellFill(const Asset& asset, int i) {
    if (IsSoftCell(asset, i))
        return IsDarkeningCell(asset, i) ? Dimmed(DarkeningGrey(asset, i), 128) : SoftCellColour(asset.colourBase + i);
    if (asset.calm) return CalmCellColour(asset.colourBase + i);
    if (const int roster = RosterOfCell(asset, i); roster >= 0) return CharacterColour(roster);
    if (const Asset::Plate* plate = PlateOf(asset, i)) return PlateColour(plate->shade);
    if (const Asset::Gauge* g = GaugeOf(asset, i))
        return i == g->fill ? GaugeFillColour(*g) : i == g->full ? GaugeFullColour(*g) : GaugeFrameColour(*g);
    const std::uint32_t own = CellColour(asset.colourBase + i);
    if (IsHaloCell(asset, i)) return Mixed(own, 0xFFFFFFFFu, 150);
    switch (ToneOf(asset, i)) {
    case Tone::Bright: return Mixed(own, 0xFFFFFFFFu, 215);
    case Tone::Dark: return Dimmed(own, 90);
    case Tone::Band: return kBandColour;
    case Tone::Own: break;
    }
    return Dimmed(own, static_cast<std::uint32_t>(asset.fillStrength));
}

std::uint32_t CellFillAt(const std::string& picture, const CellRect& at) {
    for (const Asset& a : Manifest()) {
        if (a.name != picture) continue;
        for (std::size_t i = 0; i < a.cells.size(); ++i)
            if (a.cells[i] == at) return CellFill(a, static_cast<int>(i));
    }
    return 0;
}

std::uint32_t BackgroundColour(std::uint32_t colourKey) {
    return colourKey != 0 ? (colourKey | 0xFF000000u) : 0xFF303030u;
}

std::vector<int> CellsShown(const Asset& asset) {
    std::vector<int> shown(static_cast<std::size_t>(asset.width) * asset.height, -1);
    for (int i : DrawOrder(asset)) {
        const CellRect& c = asset.cells[static_cast<std::size_t>(i)];
        for (int y = std::max(0, c.y); y < std::min(asset.height, c.y + c.h); ++y)
            for (int x = std::max(0, c.x); x < std::min(asset.width, c.x + c.w); ++x)
                shown[static_cast<std::size_t>(y) * asset.width + x] = i;
    }
    return shown;
}

const CourseInk& RaceCourseInk() { return kCourseInk; }

std::uint32_t PlateColour(Asset::Shade shade) {
    switch (shade) {
    case Asset::Shade::Warm: return 0xFF8C1C1Cu;
    case Asset::Shade::Light: return 0xFFECE2C4u;
    case Asset::Shade::Dark: break;
    }
    return 0xFF262C3Cu;
}

bool SeeThrough(const Asset& asset, int x, int y) {
    for (const std::vector<CellRect>* clear : {&asset.keyedClear, &asset.windows})
        for (const CellRect& r : *clear)
            if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return true;
    for (int i : asset.haloCells) {
        const CellRect& c = asset.cells[static_cast<std::size_t>(i)];
        if (x >= c.x && y >= c.y && x < c.x + c.w && y < c.y + c.h && !OnHaloRing(c, x, y)) return true;
    }
    return false;
}

std::uint32_t CharacterPaletteEntry(int index, int team) {
    if (index == 0) return 0xFFFF00FFu;
    if (index == 1) return kInkDark;
    if (index == 2) return kInkLight;
    if (index >= kTeamFirst) {
        static const std::uint32_t kTeams[] = {0xE03030, 0x3050E0, 0x30B040, 0xE0C020, 0xA040C0, 0x30C0C0};
        const std::uint32_t base = team < 0 ? 0xC0C0C0 : kTeams[team % 6];
        const double shade = 0.4 + 0.6 * (index - kTeamFirst) / (255 - kTeamFirst);
        std::uint32_t c = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8)
            c |= static_cast<std::uint32_t>(std::lround(((base >> shift) & 0xFF) * shade)) << shift;
        return c;
    }
    if (index >= kPaletteCellFirst && index < kPaletteCellFirst + 30) return CharacterColour(index - kPaletteCellFirst);
    if (index >= kPaletteAccentFirst && index < kPaletteAccentFirst + 30) return CharacterAccent(index - kPaletteAccentFirst);
    if (index >= kPaletteCellFirst) return CellColour(index - kPaletteCellFirst);  // unused
    return 0xFF000000u | static_cast<std::uint32_t>(index) * 0x101010u;  // unused
}

Wave WaveFormatOf(const Asset& a) {
    Wave wave;
    wave.channels = a.channels;
    wave.sampleRate = a.rate;
    wave.bitsPerSample = a.bits;
    return wave;
}

std::uint32_t LoopByte(const Asset& a) {
    const std::uint32_t start =
        static_cast<std::uint32_t>(a.loopStartMs * 0.001 * WaveFormatOf(a).AvgBytesPerSec());
    return start + start % 10;
}

Bytes MakeAsset(const Asset& a) {
    switch (a.kind) {
    case AssetKind::Picture: return MakeTrueColourPicture(a);
    case AssetKind::PalettedPicture: return MakePalettedPicture(a);
    case AssetKind::ColourTable: return MakeColourTableAsset(a);
    case AssetKind::Sound: return MakeSound(a);
    case AssetKind::Music: return MakeMusic(a);
    case AssetKind::Stage:
    case AssetKind::Course: return MakeRecordFile(a.records);
    }
    return {};
}

bool GenerateDataSet(const std::string& folder, std::string& error) {
    if (!Letters().Ready(error)) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder + ": " + ec.message();
        return false;
    }
    std::map<std::string, std::vector<PackItem>> packs;
    for (const Asset& a : Manifest()) {
        if (a.kind == AssetKind::Music && LoopByte(a) % WaveFormatOf(a).BlockAlign() != 0) {
            error = a.name + ": the loop point falls inside a sample frame; choose another format";
            return false;
        }
        packs[a.pack].push_back({a.name, MakeAsset(a)});
    }
    for (const auto& [pack, items] : packs) {
        const std::string path = (std::filesystem::path(folder) / pack).string();
        errno = 0;
        if (!WriteFile(path, MakePack(items))) {
            // A full disk is the common cause; say it when the system did.
            error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
            return false;
        }
    }
    return true;
}

}  // namespace hm::tools
