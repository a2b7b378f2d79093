// The thirteen sections' tables (entries, goals, drop points, camera and
// scenery, decorations) and the race scene's drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chara/race_chara.h"
#include "foundation/frame_timer.h"
#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/pack_file.h"
#include "foundation/sprite_renderer.h"
#include "foundation/texture_loader.h"
#include "match/attack_list.h"
#include "match/debug_overlay.h"
#include "match/player_manager.h"
#include "match/race_scene.h"
#include "match/stage_set.h"

namespace {

// Turns the current section number into the course the runners see: constant tables indexed by
// section are read by small getters, and the goal test, the camera and the drawing work from
// those. UpdateCamera feeds the camera's last position back into its next one; drawing then
// subtracts the camera from course positions and adds 8 and 24 to reach the screen. Height y is
// negative upwards, and depth z is added to it to find the screen line. Drawing also changes
// state: course objects advance the flicker counter that the goal line reads, and the hit-point
// panels alter the records for one call.
constexpr float kHud = 1000.0f;

struct Entry {
    float x, y, a, b, c, d;
};
constexpr Entry kEntries[RaceScene::kSections] = {
    {24, 0, 0, 0, 224, 336},         // 0 (never entered: the race starts there)
    {-24, -160, 184, 376, 232, 344}, {-24, 0, 192, 384, 264, 408}, {-24, 0, 104, 248, 104, 312},
    {-24, 0, 204, 408, 280, 360},    {-24, -176, 216, 336, 232, 360}, {-24, 0, 232, 360, 216, 344},
    {-24, 0, 248, 296, 328, 376},    {-24, 0, 328, 376, 264, 376},  {-24, 0, 264, 376, 784, 888},
    {-24, 0, 604, 672, 232, 344},    {-24, 0, 232, 344, 184, 336},  {-24, 0, 152, 392, 216, 344},
};

// CheckGoal reads x as a line to be passed. A limit counts only when its flag is set, and then the
// runner's y or z must not be greater than it; the zeros beside a false flag play no part.
struct Goal {
    float x, heightLimit;
    bool heightFlag;
    float depthLimit;
    bool depthFlag;
};
constexpr Goal kGoals[RaceScene::kSections] = {
    {1280, 0, false, 0, false},   {1296, 0, false, 0, false},  {1296, 0, false, 0, false},
    {976, 0, false, 0, false},    {1270, -112, true, 392, true}, {1286, -80, true, 368, true},
    {656, 0, false, 312, true},   {1296, 0, false, 0, false},  {1296, 0, false, 0, false},
    {224, -448, true, 672, true}, {1296, 0, false, 0, false},  {656, 0, false, 0, false},
    {1296, 0, false, 0, false},
};

struct Strip {
    float x, depth, offset, height;
};
constexpr Strip kStrips[RaceScene::kSections] = {
    {1280, 384, 0, 384}, {1296, 384, 0, 384},   {1296, 384, 32, 384}, {976, 384, 32, 384}, {1264, 392, -138, 246},
    {1280, 368, -80, 280}, {656, 240, 0, 240},  {1296, 272, 0, 240},  {1296, 352, 0, 352}, {224, 672, -448, 160},
    {1296, 352, 0, 352}, {656, 368, 0, 336},    {1296, 384, 0, 384},
};

// Scenery offset, fixed camera y and camera x limit.
struct View {
    float scenery, cameraY, maxX;
};
constexpr View kViews[RaceScene::kSections] = {
    {0, 0, 960},  {-96, 0, 960}, {32, 32, 960}, {32, 32, 640}, {0, 8, 960}, {0, 8, 960}, {0, 0, 320},
    {32, 32, 960}, {0, 0, 960},  {0, 0, 16},    {0, 0, 960},   {0, 32, 320}, {0, 0, 960},
};

using DropList = D3DXVECTOR3[RaceScene::kDropPoints];
constexpr DropList kDrops[12] = {
    {{708, 0, 236}, {656, -48, 280}, {748, 0, 308}, {840, 0, 188}, {672, 0, 368}, {384, 0, 360},
     {912, -48, 328}, {1040, 0, 268}, {1108, 0, 320}, {1204, 0, 368}, {944, 0, 224}, {1280, 0, 292}},
    {{304, -128, 256}, {336, -128, 328}, {376, -144, 208}, {544, -96, 312}, {664, -64, 296}, {680, -64, 248},
     {744, -80, 360}, {904, -48, 374}, {912, -32, 310}, {976, 0, 240}, {1208, 0, 200}, {1248, 0, 344}},
    {{312, 0, 280}, {408, 0, 179}, {488, -16, 320}, {536, 0, 310}, {608, 0, 240}, {688, 0, 256},
     {816, 0, 344}, {864, -16, 192}, {968, 0, 112}, {992, 0, 168}, {1176, 0, 200}, {1232, 0, 312}},
    {{248, 0, 240}, {272, 0, 296}, {344, 0, 144}, {432, 0, 440}, {488, 0, 232}, {496, 0, 368},
     {544, 0, 296}, {592, 0, 368}, {656, 0, 256}, {828, 0, 152}, {832, 0, 368}, {912, 0, 320}},
    {{320, 0, 330}, {331, -155, 246}, {472, 0, 304}, {656, -48, 288}, {516, -149, 251}, {733, -149, 252},
     {752, 0, 360}, {968, 0, 232}, {856, 0, 320}, {1235, -143, 257}, {1112, 0, 312}, {1248, 0, 336}},
    {{344, 0, 352}, {424, 0, 360}, {464, 0, 344}, {496, 0, 248}, {576, 0, 250}, {662, 0, 338},
     {832, 0, 352}, {776, 0, 364}, {1016, 0, 240}, {1128, 0, 304}, {1168, 0, 251}, {1161, -32, 240}},
    {{160, 0, 232}, {192, 0, 312}, {224, 0, 328}, {256, 0, 256}, {312, 0, 192}, {360, 0, 224},
     {416, 0, 296}, {464, 0, 224}, {520, 0, 320}, {232, 0, 535}, {608, 0, 275}, {656, 0, 352}},
    {{368, -32, 360}, {424, -32, 336}, {504, -48, 330}, {544, -48, 364}, {624, -64, 328}, {696, -64, 336},
     {776, -80, 368}, {880, -96, 351}, {944, -96, 336}, {1016, -112, 358}, {1140, -112, 347}, {1248, -112, 368}},
    {{339, -32, 298}, {373, -32, 323}, {453, -32, 282}, {534, -32, 302}, {586, -32, 358}, {623, -32, 326},
     {739, -32, 354}, {803, -32, 274}, {868, -32, 305}, {1004, -32, 326}, {1042, -32, 276}, {1267, -32, 348}},
    {{309, 0, 829}, {419, 0, 851}, {549, -48, 830}, {499, -128, 0.75f}, {419, -128, 705}, {221, -128, 755},
     {571, -256, 691}, {80, -176, 721}, {240, -256, 704}, {177, -128, 779}, {119, -384, 641}, {199, -384, 636}},
    {{373, -91, 276}, {649, -37, 321}, {954, -51, 282}, {1037, -10, 323}, {162, 0, 287}, {237, -64, 263},
     {509, -128, 272}, {544, -128, 465}, {817, -64, 311}, {912, -64, 276}, {1202, -96, 266}, {1240, 0, 334}},
    {{153, -64, 159}, {457, -64, 169}, {197, 0, 246}, {224, 0, 280}, {290, 0, 221}, {327, 0, 352},
     {375, 0, 224}, {433, 0, 277}, {428, 0, 306}, {552, 0, 343}, {627, 0, 258}, {613, 0, 324}},
};

// Map-object pictures: the section, its file and its cells.
struct MapObjects {
    int section;
    const char* file;
    int cellCount;
    SpriteCell cells[2];
};
constexpr MapObjects kMapObjects[] = {
    {1, "2mapobj.bmp", 1, {{0, 0, 1123, 208}}},   {5, "6mapobj.bmp", 1, {{0, 0, 831, 36}}},
    {6, "7mapobj.bmp", 2, {{192, 176, 192, 128}, {584, 0, 376, 384}}},
    {7, "8mapobj.bmp", 1, {{0, 0, 1600, 384}}},   {10, "11mapobj.bmp", 1, {{0, 0, 1600, 384}}},
    {11, "12mapobj.bmp", 1, {{0, 0, 296, 416}}},  {12, "13mapobj.bmp", 1, {{0, 0, 199, 384}}},
};

// A decoration: the sheet (0 the parts sheet, 1 the map objects), its cell,
// x, ground line and depth.
struct Decoration {
    int section, layer, sheet, cell;
    float x, ground, depth;
};
// Rows of the same section and layer are drawn in this order. The ground value is where the
// picture's bottom edge goes, while the depth is handed on separately, so the two may differ:
// section 5's picture stands on 372 with depth 336.
constexpr Decoration kDecorations[] = {
    {0, 0, 0, 2, 416, 208, 208},  {0, 0, 0, 2, 640, 256, 256},  {0, 0, 0, 2, 864, 208, 208},
    {0, 0, 0, 2, 864, 304, 304},  {1, 0, 1, 0, 0, 384, 352},    {5, 0, 1, 0, 256, 372, 336},
    {6, 0, 1, 0, 192, 304, 272},  {6, 0, 1, 1, 584, 384, 304},  {7, 1, 1, 0, 0, 416, 1000},
    {8, 0, 0, 5, 192, 287, 287},  {10, 0, 1, 0, 0, 384, 0},     {11, 1, 1, 0, 664, 416, 1000},
    {12, 0, 0, 2, 416, 208, 208}, {12, 0, 0, 2, 416, 304, 304}, {12, 0, 0, 2, 640, 256, 256},
    {12, 0, 0, 2, 864, 208, 208}, {12, 1, 1, 0, 0, 384, 1000},
};

// A section outside the tables, such as -1 or 13, reads row 0 instead of memory beyond the array.
int Row(int section) { return section >= 0 && section < RaceScene::kSections ? section : 0; }

IDirect3DDevice9* Device() { return GetGraphicsDevice()->device; }

// Cell `cell` of a sheet drawn with its source moved by (dx, dy) and its
// height replaced when `height` is not negative.  A sheet left without its
// picture draws nothing rather than a white quad.
void DrawCell(const SpriteSheet* sheet, int cell, float x, float y, float z, D3DCOLOR colour, int flags = 0,
              float dy = 0.0f, float height = -1.0f, const SpriteTransform* transform = nullptr) {
    // Callers rely on these checks: some pass a sheet that may be null, or one whose picture did
    // not load, without testing it themselves.
    if (!sheet || !sheet->texture || !sheet->cells || cell < 0 || cell >= sheet->cellCount) return;
    const SpriteCell& c = sheet->cells[cell];
    // Only a negative height stands for the cell's own. Zero is kept as a real height, which the
    // goal strip passes when its scroll is 0.
    const SpriteSource source{c.x, c.y + dy, c.w, height < 0 ? c.h : height, colour, sheet->width, sheet->height};
    GetSpriteRenderer()->DrawSprite(Device(), source, sheet->texture, x, y, z, transform, flags);
}

}  // namespace

