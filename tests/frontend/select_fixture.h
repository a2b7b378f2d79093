// The selection scenes' tests: four players on pads of their own (the
// default bindings: the stick, buttons 0 A, 1 B, 2 C, 3 D, 4 pause).
#pragma once

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "chara/chara_open.h"
#include "foundation/game_info.h"
#include "foundation/sound_data.h"
#include "foundation/sound_effect_bank.h"
#include "match/player_manager.h"
#include "platform/d3d/draw_record.h"
#include "platform/d3d/headless_frame.h"
#include "platform/sound/headless_audio.h"
#include "tests/frontend/title_fixture.h"

namespace selecttest {

using namespace titletest;

// Pad `pad` holding one key: U N L R the stick up, down, left and right; A B
// C X P buttons A, B, C, D and pause; '.' nothing.
inline void HoldPad(int pad, char key) {
    switch (key) {
        case 'U': Pad(pad, 0, -32768, {}); break;
        case 'N': Pad(pad, 0, 32768, {}); break;
        case 'L': Pad(pad, -32768, 0, {}); break;
        case 'R': Pad(pad, 32768, 0, {}); break;
        case 'A': Pad(pad, 0, 0, {0}); break;
        case 'B': Pad(pad, 0, 0, {1}); break;
        case 'C': Pad(pad, 0, 0, {2}); break;
        case 'X': Pad(pad, 0, 0, {3}); break;
        case 'P': Pad(pad, 0, 0, {4}); break;
        case '.': PadCentred(pad); break;
        default: ADD_FAILURE() << "unknown key " << key;
    }
}

// Taps written as pairs of a pad digit and a key ("0A 1R 1A"; spaces are
// ignored): each key held for one frame and released for one.  Stops at the
// first nonzero result and returns it.
inline int PadTaps(Scene& scene, const std::string& taps) {
    std::string t;
    for (char c : taps)
        if (c != ' ') t += c;
    for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
        const int pad = t[i] - '0';
        HoldPad(pad, t[i + 1]);
        int result = Frame(scene);
        PadCentred(pad);
        if (result == 0) result = Frame(scene);
        if (result != 0) return result;
    }
    return 0;
}

// The programme's set-up as the title leaves it.
inline void SetProgramme(int humans, bool freeChoice, bool shared) {
    GameInfo* info = GetGameInfo();
    info->humanPlayers = static_cast<std::int16_t>(humans);
    info->ruleFlags[0] = freeChoice ? 1 : 0;
    info->ruleFlags[1] = shared ? 1 : 0;
}

// True while the sound's buffer plays.
inline bool SoundPlaying(const SoundData* sound) {
    DWORD status = 0;
    if (sound && sound->buffer) sound->buffer->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}

// The sound effects (by pack entry, "sys00.wav") played since the last clear
// of the record, each checked to belong to the frame `frame` of the draw
// record when one is given; the music is left out.
inline std::vector<std::string> EffectsPlayed(int frame = 0) {
    std::vector<std::string> names;
    for (const platform::headless::PlayedSound& s : platform::headless::PlayedSounds()) {
        if (std::find(std::begin(kSoundEffectNames), std::end(kSoundEffectNames), s.name) ==
            std::end(kSoundEffectNames))
            continue;
        names.push_back(s.name);
        if (frame != 0) {
            EXPECT_EQ(s.frame, frame) << s.name;
        }
    }
    return names;
}

// The sound effects a tap of `key` on `pad` plays in the frame it is held
// (nothing may play in the frame that lets it go; a frame that leaves the
// scene ends the tap).
inline std::vector<std::string> TapEffects(Scene& scene, int pad, char key) {
    platform::headless::ClearPlayedSounds();
    HoldPad(pad, key);
    const int result = Frame(scene);
    PadCentred(pad);
    const std::vector<std::string> names =
        EffectsPlayed(result == 0 ? platform::headless::LastDrawnFrame().number : 0);
    platform::headless::ClearPlayedSounds();
    if (result != 0) return names;
    Frame(scene);
    EXPECT_TRUE(EffectsPlayed().empty()) << "on letting go of " << key;
    return names;
}

struct TapSound {
    int pad;
    char key;
    std::vector<std::string> effects;
};

// Each tap in turn with the effects it must play.
inline void ExpectTapSounds(Scene& scene, const std::vector<TapSound>& taps) {
    for (std::size_t i = 0; i < taps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "tap " << i << ": " << taps[i].pad << taps[i].key);
        EXPECT_EQ(TapEffects(scene, taps[i].pad, taps[i].key), taps[i].effects);
    }
}

