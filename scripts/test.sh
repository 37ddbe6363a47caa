#!/bin/sh
# Runs the test suites of the builds named (default: all): Linux natively, Windows under Wine,
# the Linux suites again under AddressSanitizer+UndefinedBehaviorSanitizer ("asan") and under
# ThreadSanitizer ("tsan"), each leaving out only what tests/CMakeLists.txt names, all with a
# virtual display for the window tests; then the fuzz targets briefly ("fuzz"). Prints each
# runner's summary and a total line.
cd "$(dirname "$0")/.." || exit 1
which="${*:-linux windows asan tsan fuzz}"
status=0
passed=0
failed=0
skipped=0
here=$(pwd)
# Sanitizer reports end the process with a failure, so that the test that caused one fails.
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
# The stages alone decide what runs: a filter left in the environment would narrow them unseen.
unset GTEST_FILTER
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/scripts/tsan.supp"
for b in $which; do
  if [ "$b" = fuzz ]; then
    echo "== fuzz targets"
    out=$(./scripts/fuzz.sh "${FUZZ_SECONDS:-20}") || status=1
    echo "$out"
    set -- $(echo "$out" | sed -n 's/^fuzz: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p')
    passed=$((passed + ${1:-0})); failed=$((failed + ${2:-1}))
    continue
  fi
  dir=build/$b
  echo "== $b tests"
  rm -rf "$dir/results"
  # Which tests a stage runs is declared where they are registered (tests/CMakeLists.txt): each
  # binary's entry carries its stage as a label.
  label=plain
  case "$b" in asan | tsan) label=$b ;; esac
  # -noreset: Xvfb otherwise resets each time its last client leaves, and refuses the programs
  # that connect while it does (a window or message box that never shows).
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$dir" -L "^$label\$" --no-tests=error --output-on-failure -j 2 || status=1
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
  # A binary that ended before writing its report (a sanitizer halting it, a crash) is a failure
  # that the counts above cannot show.
  for t in unit-tests integration-tests; do
    [ -f "$dir/results/$t.xml" ] && continue
    echo "$b $t: no report (it ended before writing one)"
    failed=$((failed + 1))
  done
done
echo "total: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] || status=1
exit $status