// --- Tables ---------------------------------------------------------------------

void RaceScene::GetSectionEntry(D3DXVECTOR3* start, float* a, float* b, float* c, float* d) const {
    const Entry& e = kEntries[Row(section)];
    *start = {e.x, e.y, 0.0f};
    *a = e.a;
    *b = e.b;
    *c = e.c;
    *d = e.d;
}

void RaceScene::GetGoal(D3DXVECTOR3* goal, bool* heightFlag, bool* depthFlag) const {
    const Goal& g = kGoals[Row(section)];
    *goal = {g.x, g.heightLimit, g.depthLimit};
    *heightFlag = g.heightFlag;
    *depthFlag = g.depthFlag;
}

float RaceScene::GetSceneryOffset(bool sectionStart) const {
    // Section 9 alone has a separate offset for its start; afterwards it uses its table value of 0
    // like the rest.
    if (section == 9 && sectionStart) return 512.0f;
    return kViews[Row(section)].scenery;
}

float RaceScene::GetCameraY(float leaderX, float topY) const {
    // This is the result of the previous update, because UpdateCamera stores what this method
    // returns. Sections 1 and 9 build on it; the others take a fixed value from the table.
    const float y = camera.y;
    if (section == 1) {
        if (leaderX <= 192.0f) return -96.0f;
        if (leaderX >= 960.0f) return 0.0f;
        // The factor is 1/768, the length of the stretch from 192 to 960, so the camera goes
        // evenly from -96 to 0. At leaderX 576 the result is -48. Taking the larger of this and
        // the last y keeps the camera from rising again within the stretch when the leader drops
        // back: from -30 it stays at -30.
        return std::max(-96.0f * (1.0f - (leaderX - 192.0f) * 0.0013020834f), y);
    }
    if (section == 9) {
        float floor;
        // The higher the topmost runner, the smaller the camera y aimed at. The tests must run
        // from the highest step down, since a runner at -450 would satisfy all four. Below the
        // first step, with topY over -128, the camera stays where it is, at most at 512.
        if (topY <= -448.0f) floor = 64.0f;
        else if (topY <= -384.0f) floor = 128.0f;
        else if (topY <= -256.0f) floor = 256.0f;
        else if (topY <= -128.0f) floor = 384.0f;
        else return std::min(y, 512.0f);
        // Moves up by at most 4 per call and stops at the chosen step: with topY -300 the aim is
        // 256, and a camera at 512 goes to 508. The outer minimum keeps it from coming down again,
        // so a camera already at 200 stays there when the aim is 256.
        return std::min(y, std::max(y - 4.0f, floor));
    }
    return kViews[Row(section)].cameraY;
}

