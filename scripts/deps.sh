#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, when
# any is missing.  Sourced by play.sh and test.sh.
hm_packages=(build-essential cmake pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev
             fonts-ipafont-gothic libgtest-dev libgmock-dev googletest libbenchmark-dev
             libosmesa6-dev xvfb)
# test.sh's alone: the second compiler the project must build with, a window manager for the
# full-screen tests, and a Japanese font without Latin letters for the tests of the fonts that
# stand in for the stock one.
hm_test_packages=(clang openbox fonts-droid-fallback)

# hm_install_deps [more packages...]: hm_packages and any others named.
hm_install_deps() {
  local missing=()
  for p in "${hm_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