// A rating bar of roster 3 (ratings 0, 0, 1, 3, 4, 5, 1, 5 in rows 0 to 7)
// as it grows after a move: 96 sin(3 degrees x frames) - 16 x rating wide,
// drawn only once that is above 0, twice (the second time added) for the
// best rating.
struct GrowingBar {
    int frames;  // since the move, counting its own frame as 1
    int row;
    int draws;
    float width;
};
inline constexpr GrowingBar kGrowingBars[] = {
    {1, 1, 2, 5.0242f},     // the best rating from the start
    {1, 6, 0, 0},           // rating 1: -10.98
    {3, 2, 0, 0},           // rating 1: -0.98
    {4, 2, 1, 3.9595f},
    {10, 3, 0, 0},          // rating 3: a hair below 0
    {11, 3, 1, 4.2853f},
    {18, 4, 1, 13.6656f},
    {18, 7, 0, 0},          // rating 5: -2.33
    {19, 7, 1, 0.5123f},
};

// The widths of the rating bars drawn in row `row` of the panel whose bars
// start at x, in drawing order; a bar drawn leftward from x (a negative
// width) counts as negative.
inline std::vector<float> BarWidths(const platform::headless::DrawnFrame& frame, float x, int row) {
    std::vector<float> widths;
    for (const platform::headless::Draw* d : frame.Of("csparts.bmp")) {
        if (d->Source().h != 7 || d->Top() + 0.5f != 250.0f + 20.0f * row) continue;
        if (d->Left() + 0.5f == x) {
            EXPECT_EQ(d->Source().x, 143.0f);
            EXPECT_EQ(d->Source().y, 53.0f + 8.0f * static_cast<float>(row / 2)) << "the row's strip";
            widths.push_back(d->Source().w);
        } else if (d->Right() + 0.5f == x) {
            widths.push_back(-d->Source().w);
        }
    }
    return widths;
}

// Each row of kGrowingBars in the frames after a move of the panel at x
// (the move's own frame just drawn).
inline void ExpectGrowingBars(Scene& scene, float x) {
    int frames = 1;
    for (const GrowingBar& bar : kGrowingBars) {
        SCOPED_TRACE(testing::Message() << bar.frames << " frames after the move, row " << bar.row);
        while (frames < bar.frames) {
            ASSERT_EQ(Frame(scene), 0);
            ++frames;
        }
        const std::vector<float> widths = BarWidths(platform::headless::LastDrawnFrame(), x, bar.row);
        EXPECT_EQ(widths.size(), static_cast<std::size_t>(bar.draws));
        for (float w : widths) EXPECT_NEAR(w, bar.width, 1e-3f);
    }
}

// Team p holds roster indexes 5p .. 5p + 4 as team select leaves them.
inline void FillTeams() {
    GetPlayerManager()->Reset();
    for (int p = 0; p < 4; ++p)
        for (int m = 0; m < 5; ++m) {
            CharaProfile profile{};
            CharaOpen().GetProfile(&profile, 5 * p + m);
            profile.playerIndex = static_cast<std::int16_t>(p);
            profile.hitPoints = profile.maxHitPoints;
            GetPlayerManager()->teams[p].members[m] = profile;
        }
}

inline const TeamRecord& TeamOf(int player) { return GetPlayerManager()->teams[player]; }

// The four teams' totals, in order, each led by the roster's character 3 + its number.
inline void SetTeams(std::initializer_list<int> totals) {
    GetPlayerManager()->Reset();
    int t = 0;
    for (int total : totals) {
        GetGameInfo()->progress.teamPoints[t] = static_cast<std::int16_t>(total);
        GetPlayerManager()->teams[t].members[0].rosterIndex = static_cast<std::int16_t>(3 + t);
        ++t;
    }
}

// Every member of every team given a character of its own, 5 * team + member.
inline void GiveEveryMemberACharacterOfItsOwn() {
    for (int p = 0; p < 4; ++p)
        for (int m = 0; m < 5; ++m)
            GetPlayerManager()->teams[p].members[m].rosterIndex = static_cast<std::int16_t>(5 * p + m);
}

// The faces along the bottom of a team screen in the last picture, each
// member's card at (160 * team + 7 + 30 * member, 417): in the team's own
// colours when characters are shared, else in the pictures' own.
inline void ExpectTheFacesInTheirTeamsColours(bool shared) {
    const auto frame = platform::headless::LastPresentedFrame();
    for (int p = 0; p < 4; ++p)
        for (int m = 0; m < 5; ++m)
            EXPECT_EQ(frame.At(15 + 160 * p + 30 * m, 420),
                      hm::tools::CharacterPaletteEntry(hm::tools::kTeamFirst, shared ? p : -1))
                << "team " << p << " member " << m;
}

}  // namespace selecttest
