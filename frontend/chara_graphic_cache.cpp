/*
 * A loader thread fills the sheets one by one, and the game side picks them up through atomic
 * flags: each release store follows the finished data, and the getters return null until they
 * acquire it. Animated nodes take a separate path: AddHighlight queues a node, UpdateHighlights
 * slides it in and hands it to the fading list, and UpdateFading slides it out and deletes it. The
 * lists have no lock and the loader never touches them. Nodes keep plain pointers into the sheet
 * arrays and Free leaves the lists alone, so DeleteNodes belongs before Free.
 */
#include "frontend/chara_graphic_cache.h"
#include "foundation/error_box.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chara/chara_open.h"
#include "foundation/graphics_device.h"
#include "foundation/numeric.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"

namespace {

// Slightly below the true factor, so the cosine at 90 degrees stays just above zero (about 1.3e-6)
// and 1 - sine never turns negative before it becomes an unsigned alpha.
constexpr double kDegToRad = 0.01745327777777778;  // 3.14159 / 180
// How long the end of the program waits for a loader that is still busy.
constexpr DWORD kExitWaitMs = 5000;
constexpr DWORD kDestroyWaitMs = 30000;

// Null until GetCharaGraphicCache first runs; other instances of the class are never entered here
// and get no exit handler.
CharaGraphicCache* g_instance = nullptr;

// The program may end while the loader is still loading: the loader is
// asked to stop and given a bounded time to finish the picture it is on,
// before the static objects it might use are destroyed.
void StopLoaderAtExit() {
    if (!g_instance) return;
    g_instance->RequestStop();
    g_instance->WaitLoader(kExitWaitMs);
}

}  // namespace

// ---- SpriteNode ----------------------------------------------------------------

SpriteNode::~SpriteNode() { DeleteChain(); }

void SpriteNode::DeleteChain() {
    // One node at a time, so a long chain never recurses.
    std::unique_ptr<SpriteNode> rest = std::move(next);
    while (rest) {
        // The successor is moved out first, so the node dies with an empty `next` and its
        // destructor's own DeleteChain finds nothing to do.
        std::unique_ptr<SpriteNode> after = std::move(rest->next);
        rest.reset();
        rest = std::move(after);
    }
}

void SpriteNode::Append(std::unique_ptr<SpriteNode> node) {
    if (!node) return;
    SpriteNode* last = this;
    while (last->next) last = last->next.get();
    // Must precede the move below, which leaves `node` null.
    node->prev = last;
    last->next = std::move(node);
}

// Draws cell 0 of the sheet. The alpha goes into the top byte over white, so 128 gives 0x80FFFFFF;
// it has to stay within 0..255.
void SpriteNode::Draw() const {
    if (!picture || picture->cellCount < 1 || !picture->texture) return;
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    const SpriteCell& cell = picture->cells[0];
    SpriteSource src{};
    src.srcX = cell.x;
    src.srcY = cell.y;
    src.srcW = cell.w;
    src.srcH = cell.h;
    src.colour = (alpha << 24) | 0xFFFFFFu;
    src.texWidth = picture->width;
    src.texHeight = picture->height;
    renderer->SetTextureFilter(device, 0, 2);
    renderer->DrawSprite(device, src, picture->texture, x, y, 0.0f, nullptr, 0);
    // Filter value 1 is set for whatever is drawn next, whatever was in force before this sprite.
    renderer->SetTextureFilter(device, 0, 1);
}

void SpriteNode::DrawForward() const {
    for (const SpriteNode* n = this; n; n = n->next.get())
        if (n->picture) n->Draw();
}

void SpriteNode::DrawBackward() const {
    const SpriteNode* last = this;
    while (last->next) last = last->next.get();
    // The walk ends at this node and not at a null `prev`, so it also works from the middle of a
    // chain.
    for (const SpriteNode* n = last; n; n = (n == this) ? nullptr : n->prev) n->Draw();
}

// A flagged node leaves the highlights once its slide-in is over, even with the cursor still on
// its cell.
void SpriteNode::MarkChain() {
    for (SpriteNode* n = this; n; n = n->next.get()) n->flag = 1;
}

// ---- CharaGraphicCache ---------------------------------------------------------

CharaGraphicCache::CharaGraphicCache() = default;

CharaGraphicCache::~CharaGraphicCache() {
    RequestStop();
    WaitLoader(kDestroyWaitMs);
    if (thread_) CloseHandle(thread_);
}

CharaGraphicCache* GetCharaGraphicCache() {
    static CharaGraphicCache* cache = [] {
        g_instance = new CharaGraphicCache;
        return g_instance;
    }();
    return cache;
}

