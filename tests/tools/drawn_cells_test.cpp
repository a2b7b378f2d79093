// The placeholder pictures against what the game really draws: a whole
// default programme played headless, and every rectangle a draw takes from a
// picture of the data set must lie in the picture's filled cells (an
// unfilled area is the colour key or dark grey: an invisible or dark block
// on the screen), in its soft cells when it is added to the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/programme.h"
#include "tools/lib/manifest.h"

namespace {

using hm::tools::Asset;
using hm::tools::AssetKind;

// Which pixels of each picture of the manifest its cells fill, as a table
// of filled-pixel counts summed over every rectangle from the top left
// corner (made on a picture's first use).
class Coverage {
public:
    // listedOnly: the cells the manifest lists, without the rectangles
    // recorded beside them.
    explicit Coverage(bool listedOnly = false) : listedOnly_(listedOnly) {
        for (const Asset& a : hm::tools::Manifest())
            if (a.kind == AssetKind::Picture || a.kind == AssetKind::PalettedPicture) assets_[a.name] = &a;
    }

    // Whether every pixel the draw reads is filled (its rectangle in `rect`);
    // pictures the manifest does not make (text, render targets) are not its
    // concern.
    // soft: whether every pixel is of a soft cell instead.
    bool Filled(const platform::headless::Draw& d, std::string& rect, bool soft = false) {
        const Sums* sums = SumsOf(d.textureName, soft);
        if (!sums) return true;
        // Pictures are loaded unscaled: a texel is a pixel of the picture.
        const platform::headless::TexelRect s = d.Source();
        const int left = std::max(0, static_cast<int>(std::floor(std::min(s.x, s.x + s.w) + 0.01)));
        const int right = std::min(sums->width, static_cast<int>(std::ceil(std::max(s.x, s.x + s.w) - 0.01)));
        const int top = std::max(0, static_cast<int>(std::floor(std::min(s.y, s.y + s.h) + 0.01)));
        const int bottom = std::min(sums->height, static_cast<int>(std::ceil(std::max(s.y, s.y + s.h) - 0.01)));
        if (right <= left || bottom <= top) return true;
        // A picture read whole with a colour key (a frame round the play area)
        // is meant to be see-through where no cell is.
        if (sums->keyed && left == 0 && top == 0 && right == sums->width && bottom == sums->height) return true;
        std::ostringstream text;
        text << left << "," << top << " " << right - left << "x" << bottom - top;
        rect = text.str();
        const std::int64_t filled = sums->At(right, bottom) - sums->At(left, bottom) - sums->At(right, top) +
                                    sums->At(left, top);
        return filled == static_cast<std::int64_t>(right - left) * (bottom - top);
    }

private:
    struct Sums {
        int width = 0, height = 0;
        bool keyed = false;
        std::vector<std::int32_t> table;  // (width + 1) x (height + 1)
        std::int64_t At(int x, int y) const { return table[static_cast<std::size_t>(y) * (width + 1) + x]; }
    };

    const Sums* SumsOf(const std::string& name, bool soft) {
        const std::string key = (soft ? "soft " : "") + name;
        if (const auto done = sums_.find(key); done != sums_.end()) return &done->second;
        const auto it = assets_.find(name);
        if (it == assets_.end()) return nullptr;
        const Asset& a = *it->second;
        std::vector<std::uint8_t> filled(static_cast<std::size_t>(a.width) * a.height, 0);
        for (std::size_t i = 0; i < (listedOnly_ ? a.listedCells : a.cells.size()); ++i) {
            const hm::tools::CellRect& c = a.cells[i];
            if (soft && !hm::tools::IsSoftCell(a, static_cast<int>(i))) continue;
            for (int y = std::max(0, c.y); y < std::min(a.height, c.y + c.h); ++y)
                std::fill_n(filled.begin() + static_cast<std::ptrdiff_t>(y) * a.width + std::max(0, c.x),
                            std::max(0, std::min(a.width, c.x + c.w) - std::max(0, c.x)), 1);
        }
        Sums& s = sums_[key];
        s.width = a.width;
        s.height = a.height;
        s.keyed = a.colourKey != 0;
        s.table.assign(static_cast<std::size_t>(a.width + 1) * (a.height + 1), 0);
        for (int y = 0; y < a.height; ++y) {
            std::int32_t row = 0;
            for (int x = 0; x < a.width; ++x) {
                row += filled[static_cast<std::size_t>(y) * a.width + x];
                s.table[static_cast<std::size_t>(y + 1) * (a.width + 1) + x + 1] =
                    s.table[static_cast<std::size_t>(y) * (a.width + 1) + x + 1] + row;
            }
        }
        return &s;
    }

