// The thirty roster portraits and the camouflage picture that team select
// shows beside its grid, loaded once per run by a background thread, and
// the two lists of animated portrait nodes that slide a portrait in when
// the cursor arrives on a character and out when it leaves.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/core/win32.h"

class SpriteSheet;

// One animated portrait.  Deleting a node deletes the rest of its chain.
struct SpriteNode {
    SpriteNode() = default;
    SpriteNode(const SpriteNode&) = delete;
    SpriteNode& operator=(const SpriteNode&) = delete;
    ~SpriteNode();

    // Walks to the last node of this chain and links `node` after it.
    void Append(std::unique_ptr<SpriteNode> node);
    // Deletes every node after this one.
    void DeleteChain();
    void Draw() const;
    // This node and all after it, in order.
    void DrawForward() const;
    // The nodes after this one, last first, then this one.
    void DrawBackward() const;
    // Sets the flag of this node and of every node after it.
    void MarkChain();

    std::unique_ptr<SpriteNode> next;
    SpriteNode* prev = nullptr;
    std::int16_t gridIndex = -1;
    std::int16_t counter = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t alpha = 255;
    std::uint32_t target = 255;
    std::uint8_t flag = 0;
    SpriteSheet* picture = nullptr;  // not owned; none draws nothing
};

class CharaGraphicCache {
public:
    static constexpr int kPictureCount = 30;

    CharaGraphicCache();
    CharaGraphicCache(const CharaGraphicCache&) = delete;
    CharaGraphicCache& operator=(const CharaGraphicCache&) = delete;
    // The game's cache is never destroyed; a cache that is destroyed while
    // its loader still runs stops the loader first.
    ~CharaGraphicCache();

    // Starts the loader thread unless it was started already (false then).
    bool Start();
    static DWORD ThreadProc(LPVOID cache);

    void AllocPictures(int n);
    void AllocExtra(int n);
    void LoadPicture(int roster);
    void LoadExtra();

    // The portrait of a roster index once it has been attempted, else none.
    SpriteSheet* GetPicture(int roster) const;
    SpriteSheet* GetExtra(int index) const;

    void AddHighlight(std::unique_ptr<SpriteNode> node);
    void AddFading(std::unique_ptr<SpriteNode> node);
    void UpdateHighlights(int cursorCell);
    void UpdateFading(int cursorCell);
    void DrawHighlights() const;
    void DrawFading() const;
    void DeleteNodes();
    // Releases both picture arrays and clears every loaded flag.  Waits a
    // bounded time for a running loader; false (nothing freed) when it
    // does not end in time.
    bool Free();

    SpriteNode* Highlights() const { return highlights_.get(); }
    SpriteNode* Fading() const { return fading_.get(); }

    // Waits up to `ms` for the loader thread to end; true when it has ended
    // (or was never started).
    bool WaitLoader(DWORD ms) const;
    // Asks a running loader to stop after the picture it is loading.
    void RequestStop() { stopRequested_.store(true, std::memory_order_release); }

private:
    static void Unlink(std::unique_ptr<SpriteNode>& head, SpriteNode* node,
                       std::unique_ptr<SpriteNode>* out);
    static void AddTo(std::unique_ptr<SpriteNode>& head, std::unique_ptr<SpriteNode> node);

    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    std::atomic<bool> started_{false};
    std::atomic<bool> stopRequested_{false};

    // Written by the loader before the matching ready flag is released.
    std::unique_ptr<SpriteSheet[]> pictures_;
    int pictureCount_ = 0;
    std::atomic<bool> picturesReady_{false};
    std::atomic<std::uint8_t> loaded_[kPictureCount] = {};

    std::unique_ptr<SpriteSheet[]> extra_;
    int extraCount_ = 0;
    std::atomic<bool> extraReady_{false};
    std::atomic<std::uint8_t> extraLoaded_{0};

    std::unique_ptr<SpriteNode> highlights_;
    std::unique_ptr<SpriteNode> fading_;
};

// The single cache, created on first use and never destroyed.
CharaGraphicCache* GetCharaGraphicCache();