// Also refuses when the picture array exists already. After a failed thread creation `started_` is
// still false, so a later call may try again.
bool CharaGraphicCache::Start() {
    if (started_.load(std::memory_order_acquire) || picturesReady_.load(std::memory_order_acquire))
        return false;
    // Free leaves the request set; without this a restarted loader would allocate its arrays and
    // load nothing.
    stopRequested_.store(false, std::memory_order_release);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &CharaGraphicCache::ThreadProc, this, 0, &id);
    if (!thread) {
        ShowErrorBox("ＴＳＣＧスレッド作成失敗。");
        return false;
    }
    // The thread may already be running here, which is harmless because the loader reads none of
    // these three members.
    thread_ = thread;
    threadId_ = id;
    started_.store(true, std::memory_order_release);
    if (this == g_instance) {
        // A local static, so a Start that follows Free does not register the handler twice.
        static const bool registered = (std::atexit(StopLoaderAtExit) == 0);
        (void)registered;
    }
    return true;
}

DWORD CharaGraphicCache::ThreadProc(LPVOID param) {
    auto* cache = static_cast<CharaGraphicCache*>(param);
    auto stopping = [cache] { return cache->stopRequested_.load(std::memory_order_acquire); };
    cache->AllocPictures(kPictureCount);
    Sleep(1);
    cache->AllocExtra(1);
    Sleep(1);
    // The stop request is looked at between pictures, so a stop waits for at most the picture in
    // progress.
    for (int i = 0; i < kPictureCount && !stopping(); ++i) {
        cache->LoadPicture(i);
        Sleep(1);
    }
    if (!stopping()) cache->LoadExtra();
    return 0;
}

void CharaGraphicCache::AllocPictures(int n) {
    if (picturesReady_.load(std::memory_order_acquire) || n <= 0) return;
    pictures_ = std::make_unique<SpriteSheet[]>(static_cast<std::size_t>(n));
    pictureCount_ = n;
    // Released after the array and its count are written; a reader that acquires true sees both.
    picturesReady_.store(true, std::memory_order_release);
}

void CharaGraphicCache::AllocExtra(int n) {
    if (extraReady_.load(std::memory_order_acquire) || n <= 0) return;
    extra_ = std::make_unique<SpriteSheet[]>(static_cast<std::size_t>(n));
    extraCount_ = n;
    extraReady_.store(true, std::memory_order_release);
}

void CharaGraphicCache::LoadPicture(int roster) {
    if (!picturesReady_.load(std::memory_order_acquire)) return;
    if (roster < 0 || roster >= pictureCount_ || roster >= kPictureCount) return;
    CharaOpen open;
    CharaProfile profile;
    open.GetProfile(&profile, roster);
    // With index -1 nothing is loaded, yet the flag below is still set, so GetPicture then returns
    // a sheet that was never filled.
    if (profile.rosterIndex != -1) open.GetTex(roster, 0, &pictures_[roster]);
    // Published only now that the sheet is complete.
    loaded_[roster].store(1, std::memory_order_release);
}

void CharaGraphicCache::LoadExtra() {
    if (!extraReady_.load(std::memory_order_acquire) || extraCount_ < 1) return;
    CharaOpen open;
    // Index 30 is one past the last portrait, 29.
    open.GetTex(30, 0, &extra_[0]);
    extraLoaded_.store(1, std::memory_order_release);
}

SpriteSheet* CharaGraphicCache::GetPicture(int roster) const {
    if (!picturesReady_.load(std::memory_order_acquire)) return nullptr;
    if (roster < 0 || roster >= pictureCount_ || roster >= kPictureCount) return nullptr;
    if (!loaded_[roster].load(std::memory_order_acquire)) return nullptr;
    return &pictures_[roster];
}

SpriteSheet* CharaGraphicCache::GetExtra(int index) const {
    if (!extraReady_.load(std::memory_order_acquire)) return nullptr;
    if (index < 0 || index >= extraCount_) return nullptr;
    if (!extraLoaded_.load(std::memory_order_acquire)) return nullptr;
    return &extra_[index];
}

void CharaGraphicCache::AddTo(std::unique_ptr<SpriteNode>& head, std::unique_ptr<SpriteNode> node) {
    if (!node) return;
    if (!head) {
        node->prev = nullptr;
        head = std::move(node);
    } else {
        head->Append(std::move(node));
    }
}

void CharaGraphicCache::AddHighlight(std::unique_ptr<SpriteNode> node) { AddTo(highlights_, std::move(node)); }

void CharaGraphicCache::AddFading(std::unique_ptr<SpriteNode> node) { AddTo(fading_, std::move(node)); }

