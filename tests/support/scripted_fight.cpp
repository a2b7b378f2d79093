/*
 * Plays one fight from a fixed seed with scripted keys for player 0 and records it so that two
 * runs can be compared. The rosters, key codes, random seed and global lists are set before the
 * scene is built, as the scene starts from them. After the intro each frame takes one word from
 * personsWord, and the actions and draws are gathered until the scene returns a result or the
 * frame cap is reached, which leaves the result 0.
 */
#include "tests/support/scripted_fight.h"

#include <functional>

#include "foundation/game_info.h"
#include "match/effect_manager.h"
#include "match/field_object_list.h"
#include "match/kakutou_scene.h"
#include "platform/core/crt.h"
#include "platform/core/headless.h"
#include "platform/d3d/draw_record.h"
#include "tests/frontend/title_fixture.h"
#include "tests/match/fight_fixture.h"

namespace hmtest {

namespace {

constexpr int kIntroFrames = 181;
constexpr int kFightFrameCap = 5000;
constexpr float kWornDown = 40.0f;

// Player 0's own nine key codes, up .. pause.
constexpr int kFirstKey = 0x02;
// Bit k drives key 0x02 + k, and all nine are set on each call, so a cleared bit releases its key.
// A word of 0x11 holds up (bit 0) and A (bit 4).
void PressKeys(std::uint16_t word) {
    for (int k = 0; k < 9; ++k) platform::headless::SetKey(kFirstKey + k, (word >> k) & 1);
}

}  // namespace

FightRun PlayScriptedFight(const int (&rosters)[kPlayerCount], unsigned seed, PersonsWords personsWord) {
    fighttest::SetUpRosters(rosters, 1);
    GameInfo* info = GetGameInfo();
    KeyRecord& keys = info->keys[0];
    keys = KeyRecord{};
    std::uint8_t* codes[9] = {&keys.keyUp, &keys.keyDown, &keys.keyLeft, &keys.keyRight, &keys.keyA,
                              &keys.keyB,  &keys.keyC,    &keys.keyD,    &keys.keyPause};
    for (int k = 0; k < 9; ++k) *codes[k] = static_cast<std::uint8_t>(kFirstKey + k);
    hm::srand(seed);
    GetEffectManager()->Clear();
    GetFieldObjectList()->Clear();
    platform::headless::ClearKeyboard();
    platform::headless::KeepDrawnFrames(true);
    platform::headless::ClearDrawnFrames();
    FightRun run;
    {
        KakutouScene scene;
        for (int f = 0; f <= kIntroFrames; ++f) EXPECT_EQ(titletest::Frame(scene), 0);
        PlayerManager* manager = GetPlayerManager();
        for (int i = 0; i < kPlayerCount; ++i) manager->GetRecord(i)->state.hitPoints = kWornDown;
        while (run.result == 0 && run.frames < kFightFrameCap) {
            PressKeys(personsWord(run.frames));
            run.result = titletest::Frame(scene);
            ++run.frames;
            for (int i = 0; i < kPlayerCount; ++i) run.actions[i].insert(manager->GetRecord(i)->state.action);
            for (const platform::headless::DrawnFrame& drawn : platform::headless::DrawnFrames()) {
                std::string line;
                for (const platform::headless::Draw& d : drawn.draws)
                    line += d.textureName + ":" + std::to_string(d.Left()) + "," + std::to_string(d.Top()) + " ";
                // Only texture names, left and top edges and their order count here. std::hash
                // promises equal values only within one execution of the program, so these are not
                // for storing.
                run.drawHashes.push_back(std::hash<std::string>{}(line));
            }
            platform::headless::ClearDrawnFrames();
        }
        for (int i = 0; i < kPlayerCount; ++i) {
            const MotionState& s = manager->GetRecord(i)->state;
            run.ends.push_back(std::to_string(s.hitPoints) + " " + std::to_string(s.action) + " " +
                               std::to_string(s.x) + " " + std::to_string(s.z) + " " + std::to_string(s.place));
        }
        // The next random number shows whether two runs also left the generator in the same place,
        // which equal pictures alone would not.
        run.nextRand = hm::rand();
    }
    platform::headless::KeepDrawnFrames(false);
    return run;
}

}  // namespace hmtest
