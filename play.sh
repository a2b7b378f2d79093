#!/usr/bin/env bash
# Builds the game, makes the placeholder data set when build/release/run/data
# is missing (or is an older set of its own), and starts the game in
# build/release/run.  A data folder that play.sh did not make is left as it is.
# `./play.sh config` starts the settings program there instead, so both
# share Key.dat and Option.dat.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
source scripts/data.sh
hm_install_deps

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DHM_TESTS=OFF >/dev/null
# Only what is run here: the game, the settings program and the data tools
# (the benchmarks, when configured, are built by asking for them).
cmake --build build/release -j"$(nproc)" --target harumonaria config makedata vukpack

run=build/release/run
mkdir -p "$run"
gen=build/release/tools/makedata
if [ -x "$gen" ]; then
  hm_prepare_data "$gen" "$run/data"
fi
cd "$run"
if [ "${1:-}" = config ]; then
  exec ../config/config
fi
exec ../harumonaria
