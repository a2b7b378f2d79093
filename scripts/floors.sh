#!/usr/bin/env bash
# The game's folders are floors, each built on the ones below it: a file
# includes only its own floor's headers and those of the floors under it,
# never one of a floor built on it.  Lowest first:
#   platform/    the layer over the machine
#   foundation/  the shell: window, devices, sounds, packs, scene manager
#   match/ chara/  the match play and the players in it, one floor: the player
#                manager runs the behaviours and computer players, which act
#                through the player records, the attack list and the stage
#   roster/      the thirty characters' own classes, and the table of them
#   frontend/    the scenes around the matches
#   config/      the settings tool, which takes the key names from frontend/
#   program/     the programs' wiring, on top of every floor: the game's
#                entry, start-up, single instances and scene table on every
#                floor up to frontend/; program/config/, the settings
#                program's entry, on config/ too
# No floor includes the programs' wiring, the tools, the tests or the
# benchmarks; those may include anything.
#
# Usage: scripts/floors.sh [source folder]  (default: this script's project)
# Prints "file:line: includes path (floor above)" for each include that looks
# up, and fails when there is any.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# The floor of a file or of an included path into $floor; the higher, the
# later built.
floor_of() {
  case $1 in
    platform/*) floor=0 ;;
    foundation/*) floor=1 ;;
    match/* | chara/*) floor=2 ;;
    roster/*) floor=3 ;;
    frontend/*) floor=4 ;;
    config/*) floor=6 ;;
    program/*) floor=8 ;;
    tools/* | tests/* | bench/*) floor=9 ;;
    *) floor=-1 ;;  # the standard library and system headers
  esac
}

# The highest floor a file may include into $reach.
reach_of() {
  case $1 in
    program/config/*) reach=6 ;;
    program/*) reach=4 ;;
    *) floor_of "$1"; reach=$floor ;;
  esac
}

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
found=0
while IFS=: read -r file line text; do
  [[ $text =~ $include ]] || continue
  path=${BASH_REMATCH[1]}
  reach_of "$file"
  floor_of "$path"
  if ((floor > reach)); then
    echo "$file:$line: includes $path (a floor above)"
    found=1
  fi
done < <(grep -rnE --include='*.h' --include='*.cpp' "$include" platform foundation match chara roster frontend config program |
         sort -t: -k1,1 -k2,2n)

if ((found)); then
  echo "A lower floor includes a higher one: see scripts/floors.sh for the floors." >&2
  exit 1
fi
