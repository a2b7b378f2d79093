// The stage set, its stages and the drawing of their picture layers and of
// the debug collision view.
#include "match/stage_set.h"

#include <cstring>

#include "foundation/error_box.h"
#include "foundation/graphics_device.h"
#include "foundation/sprite_renderer.h"
#include "match/debug_overlay.h"

namespace {
// Holds the stages with their pictures and objects, and draws them. Create makes the array, and a
// Load call fills stage 0 with one picture and the parsed object list. Drawing then walks the
// current stage's objects: picture layers are cut out of their sheets at the camera's position,
// and with the debug flags on the collision shapes follow on top. Before Create and after Destroy,
// Current() gives null, and loading and drawing do nothing.
constexpr D3DCOLOR kWallColour = 0x8000FF00;
constexpr D3DCOLOR kFloorColour = 0x800000FF;
}  // namespace

// Sizes in bytes, as stored in the stage file. ParseStage steps by them, so a wrong size shifts
// all records after it. A box has two floats (8), a triangle two further corners (24) and a quad
// three (36), since corner 0 is the object's own x, y, z.
int StagePayloadSize(std::int32_t type) {
    switch (type) {
    case STAGE_PICTURE: return 4;
    case STAGE_BOX_FLOOR:
    case STAGE_SLOW_BOX:
    case STAGE_WATER:
    case STAGE_KNOCKBACK: return 8;
    case STAGE_TRIANGLE_FLOOR:
    case STAGE_SLOW_TRIANGLE: return 24;
    case STAGE_AXIS_WALL: return 12;
    case STAGE_QUAD_WALL:
    case STAGE_QUAD_FLOOR:
    case STAGE_SLOW_QUAD: return 36;
    default: return 0;
    }
}

// ---- StageData ----------------------------------------------------------------

void StageData::InitTextuer(int n) {
    // Pictures still present bring up an error box, but they are replaced all the same. A count of
    // zero or less leaves the stage without pictures.
    if (pictures) ShowErrorBox("初期化失敗。StageData::InitTextuer(0)");
    pictures.reset();
    pictureCount = 0;
    if (n <= 0) return;
    pictures = std::make_unique<SpriteSheet[]>(static_cast<std::size_t>(n));
    pictureCount = n;
}

void StageData::InitStageData(int n) {
    // As with the pictures, an old list is reported and then dropped. The new records are
    // value-initialised.
    if (objects) ShowErrorBox("初期化失敗。StageData::InitStageData(0)");
    objects.reset();
    objectCount = 0;
    if (n <= 0) return;
    objects.reset(new StageObject[static_cast<std::size_t>(n)]());
    objectCount = n;
}

void StageData::AllocPayload(int i, std::int32_t type) {
    if (i < 0 || i >= objectCount) return;
    StageObject& object = objects[i];
    std::memset(&object.payload, 0, sizeof object.payload);
    object.hasPayload = StagePayloadSize(type) > 0;
    // A fresh axis wall starts as one across the view, the meaning of a nonzero orientation in
    // TestAxisWall.
    if (type == STAGE_AXIS_WALL) object.payload.wall.orientation = 1;
}

// ---- StageSet -----------------------------------------------------------------

bool StageSet::Create(int n) {
    // An existing set is not replaced; Destroy must come first.
    if (stages || n <= 0) return false;
    stages = std::make_unique<StageData[]>(static_cast<std::size_t>(n));
    current = 0;
    count = static_cast<std::int16_t>(n);
    return true;
}

// current and count keep their values; the null array alone makes Current() give null.
void StageSet::Destroy() { stages.reset(); }

StageData* StageSet::Current() {
    if (!stages || current < 0 || current >= count) return nullptr;
    return &stages[current];
}

void StageSet::LoadKakutou() {
    if (!stages) return;
    StageData& stage = stages[0];
    stage.InitTextuer(1);
    StageOpen open;
    open.GetKakutouTex(&stage.pictures[0]);
    open.LoadKakutouStage(&stage);
}

void StageSet::LoadRace(int section) {
    if (!stages) return;
    StageData& stage = stages[0];
    // The picture slot must exist before its address is handed to the loader. Stage 0 is filled,
    // whatever current says.
    stage.InitTextuer(1);
    StageOpen open;
    open.GetRaceTex(&stage.pictures[0], section);
    open.LoadRaceStage(&stage, section);
}

void StageSet::DrawScenery(const Camera& camera) { DrawLayers(camera, false, 0.0f); }

void StageSet::DrawSceneryAt(const Camera& camera, float offset) { DrawLayers(camera, true, offset); }

