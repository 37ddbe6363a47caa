#!/bin/sh
# Installs the Debian packages that are missing (with sudo when not root). Safe to run again: it
# does nothing when everything is there.
#   deps.sh      everything building and testing need: both builds, the checking builds, Wine,
#                the virtual display and the tools of the window tests, and fonts-wqy-microhei, the
#                system CJK font that the font fallback's tests draw with (the Windows test puts a
#                copy into the Wine prefix's fonts folder).
#   deps.sh run  only what `make run` needs: the Linux build of the installers and their window,
#                zenity (the folder dialog behind "Choose folder…" and "Change…") when the desktop
#                has no folder dialog (kdialog serves too where KDE has it), and a virtual display
#                when there is no display at all.
set -e
# The Linux build: compiler, CMake, the libraries (yaml-cpp reads Lutris's game files, nettle
# hashes the game's) and the fonts it embeds (cut to size with fonttools, run by python3, which
# also runs make run's sample code host).
build="cmake make g++ pkg-config python3 ccache
  libsdl2-dev libcurl4-openssl-dev zlib1g-dev nlohmann-json3-dev libstb-dev libfontconfig-dev libyaml-cpp-dev
  nettle-dev
  fonts-inter fonts-jetbrains-mono fonttools python3-fonttools"
if [ "$1" = run ]; then
  packages="$build"
  if ! command -v zenity >/dev/null && ! command -v kdialog >/dev/null; then
    packages="$packages zenity"
  fi
  if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
    packages="$packages xvfb xauth"
  fi
else
  packages="$build git
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev libre2-dev
    clang libclang-rt-14-dev fonts-wqy-microhei
    wine wine64 xvfb xauth xdotool x11-utils libx11-dev imagemagick desktop-file-utils unzip zip openssl gdb
    locales"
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
