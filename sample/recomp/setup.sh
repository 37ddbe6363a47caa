#!/bin/sh
# The sample recomp's setup, run by the installer in the build folder: it reports its steps as a
# real one does ("[step/steps] text" lines, a progress line redrawn with carriage returns, a
# "Setup stopped:" line when it cannot go on) and writes a launcher, but builds nothing and only
# reads the game folder.
game=""
while [ $# -gt 0 ]; do
  case "$1" in
    --game) game="$2"; shift 2 ;;
    *) shift ;;
  esac
done

echo "[1/4] Checking the game in $game"
if [ ! -f "$game/QUILLON.DAT" ] && [ ! -f "$game/quillon.dat" ]; then
  echo "Setup stopped: QUILLON.DAT is not in $game"
  exit 2
fi
sleep 1
echo "[2/4] Reading the game's data"
for pak in "$game"/*.PAK "$game"/*.pak; do
  [ -f "$pak" ] && echo "  $(basename "$pak")"
done
for p in 10 25 40 55 70 85 100; do
  printf '  %s%%\r' "$p"
  sleep 0.3
done
echo
echo "[3/4] Building the recomp"
for unit in main render audio input save; do
  echo "  compiling $unit.c"
  sleep 0.5
done
echo "[4/4] Writing the launcher"
cat > "Quillon (recomp).sh" <<'LAUNCHER'
#!/bin/sh
# The sample's launcher: where a real recomp would start the game.
echo "Quillon (sample) is running. A real recomp would start the game here."
text="Quillon (sample) is running.

A real recomp would start the game here.
Everything make run started ends with the installer's window."
if command -v zenity >/dev/null 2>&1; then
  exec zenity --info --title "Quillon (sample)" --text "$text"
elif command -v kdialog >/dev/null 2>&1; then
  exec kdialog --title "Quillon (sample)" --msgbox "$text"
fi
LAUNCHER
chmod +x "Quillon (recomp).sh"
echo "Done: the recomp is in $(pwd)."
