// Memory from programme to programme: the real program on the headless
// backend plays three whole default programmes one after another in one
// process (the programme test's person on pad 0 and three computer seats,
// tests/support/programme.h), and at the title's main menu, before the
// first programme and back there after each, prints the heap in use (the
// allocator's own count, glibc's mallinfo2: bytes handed out from its arenas
// and in blocks of their own), the process's resident memory and the growth
// of both since the menu after the first programme.  What the program keeps
// by design (the character pictures' portraits, loaded at the first title
// and kept) is in use from then on; after that the heap should stay flat.
// The headless host's record of the sounds played (platform/sound/
// headless_audio.h: for the tests; the game's own host keeps none) would
// grow with every programme up to its bound (about 4 MiB): it is cleared at
// each title before the figures, and what it held then is printed beside
// them.  What still moves, a few KiB over many programmes, is glibc's cache
// of each thread's freed small blocks (up to seven of a size, to 1 KiB),
// which mallinfo2 counts as in use: with GLIBC_TUNABLES=glibc.malloc.
// tcache_count=0 it is gone.
//
//   build/release/bench/programme_memory_bench [--programmes=N] [--group=0|1] [--rasterising] [--trim]
//
// --group: the person's group (0, the default, earns the ending; 1 goes from
// the staff roll back to the title).  --rasterising draws every picture, as
// the game on a display does, so that the resident memory is nearer what a
// player sees; without it only the draw record is kept (a little quicker).
// --trim: at each title, once the figures are taken, asks the allocator to
// give back what is free (malloc_trim) and prints the resident memory then:
// what of the resident memory is only the allocator's store of freed pages.
// The resident memory at the later titles is then no longer a player's.
// The title's portrait loader is waited for before each figure.
//
// Build it without the sanitisers (the release build with -DHM_BENCH=ON):
// AddressSanitizer brings an allocator of its own, which mallinfo2 does not
// see.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/chara_graphic_cache.h"
#include "match/player_manager.h"
#include "platform/sound/headless_audio.h"
#include "tests/support/harness.h"
#include "tests/support/programme.h"

namespace {

constexpr DWORD kLoaderWaitMs = 60000;
constexpr double kMiB = 1024.0 * 1024.0;

struct Memory {
    double heap = 0;      // MiB in use from the allocator
    double resident = 0;  // MiB of the process in memory
};

Memory Measure() {
    Memory m;
    const struct mallinfo2 info = mallinfo2();
    m.heap = static_cast<double>(info.uordblks + info.hblkhd) / kMiB;
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (statm >> pages >> resident) m.resident = static_cast<double>(resident) * sysconf(_SC_PAGESIZE) / kMiB;
    return m;
}

bool g_trim = false;

bool Flag(const char* arg, const char* name, int& value) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) return false;
    value = std::atoi(arg + n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    hmtest::ProgrammeScript script;
    script.programmes = 3;
    for (int i = 1; i < argc; ++i) {
        bool known = Flag(argv[i], "--programmes=", script.programmes) && script.programmes > 0;
        known = known || (Flag(argv[i], "--group=", script.group) && (script.group == 0 || script.group == 1));
        if (std::strcmp(argv[i], "--rasterising") == 0) known = script.rasterising = true;
        if (std::strcmp(argv[i], "--trim") == 0) known = g_trim = true;
        if (!known) {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    std::printf("(built with AddressSanitizer: its allocator is not glibc's, and these heap figures are not its)\n");
#endif
    // The data set is made (once per build) in a child: what making it
    // takes would stay in this process's resident memory.
    std::fflush(stdout);
    const pid_t maker = fork();
    if (maker == 0) _exit(hmtest::SharedDataSet().empty() ? 1 : 0);
    if (maker > 0) waitpid(maker, nullptr, 0);
    if (hmtest::SharedDataSet().empty()) return 1;
    std::printf("%d default programmes in one process on the headless backend (group %d, %s)\n", script.programmes,
                script.group, script.rasterising ? "rasterising" : "without rasterising");
    std::printf("at the title's menu         heap in use   resident   without the      sounds played since\n"
                "                                                      last match's     the last title: the\n"
                "                                                      players          record cleared here\n"
                "                                                      (each since after the first programme)\n");
    std::fflush(stdout);
    // In this process, not a child of it: the figures are the program's
    // alone, and a heap profiler sees it whole.
    char pattern[] = "/tmp/hmbench-programmes-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder || chdir(folder) != 0) return 1;
    hmtest::ResetHeadless();
    Memory first;
    double firstKept = 0;
    script.atMenu = [&](int played) {
        GetCharaGraphicCache()->WaitLoader(kLoaderWaitMs);
        const std::size_t sounds = platform::headless::PlayedSounds().size();
        const double recorded = Measure().heap;
        platform::headless::ClearPlayedSounds();
        const Memory m = Measure();
        // The four players of the last match keep their pictures until the
        // next programme's team select makes the records afresh: that done
        // here, a little early, what stays from programme to programme.
        GetPlayerManager()->AllocPlayers();
        const double kept = Measure().heap;
        if (played == 1) {
            first = m;
            firstKept = kept;
        }
        const std::string when = played == 0 ? "before the first programme" : "after programme " + std::to_string(played);
        std::printf("%-27s %8.1f MiB %6.1f MiB %8.1f MiB %8zu, %4.0f KiB", when.c_str(), m.heap, m.resident, kept,
                    sounds, (recorded - m.heap) * 1024);
        if (played > 1)
            std::printf("   (%+.1f, %+.1f, %+.1f MiB)", m.heap - first.heap, m.resident - first.resident,
                        kept - firstKept);
        if (g_trim) {
            malloc_trim(0);
            std::printf("   trimmed: resident %.1f MiB", Measure().resident);
        }
        std::printf("\n");
        std::fflush(stdout);
    };
    const hmtest::ProgrammeRun run = hmtest::PlayProgramme(script, 4000000 * script.programmes);
    std::printf("%d frames, %zu scenes in turn, %zu message boxes\n", run.frames, run.scenes.size(), run.boxes.size());
    std::printf("not in the figures: the headless host's record of the sounds played (for the tests; the game's own\n"
                "host keeps none), cleared at each title; kept, it would grow by the KiB beside its sounds each\n"
                "programme, up to its last %zu sounds (about 4 MiB)\n",
                platform::headless::kPlayedSoundsKept);
    // The title once at the start and once after each programme.
    const auto titles = std::count(run.scenes.begin(), run.scenes.end(), 2);
    const bool whole = run.result == 0 && titles == script.programmes + 1 && run.boxes.empty();
    if (!whole) std::printf("the programmes were not played whole\n");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return whole ? 0 : 1;
}
