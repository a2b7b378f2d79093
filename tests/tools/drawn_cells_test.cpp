// The placeholder pictures against what the game really draws: a whole
// default programme played headless, a tour of the choices it never makes
// (every page and value of the title, four people, other match counts, every
// player's boosts) and a fight of every character of the roster, weakened a
// while; every rectangle a draw takes from a picture of the data set must
// lie inside the picture, in its filled cells (an unfilled area is the
// colour key or dark grey: an invisible or dark block on the screen), in its
// soft cells when it is added to the screen, in soft grey ones when it
// darkens the screen (a hue would tint what lies under it), and outside
// soft cells when it is drawn with ordinary blending (a soft cell's dim
// middle and black edges would show as a dark box); it must hold no ink of
// a cell it only partly covers (a marker showing a sliver of the next); a
// rectangle drawn more than twice its size both ways is of a cell that
// carries no number.  The record (tools/lib/drawn_rects.inc) must be exactly
// what the runs draw: the rectangles beside the manifest's listed cells, and
// the listed cells whose blending the runs decide.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/game_info.h"
#include "foundation/scene_manager.h"
#include "foundation/settings_files.h"
#include "frontend/chara_select_scene.h"
#include "frontend/score_scene.h"
#include "frontend/team_select_scene.h"
#include "frontend/title_scene.h"
#include "chara/kakutou_chara.h"
#include "foundation/pack_file.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "match/race_scene.h"
#include "platform/core/dinput.h"
#include "platform/core/headless.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/headless_frame.h"
#include "match/effect_manager.h"
#include "platform/core/crt.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/programme.h"
#include "tests/tools/file_pixels.h"
#include "tools/lib/manifest.h"

