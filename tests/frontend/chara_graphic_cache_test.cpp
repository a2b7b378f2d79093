#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "frontend/chara_graphic_cache.h"

namespace {

std::unique_ptr<SpriteNode> MakeNode(int grid, std::uint32_t target = 255) {
    auto node = std::make_unique<SpriteNode>();
    node->gridIndex = static_cast<std::int16_t>(grid);
    node->alpha = target;
    node->target = target;
    return node;
}

std::vector<int> GridsOf(const SpriteNode* node) {
    std::vector<int> grids;
    const SpriteNode* prev = nullptr;
    for (; node; prev = node, node = node->next.get()) {
        EXPECT_EQ(node->prev, prev) << "broken back link";
        grids.push_back(node->gridIndex);
    }
    return grids;
}

TEST(SpriteNodeLists, HighlightStaysWhileTheCursorStaysAndSlidesIn) {
    CharaGraphicCache cache;
    cache.AddHighlight(MakeNode(7));
    std::uint32_t lastAlpha = 0;
    for (int step = 1; step <= 40; ++step) {
        cache.UpdateHighlights(7);
        ASSERT_NE(cache.Highlights(), nullptr) << step;
        const SpriteNode* n = cache.Highlights();
        EXPECT_GE(n->alpha, lastAlpha);
        EXPECT_LE(n->alpha, 255u);
        lastAlpha = n->alpha;
    }
    const SpriteNode* n = cache.Highlights();
    EXPECT_EQ(n->counter, 40);
    EXPECT_NEAR(n->x, 0.0f, 1e-3f);
    EXPECT_GE(n->alpha, 254u);
    EXPECT_EQ(cache.Fading(), nullptr);
}

TEST(SpriteNodeLists, LeftCellLingersNineteenStepsThenFadesOverSeven) {
    CharaGraphicCache cache;
    cache.AddHighlight(MakeNode(3));
    // The cursor is elsewhere from the start: the node still runs 19 steps.
    for (int step = 1; step <= 18; ++step) {
        cache.UpdateHighlights(4);
        ASSERT_NE(cache.Highlights(), nullptr) << step;
    }
    EXPECT_FLOAT_EQ(cache.Highlights()->x, static_cast<float>(24.0 * std::cos(90 * 0.01745327777777778)));
    cache.UpdateHighlights(4);
    ASSERT_EQ(cache.Highlights(), nullptr);
    ASSERT_NE(cache.Fading(), nullptr);
    EXPECT_EQ(cache.Fading()->counter, 0);
    EXPECT_EQ(cache.Fading()->prev, nullptr);

    for (int step = 1; step <= 6; ++step) {
        cache.UpdateFading(4);
        ASSERT_NE(cache.Fading(), nullptr) << step;
        if (step == 6) {
            EXPECT_EQ(cache.Fading()->alpha, 0u);
            EXPECT_NEAR(cache.Fading()->x, -12.0f, 1e-3f);
        } else {
            EXPECT_GT(cache.Fading()->alpha, 0u);
        }
    }
    cache.UpdateFading(4);
    EXPECT_EQ(cache.Fading(), nullptr);
}

TEST(SpriteNodeLists, HalfTransparentNodeNeverExceedsItsTarget) {
    CharaGraphicCache cache;
    cache.AddHighlight(MakeNode(29, 128));
    for (int step = 1; step <= 30; ++step) {
        cache.UpdateHighlights(29);
        ASSERT_LE(cache.Highlights()->alpha, 128u) << step;
    }
}

TEST(SpriteNodeLists, MarkedNodesLeaveFromTheMiddleOfTheList) {
    CharaGraphicCache cache;
    // Nodes entering at different times: only the old enough ones leave, and
    // the list stays linked both ways while nodes leave during the walk.
    cache.AddHighlight(MakeNode(1));
    for (int i = 0; i < 10; ++i) cache.UpdateHighlights(5);
    cache.AddHighlight(MakeNode(2));
    cache.AddHighlight(MakeNode(5));
    for (int i = 0; i < 9; ++i) cache.UpdateHighlights(5);
    EXPECT_EQ(GridsOf(cache.Highlights()), (std::vector<int>{2, 5}));
    EXPECT_EQ(GridsOf(cache.Fading()), (std::vector<int>{1}));

    // Marked nodes leave even with the cursor on their cell; node 1 is
    // deleted on its 7th fading step.
    cache.Highlights()->MarkChain();
    for (int i = 0; i < 10; ++i) {
        cache.UpdateFading(5);
        cache.UpdateHighlights(5);
    }
    EXPECT_EQ(cache.Highlights(), nullptr);
    EXPECT_EQ(GridsOf(cache.Fading()), (std::vector<int>{2, 5}));
}

TEST(SpriteNodeLists, LongChainsAreDeletedWithoutRecursion) {
    CharaGraphicCache cache;
    auto head = MakeNode(0);
    SpriteNode* tail = head.get();
    for (int i = 1; i < 200000; ++i) {
        tail->next = MakeNode(i % 30);
        tail->next->prev = tail;
        tail = tail->next.get();
    }
    cache.AddFading(std::move(head));
    cache.DeleteNodes();
    EXPECT_EQ(cache.Fading(), nullptr);
    cache.AddHighlight(nullptr);
    EXPECT_EQ(cache.Highlights(), nullptr);
}

}  // namespace

