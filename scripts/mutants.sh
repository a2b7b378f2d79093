#!/usr/bin/env bash
# Tries one-line changes of the game's rules, one at a time, and says which
# of them a test program notices.  Each change is applied to a copy-kept
# source file, the named test program is rebuilt and run (in shards, side by
# side, stopping at the first failure), and the file is put back byte for
# byte, whatever happens.
#
# Usage: scripts/mutants.sh LIST [build folder] [shards]
#   build folder: an already configured build (default build/test)
#   shards: test processes run side by side (default: the processor count)
# HM_BUILD_JOBS sets the build's parallel jobs (default: the processor count).
# HM_SHARD_SECONDS bounds each shard's run (default 900): a change that makes
# a test hang is caught when its shard runs out of time.
# LIST: one change a line, fields separated by " | ":
#   program | file | text as it stands | text it becomes | what a player would see
# The text as it stands must occur exactly once in the file; a text may hold
# "|" (as in "||") but not " | " with spaces, which separates the fields.
# Blank lines and lines starting with # are skipped.  Prints one line a change:
#   caught | survived | unbuilt (the change does not compile) | unfound
# and a count at the end; exits 1 when any change survived.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
list=${1:?usage: scripts/mutants.sh LIST [build folder] [shards]}
build=${2:-"$root/build/test"}
shards=${3:-$(nproc)}
jobs=${HM_BUILD_JOBS:-$(nproc)}
limit=${HM_SHARD_SECONDS:-900}
cd "$root"
# The shards run from the test program's own folder: the build folder is
# made absolute first, or a relative one would name no program there.
build=$(cd "$build" && pwd) || { echo "no build folder $2" >&2; exit 2; }

backup=""
file=""
# The file is put back with a fresh time, so that the next build compiles
# it again instead of keeping the changed object.
restore() {
  if [[ -n $backup && -f $backup ]]; then
    cp "$backup" "$file"
    touch "$file"
    rm -f "$backup"
  fi
  backup=""
}
trap 'restore; exit 130' INT TERM
trap restore EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# run_shards PROGRAM: 0 when every shard passes, 1 when any fails.
run_shards() {
  local exe=$1 pids=() i failed=0 dir
  dir=$(mktemp -d)
  # The shards keep their temporary folders in this run's own, so that what a
  # stopped shard leaves behind goes with it.
  mkdir "$dir/tmp"
  for ((i = 0; i < shards; i++)); do
    # Each shard leads a process group of its own, so that stopping it stops
    # the children its tests forked too.
    (cd "$(dirname "$exe")" && TMPDIR="$dir/tmp" GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
       exec setsid timeout -k 10 "$limit" "$exe" --gtest_brief=1 --gtest_fail_fast >"$dir/$i.log" 2>&1) &
    pids+=($!)
  done
  # The first shard that fails decides; the rest are stopped.
  local left=${#pids[@]}
  while ((left > 0)); do
    wait -n "${pids[@]}" 2>/dev/null
    local rc=$?
    left=$((left - 1))
    if ((rc != 0 && rc != 127)); then
      failed=1
      for p in "${pids[@]}"; do kill -TERM -- -"$p" 2>/dev/null; done
      break
    fi
  done
  wait 2>/dev/null
  if ((failed)); then
    grep -h -m3 -E '^\[  FAILED  \]|Failure$' "$dir"/*.log 2>/dev/null | head -3 | sed 's/^/      /'
  fi
  rm -rf "$dir"
  return $failed
}

declare -A counts=([caught]=0 [survived]=0 [unbuilt]=0 [unfound]=0)
declare -A built=()
while IFS= read -r line || [[ -n $line ]]; do
  [[ -z ${line//[[:space:]]/} || $line =~ ^[[:space:]]*# ]] && continue
  # Split on " | " alone, so that code such as "a || b" stays whole.
  IFS=$'\x1f' read -r program file old new what <<<"${line// | /$'\x1f'}"
  trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }
  program=$(trim "$program"); file=$(trim "$file"); old=$(trim "$old"); new=$(trim "$new"); what=$(trim "$what")
  n=$(grep -cF -- "$old" "$file" 2>/dev/null || true)
  if [[ $n != 1 ]]; then
    echo "unfound   $file: \"$old\" occurs ${n:-0} times  ($what)"
    counts[unfound]=$((counts[unfound] + 1))
    continue
  fi
  backup=$(mktemp)
  cp -p "$file" "$backup"
  OLD="$old" NEW="$new" perl -0pi -e 's/\Q$ENV{OLD}\E/$ENV{NEW}/' "$file"
  if ! cmake --build "$build" --target "$program" -j"$jobs" >/dev/null 2>&1 ||
     [[ ! -x $build/tests/$program ]]; then
    result=unbuilt
  elif run_shards "$build/tests/$program"; then
    result=survived
  else
    result=caught
  fi
  restore
  built[$program]=1
  counts[$result]=$((counts[$result] + 1))
  printf '%-9s %s: %s  (%s)\n' "$result" "$file" "$new" "$what"
done <"$list"
# Leave the build as the sources are: every program built with a change is
# built again, as another program may share the changed file's objects.
for program in "${!built[@]}"; do
  cmake --build "$build" --target "$program" -j"$jobs" >/dev/null 2>&1 || true
done
echo "caught ${counts[caught]}, survived ${counts[survived]}, unbuilt ${counts[unbuilt]}, unfound ${counts[unfound]}"
((counts[survived] == 0))
