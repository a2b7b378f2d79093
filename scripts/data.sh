#!/usr/bin/env bash
# The data step of play.sh.  Sourced by play.sh (and by the test of this step).

# hm_prepare_data <generator> <data folder>: makes the placeholder data set
# with the generator when the folder is missing, and again when the folder
# holds this step's stamp (.stamp) and the generator is newer.  A folder or
# link without the stamp is the player's own data and is never written to.
hm_prepare_data() {
  local gen=$1 data=$2
  if [ -e "$data" ] || [ -L "$data" ]; then
    if [ ! -f "$data/.stamp" ]; then
      echo "Playing on the data in $data (not made by play.sh, left as it is)."
      return 0
    fi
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
