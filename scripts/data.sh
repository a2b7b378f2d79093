#!/usr/bin/env bash
# The data step of play.sh.  Sourced by play.sh (and by the test of this step).

# hm_own_data <data folder>: prints the player's own data folder that the
# game reads for <data folder>, or nothing.  The game finds a name as
# Windows does: the entry of that exact name when there is one, else the
# first in byte order whose name equals it in ASCII letters of any case
# ("Data", "DATA").  The exact name holding this step's stamp is the
# placeholder set, no one's own data: an entry of another letter case beside
# it is.
hm_own_data() {
  local data=$1
  if { [ -e "$data" ] || [ -L "$data" ]; } && [ ! -f "$data/.stamp" ]; then
    printf '%s\n' "$data"
    return 0
  fi
  local LC_ALL=C
  local folder name entry
  folder=$(dirname -- "$data")
  name=$(basename -- "$data")
  for entry in "$folder"/*; do
    { [ -e "$entry" ] || [ -L "$entry" ]; } || continue
    local other=${entry##*/}
    if [ "$other" != "$name" ] && [ "${other,,}" = "${name,,}" ]; then
      printf '%s\n' "$entry"
      return 0
    fi
  done
}

# hm_prepare_data <generator> <data folder>: makes the placeholder data set
# with the generator when the folder is missing, and again when the folder
# holds this step's stamp (.stamp) and the generator is newer.  A folder or
# link without the stamp, of that name in any letter case, is the player's
# own data and is never written to; a placeholder set beside it is removed,
# so that the game plays the player's.
hm_prepare_data() {
  local gen=$1 data=$2
  local own
  own=$(hm_own_data "$data")
  if [ -n "$own" ]; then
    if [ "$own" != "$data" ] && { [ -e "$data" ] || [ -L "$data" ]; }; then
      echo "Removing the placeholder data set in $data, so that the game reads $own."
      if [ -L "$data" ]; then rm -f -- "$data"; else rm -rf -- "$data"; fi
    fi
    echo "Playing on the data in $own (not made by play.sh, left as it is)."
    return 0
  fi
  if [ -e "$data" ] || [ -L "$data" ]; then
    [ "$gen" -nt "$data/.stamp" ] || return 0
    echo "Generating the placeholder data set again..."
    "$gen" "$data"
    touch "$data/.stamp"
    return 0
  fi
  # Made beside it and moved into place whole, so a generator that fails
  # part way never leaves an unstamped folder that would pass for own data.
  echo "Generating the placeholder data set..."
  local part
  part=$(mktemp -d "$data.XXXXXX")
  chmod go+rx -- "$part"
  if ! "$gen" "$part"; then
    rm -rf -- "$part"
    return 1
  fi
  touch "$part/.stamp"
  mv -T -- "$part" "$data"
}
