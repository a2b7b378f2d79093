/*
 * Plays the game through a per-turn hook and gathers what it shows, sounds and scores into one
 * record. PlayProgramme hands RunGame a callback that notes scene changes and match state on each
 * turn and, when a new frame was presented, hashes its draws and sound and asks Person for the
 * next pad state. Person chooses that state by the type of the current scene, with Taps for key
 * sequences, and sets backAtTheMenu when a programme is over. Describe and EndingEarned work on
 * the finished record alone.
 */
#include "tests/support/programme.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <initializer_list>
#include <sstream>

#include "foundation/game_info.h"
#include "foundation/scene.h"
#include "foundation/scene_manager.h"
#include "frontend/chara_select_scene.h"
#include "frontend/ending_scene.h"
#include "frontend/next_event_scene.h"
#include "frontend/result_scene.h"
#include "frontend/score_scene.h"
#include "frontend/staff_roll_scene.h"
#include "frontend/team_select_scene.h"
#include "frontend/title_scene.h"
#include "match/kakutou_scene.h"
#include "match/player_manager.h"
#include "match/race_scene.h"
#include "platform/core/dinput.h"
#include "platform/core/headless.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/headless_frame.h"
#include "platform/sound/headless_audio.h"
#include "tests/support/harness.h"

namespace hmtest {
namespace {

// The stick counts only at its ends.
constexpr LONG kFull = 32768;

// Pad 0: the stick at (x, y) and exactly these buttons (0 A, 1 B, 2 C, 3 D,
// 4 pause) down.
void Hold(LONG x, LONG y, std::initializer_list<int> buttons) {
    DIJOYSTATE state = platform::headless::CentredPadState();
    state.lX = x;
    state.lY = y;
    for (int b : buttons) state.rgbButtons[b] = 0x80;
    platform::headless::SetPadState(0, state);
}

void Release() { Hold(0, 0, {}); }

// A word at a time, as the draw record's hash.
void Mix(std::uint64_t& hash, std::uint64_t value) {
    hash = (hash ^ value) * 1099511628211ull;
    hash ^= hash >> 29;
}

}  // namespace

void MixFrame(std::uint64_t& hash, const platform::headless::DrawnFrame& frame) {
    platform::headless::MixDrawnFrame(hash, frame);
}

namespace {

// Taps played one a frame: a key held for one presented frame, released for
// the next.  'A' 'D' 'P' the buttons, 'U' 'N' the stick up and down.
class Taps {
public:
    explicit Taps(std::string keys) : keys_(std::move(keys)) {}

    void Frame() {
        // A release follows each key, so two equal keys in a row count as two presses: "AA" plays
        // A, nothing, A, nothing. Past the end of the keys, further calls press nothing.
        if (releasing_ || at_ >= keys_.size()) {
            releasing_ = false;
            return Release();
        }
        switch (keys_[at_++]) {
            case 'A': Hold(0, 0, {0}); break;
            case 'D': Hold(0, 0, {3}); break;
            case 'U': Hold(0, -kFull, {}); break;
            case 'N': Hold(0, kFull, {}); break;
            default: Release(); break;
        }
        releasing_ = true;
    }

private:
    std::string keys_;
    std::size_t at_ = 0;
    bool releasing_ = false;
};

class Person {
public:
    // A group of 2 gives the team keys "NNADDD": two steps down, A, then D three times. Both
    // sequences are used up as they play, so each programme needs a new Person.
    explicit Person(const ProgrammeScript& script)
        // Main menu: start, one person, the rules as they are, start.
        : fighting_(script.fighting),
          title_("AAUAUA"),
          // The person's group, then three random groups for the computer.
          teams_(std::string(static_cast<std::size_t>(script.group), 'N') + "ADDD") {}