float RaceScene::GetCameraMaxX() const { return kViews[Row(section)].maxX; }

bool RaceScene::GetDropPoint(D3DXVECTOR3* point, int index) const {
    if (index < 0 || index >= kDropPoints) return false;
    // The drop table has twelve rows for thirteen sections, so section 12 shares the points of
    // section 0. Without this it would read past the end of the table.
    const int row = Row(section) == 12 ? 0 : Row(section);
    *point = kDrops[row][index];
    return true;
}

bool RaceScene::CheckGoal(MotionState& state) const {
    // A runner is reported once: later calls with the same state answer false, so a caller can act
    // on true without counting a runner twice.
    if (state.finished) return false;
    // Only a runner still in the race reaches the goal.  One knocked out is
    // out from its knock-out on: flown over the line by the blow that took
    // its last points it has not finished (and does not end the section
    // while it fades), and once out its height of -10000 is over every
    // goal's height limit.
    if (!state.inPlay || state.leftField || RaceChara::IsKnockedOut(state)) return false;
    D3DXVECTOR3 goal;
    bool heightFlag, depthFlag;
    GetGoal(&goal, &heightFlag, &depthFlag);
    // The line itself is not enough, x must be beyond it. In section 4 a runner at x 1271, y -112
    // and z 392 finishes, because both limits are inclusive; at y -100 it is too low and does not.
    if (!(goal.x < state.x)) return false;
    if (heightFlag && !(state.y <= goal.y)) return false;
    if (depthFlag && !(state.z <= goal.z)) return false;
    // The mark goes into the state passed in, so a caller working on a copy has to write it back
    // to the record for it to last.
    state.finished = 1;
    return true;
}

