#!/usr/bin/env bash
# Builds and runs every test (and builds the benchmarks): the address/undefined-behaviour sanitised build
# of all tests, then the threaded tests again under ThreadSanitizer, then builds everything once more
# with clang, and what play.sh builds as it builds it.  Every build here treats a warning as an error.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
hm_install_deps "${hm_test_packages[@]}"

jobs=$(nproc)
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DHM_SANITIZE=ON -DHM_BENCH=ON -DHM_WERROR=ON >/dev/null
cmake --build build/test -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The whole-programme tests play two programmes each (about two minutes under load): the
# timeout only guards against a hang.
ctest --test-dir build/test -j"$jobs" --output-on-failure --timeout 900

# Tests whose name contains "Threaded" run once more under ThreadSanitizer.
# Only the test programs that hold such tests are built there: a folder's program is named after
# its folder under tests/ (tests/platform/core: platform_core_tests).
tsan_targets=()
for dir in tests/*/ tests/*/*/; do
  compgen -G "$dir*_test.cpp" >/dev/null || continue
  grep -qs 'Threaded' "$dir"*_test.cpp || continue
  name=${dir#tests/}
  name=${name%/}
  tsan_targets+=("${name//\//_}_tests")
done
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHM_TSAN=ON -DHM_BENCH=OFF -DHM_WERROR=ON >/dev/null
cmake --build build/tsan -j"$jobs" --target "${tsan_targets[@]}"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir build/tsan -j"$jobs" --output-on-failure --timeout 300 -R Threaded --no-tests=ignore

# The game, the tools, the tests and the benchmarks must also build with clang: unoptimised and
# without debugging information, as it is only compiled here, not run.
cmake -S . -B build/clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None \
  -DHM_BENCH=ON -DHM_WERROR=ON >/dev/null
cmake --build build/clang -j"$jobs"

# What play.sh builds, optimised as play.sh builds it: GCC's optimiser finds warnings there that the
# other builds never show.
cmake -S . -B build/release-check -DCMAKE_BUILD_TYPE=Release -DHM_TESTS=OFF -DHM_BENCH=OFF -DHM_WERROR=ON >/dev/null
cmake --build build/release-check -j"$jobs" --target harumonaria config makedata vukpack
