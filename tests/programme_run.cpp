// programme_run [group [frame log]]: plays one whole default programme headless, as the
// programme test does, and prints what it saw: the scene ids, the frames,
// the draw hash, the teams' results, whether the ending was earned, and how
// long it took.  group 0 (the default) gives team 0 the first character, 1
// does not.  Run it twice to see that a run repeats itself; the frame log
// (one line a frame, see ProgrammeScript) shows where two runs part.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/programme.h"

int main(int argc, char** argv) {
    hmtest::ProgrammeScript script;
    if (argc > 1) script.group = std::atoi(argv[1]) == 1 ? 1 : 0;
    if (argc > 2) script.frameLog = argv[2];
    if (hmtest::SharedDataSet().empty()) return 1;
    const auto start = std::chrono::steady_clock::now();
    hmtest::RunInChild(
        [&script] {
            const hmtest::ProgrammeRun run = hmtest::PlayProgramme(script);
            std::printf("%sending earned: %s\n", hmtest::Describe(run).c_str(),
                        hmtest::EndingEarned(run) ? "yes" : "no");
        },
        3600);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("took %.1f s of real time\n", seconds);
    return 0;
}
