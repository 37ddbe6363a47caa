#!/bin/sh
# Runs the test suites of the builds named (default: all): Linux natively, Windows under Wine,
# the Linux suites again under AddressSanitizer+UndefinedBehaviorSanitizer ("asan") and the
# build-driver, output and exit tests under ThreadSanitizer ("tsan"), all with a virtual display
# for the window tests; then the fuzz targets briefly ("fuzz"). Prints each runner's summary and
# a total line.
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
  filter=""
  # Under ThreadSanitizer: the tests where threads meet (build driver and output, the pseudo
  # console, downloads and the update check, closing the window, the crash guard, the search for
  # the game and the checks of its folder beside the window, the loader of system fonts).
  [ "$b" = tsan ] && filter="Build*:Out*:Clean*:Proc*:Fetch*:Update*:CheckUpdate*:RealWindow*:Fatal*:Guard*:Tick*:Media*:GameCheck*:Fallback*-Fatal.BrokenManifestShowsMessageBox"
  # Under AddressSanitizer every suite but the two tests that answer an X11 message box by its
  # title (the sanitized builds, ThreadSanitizer's too, leave out both): there, one run in three
  # to four leaves the box unseen (the box appears too late or
  # not at all while the slower processes of the crash tests wind down). Both run in the plain
  # Linux and Windows suites.
  [ "$b" = asan ] && filter="-CrashBox.ShowsBeforeTheEnd:Fatal.BrokenManifestShowsMessageBox"
  GTEST_FILTER="${filter:-*}" xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j 2 || status=1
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