    bool listedOnly_;
    std::map<std::string, const Asset*> assets_;
    std::map<std::string, Sums> sums_;
};

// A rectangle of a picture as "x,y wxh" (Coverage::Filled), ordered by
// picture, then row, then column.
struct PictureRect {
    std::string picture;
    int x = 0, y = 0, w = 0, h = 0;
    bool operator<(const PictureRect& o) const {
        return std::tie(picture, y, x, h, w) < std::tie(o.picture, o.y, o.x, o.h, o.w);
    }
    bool operator==(const PictureRect& o) const = default;
};

PictureRect Parse(const std::string& picture, const std::string& rect) {
    PictureRect r{picture};
    std::sscanf(rect.c_str(), "%d,%d %dx%d", &r.x, &r.y, &r.w, &r.h);
    return r;
}

// The rectangles recorded beside the listed cells, with whether each is soft.
std::map<PictureRect, bool> RecordedRects() {
    std::map<PictureRect, bool> recorded;
    for (const Asset& a : hm::tools::Manifest())
        for (std::size_t i = a.listedCells; i < a.cells.size(); ++i) {
            const hm::tools::CellRect& c = a.cells[i];
            const bool soft = !a.soft && hm::tools::IsSoftCell(a, static_cast<int>(i));
            recorded[{a.name, c.x, c.y, c.w, c.h}] = soft;
        }
    return recorded;
}

// Writes the rectangles in the form tools/lib/drawn_rects.inc holds them
// (its opening comment kept).
void WriteRecord(const char* path, const std::map<PictureRect, bool>& rects) {
    std::string head;
    if (std::FILE* in = std::fopen(path, "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, in) && std::strncmp(line, "//", 2) == 0) head += line;
        std::fclose(in);
    }
    std::FILE* out = std::fopen(path, "w");
    ASSERT_NE(out, nullptr) << path;
    std::fputs(head.c_str(), out);
    for (const auto& [r, soft] : rects)
        std::fprintf(out, "{\"%s\", %d, %d, %d, %d, %s},\n", r.picture.c_str(), r.x, r.y, r.w, r.h,
                     soft ? "true" : "false");
    std::fclose(out);
}

TEST(DrawnCells, EveryRectangleTheWholeProgrammeDrawsIsAFilledCell) {
    hmtest::SharedDataSet();
    hmtest::RunInChild(
        [] {
            Coverage coverage, listed(true);
            // Drawn beside the listed cells: the rectangle, and whether it is
            // only ever added to the screen.
            std::map<PictureRect, bool> beside;
            // Per picture: the rectangles drawn from unfilled areas.
            std::map<std::string, std::set<std::string>> unfilled;
            std::map<std::string, std::set<std::string>> hard;
            std::set<std::string> plainly;  // "picture rectangle" drawn without adding
            // Each picture's rectangle is checked once.
            std::set<std::tuple<std::string, float, float, float, float, bool>> seen;
            hmtest::ProgrammeScript script;
            script.onFrame = [&](const platform::headless::DrawnFrame& frame) {
                std::string rect;
                for (const platform::headless::Draw& d : frame.draws) {
                    if (!d.Textured() || d.textureName.empty()) continue;
                    const platform::headless::TexelRect s = d.Source();
                    const bool added = d.blend && d.destBlend == D3DBLEND_ONE;
                    if (!seen.insert({d.textureName, s.x, s.y, s.w, s.h, added}).second) continue;
                    if (!coverage.Filled(d, rect)) unfilled[d.textureName].insert(rect);
                    if (!listed.Filled(d, rect)) {
                        const auto at = beside.try_emplace(Parse(d.textureName, rect), true).first;
                        at->second = at->second && added;
                    }
                    // Added to the screen, a full-strength cell would wash
                    // the picture out: cells drawn only so are soft glows.
                    if (!added) plainly.insert(d.textureName + " " + rect);
                    if (added && !coverage.Filled(d, rect, true)) hard[d.textureName].insert(rect);
                }
            };
            const hmtest::ProgrammeRun run = hmtest::PlayProgramme(script);
            ASSERT_EQ(run.result, 0);
            // The record keeps what it holds (rectangles of choices this
            // programme does not make) and takes in
            // what this run draws beside the listed cells.
            const std::map<PictureRect, bool> recorded = RecordedRects();
            if (const char* path = std::getenv("HM_WRITE_DRAWN_RECTS")) {
                std::map<PictureRect, bool> merged = recorded;
                for (const auto& [r, soft] : beside) merged[r] = soft;
                WriteRecord(path, merged);
            }
            std::string differences;
            for (const auto& [r, soft] : beside)
                if (const auto it = recorded.find(r); it == recorded.end() || it->second != soft)
                    differences += "\n  drawn, not recorded so: " + r.picture + " " + std::to_string(r.x) + "," +
                                   std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
            EXPECT_TRUE(differences.empty())
                << "tools/lib/drawn_rects.inc lacks what the game draws (write it again with "
                   "HM_WRITE_DRAWN_RECTS=<its path>):"
                << differences;
            const auto listOf = [](const std::map<std::string, std::set<std::string>>& found) {
                std::string list;
                for (const auto& [picture, rects] : found) {
                    list += "\n  " + picture + " (" + std::to_string(rects.size()) + "):";
                    int shown = 0;
                    for (const std::string& r : rects)
                        if (shown++ < 6) list += " " + r;
                }
                return list;
            };
            EXPECT_TRUE(unfilled.empty()) << "drawn from unfilled areas:" << listOf(unfilled);
            // A part of a cell the game also draws plainly (a glint over a
            // figure) keeps the cell as it is.
            const auto drawnPlainly = [&](const std::string& picture, const std::string& r) {
                int x = 0, y = 0, w = 0, h = 0;
                std::sscanf(r.c_str(), "%d,%d %dx%d", &x, &y, &w, &h);
                for (const std::string& p : plainly) {
                    int px = 0, py = 0, pw = 0, ph = 0;
                    char name[256] = {};
                    if (std::sscanf(p.c_str(), "%255s %d,%d %dx%d", name, &px, &py, &pw, &ph) == 5 && picture == name &&
                        px <= x && py <= y && x + w <= px + pw && y + h <= py + ph)
                        return true;
                }
                return false;
            };
            for (auto it = hard.begin(); it != hard.end();) {
                std::erase_if(it->second, [&](const std::string& r) { return drawnPlainly(it->first, r); });
                it = it->second.empty() ? hard.erase(it) : std::next(it);
            }
            EXPECT_TRUE(hard.empty()) << "added to the screen from cells that are not soft:" << listOf(hard);
        },
        300);
}

}  // namespace
