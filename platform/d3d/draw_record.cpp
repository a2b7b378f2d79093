// The headless device's record of its draws, and the names of pack entries
// that textures are made from.
#include "platform/d3d/draw_record.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/d3d/d3d_objects.h"
#include "platform/d3d/rasterizer.h"

namespace {

// The frame being drawn belongs to the thread that draws: its draws and
// clears are added without a lock, and it is cleared only while nothing
// draws.  Its first g_pendingDraws draws are this frame's; those after them
// are kept from an earlier frame only for their storage, which the next
// draws reuse (a frame's draws allocate nothing once the frames before it
// had as many).
platform::headless::DrawnFrame g_pending;
std::size_t g_pendingDraws = 0;
// The frames presented, read by tests on any thread: guarded by g_mutex.
std::mutex g_mutex;
platform::headless::DrawnFrame g_last;
std::vector<platform::headless::DrawnFrame> g_kept;
bool g_keep = false;
int g_presents = 0;
std::atomic<bool> g_rasterising{true};
std::atomic<bool> g_recording{true};

// The most recent pack entries read; a texture made from one of these
// buffers takes its name, and a picture refused says both names.
struct NamedBytes {
    const void* data;
    std::size_t size;
    std::string name;
    std::string pack;
};
constexpr std::size_t kNamesKept = 64;
std::mutex g_namesMutex;
std::deque<NamedBytes> g_names;

template <typename Pick>
float Extreme(const std::vector<platform::headless::DrawnVertex>& vs, Pick pick, bool lowest) {
    if (vs.empty()) return 0.0f;
    float best = pick(vs[0]);
    for (const auto& v : vs) best = lowest ? std::min(best, pick(v)) : std::max(best, pick(v));
    return best;
}

}  // namespace