// Takes `node` out of the list that `head` starts; its neighbours are
// joined.  The node, with its links cleared, goes to `out`.
void CharaGraphicCache::Unlink(std::unique_ptr<SpriteNode>& head, SpriteNode* node,
                               std::unique_ptr<SpriteNode>* out) {
    // The pointer that owns the node: its predecessor's `next`, or `head` for the first node,
    // whose `prev` is null. Taking B out of A, B, C puts C into A's `next` and points C's `prev`
    // at A.
    std::unique_ptr<SpriteNode>& owner = node->prev ? node->prev->next : head;
    std::unique_ptr<SpriteNode> taken = std::move(owner);
    owner = std::move(taken->next);
    if (owner) owner->prev = taken->prev;
    taken->prev = nullptr;
    *out = std::move(taken);
}

// Each call is one step of 5 degrees, with x falling from 24 to 0 while alpha rises to about the
// target. At counter 12 the angle is 60 degrees, x is 12 and alpha is half the target; the slide
// ends at counter 18.
void CharaGraphicCache::UpdateHighlights(int cursorCell) {
    SpriteNode* node = highlights_.get();
    while (node) {
        // Read before the node can move to the other list, where its `next` no longer leads
        // through this one.
        SpriteNode* following = node->next.get();
        // The cap keeps the 16-bit counter from overflowing while the cursor rests on one cell.
        node->counter = static_cast<std::int16_t>(std::min(node->counter + 1, 100));
        const int degrees = std::min(5 * node->counter, 90);
        const double c = std::cos(degrees * kDegToRad);
        node->x = static_cast<float>(24.0 * c);
        node->alpha = std::min(hm::TruncTo<std::uint32_t>((1.0 - c) * node->target), node->target);
        // A node the cursor has already left still finishes its slide-in before it may go.
        if ((node->gridIndex != cursorCell || node->flag) && node->counter >= 19) {
            std::unique_ptr<SpriteNode> taken;
            Unlink(highlights_, node, &taken);
            // The fade counts its own steps from zero.
            taken->counter = 0;
            AddFading(std::move(taken));
        }
        node = following;
    }
}

// Steps of 15 degrees take x from 0 to -12 and alpha from the target to 0. At counter 2 the angle
// is 30 degrees, x is -6 and alpha is half the target; 90 degrees is reached at counter 6, and the
// next step deletes the node.
void CharaGraphicCache::UpdateFading(int /*cursorCell*/) {
    SpriteNode* node = fading_.get();
    while (node) {
        SpriteNode* following = node->next.get();
        node->counter = static_cast<std::int16_t>(std::min(node->counter + 1, 100));
        const int degrees = std::min(15 * node->counter, 90);
        const double s = std::sin(degrees * kDegToRad);
        node->x = static_cast<float>(-12.0 * s);
        node->alpha = hm::TruncTo<std::uint32_t>((1.0 - s) * node->target);
        if (node->counter >= 7) {
            std::unique_ptr<SpriteNode> taken;
            // `taken` deletes just this node at the end of the block, since Unlink has emptied its
            // `next`.
            Unlink(fading_, node, &taken);
        }
        node = following;
    }
}

void CharaGraphicCache::DrawHighlights() const {
    if (highlights_) highlights_->DrawForward();
}

// New nodes are appended, so drawing backward puts the oldest on top.
void CharaGraphicCache::DrawFading() const {
    if (fading_) fading_->DrawBackward();
}

void CharaGraphicCache::DeleteNodes() {
    highlights_.reset();
    fading_.reset();
}

// A wait of 0 ms only asks whether the loader has ended.
bool CharaGraphicCache::WaitLoader(DWORD ms) const {
    if (!thread_) return true;
    return WaitForSingleObject(thread_, ms) == WAIT_OBJECT_0;
}

bool CharaGraphicCache::Free() {
    if (thread_) {
        RequestStop();
        // The stop request stays in force, so a later call can succeed once the loader has
        // finished its picture.
        if (!WaitLoader(kExitWaitMs)) return false;
        CloseHandle(thread_);
        thread_ = nullptr;
        threadId_ = 0;
    }
    // The flags fall before the sheets are released, so the getters answer null from here on.
    picturesReady_.store(false, std::memory_order_release);
    extraReady_.store(false, std::memory_order_release);
    for (auto& f : loaded_) f.store(0, std::memory_order_release);
    extraLoaded_.store(0, std::memory_order_release);
    if (pictures_)
        for (int i = 0; i < pictureCount_; ++i) pictures_[i].Release();
    if (extra_)
        for (int i = 0; i < extraCount_; ++i) extra_[i].Release();
    pictures_.reset();
    extra_.reset();
    pictureCount_ = 0;
    extraCount_ = 0;
    // With this and `picturesReady_` both false, Start can run again.
    started_.store(false, std::memory_order_release);
    return true;
}