    // One presented frame of the current scene: what the person holds for
    // the next.
    void OnFrame(Scene* scene, bool titleAgain) {
        ++tick_;
        if (auto* title = dynamic_cast<TitleScene*>(scene)) {
            // Back at the title only the intro is skipped; title_ is not played, so no new
            // programme is started from here. The flag latches at the first menu frame and is what
            // PlayProgramme waits for.
            if (titleAgain) {
                backAtTheMenu = backAtTheMenu || title->subState == TitleScene::kMenu;
                return title->subState == TitleScene::kIntro ? Hold(0, 0, {4}) : Release();
            }
            return OnTitle(*title);
        }
        if (auto* teams = dynamic_cast<TeamSelectScene*>(scene)) {
            // Taps advance only while selecting, so that no key of the sequence is used up on a
            // frame of another sub-state.
            if (teams->subState != TeamSelectScene::kSelect) return Release();
            return teams_.Frame();
        }
        if (auto* race = dynamic_cast<RaceScene*>(scene)) {
            if (race->subState == RaceScene::kStart || race->subState == RaceScene::kLoad) return Release();
            return Hold(kFull, -kFull, {});
        }
        if (auto* fight = dynamic_cast<KakutouScene*>(scene)) return OnFight(*fight);
        if (dynamic_cast<StaffRollScene*>(scene)) return Hold(0, 0, {0, 3});
        // The D held through the staff roll counts in the ending only once
        // let go: it is let go after the ending's first frame, for one frame.
        if (auto* ending = dynamic_cast<EndingScene*>(scene))
            return ending->FrameCount() <= 1 ? Release() : Hold(0, 0, {3});
        if (dynamic_cast<CharaSelectScene*>(scene) || dynamic_cast<ScoreScene*>(scene) ||
            dynamic_cast<ResultScene*>(scene)) {
            // Down on even ticks and released on odd ones, which gives a new press every second
            // frame instead of one long hold.
            if (tick_ % 2 == 0) return Hold(0, 0, {0});
        }
        Release();
    }

    bool backAtTheMenu = false;  // the title's menu once more, after the programme

private:
    void OnTitle(TitleScene& title) {
        if (title.subState == TitleScene::kLoad) return Release();
        if (title.subState == TitleScene::kIntro) return Hold(0, 0, {4});
        // The menu takes input after a short delay.
        if (menuFrames_++ < 40) return Release();
        title_.Frame();
    }

    // The computer fighters stand still: from frame 60 of the fight one of
    // them a 30 frames drops out of the arena, weakened.  Once three are out
    // the person holds A to leave the results.
    void OnFight(KakutouScene& fight) {
        // Any other sub-state sets the count back to 0, so the next fight starts its own count and
        // sorts its drop order afresh on frame 1.
        if (fight.subState != 3) {
            fightFrames_ = 0;
            return Release();
        }
        ++fightFrames_;
        PlayerManager* manager = GetPlayerManager();
        if (fighting_) {
            MotionState own;
            manager->GetState(&own, 0);
            return own.inPlay ? Release() : Hold(0, 0, {0});
        }
        if (fightFrames_ == 1) {
            // The leading computer team first, so it gains the least.
            const std::int16_t* totals = GetGameInfo()->progress.teamPoints;
            for (int k = 0; k < 3; ++k) dropOrder_[k] = 1 + k;
            // Descending by points, ties in seat order: totals of 10, 50, 80, 50 for teams 0 to 3
            // give the order 2, 1, 3. It is sorted once a fight, so points gained during the fight
            // do not change who drops next.
            std::stable_sort(dropOrder_, dropOrder_ + 3, [totals](int a, int b) { return totals[a] > totals[b]; });
        }
        for (int k = 0; k < 3; ++k)
            if (fightFrames_ == 60 + 30 * k) {
                // Reached on frames 60, 90 and 120, once for each k. The state is a local copy, so
                // the change takes effect only through SetState; a fighter already out is left as
                // it is.
                MotionState s;
                manager->GetState(&s, dropOrder_[k]);
                if (s.inPlay) {
                    s.y = 300;
                    s.hitPoints = 20;
                    manager->SetState(s, dropOrder_[k]);
                }
            }
        // The person's seat counts as well. The 200 frames keep A up until well after the last
        // drop on frame 120, even if three are out sooner.
        int out = 0;
        for (int i = 0; i < kPlayerCount; ++i) {
            MotionState s;
            manager->GetState(&s, i);
            out += s.inPlay == 0;
        }
        if (out >= 3 && fightFrames_ > 200) return Hold(0, 0, {0});
        Release();
    }