// Follows the foremost runner in play sideways and the highest one up and down; these can be two
// different runners. When player 0 is out, both searches start from 0, so the others count only
// with x above 0 or y below 0.
void RaceScene::UpdateCamera(const MotionState* states) {
    int leader = 0;
    float reference = states[0].inPlay ? states[0].x : 0.0f;
    for (int i = 1; i < kPlayerCount; ++i)
        if (states[i].inPlay && states[i].x > reference) {
            leader = i;
            reference = states[i].x;
        }
    // The view never scrolls back, even if the leader falls behind or goes out. It keeps the
    // leader 400 from the camera's x: a leader at 900 asks for 500, and a camera already at 520
    // stays there.
    camera.x = std::max(camera.x, std::max(0.0f, reference - 400.0f));
    float top = states[0].inPlay ? states[0].y : 0.0f;
    for (int i = 1; i < kPlayerCount; ++i)
        if (states[i].inPlay && states[i].y < top) top = states[i].y;
    camera.y = GetCameraY(states[leader].x, top);
    // The limit comes last so that it wins over the rule above. In section 3 a leader at 1050 asks
    // for 650 and gets 640.
    camera.x = std::min(camera.x, GetCameraMaxX());
}

void RaceScene::LoadMapObjects() {
    // The previous section's sheet goes with this assignment. A section without a row in the table
    // is left with an empty sheet, from which DrawCell draws nothing.
    mapObjectSheet = std::make_unique<SpriteSheet>();
    for (const MapObjects& m : kMapObjects) {
        if (m.section != section) continue;
        std::unique_ptr<BYTE[]> data;
        const DWORD size = PackFile().Load("data\\sgra.vuk", m.file, data);
        if (size > 0 && data) {
            ::TexMemOpen(Device(), data.get(), size, &mapObjectSheet->texture, 0xFFFF00FF, nullptr, 0, 0);
            if (mapObjectSheet->texture) mapObjectSheet->QuerySize();
        }
        // The cells are set up even if the picture failed to load; DrawCell tests the texture
        // separately and then skips them. The decorations name these cells by index, so the order
        // in the table matters.
        mapObjectSheet->AllocRects(m.cellCount);
        for (int i = 0; i < m.cellCount; ++i)
            mapObjectSheet->SetRect(m.cells[i].x, m.cells[i].y, m.cells[i].w, m.cells[i].h, i);
    }
}

