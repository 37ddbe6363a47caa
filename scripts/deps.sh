#!/bin/sh
# Installs the Debian packages that building and testing need, when any is missing (with sudo
# when not root). Safe to run again: it does nothing when everything is there. With the argument
# "run" it installs what running the installer on this desktop needs as well: zenity, the folder
# dialog behind "Choose folder…" (kdialog serves too where KDE has it). fonts-wqy-microhei is the
# system CJK font that the tests of the font fallback draw with (the Windows test puts a copy into
# the Wine prefix's fonts folder).
set -e
packages="cmake make g++ pkg-config python3 git
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  libsdl2-dev libcurl4-openssl-dev zlib1g-dev nlohmann-json3-dev libstb-dev libfontconfig-dev
  fonts-inter fonts-jetbrains-mono fonttools python3-fonttools fonts-wqy-microhei
  googletest libgtest-dev libgmock-dev libbenchmark-dev libre2-dev
  clang libclang-rt-14-dev ccache
  wine wine64 xvfb xauth xdotool x11-utils libx11-dev imagemagick desktop-file-utils unzip zip openssl
  locales"
if [ "$1" = run ] && ! command -v zenity >/dev/null && ! command -v kdialog >/dev/null; then
  packages="$packages zenity"
fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q $missing