// ---- The loader thread -----------------------------------------------------------

#include "foundation/sprite_sheet.h"
#include "platform/d3d/headless_frame.h"
#include "tests/frontend/title_fixture.h"

namespace {

// The main thread reads every portrait the moment its flag is seen while the
// loader fills the others (ThreadSanitizer checks the hand-over).
TEST(CharaGraphicCacheThreaded, PortraitsArriveCompleteWhileTheMainThreadReads) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartGame(0);
        // A cache of its own, which closes the loader's handle when it goes.
        auto owned = std::make_unique<CharaGraphicCache>();
        CharaGraphicCache* cache = owned.get();
        ASSERT_TRUE(cache->Start());
        EXPECT_FALSE(cache->Start()) << "one loader per run";
        bool seen[CharaGraphicCache::kPictureCount] = {};
        int seenCount = 0;
        // Bounded by real time: at most a minute of 1 ms waits on the loader.
        for (int round = 0; round < 60000 && seenCount < CharaGraphicCache::kPictureCount; ++round) {
            cache->WaitLoader(1);
            for (int i = 0; i < CharaGraphicCache::kPictureCount; ++i) {
                SpriteSheet* picture = cache->GetPicture(i);
                if (!picture || seen[i]) continue;
                seen[i] = true;
                ++seenCount;
                EXPECT_NE(picture->texture, nullptr) << i;
                ASSERT_EQ(picture->cellCount, 1) << i;
                EXPECT_EQ(picture->cells[0].w, 640.0f);
                EXPECT_EQ(picture->cells[0].h, 408.0f);
                EXPECT_GE(picture->width, 640) << i;
                EXPECT_GE(picture->height, 408) << i;
            }
        }
        EXPECT_EQ(seenCount, CharaGraphicCache::kPictureCount);
        ASSERT_TRUE(cache->WaitLoader(60000));
        ASSERT_NE(cache->GetExtra(0), nullptr);
        EXPECT_NE(cache->GetExtra(0)->texture, nullptr);
        EXPECT_EQ(cache->GetExtra(1), nullptr);
        EXPECT_EQ(cache->GetPicture(30), nullptr);
        EXPECT_EQ(cache->GetPicture(-1), nullptr);
        EXPECT_TRUE(hmtest::BoxTexts().empty());
        // The title loaded again later starts nothing.
        EXPECT_FALSE(cache->Start());
    });
}

// A node made before its portrait arrived stays without it.
TEST(CharaGraphicCacheThreaded, ANodeDoesNotPickUpAPortraitLater) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartGame(0);
        CharaGraphicCache cache;
        auto early = std::make_unique<SpriteNode>();
        early->gridIndex = 0;
        early->picture = cache.GetPicture(0);
        EXPECT_EQ(early->picture, nullptr);
        cache.AddHighlight(std::move(early));
        ASSERT_TRUE(cache.Start());
        ASSERT_TRUE(cache.WaitLoader(60000));
        cache.UpdateHighlights(0);
        EXPECT_EQ(cache.Highlights()->picture, nullptr);
        EXPECT_NE(cache.GetPicture(0), nullptr);
        EXPECT_TRUE(cache.Free());
        EXPECT_EQ(cache.GetPicture(0), nullptr);
    });
}

}  // namespace

namespace {

// The title draws and presents its intro and menu while its loader makes the
// portrait textures on the same device (ThreadSanitizer checks the device
// and the hand-over of every portrait).
TEST(CharaGraphicCacheThreaded, TheTitleDrawsWhileItsLoaderMakesThePortraits) {
    titletest::DataFolder();
    hmtest::RunInChild([] {
        titletest::StartGame(0);
        platform::headless::SetRasterising(true);  // the rasteriser reads textures the loader makes
        TitleScene scene;
        titletest::Frame(scene);  // the load starts the loader
        CharaGraphicCache* cache = GetCharaGraphicCache();
        int loaded = 0;
        int frames = 0;
        for (; frames < 30000 && loaded < CharaGraphicCache::kPictureCount; ++frames) {
            ASSERT_EQ(titletest::Frame(scene), 0);
            cache->WaitLoader(2);
            loaded = 0;
            for (int i = 0; i < CharaGraphicCache::kPictureCount; ++i) {
                const SpriteSheet* picture = cache->GetPicture(i);
                if (!picture) continue;
                ++loaded;
                EXPECT_NE(picture->texture, nullptr) << i;
                EXPECT_EQ(picture->cellCount, 1) << i;
            }
        }
        EXPECT_EQ(loaded, CharaGraphicCache::kPictureCount);
        EXPECT_GT(platform::headless::PresentedFrameCount(), 0);
        ASSERT_TRUE(cache->WaitLoader(60000));
        EXPECT_NE(cache->GetExtra(0), nullptr);
        EXPECT_TRUE(hmtest::BoxTexts().empty());
        // A second title finds the pictures and starts no second loader.
        TitleScene again;
        titletest::Frame(again);
        EXPECT_FALSE(cache->Start());
    });
}

}  // namespace