// --- Drawing --------------------------------------------------------------------

std::uint32_t RaceScene::FlickerAlpha(int c) {
    // Falls quickly and returns slowly: 128 at count 0, 65 at 3, 0 from 7 to 50, then one step per
    // count back to 128 at 178. The result is white with that alpha, so count 3 gives 0x41FFFFFF.
    const int alpha = c < 50 ? std::max(0, 128 - 21 * c) : std::min(128, c - 50);
    return static_cast<std::uint32_t>(alpha) * 0x1000000u + 0xFFFFFFu;
}

void RaceScene::DrawScenery() { GetStageSet()->DrawSceneryAt(camera, GetSceneryOffset(false)); }

void RaceScene::DrawCourseObjects(int layer) {
    const float cx = camera.x, cy = camera.y;
    if (section == 2 && layer == 0 && partsSheet) {
        // The signs lean back into the course (a tilt in depth), upright on screen.
        SpriteTransform sign{1.0f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, -std::atan2(5.0f, 1.15f)};
        for (const D3DXVECTOR3& p : {D3DXVECTOR3{434, 266, 282}, D3DXVECTOR3{819, 139, 155}})
            DrawCell(partsSheet->sheet.get(), 3, p.x - cx + 8, p.y - cy + 24, p.z, 0xFFFFFFFF, 0, 0, 55, &sign);
    }
    for (const Decoration& d : kDecorations) {
        if (d.section != section || d.layer != layer) continue;
        const SpriteSheet* sheet = d.sheet == 0 ? (partsSheet ? partsSheet->sheet.get() : nullptr)
                                                : mapObjectSheet.get();
        if (!sheet) continue;
        D3DCOLOR colour = 0xFFFFFFFF;
        if (section == 10) {
            // The counter moves once for each decoration drawn in section 10, which has a single
            // one, on layer 0. A second row there would double the speed, and the goal line would
            // follow, as it reads the same counter. It runs from 0 to 178 and starts again, 179
            // draws in a round.
            colour = FlickerAlpha(flickerCounter);
            flickerCounter = static_cast<std::int16_t>(flickerCounter >= 178 ? 0 : flickerCounter + 1);
        }
        DrawCell(sheet, d.cell, d.x - cx + 8, d.ground - cy + 24, d.depth, colour, DRAW_BOTTOM);
    }
}

void RaceScene::DrawClock() {
    if (hudSheets) DrawCell(&hudSheets[0], 3, 8, 0, 0, 0xFFFFFFFF);
    DrawGauge(15, 0, 0, 282, 4, 0);
    // The timer counts 60 to a second and part seconds are dropped, so 4530 shows as 75. A
    // negative timer shows 0.
    const int s = sectionTimer < 0 ? 0 : hm::Trunc(static_cast<float>(sectionTimer) / 60.0f);
    // 599 is the last count that still gives a single digit, so this choice changes together with
    // the number of digits drawn below.
    const int strip = sectionTimer > 599 ? 16 : 17;
    if (s < 10) {
        DrawGauge(strip, 0, 13.0f * static_cast<float>(s), 327, 4, 0);
    } else {
        // Digits lie 13 apart in the strip: for 75 the tens are taken at 91 and the units at 65.
        // The remainder keeps the tens within the strip; hundreds are not shown.
        DrawGauge(strip, 0, 13.0f * static_cast<float>(s / 10 % 10), 322, 4, 0);
        DrawGauge(strip, 0, 13.0f * static_cast<float>(s % 10), 332, 4, 0);
    }
}

