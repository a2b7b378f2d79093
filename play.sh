#!/usr/bin/env bash
# Builds the game, makes the placeholder data set when it is missing or older
# than its generator, and starts the game in build/release/run.
# `./play.sh config` starts the settings program there instead, so both
# share Key.dat and Option.dat.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
hm_install_deps

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DHM_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"

run=build/release/run
mkdir -p "$run"
gen=build/release/tools/makedata
if [ -x "$gen" ]; then
  if [ ! -f "$run/data/.stamp" ] || [ "$gen" -nt "$run/data/.stamp" ]; then
    echo "Generating the placeholder data set..."
    "$gen" "$run/data"
    touch "$run/data/.stamp"
  fi
fi
cd "$run"
if [ "${1:-}" = config ]; then
  exec ../config/config
fi
exec ../harumonaria
