// The placeholder pictures against what the game really draws: a whole
// default programme played headless, and a tour of the choices it never makes
// (every page and value of the title, four people, other match counts, every
// player's boosts); every rectangle a draw takes from a picture of the data
// set must lie in the picture's filled cells (an unfilled area is the colour
// key or dark grey: an invisible or dark block on the screen), in its soft
// cells when it is added to the screen.  The rectangles recorded beside the
// manifest's listed cells must be exactly those the runs draw there.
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
#include "frontend/chara_graphic_cache.h"
#include "frontend/chara_select_scene.h"
#include "frontend/score_scene.h"
#include "frontend/team_select_scene.h"
#include "frontend/title_scene.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "match/race_scene.h"
#include "platform/core/dinput.h"
#include "platform/core/headless.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/headless_frame.h"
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

std::string Text(const PictureRect& r) {
    return r.picture + " " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

// What one run draws from the data set's pictures: checked against the
// filled and soft cells as it goes, and the rectangles it draws beside the
// listed cells kept for the record.
class RunFindings {
public:
    void Frame(const platform::headless::DrawnFrame& frame) {
        std::string rect;
        for (const platform::headless::Draw& d : frame.draws) {
            if (!d.Textured() || d.textureName.empty()) continue;
            const platform::headless::TexelRect s = d.Source();
            const bool added = d.blend && d.destBlend == D3DBLEND_ONE;
            if (!seen_.insert({d.textureName, s.x, s.y, s.w, s.h, added}).second) continue;
            if (!coverage_.Filled(d, rect)) unfilled_[d.textureName].insert(rect);
            if (!listed_.Filled(d, rect)) {
                const auto at = beside_.try_emplace(Parse(d.textureName, rect), true).first;
                at->second = at->second && added;
            }
            // Added to the screen, a full-strength cell would wash the
            // picture out: cells drawn only so are soft glows.
            if (!added) plainly_.insert(Parse(d.textureName, rect));
            if (added && !coverage_.Filled(d, rect, true)) hard_[d.textureName].insert(rect);
        }
    }

    // The run's draws against the cells the data set has.
    void CheckCells() {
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
        EXPECT_TRUE(unfilled_.empty()) << "drawn from unfilled areas:" << listOf(unfilled_);
        // A part of a cell the game also draws plainly (a glint over a
        // figure) keeps the cell as it is.
        const auto drawnPlainly = [&](const std::string& picture, const std::string& rect) {
            const PictureRect r = Parse(picture, rect);
            for (const PictureRect& p : plainly_)
                if (p.picture == picture && p.x <= r.x && p.y <= r.y && r.x + r.w <= p.x + p.w &&
                    r.y + r.h <= p.y + p.h)
                    return true;
            return false;
        };
        for (auto it = hard_.begin(); it != hard_.end();) {
            std::erase_if(it->second, [&](const std::string& r) { return drawnPlainly(it->first, r); });
            it = it->second.empty() ? hard_.erase(it) : std::next(it);
        }
        EXPECT_TRUE(hard_.empty()) << "added to the screen from cells that are not soft:" << listOf(hard_);
    }

    // The rectangles drawn beside the listed cells, one a line:
    // "picture x y w h soft".
    void Save(const std::string& path) const {
        std::ofstream out(path);
        for (const auto& [r, soft] : beside_)
            out << r.picture << ' ' << r.x << ' ' << r.y << ' ' << r.w << ' ' << r.h << ' ' << soft << '\n';
        ASSERT_TRUE(out.good()) << path;
    }

private:
    Coverage coverage_, listed_{true};
    // Drawn beside the listed cells: the rectangle, and whether it is only
    // ever added to the screen.
    std::map<PictureRect, bool> beside_;
    // Per picture: the rectangles drawn from unfilled areas, and those added
    // to the screen from cells that are not soft.
    std::map<std::string, std::set<std::string>> unfilled_, hard_;
    std::set<PictureRect> plainly_;  // drawn without adding
    // Each picture's rectangle is checked once.
    std::set<std::tuple<std::string, float, float, float, float, bool>> seen_;
};

// What a run saved, added to `into`: a rectangle drawn by several runs is
// soft only when every run only added it to the screen.  False when the run
// saved nothing (it did not reach its end).
bool MergeFindings(const std::string& path, std::map<PictureRect, bool>& into) {
    std::ifstream in(path);
    if (!in) return false;
    PictureRect r;
    int soft = 0;
    while (in >> r.picture >> r.x >> r.y >> r.w >> r.h >> soft) {
        const auto at = into.try_emplace(r, soft != 0).first;
        at->second = at->second && soft != 0;
    }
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
// stands still until the clock has shown every digit; then the window is
// closed.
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
            // the seconds 59 to 50 (past 10 seconds its other strip of
            // digits, each of them).
            if (race->subState == RaceScene::kRace && race->sectionTimer < 50 * 60) Close();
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
        if (menuFrames_ == 0) GetCharaGraphicCache()->WaitLoader(60000);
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

std::string FindingsPath(const char* run) {
    return ::testing::TempDir() + "drawn-rects-" + std::to_string(getpid()) + "-" + run;
}

TEST(DrawnCells, TheRecordIsWhatTheProgrammeAndATourOfItsOtherChoicesDraw) {
    hmtest::SharedDataSet();
    const std::string programmePath = FindingsPath("programme"), tourPath = FindingsPath("tour");
    std::remove(programmePath.c_str());
    std::remove(tourPath.c_str());
    hmtest::RunInChild(
        [&] {
            RunFindings findings;
            hmtest::ProgrammeScript script;
            script.onFrame = [&](const platform::headless::DrawnFrame& frame) { findings.Frame(frame); };
            ASSERT_EQ(hmtest::PlayProgramme(script).result, 0);
            findings.Save(programmePath);
            findings.CheckCells();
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
    // Each run saves what it drew once it has played to its end, whatever
    // it found against the cells.
    std::map<PictureRect, bool> drawn;
    const bool played = MergeFindings(programmePath, drawn) && MergeFindings(tourPath, drawn);
    std::remove(programmePath.c_str());
    std::remove(tourPath.c_str());
    ASSERT_TRUE(played) << "a run did not play to its end: the record is not compared";
    if (const char* path = std::getenv("HM_WRITE_DRAWN_RECTS")) WriteRecord(path, drawn);

    const std::map<PictureRect, bool> recorded = RecordedRects();
    std::string missing, stale;
    for (const auto& [r, soft] : drawn)
        if (const auto it = recorded.find(r); it == recorded.end() || it->second != soft)
            missing += "\n  " + Text(r) + (soft ? " (soft)" : "");
    for (const auto& [r, soft] : recorded)
        if (const auto it = drawn.find(r); it == drawn.end() || it->second != soft)
            stale += "\n  " + Text(r) + (soft ? " (soft)" : "");
    EXPECT_TRUE(missing.empty() && stale.empty())
        << "tools/lib/drawn_rects.inc is not what the runs draw (write it again with "
           "HM_WRITE_DRAWN_RECTS=<its path>):\n drawn, not recorded so:"
        << missing << "\n recorded, not drawn so:" << stale;
}

}  // namespace
