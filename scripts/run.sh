#!/bin/sh
# What `make run` opens, once the run build (build/run) is made: with GAME=sample (the default) an
# installer built from the sample manifest, run by scripts/sample.py against a code host on this
# computer with a sample game; with GAME=default this repository's own installer as it ships
# (game/launcher.json: the real code host, the player's own state and build folder). Without a
# display it renders the installer's screens with -shots on a virtual one instead.
cd "$(dirname "$0")/.." || exit 1
game="${1:-sample}"
case "$game" in
  sample) exe=build/run/sample-installer ;;
  default) exe=build/run/recomp-installer ;;
  *) echo "make run: GAME is sample (the default) or default, not \"$game\"" >&2; exit 2 ;;
esac
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
  if [ "$game" = sample ]; then
    exec python3 scripts/sample.py "$exe"
  fi
  exec "$exe"
fi
out="$(pwd)/build/run/shots-$game"
echo "no display: rendering the screens of the $game installer with -shots"
rm -rf "$out"
xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" -shots "$out" || exit 1
echo "screens written to $out:"
ls "$out"