namespace {

using hm::tools::Asset;
using hm::tools::AssetKind;

// A rectangle of a picture in whole pixels, ordered by picture, then row,
// then column.
struct PictureRect {
    std::string picture;
    int x = 0, y = 0, w = 0, h = 0;
    bool operator<(const PictureRect& o) const {
        return std::tie(picture, y, x, h, w) < std::tie(o.picture, o.y, o.x, o.h, o.w);
    }
    bool operator==(const PictureRect& o) const = default;
};

std::string Text(const PictureRect& r) {
    return r.picture + " " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

// The pixels a draw reads (pictures are loaded unscaled: a texel is a pixel
// of the picture), whatever lies outside the picture included.
PictureRect ReadRect(const platform::headless::Draw& d) {
    const platform::headless::TexelRect s = d.Source();
    const int left = static_cast<int>(std::floor(std::min(s.x, s.x + s.w) + 0.01));
    const int right = static_cast<int>(std::ceil(std::max(s.x, s.x + s.w) - 0.01));
    const int top = static_cast<int>(std::floor(std::min(s.y, s.y + s.h) + 0.01));
    const int bottom = static_cast<int>(std::ceil(std::max(s.y, s.y + s.h) - 0.01));
    return {d.textureName, left, top, right - left, bottom - top};
}

bool Holds(const hm::tools::CellRect& c, const PictureRect& r) {
    return r.x >= c.x && r.y >= c.y && r.x + r.w <= c.x + c.w && r.y + r.h <= c.y + c.h;
}

// The smallest of the picture's cells (of the listed ones only, or of all)
// that holds the whole rectangle: the one whose pixels show there; -1 when
// none does.
int CellHolding(const Asset& a, const PictureRect& r, bool listedOnly) {
    int best = -1;
    long bestArea = 0;
    for (std::size_t i = 0; i < (listedOnly ? a.listedCells : a.cells.size()); ++i) {
        const hm::tools::CellRect& c = a.cells[i];
        const long area = static_cast<long>(c.w) * c.h;
        if (Holds(c, r) && (best < 0 || area < bestArea)) {
            best = static_cast<int>(i);
            bestArea = area;
        }
    }
    return best;
}

// Which pixels of each picture of the manifest its cells fill, as a table
// of filled-pixel counts summed over every rectangle from the top left
// corner (made on a picture's first use).
class Coverage {
public:
    // listedOnly: the cells the manifest lists, without the rectangles
    // recorded beside them.
    explicit Coverage(bool listedOnly = false) : listedOnly_(listedOnly) {}

    // Whether every pixel of the rectangle lies in the picture and is filled;
    // soft: is of a soft cell.
    bool Filled(const Asset& a, const PictureRect& r, bool soft = false) {
        const Sums& sums = SumsOf(a, soft);
        if (r.x < 0 || r.y < 0 || r.x + r.w > sums.width || r.y + r.h > sums.height) return false;
        // A picture read whole with a colour key (a frame round the play area)
        // is meant to be see-through where no cell is.
        if (sums.keyed && r.x == 0 && r.y == 0 && r.w == sums.width && r.h == sums.height) return true;
        const int right = r.x + r.w, bottom = r.y + r.h;
        const std::int64_t filled =
            sums.At(right, bottom) - sums.At(r.x, bottom) - sums.At(right, r.y) + sums.At(r.x, r.y);
        return filled == static_cast<std::int64_t>(r.w) * r.h;
    }

private:
    struct Sums {
        int width = 0, height = 0;
        bool keyed = false;
        std::vector<std::int32_t> table;  // (width + 1) x (height + 1)
        std::int64_t At(int x, int y) const { return table[static_cast<std::size_t>(y) * (width + 1) + x]; }
    };

    const Sums& SumsOf(const Asset& a, bool soft) {
        const std::string key = (soft ? "soft " : "") + a.name;
        if (const auto done = sums_.find(key); done != sums_.end()) return done->second;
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
        return s;
    }

    bool listedOnly_;
    std::map<std::string, Sums> sums_;
};

// How a draw lands on the screen, one bit each: with ordinary blending,
// added to it (a glow), or darkening it (the screen times one less the
// picture: smoke, a shadow).
enum Way : unsigned { kPlainly = 1, kAdded = 2, kDarkened = 4 };

unsigned WayOf(const platform::headless::Draw& d) {
    if (d.blend && d.destBlend == D3DBLEND_ONE) return kAdded;
    if (d.blend && d.srcBlend == D3DBLEND_ZERO && d.destBlend == D3DBLEND_INVSRCCOLOR) return kDarkened;
    return kPlainly;
}

// What the ways a rectangle was drawn make of it in the record.
hm::tools::DrawnAs DrawnAsOf(unsigned ways) {
    if (ways & kPlainly) return hm::tools::DrawnAs::Plain;
    return ways & kDarkened ? hm::tools::DrawnAs::Darkened : hm::tools::DrawnAs::Added;
}

const char* RecordName(hm::tools::DrawnAs how) {
    return how == hm::tools::DrawnAs::Plain ? "kPlain" : how == hm::tools::DrawnAs::Added ? "kAdded" : "kDarkened";
}

// Whether a rectangle the runs drew (and how) belongs in the record: one
// beside the listed cells always; a listed cell when the runs only add or
// darken with it, or draw a cell the manifest expects to be soft.
bool DecidedByTheRuns(const PictureRect& r, hm::tools::DrawnAs how) {
    for (const Asset& a : hm::tools::Manifest()) {
        if (a.name != r.picture) continue;
        for (std::size_t i = 0; i < a.listedCells; ++i) {
            const hm::tools::CellRect& c = a.cells[i];
            if (c.x == r.x && c.y == r.y && c.w == r.w && c.h == r.h)
                return how != hm::tools::DrawnAs::Plain || hm::tools::SoftByDefault(a, static_cast<int>(i));
        }
    }
    return true;
}

// The rectangles the record holds, with how each is drawn: those beside the
// listed cells, and the listed cells whose blending the runs decide.
std::map<PictureRect, hm::tools::DrawnAs> RecordedRects() {
    std::map<PictureRect, hm::tools::DrawnAs> recorded;
    for (const Asset& a : hm::tools::Manifest())
        for (std::size_t i = 0; i < a.cells.size(); ++i) {
            const hm::tools::DrawnAs how = i < a.drawnAs.size() ? a.drawnAs[i] : hm::tools::DrawnAs::Unrecorded;
            if (i < a.listedCells && how == hm::tools::DrawnAs::Unrecorded) continue;
            const hm::tools::CellRect& c = a.cells[i];
            recorded[{a.name, c.x, c.y, c.w, c.h}] = how;
        }
    return recorded;
}

// Writes the rectangles in the form tools/lib/drawn_rects.inc holds them
// (its opening comment kept).
void WriteRecord(const char* path, const std::map<PictureRect, hm::tools::DrawnAs>& rects) {
    std::string head;
    if (std::FILE* in = std::fopen(path, "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, in) && std::strncmp(line, "//", 2) == 0) head += line;
        std::fclose(in);
    }
    std::FILE* out = std::fopen(path, "w");
    ASSERT_NE(out, nullptr) << path;
    std::fputs(head.c_str(), out);
    for (const auto& [r, how] : rects)
        std::fprintf(out, "{\"%s\", %d, %d, %d, %d, %s},\n", r.picture.c_str(), r.x, r.y, r.w, r.h, RecordName(how));
    std::fclose(out);
}

std::size_t SharedArea(const hm::tools::CellRect& c, const PictureRect& r) {
    const int w = std::min(c.x + c.w, r.x + r.w) - std::max(c.x, r.x);
    const int h = std::min(c.y + c.h, r.y + r.h) - std::max(c.y, r.y);
    return w > 0 && h > 0 ? static_cast<std::size_t>(w) * static_cast<std::size_t>(h) : 0;
}

// The cell a rectangle is read from: the smallest holding it whole, else
// the one it overlaps most (-1: none).
int OwnCell(const Asset& a, const PictureRect& r) {
    if (const int holding = CellHolding(a, r, false); holding >= 0) return holding;
    int own = -1;
    std::size_t most = 0;
    for (std::size_t i = 0; i < a.cells.size(); ++i)
        if (const std::size_t shared = SharedArea(a.cells[i], r); shared > most) {
            most = shared;
            own = static_cast<int>(i);
        }
    return own;
}

bool Inside(const hm::tools::CellRect& c, const PictureRect& r) {
    return c.x >= r.x && c.y >= r.y && c.x + c.w <= r.x + r.w && c.y + c.h <= r.y + r.h;
}

// The pixels of the data set's pictures, read from its packs in the run's
// "data" folder as a picture is first asked for.
class PicturePixels {
public:
    const text_test::Texels& Of(const Asset& a) {
        auto [at, fresh] = pictures_.try_emplace(a.name);
        if (fresh) {
            std::unique_ptr<BYTE[]> data;
            const DWORD size = PackFile().Load(("data/" + a.pack).c_str(), a.name.c_str(), data);
            if (size && data) at->second = FilePixels(std::vector<BYTE>(data.get(), data.get() + size));
        }
        return at->second;
    }

private:
    std::map<std::string, text_test::Texels> pictures_;
};

// What one run draws from the data set's pictures: checked against the
// filled, soft and grey cells as it goes and against the cells it only
// partly covers, and kept for the record: the rectangles it draws beside
// the listed cells, and the listed cells of the 24-bit pictures it draws
// (only those whose blending the runs decide go into the record,
// DecidedByTheRuns).
class RunFindings {
public:
    RunFindings() {
        for (const Asset& a : hm::tools::Manifest())
            if (a.kind == AssetKind::Picture || a.kind == AssetKind::PalettedPicture) assets_[a.name] = &a;
    }

    void Frame(const platform::headless::DrawnFrame& frame) {
        for (const platform::headless::Draw& d : frame.draws) {
            if (!d.Textured() || d.textureName.empty()) continue;
            // Pictures the manifest does not make (text, render targets) are
            // not its concern.
            const auto found = assets_.find(d.textureName);
            if (found == assets_.end()) continue;
            const Asset& a = *found->second;
            const platform::headless::TexelRect s = d.Source();
            const unsigned way = WayOf(d);
            // Grown over twice its size both ways, a cell's number would
            // show huge (a blast's "14" across the arena).
            if (d.Width() > 2 * std::abs(s.w) && d.Height() > 2 * std::abs(s.h)) {
                const PictureRect r = ReadRect(d);
                if (const int cell = CellHolding(a, r, false); cell >= 0 && hm::tools::CarriesNumber(a, cell))
                    grown_.insert(r);
            }
            if (!seen_.insert({d.textureName, s.x, s.y, s.w, s.h, way}).second) continue;
            const PictureRect r = ReadRect(d);
            if (r.w <= 0 || r.h <= 0) continue;
            ways_[r] |= way;
            if (!coverage_.Filled(a, r)) unfilled_.insert(r);
            if (!listed_.Filled(a, r)) {
                beside_[r] |= way;
            } else if (const int cell = CellHolding(a, r, true); cell >= 0 && a.kind == AssetKind::Picture) {
                const hm::tools::CellRect& c = a.cells[static_cast<std::size_t>(cell)];
                listedDrawn_[{a.name, c.x, c.y, c.w, c.h}] |= way;
            }
            const int cell = CellHolding(a, r, false);
            // Drawn over the picture under it, a soft cell's dim middle and
            // black edges show as a dark box.
            if (way == kPlainly && cell >= 0 && hm::tools::IsSoftCell(a, cell)) softPlainly_.insert(r);
            if (way == kAdded && !coverage_.Filled(a, r, true)) hard_.insert(r);
            if (way == kDarkened && !Grey(a, r)) tinted_.insert(r);
            if (HoldsInkOfAnother(a, r)) foreign_.insert(r);
        }
    }

    // The run's draws against the cells the data set has.
    void CheckCells() {
        const auto listOf = [](const std::set<PictureRect>& found) {
            std::map<std::string, std::vector<std::string>> byPicture;
            for (const PictureRect& r : found)
                byPicture[r.picture].push_back(std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                                               std::to_string(r.w) + "x" + std::to_string(r.h));
            std::string list;
            for (const auto& [picture, rects] : byPicture) {
                list += "\n  " + picture + " (" + std::to_string(rects.size()) + "):";
                for (std::size_t i = 0; i < rects.size() && i < 6; ++i) list += " " + rects[i];
            }
            return list;
        };
        EXPECT_TRUE(unfilled_.empty()) << "drawn from unfilled areas or from outside the picture:"
                                       << listOf(unfilled_);
        // A part of a cell the game also draws plainly (a glint over a
        // figure, an item's own picture as its shadow) keeps the cell as it
        // is.
        for (std::set<PictureRect>* own : {&hard_, &tinted_})
            std::erase_if(*own, [&](const PictureRect& r) {
                return std::any_of(ways_.begin(), ways_.end(), [&](const auto& drawn) {
                    const PictureRect& p = drawn.first;
                    return (drawn.second & kPlainly) && p.picture == r.picture && p.x <= r.x && p.y <= r.y &&
                           r.x + r.w <= p.x + p.w && r.y + r.h <= p.y + p.h;
                });
            });
        EXPECT_TRUE(hard_.empty()) << "added to the screen from cells that are not soft:" << listOf(hard_);
        EXPECT_TRUE(tinted_.empty()) << "darkening the screen from cells that are not soft greys:" << listOf(tinted_);
        EXPECT_TRUE(softPlainly_.empty()) << "drawn with ordinary blending from soft cells:" << listOf(softPlainly_);
        EXPECT_TRUE(grown_.empty()) << "drawn grown from cells that carry their number:" << listOf(grown_);
        EXPECT_TRUE(foreign_.empty()) << "drawn holding ink of a cell they only partly cover:" << listOf(foreign_);
    }

    // Whether the run drew the rectangle in that way.
    bool Drew(const PictureRect& r, unsigned way) const {
        const auto at = ways_.find(r);
        return at != ways_.end() && (at->second & way);
    }

    // The rectangles for the record, one a line: "picture x y w h ways".
    void Save(const std::string& path) const {
        std::ofstream out(path);
        for (const auto* rects : {&beside_, &listedDrawn_})
            for (const auto& [r, ways] : *rects)
                out << r.picture << ' ' << r.x << ' ' << r.y << ' ' << r.w << ' ' << r.h << ' ' << ways << '\n';
        ASSERT_TRUE(out.good()) << path;
    }

private:
    // Whether every pixel of the rectangle is a grey, which darkens the
    // screen without a hue.
    bool Grey(const Asset& a, const PictureRect& r) {
        const int cell = CellHolding(a, r, false);
        if (cell < 0 || !hm::tools::IsSoftCell(a, cell)) return false;
        const text_test::Texels& t = pixels_.Of(a);
        if (t.width < static_cast<UINT>(r.x + r.w) || t.height < static_cast<UINT>(r.y + r.h)) return false;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const std::uint32_t p = t.At(x, y);
                if ((p >> 16 & 0xFF) != (p & 0xFF) || (p >> 8 & 0xFF) != (p & 0xFF)) return false;
            }
        return true;
    }

    // Whether the rectangle shows, where a cell it is not nested with shows,
    // anything but the plain fill of its own cell (OwnCell): a sliver of the
    // next picture.  The scenery is read through the camera's window, across
    // its cells.
    bool HoldsInkOfAnother(const Asset& a, const PictureRect& r) {
        if (a.calm) return false;
        const int own = OwnCell(a, r);
        if (own < 0) return false;
        const hm::tools::CellRect& mine = a.cells[static_cast<std::size_t>(own)];
        const auto nested = [&](int i) {
            const hm::tools::CellRect& c = a.cells[static_cast<std::size_t>(i)];
            return i == own || Holds(c, {a.name, mine.x, mine.y, mine.w, mine.h}) ||
                   Holds(mine, {a.name, c.x, c.y, c.w, c.h}) || Inside(c, r);
        };
        // Only a picture where some cell partly covers the rectangle is read.
        if (std::all_of(a.cells.begin(), a.cells.end(), [&](const hm::tools::CellRect& c) {
                return SharedArea(c, r) == 0 || nested(static_cast<int>(&c - a.cells.data()));
            }))
            return false;
        const std::vector<int>& shown = shown_.try_emplace(a.name, hm::tools::CellsShown(a)).first->second;
        const text_test::Texels& t = pixels_.Of(a);
        if (t.width < static_cast<UINT>(a.width) || t.height < static_cast<UINT>(a.height)) return true;
        const std::uint32_t fill = hm::tools::CellFill(a, own);
        const bool soft = hm::tools::IsSoftCell(a, own);
        for (int y = std::max(0, r.y); y < std::min(a.height, r.y + r.h); ++y)
            for (int x = std::max(0, r.x); x < std::min(a.width, r.x + r.w); ++x) {
                const int at = shown[static_cast<std::size_t>(y) * a.width + x];
                if (at < 0 || nested(at) || t.At(x, y) == fill) continue;
                // Black adds nothing to the screen and takes nothing away.
                if (!(soft && t.At(x, y) == 0xFF000000u)) return true;
            }
        return false;
    }

    std::map<std::string, const Asset*> assets_;
    Coverage coverage_, listed_{true};
    PicturePixels pixels_;
    std::map<std::string, std::vector<int>> shown_;  // each picture's CellsShown
    // Every rectangle drawn with the ways it was drawn; those drawn beside
    // the listed cells, and listed cells drawn.
    std::map<PictureRect, unsigned> ways_, beside_, listedDrawn_;
    // The rectangles drawn from unfilled areas, those added to the screen
    // from cells that are not soft, those darkening it from cells that are
    // not soft greys, those drawn with ordinary blending from soft cells, and
    // those holding ink of a cell they only partly cover.
    std::set<PictureRect> unfilled_, hard_, tinted_, softPlainly_, grown_, foreign_;
    // Each picture's rectangle is checked once for each way it is drawn.
    std::set<std::tuple<std::string, float, float, float, float, unsigned>> seen_;
};

// What a run saved, added to `into`: the ways every run drew each
// rectangle.  False when the run saved nothing (it did not reach its end).
bool MergeFindings(const std::string& path, std::map<PictureRect, unsigned>& into) {
    std::ifstream in(path);
    if (!in) return false;
    PictureRect r;
    unsigned ways = 0;
    while (in >> r.picture >> r.x >> r.y >> r.w >> r.h >> ways) into[r] |= ways;
    return true;
}

// ---- The tour ------------------------------------------------------------------

constexpr LONG kFull = 32768;
constexpr int kPeople = 4;

// Pad `pad`: the stick at (x, y) and exactly these buttons (0 A, 1 B, 3 D,
// 4 pause) down.
void Hold(int pad, LONG x, LONG y, std::initializer_list<int> buttons) {
    DIJOYSTATE state = platform::headless::CentredPadState();
    state.lX = x;
    state.lY = y;
    for (int b : buttons) state.rgbButtons[b] = 0x80;
    platform::headless::SetPadState(pad, state);
}

void HoldAll(LONG x, LONG y, std::initializer_list<int> buttons) {
    for (int pad = 0; pad < kPeople; ++pad) Hold(pad, x, y, buttons);
}

// Taps played one a frame on the first `pads` pads: a key held for one
// presented frame, released for the next.  U N L R the stick, A B D P the
// buttons.
class Taps {
public:
    Taps(std::string keys, int pads) : keys_(std::move(keys)), pads_(pads) {}

    bool Done() const { return at_ >= keys_.size() && !releasing_; }

    void Frame() {
        const char key = releasing_ || at_ >= keys_.size() ? ' ' : keys_[at_++];
        releasing_ = key != ' ';
        for (int pad = 0; pad < pads_; ++pad) switch (key) {
                case 'U': Hold(pad, 0, -kFull, {}); break;
                case 'N': Hold(pad, 0, kFull, {}); break;
                case 'L': Hold(pad, -kFull, 0, {}); break;
                case 'R': Hold(pad, kFull, 0, {}); break;
                case 'A': Hold(pad, 0, 0, {0}); break;
                case 'B': Hold(pad, 0, 0, {1}); break;
                case 'D': Hold(pad, 0, 0, {3}); break;
                case 'P': Hold(pad, 0, 0, {4}); break;
                default: Hold(pad, 0, 0, {}); break;
            }
    }

private:
    std::string keys_;
    int pads_;
    std::size_t at_ = 0;
    bool releasing_ = false;
};

// Four people on pads 0..3.  In the intro the hidden sequence once (so the
// menu shows its counters, whose total the tour's option file makes
// 123456789: every digit); every value of the options page, every tab of
// the key page; every player count, four people; both values of every rule
// flag and the defaults again; on the rules page both kinds and every match
// count of both events, ending with one fight and then one race.  Team
// select: each person picks a group at random.  In the fight every player's
// boosts go through levels 1 to 3, then three players drop out of the arena
// one after another and the last one standing wins.  In the race everyone
// stands still until the clock has run out and the lightning has struck;
// then the window is closed.
class TourPerson {
public:
    void OnFrame(Scene* scene) {
        ++tick_;
        if (auto* title = dynamic_cast<TitleScene*>(scene)) return OnTitle(*title);
        if (auto* teams = dynamic_cast<TeamSelectScene*>(scene)) {
            if (teams->subState != TeamSelectScene::kSelect) return HoldAll(0, 0, {});
            return teams_.Frame();
        }
        if (auto* race = dynamic_cast<RaceScene*>(scene)) {
            // Standing still, nobody reaches the goal while the clock shows
            // every second (both strips of digits, each of them) and runs
            // out: the lightning strikes everyone, its every cell.
            if (race->subState == RaceScene::kRace && race->sectionTimer < -30) Close();
            return HoldAll(0, 0, {});
        }
        if (auto* fight = dynamic_cast<KakutouScene*>(scene)) return OnFight(*fight);
        if (dynamic_cast<CharaSelectScene*>(scene) || dynamic_cast<ScoreScene*>(scene)) {
            if (tick_ % 2 == 0) return HoldAll(0, 0, {0});
        }
        HoldAll(0, 0, {});
    }

    bool Closed() const { return closed_; }

private:
    void Close() {
        if (!closed_) platform::headless::PostWindowClose();
        closed_ = true;
    }

    void OnTitle(TitleScene& title) {
        if (title.subState == TitleScene::kLoad) return HoldAll(0, 0, {});
        if (title.subState == TitleScene::kIntro) return intro_.Frame();
        // The menu takes input after a short delay.
        if (menuFrames_++ < 40) return HoldAll(0, 0, {});
        pages_.Frame();
    }

    void OnFight(KakutouScene& fight) {
        if (fight.subState != 3) {
            fightFrames_ = 0;
            return HoldAll(0, 0, {});
        }
        ++fightFrames_;
        PlayerManager* manager = GetPlayerManager();
        for (int level = 1; level <= 3; ++level)
            if (fightFrames_ == 30 * level)
                for (int i = 0; i < kPeople; ++i) {
                    MotionState s;
                    manager->GetState(&s, i);
                    s.boostAttack = s.boostThrow = s.boostSpeed = s.boostDefence = static_cast<std::int16_t>(level);
                    manager->SetState(s, i);
                }
        for (int k = 1; k < kPeople; ++k)
            if (fightFrames_ == 120 + 30 * k) {
                MotionState s;
                manager->GetState(&s, k);
                if (s.inPlay) {
                    s.y = 300;
                    s.hitPoints = 20;
                    manager->SetState(s, k);
                }
            }
        int out = 0;
        for (int i = 0; i < kPlayerCount; ++i) {
            MotionState s;
            manager->GetState(&s, i);
            out += s.inPlay == 0;
        }
        if (out >= 3 && fightFrames_ > 260) return Hold(0, 0, 0, {0});
        HoldAll(0, 0, {});
    }

    Taps intro_{"UNABP", 1};
    Taps pages_{
        // Menu: options.  Both volumes down to 0, up to 10 and back to 8;
        // the screen mode both ways; back.
        "NNA" "LLLLLLLLRRRRRRRRRRLL" "N" "LLLLLLLLRRRRRRRRRRLL" "N" "RL" "A"
        // The key page: every tab, back.
        "UA" "RRRRR" "B"
        // Start: every player count, four people.
        "UA" "RRR" "A"
        // Mode page: each flag both ways, the defaults, next.
        "RRN" "RRN" "RRN" "RRN" "A" "N" "A"
        // Rules page: each event's kind both ways and over to the other one
        // (a fight, then a race), every match count, down to one match;
        // start.
        "A" "RRR" "N" "RRRRRRRRR" "LL" "B" "N" "A" "RRR" "N" "RRRRRRRRR" "LLLL" "B" "NN" "A",
        1};
    Taps teams_{"DDDD", kPeople};
    int tick_ = 0;
    int menuFrames_ = 0;
    int fightFrames_ = 0;
    bool closed_ = false;
};

void PlayTour(RunFindings& findings) {
    std::error_code ec;
    std::filesystem::create_directory_symlink(hmtest::SharedDataSet(), "data", ec);
    ASSERT_FALSE(ec) << ec.message();
    OptionRecord option;
    BuildDefaultOption(&option);
    option.sequenceTotal = 123456788;
    ASSERT_TRUE(WriteSettingsFile("Option.dat", &option, sizeof option));
    platform::headless::SetRasterising(false);
    TourPerson person;
    int lastPresented = platform::headless::PresentedFrameCount();
    std::vector<int> scenes;
    hmtest::GameScript game;
    game.pads = kPeople;
    game.maxTurns = 1000000;
    game.onTurn = [&](int) {
        SceneManager* manager = GetSceneManager();
        if (scenes.empty() || scenes.back() != manager->sceneId) scenes.push_back(manager->sceneId);
        const int presented = platform::headless::PresentedFrameCount();
        if (presented == lastPresented) return;
        lastPresented = presented;
        findings.Frame(platform::headless::LastDrawnFrame());
        person.OnFrame(manager->scene);
    };
    const int result = hmtest::RunGame(game);
    std::string order;
    for (int id : scenes) order += ' ' + std::to_string(id);
    SCOPED_TRACE("scenes:" + order);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(person.Closed()) << "the tour did not reach the race";
    const GameInfo* info = GetGameInfo();
    EXPECT_EQ(info->humanPlayers, kPeople);
    EXPECT_EQ(info->eventScene[0], 9);
    EXPECT_EQ(info->eventScene[1], 6);
    EXPECT_EQ(info->eventMatches[0], 1);
    EXPECT_EQ(info->eventMatches[1], 1);
}

// ---- The roster's fights ------------------------------------------------------

// Every character of the roster fights once among four computer players, so
// that its own pictures are drawn as the fights draw them: each fight runs
// long enough for the specials to come, the spirit gauges of those who have
// one go from empty to full, and once everybody is sent to the arena's right
// end, where the camera shows as far right as it goes.  Then one more fight
// with everybody weakened a while, the weakness smoke rising from them.
void PlayRosterFights(RunFindings& findings) {
    constexpr int kFrames = 1500;
    for (int first = 0; first < 30; first += kPlayerCount) {
        const int rosters[kPlayerCount] = {first, (first + 1) % 30, (first + 2) % 30, (first + 3) % 30};
        SCOPED_TRACE("rosters from " + std::to_string(first));
        fighttest::SetUpRosters(rosters, 0);
        hm::srand(static_cast<unsigned>(first + 1));
        GetEffectManager()->Clear();
        KakutouScene scene;
        ASSERT_EQ(titletest::Frame(scene), 0);  // the load
        PlayerManager* manager = GetPlayerManager();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int i = 0; i < kPlayerCount; ++i) {
                MotionState s;
                manager->GetState(&s, i);
                s.collectCount = static_cast<std::int16_t>(std::min(32, frame / 30 % 40));
                if (frame == 600 && s.inPlay) s.x = 700;
                manager->SetState(s, i);
            }
            if (titletest::Frame(scene) != 0) break;
            findings.Frame(platform::headless::LastDrawnFrame());
        }
        scene.handOnStream = false;
    }
    fighttest::SetUpRosters({0, 1, 2, 3}, 0);
    hm::srand(99);
    GetEffectManager()->Clear();
    KakutouScene scene;
    ASSERT_EQ(titletest::Frame(scene), 0);  // the load
    for (int frame = 0; frame < 400; ++frame) {
        for (int i = 0; i < kPlayerCount; ++i)
            if (auto* fighter = dynamic_cast<KakutouChara*>(GetPlayerManager()->GetBehaviour(i)); fighter && frame == 200)
                fighter->weakFrames = 120;
        if (titletest::Frame(scene) != 0) break;
        findings.Frame(platform::headless::LastDrawnFrame());
    }
    scene.handOnStream = false;
}