    bool fighting_;
    Taps title_;
    Taps teams_;
    int tick_ = 0;
    int menuFrames_ = 0;
    int fightFrames_ = 0;
    int dropOrder_[3] = {1, 2, 3};
};

// Follows the race or fight being played, turn by turn, into its record.
void FollowMatch(MatchPlayed& match, const Scene* scene) {
    // Each turn of a match overwrites the same record, so what remains is the last state seen. The
    // exception is gathered: it is no longer written once a fight's sub-state is 3 or more and
    // phaseFrames has reached 60, which keeps the points from before the places were scored. For a
    // race it stays 0.
    const PlayerManager* manager = GetPlayerManager();
    const auto* fight = dynamic_cast<const KakutouScene*>(scene);
    match.scene = fight ? 9 : 6;
    match.scoreRate = GetGameInfo()->progress.scoreRate;
    // The fight's end scores the places 60 frames in.
    const bool beforePlaces = fight && (fight->subState < 3 || fight->phaseFrames < 60);
    for (int i = 0; i < kPlayerCount; ++i) {
        MotionState s;
        manager->GetState(&s, i);
        if (manager->teams) match.member[i] = manager->teams[i].activeMember;
        if (beforePlaces) match.gathered[i] = s.matchPoints;
        match.place[i] = s.place;
        match.points[i] = s.matchPoints;
    }
}

}  // namespace

ProgrammeRun PlayProgramme(const ProgrammeScript& script, int maxTurns) {
    ProgrammeRun run;
    run.drawHash = 14695981039346656037ull;
    run.soundHash = 14695981039346656037ull;
    std::error_code ec;
    if (!std::filesystem::exists("data")) std::filesystem::create_directory_symlink(SharedDataSet(), "data", ec);
    platform::headless::SetRasterising(script.rasterising);
    auto person = std::make_unique<Person>(script);
    int played = 0;
    bool firstMenu = true;
    // The titles of the programmes before the one being played, but the
    // title it started from.
    std::ptrdiff_t titlesBefore = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(
        script.frameLog.empty() ? nullptr : std::fopen(script.frameLog.c_str(), "w"), &std::fclose);
    int lastPresented = platform::headless::PresentedFrameCount();
    bool closed = false;
    const Scene* matchScene = nullptr;
    GameScript game;
    game.pads = 1;
    game.maxTurns = maxTurns;
    game.onTurn = [&](int) {
        SceneManager* manager = GetSceneManager();
        if (run.scenes.empty() || run.scenes.back() != manager->sceneId) run.scenes.push_back(manager->sceneId);
        const bool match = dynamic_cast<const KakutouScene*>(manager->scene) || dynamic_cast<const RaceScene*>(manager->scene);
        if (!match) {
            matchScene = nullptr;
        } else {
            // One match is told from the next by the scene's address. Clearing matchScene on turns
            // outside a match lets a later scene at a reused address still open a new record.
            if (manager->scene != matchScene) run.matches.emplace_back();
            matchScene = manager->scene;
            FollowMatch(run.matches.back(), manager->scene);
        }
        const int presented = platform::headless::PresentedFrameCount();
        // Turns that presented nothing end here: the hashes, the log and the person's pad go by
        // presented frames, while the scene and match records above are kept up every turn.
        if (presented == lastPresented) return;
        lastPresented = presented;
        ++run.frames;
        const platform::headless::DrawnFrame drawn = platform::headless::LastDrawnFrame();
        MixFrame(run.drawHash, drawn);
        const std::vector<std::int16_t> heard = platform::headless::TakeMixedAudio();
        // The cast through 16 unsigned bits keeps a negative sample from being sign-extended: -1
        // is mixed as 65535.
        for (std::int16_t sample : heard) Mix(run.soundHash, static_cast<std::uint16_t>(sample));
        run.samples += heard.size();
        if (script.onFrame) script.onFrame(drawn);
        if (log) {
            // Started afresh for each frame, so a line's hash depends on that frame alone and two
            // logs can agree again after a line that differs.
            std::uint64_t own = 14695981039346656037ull;
            MixFrame(own, drawn);
            std::fprintf(log.get(), "%d %d %d %016llx\n", run.frames, manager->sceneId,
                         manager->scene ? manager->scene->subState : -1, static_cast<unsigned long long>(own));
        }
        // Scene 2 is the title. In the first programme titlesBefore is 0, so the second title
        // entry makes titleAgain true. With 2 entries by then, titlesBefore becomes 1, and the
        // third entry ends the next programme: 3 - 1 = 2.
        const std::ptrdiff_t titles = std::count(run.scenes.begin(), run.scenes.end(), 2);
        person->OnFrame(manager->scene, titles - titlesBefore >= 2);
        const auto* title = dynamic_cast<const TitleScene*>(manager->scene);
        if (firstMenu && title && title->subState == TitleScene::kMenu) {
            firstMenu = false;
            if (script.atMenu) script.atMenu(0);
        }
        // After the last programme, closed keeps later frames from counting it again. Between
        // programmes the new Person does this, as its flag starts false and its key sequences are
        // unplayed.
        if (person->backAtTheMenu && !closed) {
            ++played;
            if (script.atMenu) script.atMenu(played);
            if (played < script.programmes) {
                titlesBefore = titles - 1;
                person = std::make_unique<Person>(script);
            } else {
                closed = true;
                platform::headless::PostWindowClose();
            }
        }
    };
    // The callback refers to this function's locals, so it must not be called after this function
    // returns. Frames, hashes and matches add up over all programmes of the run, while the values
    // below are what the globals hold at the end.
    run.result = RunGame(game);
    run.turns = TurnsRun();
    run.boxes = BoxTexts();
    const GameInfo* info = GetGameInfo();
    run.eventIndex = info->progress.eventIndex;
    run.matchesPlayed = info->progress.matchesPlayed;
    std::copy(std::begin(info->ruleFlags), std::end(info->ruleFlags), run.ruleFlags);
    for (int e = 0; e < 2; ++e) {
        run.eventScene[e] = info->eventScene[e];
        run.eventMatches[e] = info->eventMatches[e];
    }
    run.humanPlayers = info->humanPlayers;
    const PlayerManager* manager = GetPlayerManager();
    for (int t = 0; t < 4; ++t) {
        run.teamPoints[t] = info->progress.teamPoints[t];
        // Without teams the roster and member figures keep their zeros; the team points are copied
        // either way.
        if (!manager->teams) continue;
        for (int m = 0; m < 5; ++m) {
            run.roster[t][m] = manager->teams[t].members[m].rosterIndex;
            run.memberPoints[t][m] = manager->teams[t].memberPoints[m];
            run.memberMatches[t][m] = manager->teams[t].memberMatches[m];
        }
    }
    return run;
}

std::string Describe(const ProgrammeRun& run) {
    std::ostringstream out;
    out << "result " << run.result << "\nscenes";
    for (int id : run.scenes) out << ' ' << id;
    out << "\nframes " << run.frames << "\nturns " << run.turns << "\ndraw hash " << std::hex << run.drawHash
        << "\nsound " << run.samples << " samples, hash " << run.soundHash << std::dec << "\nboxes " << run.boxes.size() << "\nevent " << run.eventIndex << " matches "
        << run.matchesPlayed << "\nrules";
    // A uint8_t would print as a character, hence the cast.
    for (std::uint8_t f : run.ruleFlags) out << ' ' << static_cast<int>(f);
    out << "\nprogramme " << run.eventScene[0] << 'x' << run.eventMatches[0] << ' ' << run.eventScene[1] << 'x'
        << run.eventMatches[1] << "\npeople " << run.humanPlayers << '\n';
    for (int t = 0; t < 4; ++t) {
        out << "team " << t << ": " << run.teamPoints[t] << " points;";
        for (int m = 0; m < 5; ++m)
            out << " [" << run.roster[t][m] << ' ' << run.memberPoints[t][m] << "p " << run.memberMatches[t][m]
                << "m]";
        out << '\n';
    }
    for (const MatchPlayed& m : run.matches) {
        out << (m.scene == 9 ? "fight" : "race") << " x" << m.scoreRate << ':';
        for (int i = 0; i < 4; ++i)
            out << " [" << m.member[i] << ' ' << m.gathered[i] << "g " << m.place[i] << ' ' << m.points[i] << "p]";
        out << '\n';
    }
    return out.str();
}

bool EndingEarned(const ProgrammeRun& run) {
    // Team 0 must lead alone: a tie, say 170 against 170, already fails.
    for (int t = 1; t < 4; ++t)
        if (run.teamPoints[t] >= run.teamPoints[0]) return false;
    bool first = false;
    for (int m = 0; m < 5; ++m) first = first || run.roster[0][m] == 0;
    const bool rules = run.ruleFlags[0] == 0 && run.ruleFlags[1] == 0 && run.ruleFlags[2] != 0 && run.ruleFlags[3] == 0;
    const bool programme =
        run.eventScene[0] == 6 && run.eventMatches[0] == 3 && run.eventScene[1] == 9 && run.eventMatches[1] == 5;
    return first && rules && programme;
}

}  // namespace hmtest
