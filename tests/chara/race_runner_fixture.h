// Race runners on small courses made in memory, for the runner's tests: a
// flat course with whatever a case adds, and a runner driven frame by frame
// with an input word.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "chara/race_chara.h"
#include "foundation/input_devices.h"
#include "match/player_manager.h"
#include "match/stage_set.h"
#include "tools/lib/assets.h"
#include "tests/support/harness.h"

namespace racetest {

using hm::tools::Record;

constexpr float kFront = 100, kBack = 400;

// The flat ground from x -200 to 3000 with whatever the case adds.
inline std::vector<Record> Course(std::vector<Record> extra) {
    std::vector<Record> r = {hm::tools::StageBox(2, {-200, 0, kFront}, 3000, kBack)};
    r.insert(r.end(), extra.begin(), extra.end());
    return r;
}

inline void LoadCourse(const std::vector<Record>& records) {
    StageSet* stages = GetStageSet();
    stages->Destroy();
    stages->Create(1);
    hmtest::AtTestEnd([] { GetStageSet()->Destroy(); });
    const hm::tools::Bytes bytes = hm::tools::MakeRecordFile(records);
    EXPECT_TRUE(StageOpen().ParseStage(stages->Current(), bytes.data(), bytes.size()));
}

// One runner standing at (x, 0, 250), every rating 2.
struct Runner {
    PlayerRecord record;
    RaceChara chara;

    explicit Runner(float x, int player = 0) {
        record.profile.playerIndex = static_cast<std::int16_t>(player);
        MotionState& s = record.state;
        s.inPlay = 1;
        s.facingRight = 1;
        s.downFrames = -1;
        s.hitPoints = 100;
        s.x = x;
        s.z = 250;
        for (std::int32_t& r : record.profile.ratings) r = 2;
        Frame(0);  // settles on the floor
    }
    // One frame with the input word; `forced` an action to start.
    void Frame(InputMask input, int forced = -1, const Camera* view = nullptr) {
        record.PushInput(input, -1);
        int a = forced;
        if (a == -1 && record.state.inPlay) a = chara.ChooseAction(&record);
        RaceChara::SetView(view);
        chara.RunAction(&record, nullptr, a, view ? 1 : 0);
        RaceChara::SetView(nullptr);
    }
    const MotionState& S() const { return record.state; }
};

constexpr InputMask R = INPUT_RIGHT, L = INPUT_LEFT, U = INPUT_UP, D = INPUT_DOWN, DASH = INPUT_D, C = INPUT_C;

}  // namespace racetest