// The ending's pictures are numbered as the ending shows them, whatever
// their names.
void CheckEndingNumbers(const std::vector<std::string>& shown) {
    ASSERT_EQ(shown.size(), 4u) << "the ending's pictures";
    for (std::size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(shown[k]);
        const auto at = std::find_if(hm::tools::Manifest().begin(), hm::tools::Manifest().end(),
                                     [&](const Asset& a) { return a.name == shown[k]; });
        ASSERT_NE(at, hm::tools::Manifest().end());
        const std::string number = std::to_string(k + 1);
        EXPECT_EQ(at->label, static_cast<int>(k + 1));
        EXPECT_TRUE(std::any_of(at->captions.begin(), at->captions.end(), [&](const hm::tools::Caption& c) {
            return c.text.size() >= number.size() &&
                   c.text.compare(c.text.size() - number.size(), number.size(), number) == 0;
        })) << "its caption ends in " << number;
    }
}

std::string FindingsPath(const char* run) {
    return ::testing::TempDir() + "drawn-rects-" + std::to_string(getpid()) + "-" + run;
}

TEST(DrawnCells, TheRecordIsWhatTheProgrammeATourOfItsOtherChoicesAndTheRostersFightsDraw) {
    hmtest::SharedDataSet();
    const std::string programmePath = FindingsPath("programme"), tourPath = FindingsPath("tour"),
                      fightsPath = FindingsPath("fights");
    for (const std::string& path : {programmePath, tourPath, fightsPath}) std::remove(path.c_str());
    hmtest::RunInChild(
        [&] {
            RunFindings findings;
            std::vector<std::string> endingPictures;  // in the order the ending first shows them
            hmtest::ProgrammeScript script;
            script.onFrame = [&](const platform::headless::DrawnFrame& frame) {
                findings.Frame(frame);
                for (const platform::headless::Draw& d : frame.draws)
                    if (d.textureName.rfind("ED", 0) == 0 &&
                        std::find(endingPictures.begin(), endingPictures.end(), d.textureName) == endingPictures.end())
                        endingPictures.push_back(d.textureName);
            };
            ASSERT_EQ(hmtest::PlayProgramme(script).result, 0);
            findings.Save(programmePath);
            findings.CheckCells();
            CheckEndingNumbers(endingPictures);
        },
        300);
    hmtest::RunInChild(
        [&] {
            RunFindings findings;
            const int parts = hmtest::PartsRecorded();
            PlayTour(findings);
            if (hmtest::FailedSince(parts)) return;
            findings.Save(tourPath);
            findings.CheckCells();
        },
        120);
    hmtest::RunInChild(
        [&] {
            RunFindings findings;
            const int parts = hmtest::PartsRecorded();
            titletest::StartTitle();
            PlayRosterFights(findings);
            if (hmtest::FailedSince(parts)) return;
            EXPECT_TRUE(findings.Drew({"effect.bmp", 2, 387, 72, 72}, kDarkened)) << "no weakness smoke";
            findings.Save(fightsPath);
            findings.CheckCells();
        },
        120);
    // Each run saves what it drew once it has played to its end, whatever
    // it found against the cells.
    std::map<PictureRect, unsigned> ways;
    const bool played =
        MergeFindings(programmePath, ways) && MergeFindings(tourPath, ways) && MergeFindings(fightsPath, ways);
    for (const std::string& path : {programmePath, tourPath, fightsPath}) std::remove(path.c_str());
    ASSERT_TRUE(played) << "a run did not play to its end: the record is not compared";
    std::map<PictureRect, hm::tools::DrawnAs> drawn;
    for (const auto& [r, way] : ways)
        if (DecidedByTheRuns(r, DrawnAsOf(way))) drawn[r] = DrawnAsOf(way);
    if (const char* path = std::getenv("HM_WRITE_DRAWN_RECTS")) WriteRecord(path, drawn);

    const std::map<PictureRect, hm::tools::DrawnAs> recorded = RecordedRects();
    std::string missing, stale;
    for (const auto& [r, how] : drawn)
        if (const auto it = recorded.find(r); it == recorded.end() || it->second != how)
            missing += "\n  " + Text(r) + " " + RecordName(how);
    for (const auto& [r, how] : recorded)
        if (const auto it = drawn.find(r); it == drawn.end() || it->second != how)
            stale += "\n  " + Text(r) + " " + RecordName(how);
    EXPECT_TRUE(missing.empty() && stale.empty())
        << "tools/lib/drawn_rects.inc is not what the runs draw (write it again with "
           "HM_WRITE_DRAWN_RECTS=<its path>):\n drawn, not recorded so:"
        << missing << "\n recorded, not drawn so:" << stale;
}

}  // namespace
