#!/bin/sh
# Runs the test suites of both builds (or the one named): Linux natively, Windows under Wine, both
# with a virtual display for the window tests. Prints each runner's summary and a total line.
cd "$(dirname "$0")/.." || exit 1
which="${1:-linux windows}"
status=0
passed=0
failed=0
skipped=0
for b in $which; do
  dir=build/$b
  echo "== $b tests"
  rm -rf "$dir/results"
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j 2 || status=1
  # gtest's own counts, read from its XML reports.
  for x in "$dir"/results/*.xml; do
    [ -f "$x" ] || continue
    t=$(sed -n 's/.*<testsuites tests="\([0-9]*\)" failures="\([0-9]*\)" disabled="[0-9]*" errors="[0-9]*".*/\1 \2/p' "$x" | head -1)
    s=$(grep -c '<skipped' "$x")
    set -- $t
    n=${1:-0}; f=${2:-0}
    echo "$b $(basename "$x" .xml): $n tests, $f failed, $s skipped"
    passed=$((passed + n - f - s)); failed=$((failed + f)); skipped=$((skipped + s))
  done
done
echo "total: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] || status=1
exit $status