namespace platform::headless {

float Draw::Left() const { return Extreme(vertices, [](const DrawnVertex& v) { return v.x; }, true); }
float Draw::Top() const { return Extreme(vertices, [](const DrawnVertex& v) { return v.y; }, true); }
float Draw::Right() const { return Extreme(vertices, [](const DrawnVertex& v) { return v.x; }, false); }
float Draw::Bottom() const { return Extreme(vertices, [](const DrawnVertex& v) { return v.y; }, false); }

TexelRect Draw::Source() const {
    const float u0 = Extreme(vertices, [](const DrawnVertex& v) { return v.u; }, true);
    const float u1 = Extreme(vertices, [](const DrawnVertex& v) { return v.u; }, false);
    const float v0 = Extreme(vertices, [](const DrawnVertex& v) { return v.v; }, true);
    const float v1 = Extreme(vertices, [](const DrawnVertex& v) { return v.v; }, false);
    const auto w = static_cast<float>(textureWidth), h = static_cast<float>(textureHeight);
    return TexelRect{u0 * w, v0 * h, (u1 - u0) * w, (v1 - v0) * h};
}

std::vector<const Draw*> DrawnFrame::Of(const std::string& name) const {
    std::vector<const Draw*> found;
    for (const Draw& d : draws)
        if (d.Textured() && d.textureName == name) found.push_back(&d);
    return found;
}

std::vector<const Draw*> DrawnFrame::Of(const std::string& name, float x, float y, float w, float h) const {
    std::vector<const Draw*> found;
    for (const Draw* d : Of(name))
        if (d->Source() == TexelRect{x, y, w, h}) found.push_back(d);
    return found;
}

std::vector<const Draw*> DrawnFrame::Untextured() const {
    std::vector<const Draw*> found;
    for (const Draw& d : draws)
        if (!d.Textured()) found.push_back(&d);
    return found;
}

namespace {

// A word at a time: the hash is taken over some million draws.
void Mix(std::uint64_t& hash, std::uint64_t value) {
    hash = (hash ^ value) * 1099511628211ull;
    hash ^= hash >> 29;
}

std::uint64_t Bits(float f) {
    std::uint32_t u = 0;
    static_assert(sizeof u == sizeof f);
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

void MixDrawnFrame(std::uint64_t& hash, const DrawnFrame& frame) {
    Mix(hash, static_cast<std::uint64_t>(frame.number));
    for (D3DCOLOR c : frame.clears) Mix(hash, c);
    for (const Draw& d : frame.draws) {
        for (char ch : d.textureName) Mix(hash, static_cast<unsigned char>(ch));
        Mix(hash, static_cast<std::uint64_t>(d.textureWidth) << 32 | static_cast<std::uint32_t>(d.textureHeight));
        for (const DrawnVertex& v : d.vertices) {
            Mix(hash, Bits(v.x) << 32 | Bits(v.y));
            Mix(hash, Bits(v.z) << 32 | v.colour);
            Mix(hash, Bits(v.u) << 32 | Bits(v.v));
        }
        Mix(hash, static_cast<std::uint64_t>(d.blend) | static_cast<std::uint64_t>(d.srcBlend) << 8 |
                      static_cast<std::uint64_t>(d.destBlend) << 16 | static_cast<std::uint64_t>(d.alphaTest) << 24 |
                      static_cast<std::uint64_t>(d.alphaFunc) << 32 | static_cast<std::uint64_t>(d.alphaRef) << 40);
        Mix(hash, static_cast<std::uint64_t>(d.zEnable) | static_cast<std::uint64_t>(d.zWrite) << 8 |
                      static_cast<std::uint64_t>(d.zFunc) << 16 | static_cast<std::uint64_t>(d.linearFilter) << 24);
    }
}

DrawnFrame LastDrawnFrame() {
    std::lock_guard lock(g_mutex);
    return g_last;
}

void KeepDrawnFrames(bool keep) {
    std::lock_guard lock(g_mutex);
    g_keep = keep;
}

std::vector<DrawnFrame> DrawnFrames() {
    std::lock_guard lock(g_mutex);
    return g_kept;
}

void ClearDrawnFrames() {
    std::lock_guard lock(g_mutex);
    g_pending = DrawnFrame{};
    g_pendingDraws = 0;
    g_last = DrawnFrame{};
    g_kept.clear();
}

void SetRasterising(bool on) { g_rasterising = on; }
bool Rasterising() { return g_rasterising; }

void SetRecording(bool on) { g_recording = on; }
bool Recording() { return g_recording.load(std::memory_order_relaxed); }

}  // namespace platform::headless

namespace platform {

void NameEntryBytes(const void* data, std::size_t size, const char* name, const char* pack) {
    if (!data || !name) return;
    std::lock_guard lock(g_namesMutex);
    std::erase_if(g_names, [&](const NamedBytes& n) { return n.data == data; });
    g_names.push_back(NamedBytes{data, size, name, pack ? pack : ""});
    if (g_names.size() > kNamesKept) g_names.pop_front();
}

void ReportRefusedPicture(const void* data, std::size_t size, const std::string& why) {
    std::string which = "a picture";
    {
        std::lock_guard lock(g_namesMutex);
        for (const NamedBytes& n : g_names)
            if (n.data == data && n.size == size) {
                which = "the picture \"" + n.name + "\"";
                if (!n.pack.empty()) which += " of " + n.pack;
            }
    }
    std::fprintf(stderr, "Harumonaria: %s is refused: %s.\n", which.c_str(), why.c_str());
    std::fflush(stderr);
}

}  // namespace platform

namespace platform::d3d {

std::string EntryNameOf(const void* data, std::size_t size) {
    std::lock_guard lock(g_namesMutex);
    for (const NamedBytes& n : g_names)
        if (n.data == data && n.size == size) return n.name;
    return {};
}

headless::DrawnVertex* RecordDraw(std::size_t count, const PixelState& state, const Texture* texture) {
    if (!headless::Recording()) return nullptr;
    if (g_pendingDraws == g_pending.draws.size()) g_pending.draws.emplace_back();
    headless::Draw& d = g_pending.draws[g_pendingDraws++];
    // A slot an earlier frame drew with the same texture (no other texture
    // of the run has its serial; none, 0) already holds its name and size.
    const std::uint64_t serial = texture ? texture->Serial() : 0;
    if (d.texture != serial) {
        d.texture = serial;
        if (texture) {
            d.textureName = texture->EntryName();
            d.textureWidth = texture->Level0().Width();
            d.textureHeight = texture->Level0().Height();
        } else {
            d.textureName.clear();
            d.textureWidth = 0;
            d.textureHeight = 0;
        }
    }
    if (d.vertices.size() != count) d.vertices.resize(count);
    d.blend = state.blend;
    d.srcBlend = state.srcBlend;
    d.destBlend = state.destBlend;
    d.alphaTest = state.alphaTest;
    d.alphaFunc = state.alphaFunc;
    d.alphaRef = state.alphaRef;
    d.zEnable = state.zEnable;
    d.zWrite = state.zWrite;
    d.zFunc = state.zFunc;
    d.linearFilter = state.linear;
    d.colourOp = state.colourOp;
    return d.vertices.data();
}

void RecordClear(DWORD flags, D3DCOLOR colour) {
    if (!(flags & D3DCLEAR_TARGET) || !headless::Recording()) return;
    g_pending.clears.push_back(colour);
}

void FinishDrawnFrame(bool presented) {
    std::lock_guard lock(g_mutex);
    if (presented && !headless::Recording()) {
        ++g_presents;  // the numbers go on
    } else if (presented) {
        g_pending.draws.resize(g_pendingDraws);
        g_pending.number = ++g_presents;
        if (g_keep) g_kept.push_back(g_pending);
        // The last frame's storage serves the next.
        std::swap(g_last, g_pending);
    }
    g_pending.number = 0;
    g_pending.clears.clear();
    g_pendingDraws = 0;
}

}  // namespace platform::d3d
