#!/bin/sh
# Renders the eight screens of both builds with -shots on a virtual display: the Linux executable
# into build/shots/linux and the Windows .exe (under Wine) into build/shots/windows. The pointer is
# parked in the display's corner first, so that no button shows its hover colour; -noreset keeps
# it there (Xvfb otherwise resets, pointer included, when its last client leaves).
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)
status=0
for b in linux windows; do
  out="$root/build/shots/$b"
  rm -rf "$out"
  if [ "$b" = linux ]; then
    run="build/linux/recomp-installer -shots '$out'"
  else
    # Wine sees the host's root as drive Z:.
    win=$(printf 'Z:%s' "$out" | tr / '\\\\')
    run="./scripts/wine-run build/windows/recomp-installer.exe -shots '$win'"
  fi
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh -c "xdotool mousemove 0 0; $run" || status=1
  n=$(ls "$out"/screen-*.png 2>/dev/null | wc -l)
  echo "$b: $n screens in $out"
  [ "$n" -eq 8 ] || status=1
done
# The README shows the screens of the Windows build, the one players get.
if [ $status -eq 0 ]; then
  mkdir -p docs/screens
  cp build/shots/windows/screen-*.png docs/screens/
  echo "README screens updated in docs/screens"
fi
exit $status
