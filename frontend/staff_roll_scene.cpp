/*
 * Plays a fixed timeline in which nearly everything drawn is worked out from one frame counter.
 * Load fetches the pictures and music and settles from the match records who the best member is
 * and which ending applies; RunRoll then advances the counter and the two background scrolls and
 * draws the layers from back to front. The drawing helpers are called on each drawn frame and
 * return at once outside their own span of frames, so the timing lives in the numbers RunRoll
 * passes them. Those spans are tied to each other, and moving one means moving its neighbours.
 */
#include "frontend/staff_roll_scene.h"

#include <algorithm>
#include <cstdio>

#include "chara/chara_open.h"
#include "foundation/frame_timer.h"
#include "foundation/game_info.h"
#include "foundation/graphics_device.h"
#include "foundation/input_devices.h"
#include "foundation/numeric.h"
#include "foundation/pack_file.h"
#include "foundation/scene_parts.h"
#include "foundation/sprite_renderer.h"
#include "foundation/sprite_sheet.h"
#include "foundation/stream_sound.h"
#include "frontend/portrait_crop.h"
#include "match/player_manager.h"
#include "platform/core/win32.h"

namespace {

constexpr char kImagePack[] = "data\\image.vuk";
constexpr char kSoundPack[] = "data\\Sound.vuk";
// The roll's music is asked for again every 10 ms, for at most five seconds.
constexpr DWORD kMusicRetryMs = 10;
constexpr int kMusicTries = 500;

constexpr SheetCell kBackground[1] = {{0, 0, 640, 480}};
// Cells are asked for by index: DrawSlideFrame adds 2 to its label, so labels 0 and 1 are the top
// labels and 2 to 5 the teams'.
constexpr SheetCell kParts[12] = {
    {1, 1, 638, 88},     // opening strip
    {1, 91, 638, 88},    // first credit strip; each next 90 px lower
    {1, 831, 308, 26},   // top labels
    {1, 859, 308, 26},
    {1, 887, 49, 26},    // team labels of teams 0..3
    {52, 887, 49, 26},
    {103, 887, 49, 26},
    {154, 887, 49, 26},
    {1, 811, 15, 18},    // digit 0; digit d 17 px to the right
    {171, 811, 40, 18},  // points label
    {510, 811, 129, 22}, // points plate
    {1, 721, 638, 88},   // closing strip
};
constexpr SheetCell kCaption[1] = {{1, 741, 638, 38}};

D3DCOLOR Argb(double a, double r, double g, double b) {
    // The clamp lets callers write plain ramps that overshoot: an alpha of -128 becomes 0 instead
    // of spilling into the other channels once shifted.
    auto c = [](double v) { return static_cast<D3DCOLOR>(std::clamp(hm::Trunc(v), 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

D3DCOLOR AlphaWhite(double a) { return Argb(a, 255, 255, 255); }

void Rect(float x, float y, float w, float h, D3DCOLOR colour, float z = 0.0f) {
    GetSpriteRenderer()->DrawRect(GetGraphicsDevice()->device, x, y, w, h, colour, z);
}

}  // namespace

StaffRollScene::StaffRollScene() { subState = kLoad; }

StaffRollScene::~StaffRollScene() {
    if (sheets_)
        for (int i = 0; i < 3; ++i) sheets_[i].Release();
    sheets_.reset();
    for (auto& team : portraits_) team.reset();
    // The music is stopped while its data still exists, and only then freed.
    if (music_) {
        StopMusic(music_.get());
        music_.reset();
    }
}

int StaffRollScene::Run() {
    switch (subState) {
        case kLoad: return Load();
        case kRoll: return RunRoll();
        default: return 0;
    }
}

int StaffRollScene::Load() {
    sheets_ = std::make_unique<SpriteSheet[]>(3);
    LoadSheet(sheets_[0], kImagePack, "srloopbg.bmp", 0, kBackground, 1);
    LoadSheet(sheets_[1], kImagePack, "srparts.bmp", 0, kParts, 12);
    LoadSheet(sheets_[2], kImagePack, "edparts.bmp", 0xFFFF00FFu, kCaption, 1);

    const PlayerManager* manager = GetPlayerManager();
    const GameInfo* info = GetGameInfo();
    CharaOpen open;
    for (int t = 0; t < 4; ++t) {
        portraits_[t] = std::make_unique<SpriteSheet[]>(5);
        // The array is made before this skip because RunRoll passes each team's portraits on even
        // when there are no teams.
        if (!manager->teams) continue;
        for (int m = 0; m < 5; ++m) {
            const int roster = manager->teams[t].members[m].rosterIndex;
            if (roster >= 0 && roster < 30) open.GetTex(roster, 1, &portraits_[t][m]);
        }
    }

    // The best member: ties go to the later team and member.
    int best = 0;
    bool teamZeroHasFirst = false;
    if (manager->teams)
        for (int t = 0; t < 4; ++t)
            for (int m = 0; m < 5; ++m) {
                const TeamRecord& team = manager->teams[t];
                // As best starts at 0 and equal points count, a programme in which every member
                // has 0 picks member 4 of team 3. Negative points are never picked.
                if (team.memberPoints[m] >= best) {
                    best = team.memberPoints[m];
                    bestMember_ = static_cast<std::int16_t>(m);
                    bestTeam_ = static_cast<std::int16_t>(t);
                }
                if (t == 0 && team.members[m].rosterIndex == 0) teamZeroHasFirst = true;
            }
    const std::int16_t* totals = info->progress.teamPoints;
    const int top = *std::max_element(totals, totals + 4);
    int winner = 0;
    // The last team holding the top total wins, so team 0 wins only when it is strictly ahead: 300
    // each for teams 0 and 2 makes team 2 the winner. Both flags below depend on this.
    for (int t = 0; t < 4; ++t)
        if (totals[t] == top) winner = t;
    const std::uint8_t* rules = info->ruleFlags;
    const bool defaultRules = rules[0] == 0 && rules[1] == 0 && rules[2] != 0 && rules[3] == 0;
    const bool defaultProgramme = info->eventScene[0] == 6 && info->eventMatches[0] == 3 &&
                                  info->eventScene[1] == 9 && info->eventMatches[1] == 5;
    ending_ = winner == 0 && teamZeroHasFirst && defaultRules && defaultProgramme;
    // Excludes ending_, so at most one of the two flags is set.
    caption_ = winner == 0 && info->humanPlayers == 1 && !ending_;

    Sleep(10);
    DWORD offset = 0;
    const DWORD size = PackFile().Find(kSoundPack, "ed.wav", offset);
    // A size of 0 leaves music_ null and the roll runs silent, which is why later uses test the
    // pointer.
    if (size > 0) {
        music_ = std::make_unique<StreamSoundData>();
        music_->Open(kSoundPack, 1, size, offset);
    }
    Sleep(200);
    // Linear in the option: 0 gives -3000 and 10 gives 0.
    if (music_) music_->SetVolume(info->option.bgmVolume * 300 - 3000);
    subState = kRoll;
    return 0;
}

// Left edge of the 128 px slice of a member's portrait shown in a team column. 166 stands in when
// there are no teams or the roster index is outside the table's 0 to 29.
float StaffRollScene::PortraitCropX(int member, int team) const {
    const PlayerManager* manager = GetPlayerManager();
    if (!manager->teams) return 166;
    const int r = manager->teams[team].members[member].rosterIndex;
    return r >= 0 && r < 30 ? static_cast<float>(kPortraitCropX[r]) : 166.0f;
}

// Gives the background colour for frame f: white, then each team's colour in turn, then the best
// member's team's. Every ramp starts at the colour before it and ends on the next table entry, so
// a changed table colour needs its ramps changed too. The slopes reach their ends before the span
// does: from 1920, 4.26 a frame moves a channel through 255 in 60 frames, and the clamp in Argb
// holds it there until 2040.
D3DCOLOR StaffRollScene::Tint(int f) const {
    static const D3DCOLOR kTeamColours[4] = {0xFF00FFFFu, 0xFFFFFF00u, 0xFF2626FFu, 0xFFFF20FFu};
    if (f < 840) return 0xFFFFFFFFu;
    if (f < 1020) return Argb(255, 255 - 2.13 * (f - 840), 255, 255);
    if (f < 1920) return kTeamColours[0];
    if (f < 2040) return Argb(255, 4.26 * (f - 1920), 255, 255 - 4.26 * (f - 1920));
    if (f <= 2940) return kTeamColours[1];
    if (f < 3000) {
        const double x = f - 2940;
        // The limit of 38 is the 0x26 of team 2's colour: 255 - 3.63 * 60 is about 37, just below
        // it.
        return Argb(255, std::max(255 - 3.63 * x, 38.0), std::max(255 - 3.63 * x, 38.0), 4.26 * x);
    }
    if (f <= 3900) return kTeamColours[2];
    if (f < 3960) {
        const double x = f - 3900;
        return Argb(255, std::min(38 + 3.63 * x, 255.0), std::max(38 - 0.1 * x, 32.0), 255);
    }
    if (f <= 4760) return kTeamColours[3];
    if (f < 4920) {
        const double x = f - 4760;
        // Starts from team 3's colour, the last one shown, so a best member from team 3 needs no
        // change.
        switch (bestTeam_) {
            case 0: return Argb(255, 255 - 4.26 * x, 32 + 3.73 * x, 255);
            case 1: return Argb(255, 255, 32 + 3.73 * x, 255 - 4.26 * x);
            case 2: return Argb(255, std::max(255 - 3.63 * x, 38.0), std::min(32 + 0.1 * x, 38.0), 255);
            default: return kTeamColours[3];
        }
    }
    return kTeamColours[std::clamp<int>(bestTeam_, 0, 3)];
}

void StaffRollScene::DrawTintedBackground(float x, float y, float w, float h, D3DCOLOR colour) {
    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    SpriteRenderer* renderer = GetSpriteRenderer();
    const SpriteCell* cell = sheets_[0].cellCount > 0 ? &sheets_[0].cells[0] : nullptr;
    // The source is shifted by the same x as the target, so a narrow column shows its own slice of
    // the picture and not the left edge.
    if (cell) DrawSheetSource(sheets_[0], cell->x + x, cell->y, w, h, x, y);
    renderer->SetBlendMode(device, 5);
    Rect(x, y, w, h, 0xFFFFFFFFu);
    renderer->SetBlendMode(device, 6);
    Rect(x, y, w, h, colour);
    renderer->SetBlendMode(device, 5);
    Rect(x, y, w, h, 0xFFFFFFFFu);
    // Set back because the draws that follow choose no mode of their own.
    renderer->SetBlendMode(device, 1);
}

// A strip sliding down into its place and cut away from below when it ends.
namespace {
// Keeps the target's top edge fixed and changes only which rows are shown. The speed has to be
// full / 60, as 1.4666 is for 88 rows and 0.4333 for 26, for the strip to arrive and leave within
// the 60 frames allowed.
void DrawSliding(const SpriteSheet& sheet, int cell, float dy, float x, float y, float full, float speed, int f,
                 int from, int to) {
    if (f <= from || f > to + 60 || cell >= sheet.cellCount) return;
    const SpriteCell& c = sheet.cells[cell];
    float h = full;
    float top = 0;
    if (f < from + 60) {
        // Coming in, the lowest rows show first: 30 frames into an 88 row strip s is -44, so rows
        // 44 to 87 are drawn at y, and later frames push them down.
        const float s = speed * (f - from) - full;
        if (s < -1) {
            h = full + s;
            top = -s;
        }
    }
    // Going out, the top rows stay put and the height shrinks: 44 rows are left 30 frames after
    // the end.
    if (f > to) h = std::max(h - speed * (f - to), 0.0f);
    if (h > 1) DrawSheetSource(sheet, c.x, c.y + dy + top, c.w, h, x, y);
}
}  // namespace

void StaffRollScene::DrawSlideItem(int from, int to, int strip) {
    DrawSliding(sheets_[1], 1, 90.0f * strip, 1, 365, 88, 1.4666f, frame_, from, to);
}

void StaffRollScene::DrawSlideFrame(float x, int from, int to, int label) {
    DrawSliding(sheets_[1], label + 2, 0, x, 14, 26, 0.4333f, frame_, from, to);
}

void StaffRollScene::DrawDigits(int value, float x, float y) {
    DrawFourPlaces(sheets_[1], 8, 17, 0, value, x, y, 15);
}

// Draws one member's column, which enters in 30 frames at 16 px a frame and leaves in the same
// direction. As one team's end is the next one's start, the two move as one: k frames after the
// change a rising pair stands at -16k and 480 - 16k, exactly a screen apart.
void StaffRollScene::DrawTeamLine(const SpriteSheet* portraits, int from, int to, int member, int team, bool rising) {
    const int f = frame_;
    if (f <= from || f > to + 30) return;
    float y = 0;
    if (f < from + 30) y = rising ? 480.0f - 16 * (f - from) : 16.0f * (f - from) - 480;
    if (f > to) y = rising ? -16.0f * (f - to) : 16.0f * (f - to);
    const float x = 128.0f * member;
    DrawSheetSource(portraits[member], PortraitCropX(member, team), 0, 128, 480, x, y, 0xFFFFFFFFu, 1.0f);
    Rect(x, y - 2, 128, 2, 0xFF000000u);
    Rect(x, y + 480, 128, 2, 0xFF000000u);
    DrawSheetCell(sheets_[1], 10, 0, 0, x, y + 48);
    DrawSheetCell(sheets_[1], 9, 0, 0, x + 85, y + 51);
    const PlayerManager* manager = GetPlayerManager();
    const int points = manager->teams ? manager->teams[team].memberPoints[member] : 0;
    DrawDigits(points, x + 23, y + 51);
}

// Brings in one portrait as five slices moving alternately up and down like the team columns, then
// draws it whole from 30 frames on. It has no end of its own; the white drawn later covers it.
void StaffRollScene::DrawStrip(const SpriteSheet* portraits, int from, int member) {
    const int f = frame_;
    if (f <= from) return;
    if (f >= from + 30) {
        DrawSheetSource(portraits[member], 0, 0, 640, 480, 0, 0);
        return;
    }
    for (int k = 0; k < 5; ++k) {
        const float y = k % 2 == 0 ? 480.0f - 16 * (f - from) : 16.0f * (f - from) - 480;
        DrawSheetSource(portraits[member], 128.0f * k, 0, 128, 480, 128.0f * k, y);
        Rect(128.0f * k, y - 2, 128, 2, 0xFF000000u);
        Rect(128.0f * k, y + 480, 128, 2, 0xFF000000u);
    }
}

int StaffRollScene::RunRoll() {
    // A false result returns before any counter moves, so the timeline advances only on drawn
    // frames.
    if (!GetFrameTimer()->WaitFrame()) return 0;
    GetInputDevices()->Poll();
    if (EscapeHeld()) return 2;
    const GameInfo* info = GetGameInfo();
    InputMask word = 0;
    for (const KeyRecord& record : info->keys) word |= GetPlayerInput(record);
    // Testing for -1 keeps a held A from starting the fade over.
    if ((word & INPUT_A) && frame_ >= kLastFrame && endFade_ == -1) endFade_ = 0;
    // With the normal step this makes 11 frames at a time. The wait past frame 60 matters because
    // the music starts on an exact match with 60, which a jump could miss.
    if ((word & INPUT_D) && frame_ > 60) {
        frame_ += 10;
        upScroll_ += 10;
        downScroll_ -= 10;
    }
    // 90 is where the closing pictures reach alpha 0, as 255 - 2.84 * 90 is just below 0.
    if (endFade_ >= 90) return ending_ ? 14 : 2;
    if (frame_ == 60 && music_) StartMusicLooping(music_.get(), kMusicTries, kMusicRetryMs);
    if (frame_ >= kLastFrame && music_) music_->StopRewind();
    ++frame_;
    ++upScroll_;
    const int f = frame_;
    if (f == 1020)
        downScroll_ = upScroll_ - 1;
    else if (f < 4860)
        --downScroll_;
    else
        downScroll_ = upScroll_;
    if (endFade_ >= 0) ++endFade_;

    IDirect3DDevice9* device = GetGraphicsDevice()->device;
    BeginMenuScene(0xFF000000u);
    // Adding 480 before the second remainder keeps the result in 0 to 479 even for a negative
    // scroll. The upper copy then starts between -479 and 0 and a second one 480 lower fills the
    // screen: 20001 gives 321, so the copies lie at -321 and 159.
    const auto mod480 = [](int v) { return ((v % 480) + 480) % 480; };
    const float u = static_cast<float>(-mod480(upScroll_));
    const float w = static_cast<float>(-mod480(downScroll_));
    const D3DCOLOR tint = Tint(f);
    DrawTintedBackground(0, u, 640, 480, tint);
    DrawTintedBackground(0, u + 480, 640, 480, tint);
    // These are the columns of members 1 and 3, whose portraits fall, so the background behind
    // them runs down as well.
    if (f >= 1020 && f < 4920)
        for (float x : {128.0f, 384.0f}) {
            DrawTintedBackground(x, w, 128, 480, tint);
            DrawTintedBackground(x, w + 480, 128, 480, tint);
        }
    DrawSheetCell(sheets_[1], 0, 0, 0, 1, 196, AlphaWhite(f < 720 ? 255 : 255 - 2.13 * (f - 720)));
    for (int t = 0; t < 4; ++t) {
        const int from = 1020 + 960 * t;
        for (int m = 0; m < 5; ++m) DrawTeamLine(portraits_[t].get(), from, from + 960, m, t, m % 2 == 0);
    }
    // 4860 is the frame on which the last team starts to leave, so the slices follow its columns
    // without a gap.
    DrawStrip(portraits_[std::clamp<int>(bestTeam_, 0, 3)].get(), 4860, bestMember_);
    // The four dividing lines slide in over 60 frames, alternately from above and below, and leave
    // from 4890, when the best member's slices have joined into one picture.
    if (f >= 840) {
        const float s = static_cast<float>(std::min(8 * (f - 840), 480));
        float down = s - 480, up = 480 - s;
        if (f >= 4890 && f <= 5999) {
            down = 8.0f * (f - 4890);
            up = -down;
        }
        if (f <= 5999)
            for (int i = 0; i < 4; ++i) Rect(127.0f + 128 * i, i % 2 == 0 ? down : up, 2, 480, 0xFF000000u);
    }
    // -1 means no band. The alpha rises to 160 in 60 frames, and both bands lie exactly where the
    // labels and credit strips are drawn.
    double band = -1;
    if (f >= 900 && f <= 5819) band = std::min(2.6667 * (f - 900), 160.0);
    if (f >= 5820 && f <= 6819) band = std::max(160 - 2.6667 * (f - 5820), 0.0);
    if (band >= 0) {
        Rect(0, 14, 640, 26, Argb(band, 0, 0, 0));
        Rect(0, 365, 640, 88, Argb(band, 0, 0, 0));
    }
    // Lines edging the two bands: those above come in from the left and those below from the
    // right, and each leaves on the side opposite the one it entered by.
    if (f >= 840 && f <= 6819) {
        const bool leaving = f >= 5880;
        const float s = static_cast<float>(std::min(10.6667 * (f - (leaving ? 5880 : 840)), 640.0));
        const float left = leaving ? s : s - 640, right = leaving ? -s : 640 - s;
        for (float y : {12.0f, 363.0f}) Rect(left, y, 640, 2, 0xFF000000u);
        for (float y : {40.0f, 453.0f}) Rect(right, y, 640, 2, 0xFF000000u);
    }
    DrawSlideFrame(230, 1020, 4860, 0);
    for (int t = 0; t < 4; ++t) DrawSlideFrame(172, 1020 + 960 * t, 1980 + 960 * t, 2 + t);
    DrawSlideFrame(236, 4860, 5820, 1);
    // Each strip starts 90 frames after the last one's end; the cut takes 60 of them, so two
    // strips never overlap in the same place.
    static const int kStrips[7][2] = {{1080, 1950}, {2040, 2910}, {3000, 3870}, {3960, 4350},
                                      {4440, 4830}, {4920, 5310}, {5400, 5790}};
    for (int i = 0; i < 7; ++i) DrawSlideItem(kStrips[i][0], kStrips[i][1], i);
    // Solid white until frame 120, then clear by 248, as 495 - 2 * 248 is -1; the clamp holds it
    // at 0 from there to 500.
    if (f < 500) Rect(0, 0, 640, 480, AlphaWhite(f < 120 ? 255 : 495 - 2 * f), 1.0f);
    // Full white from frame 6008 on. It hides all that is drawn before it, so the closing pictures
    // have to come after.
    if (f >= 5880) Rect(0, 0, 640, 480, AlphaWhite(std::min(2 * (f - 5880), 255)));
    // The fade cannot start before frame 6820, long after both ramps have reached 255, so the
    // alpha falls without a jump. The white behind is not faded.
    auto closingAlpha = [this, f](int from) {
        return endFade_ >= 0 ? 255 - 2.84 * endFade_ : std::min(2.0 * (f - from), 255.0);
    };
    if (f >= 6150) DrawSheetCell(sheets_[1], 11, 0, 0, 1, 196, AlphaWhite(closingAlpha(6150)));
    if (caption_ && f >= 6240) DrawSheetCell(sheets_[2], 0, 0, 0, 1, 352, AlphaWhite(closingAlpha(6240)));
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->EndScene();
    return Present() == -1 ? -1 : 0;
}