void RaceScene::DrawRunnerOverlays(const MotionState* states) {
    IDirect3DDevice9* device = Device();
    SpriteRenderer* renderer = GetSpriteRenderer();
    const SpriteSheet* parts = partsSheet ? partsSheet->sheet.get() : nullptr;
    for (int i = 0; i < kPlayerCount; ++i) {
        const MotionState& s = states[i];
        if (!s.finished) continue;
        // Turns one degree per frame of the runner's action, with the players set 8 degrees apart
        // so that their halos do not turn in step.
        SpriteTransform halo{1.0f, 1.0f, static_cast<float>(s.actionFrames + 8 * i) * 0.01745327777777778f,
                             62, 62, 0, 0, 0, 0, 0, 0};
        renderer->SetBlendMode(device, BLEND_ADD);
        renderer->SetTextureFilter(device, 0, D3DTEXF_LINEAR);
        DrawCell(parts, 4, s.x - camera.x + 8, s.y + s.z - camera.y + 24 - 38, s.z, 0x50FFFFFF,
                 DRAW_CENTER_X | DRAW_CENTER_Y, 0, -1, &halo);
        renderer->SetBlendMode(device, BLEND_ALPHA);
        renderer->SetTextureFilter(device, 0, D3DTEXF_POINT);
    }
    if (section == 2 || section == 3) {
        // Without depth writes the dark sheet, drawn at the head-up depth across the whole field,
        // leaves the depth buffer as it was for whatever is drawn afterwards. Section 2 is
        // darkened by about 31 percent and section 3 by about 56.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        renderer->DrawRect(device, 0, 24, 640, 384, section == 2 ? 0x50000000 : 0x8F000000, kHud);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    }
    StageData* stage = GetStageSet()->Current();
    if (!stage || stage->pictureCount < 1) return;
    const SpriteSheet& picture = stage->pictures[0];
    for (int i = 0; i < kPlayerCount; ++i) {
        const MotionState& s = states[i];
        if (s.waterDistance == 0) continue;
        // Sets the patch's height h and its shift o below the runner's ground line. At w 48 it is
        // 16 high and shifted 32; at 32 it has its full 32 lines. From there it slides up, so w 20
        // gives a shift of 20, and for negative w it stays at 0. A w over 64 makes h negative,
        // which is cut to an empty patch below.
        const int w = s.waterDistance, f = 64 - w;
        int h, o;
        if (f <= 32) {
            h = f;
            o = 32;
        } else if (f <= 64) {
            h = 32;
            o = w;
        } else {
            h = 32;
            o = 0;
        }
        const float base = s.y + s.z;
        const SpriteSource source{s.x - 65.0f, base - static_cast<float>(h) + static_cast<float>(o) + 1.0f, 130.0f,
                                  static_cast<float>(std::max(h, 0)), 0xFFFFFFFF, picture.width, picture.height};
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        renderer->DrawSprite(device, source, picture.texture, s.x - camera.x + 8,
                             base - camera.y + 24 + static_cast<float>(o) + 1.0f, s.z + 0.01f, nullptr,
                             DRAW_CENTER_X | DRAW_BOTTOM);
    }
    // Restores depth writes after the loop, whether or not a patch was drawn; the early return
    // above comes before they are switched off.
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void RaceScene::DrawGoalLine() {
    const SpriteSheet* parts = partsSheet ? partsSheet->sheet.get() : nullptr;
    // The lambda below reads the cell's height directly, ahead of DrawCell's own checks, so cells
    // 0 and 1 must both exist.
    if (!parts || !parts->cells || parts->cellCount < 2) return;
    IDirect3DDevice9* device = Device();
    SpriteRenderer* renderer = GetSpriteRenderer();
    renderer->SetBlendMode(device, BLEND_ADD);
    auto strip = [&](int cell, float x, float y, float depth, float visible, D3DCOLOR colour) {
        const int h = static_cast<int>(parts->cells[cell].h);
        if (h <= 0) return;
        const int s = (2 * static_cast<int>(scrollCountdown)) % h;
        // The remainder keeps the sign of the countdown in C++, so a negative one is brought back
        // into 0 to h - 1.
        const int scroll = s < 0 ? s + h : s;
        DrawCell(parts, cell, x, y, depth, colour, 0, static_cast<float>(h - scroll),
                 std::min(static_cast<float>(scroll), visible));
        if (static_cast<float>(scroll) < visible)
            DrawCell(parts, cell, x, y + static_cast<float>(scroll), depth, colour, 0, 0,
                     visible - static_cast<float>(scroll));
    };
    const Strip& g = kStrips[Row(section)];
    const D3DCOLOR colour = section == 10 ? FlickerAlpha(flickerCounter) : 0xFFFFFFFF;
    strip(0, g.x - camera.x + 8, g.depth + g.offset - g.height - camera.y + 24, g.depth, g.height, colour);
    // Section 0 has a second strip near its beginning, at x 128, whose cell changes once the start
    // state is over.
    if (section == 0) strip(subState == kStart ? 1 : 0, 128 - camera.x + 8, 24 - camera.y, 384, 384, 0xFFFFFFFF);
    renderer->SetBlendMode(device, BLEND_ALPHA);
}

void RaceScene::DrawFrame() {
    if (!hudSheets) return;
    DrawCell(&hudSheets[0], 0, 0, 0, kHud, 0xFFFFFFFF);
    DrawCell(&hudSheets[0], 1, 632, 0, kHud, 0xFFFFFFFF);
    DrawCell(&hudSheets[0], 2, 0, 408, kHud, 0xFFFFFFFF);
}

void RaceScene::DrawHitPoints(const MotionState* states) {
    // The gauges of the runners still running: the others are left out of
    // the base's panels for this call.
    PlayerManager* manager = GetPlayerManager();
    // The base method takes no states, so runners are hidden by clearing inPlay in their records.
    // The old values must be put back before anything else runs, because the same flag decides who
    // takes part in the race; do not add a return between the two loops.
    std::uint8_t kept[kPlayerCount] = {};
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord* record = manager->GetRecord(i);
        if (!record) continue;
        kept[i] = record->state.inPlay;
        if (states[i].place != 0 || states[i].struckByLightning) record->state.inPlay = 0;
    }
    PlayScene::DrawHitPoints();
    for (int i = 0; i < kPlayerCount; ++i)
        if (PlayerRecord* record = manager->GetRecord(i)) record->state.inPlay = kept[i];
}

void RaceScene::DrawPlaces(const MotionState* states) {
    for (int i = 0; i < kPlayerCount; ++i) {
        const MotionState& s = states[i];
        const float x0 = 157.0f * static_cast<float>(i);
        // Places 1 to 4 pick pictures 41 apart, so place 3 is taken at 82. Place 0 means none yet
        // and draws nothing; the clamp keeps an odd value inside the strip.
        const int p = std::clamp<int>(s.place, 0, kPlayerCount);
        // The first case that fits wins. Being out hides every other mark, and in section 12 only
        // the place is shown, from a strip of its own, even for a runner struck or left behind.
        if (!s.inPlay) {
            DrawGauge(18, 0, 0, x0 + 40, 420, kHud);
        } else if (section == 12) {
            if (p > 0) DrawGauge(5, 0, 41.0f * static_cast<float>(p - 1), x0 + 60, 417, kHud);
        } else if (s.struckByLightning) {
            DrawGauge(14, 0, 0, x0 + 45, 415, kHud);
        } else if (s.leftField) {
            DrawGauge(13, 0, 0, x0 + 45, 415, kHud);
        } else if (p > 0) {
            DrawGauge(12, 0, 41.0f * static_cast<float>(p - 1), x0 + 45, 415, kHud);
        }
    }
}

void RaceScene::DrawWipe(bool out) {
    // The soft edge is 320 wide and moves left by 40 a frame: a runs from 640 at frame 0 to -320
    // at frame 24, when b reaches 0 and the edge has left the screen.
    const float a = 640.0f - 40.0f * static_cast<float>(phaseFrames), b = a + 320.0f;
    D3DXVECTOR3 fan[4] = {{a, 0, kHud}, {b, 0, kHud}, {b, 408, kHud}, {a, 408, kHud}};
    const D3DCOLOR clear = 0x00000000, black = 0xFF000000;
    // The corners go round from the top left, so the first and last colours belong to the edge at
    // a and the middle two to the edge at b.
    const D3DCOLOR colours[4] = {out ? clear : black, out ? black : clear, out ? black : clear, out ? clear : black};
    SpriteRenderer* renderer = GetSpriteRenderer();
    renderer->DrawFan(Device(), fan, colours, 4);
    // Solid black follows the edge when wiping out and goes ahead of it when wiping in. Out, it
    // covers the width of 640 from frame 24 to 29, after which its right end at b + 840 falls
    // short; in, it spans -200 to 640 at frame 0. The 408 lines leave the panels below uncovered.
    renderer->DrawRect(Device(), out ? b : a - 840.0f, 0, 840, 408, black, kHud);
}

void RaceScene::DrawWipeOut() { DrawWipe(true); }

void RaceScene::DrawWipeIn() { DrawWipe(false); }

void RaceScene::DrawStartBanner() {
    const int g = phaseFrames;
    if (g < 60 || !stateSheet || !stateSheet->texture || !stateSheet->cells || stateSheet->cellCount < 1) return;
    const SpriteCell& c = stateSheet->cells[0];
    // Fades in by 4 a frame, from 20 at frame 60 to the full 255 at frame 119.
    const std::uint32_t alpha = static_cast<std::uint32_t>(std::clamp(4 * g - 220, 0, 255));
    for (int k = 0; k < 4; ++k) {
        const float half = 0.5f * static_cast<float>(g - 60);
        // The banner's four bands, 56 lines each, close in from both sides by half a unit a frame.
        // Even bands start at 254 and odd ones at 314; at frame 90 they are at 269 and 299, and
        // from frame 120 the minimum and maximum hold them all at 284.
        const float x = (k % 2 == 0) ? std::min(284.0f, 284.0f - static_cast<float>(hm::Trunc(30.0f - half)))
                                     : std::max(284.0f, 284.0f - static_cast<float>(hm::Trunc(half - 30.0f)));
        const SpriteSource source{c.x, c.y + 56.0f * static_cast<float>(k), c.w, c.h, (alpha << 24) | 0xFFFFFF,
                                  stateSheet->width, stateSheet->height};
        GetSpriteRenderer()->DrawSprite(Device(), source, stateSheet->texture, x, 105.0f + 56.0f * static_cast<float>(k),
                                        kHud, nullptr, 0);
    }
}

void RaceScene::DrawDebugLines(const MotionState* states) {
    DebugOverlay* overlay = GetDebugOverlay();
    char line[96];
    FrameTimer* timer = GetFrameTimer();
    std::snprintf(line, sizeof line, "FPS [%d/S]  SKIP [%d]", timer->fps, timer->skippedDraws);
    overlay->DrawText(line, 2, 2, 0xFFFFFF00);
    PlayerManager* manager = GetPlayerManager();
    for (int i = 0; i < kPlayerCount; ++i) {
        const MotionState& s = states[i];
        const int x = 2 + 160 * i;
        CharaBehaviour* behaviour = manager->GetBehaviour(i);
        CharaProfile profile;
        manager->GetProfile(&profile, i);
        // The frames left until the player revives, or -1 when it is not down or has no behaviour
        // to ask.
        const int rev = s.downFrames == -1 || !behaviour ? -1 : behaviour->ReviveTime(profile.ratings[7], s, 0) - s.downFrames;
        std::snprintf(line, sizeof line, "REV : %d", rev);
        overlay->DrawText(line, x, 380, 0xFFFFFF00);
        std::snprintf(line, sizeof line, "DAM : %d - %0.3f", hm::Trunc(std::floor(s.lastHitPointLoss)),
                      static_cast<double>(s.lastDamage));
        overlay->DrawText(line, x, 395, 0xFFFFFF00);
        std::snprintf(line, sizeof line, "HP : %d - %0.3f", hm::Trunc(std::floor(s.hitPoints)),
                      static_cast<double>(s.hitPoints));
        overlay->DrawText(line, x, 410, 0xFFFFFF00);
    }
    if (overlay->mode != 1) return;
    SpriteRenderer* renderer = GetSpriteRenderer();
    for (const AttackBox* box = GetAttackList()->first; box; box = box->next) {
        const D3DCOLOR colour = box->kind == 6 ? 0xC8FF8000 : box->kind == 4 ? 0xC8FF4040
                                : box->kind == 10 ? 0xC8FFC000 : 0xC8FF0000;
        renderer->DrawRect(Device(), box->x0 - camera.x + 8, box->y0 + (box->z0 + box->z1) / 2 - camera.y + 24,
                           box->x1 - box->x0, box->y1 - box->y0, colour, box->z1);
    }
}