void StageSet::DrawLayers(const Camera& camera, bool race, float offset) {
    StageData* stage = Current();
    if (!stage) return;
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    for (int i = 0; i < stage->objectCount; ++i) {
        const StageObject object = stage->objects[i];
        if (object.type != STAGE_PICTURE) continue;
        // A layer naming a picture or cell the stage does not have is left out.
        const int index = object.payload.picture.picture;
        if (index < 0 || index >= stage->pictureCount) continue;
        const SpriteSheet& sheet = stage->pictures[index];
        SpriteSource source{};
        // The layer stays at a fixed place on the screen and scrolls because the source rectangle
        // moves with the camera.
        source.srcX = camera.x;
        source.srcW = kPlayAreaWidth;
        if (race) {
            // A race layer shows a window of the play area's height: camera y 100 with offset 40
            // starts at row 60. The cell index is not used. Otherwise the cell gives row and
            // height, and the camera's y has no effect.
            source.srcY = camera.y - offset;
            source.srcH = kPlayAreaHeight;
        } else {
            const int cell = object.payload.picture.cell;
            if (cell < 0 || cell >= sheet.cellCount || !sheet.cells) continue;
            source.srcY = sheet.cells[cell].y;
            source.srcH = sheet.cells[cell].h;
        }
        source.colour = 0xFFFFFFFF;
        source.texWidth = sheet.width;
        source.texHeight = sheet.height;
        renderer->DrawSprite(device, source, sheet.texture, kPlayAreaLeft, kPlayAreaTop, 0.0f, nullptr, 0);
    }
    const DebugOverlay* overlay = GetDebugOverlay();
    // Both flags are needed, and the view comes after the loop so that it lies over the layers.
    if (overlay->showInfo && overlay->collisionView) DrawCollisionView(camera);
}

void StageSet::DrawCollisionView(const Camera& camera) {
    // Not checked for null here; DrawLayers has already returned if there is no current stage.
    StageData* stage = Current();
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    // Clearing only the depth buffer keeps the picture but lets the shapes be drawn over it. The
    // clear at the end stops their depths from hiding what is drawn next.
    if (device) device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    auto screen = [&](const D3DXVECTOR3& c) {
        // Depth is added to height, so points further along z appear lower. With the camera at
        // (200, 0), the point (300, 100, 20) lands 100 right of and 120 below the play area's
        // corner.
        return D3DXVECTOR3{c.x - camera.x + kPlayAreaLeft, c.y + c.z - camera.y + kPlayAreaTop, c.z};
    };
    for (int i = 0; i < stage->objectCount; ++i) {
        const StageObject o = stage->objects[i];
        const D3DXVECTOR3 c0{o.x, o.y, o.z};
        switch (o.type) {
        case STAGE_AXIS_WALL: {
            const AxisWallPayload& w = o.payload.wall;
            // A wall in depth is seen edge-on and drawn 1 wide; its extent is a z value and cannot
            // serve as a width.
            const float width = (w.orientation & 0xFF) == 0 ? 1.0f : w.extent - o.x;
            renderer->DrawRect(device, o.x - camera.x + kPlayAreaLeft, w.top + o.z - camera.y + kPlayAreaTop, width,
                               o.y - w.top, kWallColour, o.z);
            break;
        }
        case STAGE_QUAD_WALL: {
            const QuadPayload& q = o.payload.quad;
            D3DXVECTOR3 fan[4] = {screen(q.c3), screen(q.c2), screen(q.c1), screen(c0)};
            const D3DCOLOR colours[4] = {kWallColour, kWallColour, kWallColour, kWallColour};
            renderer->DrawFan(device, fan, colours, 4);
            break;
        }
        case STAGE_BOX_FLOOR: {
            const BoxPayload& b = o.payload.box;
            // The floor's depth becomes the height of the rectangle, in line with the y + z
            // projection.
            renderer->DrawRect(device, o.x - camera.x + kPlayAreaLeft, o.y + o.z - camera.y + kPlayAreaTop,
                               b.xMax - o.x, b.zMax - o.z, kFloorColour, o.z);
            break;
        }
        case STAGE_TRIANGLE_FLOOR: {
            const TrianglePayload& t = o.payload.triangle;
            D3DXVECTOR3 fan[3] = {screen(t.c2), screen(t.c1), screen(c0)};
            const D3DCOLOR colours[3] = {kFloorColour, kFloorColour, kFloorColour};
            renderer->DrawFan(device, fan, colours, 3);
            break;
        }
        // Quad floors, slow areas, water and knockback areas are not drawn.
        default: break;
        }
    }
    if (device) device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}
