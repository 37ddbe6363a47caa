#!/bin/sh
# Runs every fuzz target of build/fuzz for SECONDS each (default 20), or only those named, each
# from its seed corpus in fuzz/corpus/NAME. What a run learns goes into build/fuzz/corpus/NAME,
# never into the repository; a crashing input lands in build/fuzz/crashes/. Prints one line per
# target with the number of inputs it ran, and fails when any target found a crash.
cd "$(dirname "$0")/.." || exit 1
seconds="${1:-20}"
[ $# -gt 0 ] && shift
dir=build/fuzz
mkdir -p "$dir/crashes"
status=0
passed=0
failed=0
for f in "$dir"/fuzzers/*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  if [ $# -gt 0 ]; then
    case " $* " in *" $name "*) ;; *) continue ;; esac
  fi
  work="$dir/corpus/$name"
  mkdir -p "$work"
  log="$dir/$name.log"
  seeds=""
  [ -d "fuzz/corpus/$name" ] && seeds="fuzz/corpus/$name"
  # -timeout: one input running past it is a finding (a hang), as is one using more than the
  # memory limit; both are kept as crashes.
  "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/crashes/$name-" "$work" $seeds >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    echo "fuzz $name: ${runs:-0} inputs in ${seconds}s, no crash"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED after ${runs:-?} inputs (exit $rc); its log: $log"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error)" "$log" | head -5
    ls "$dir/crashes/$name-"* 2>/dev/null | head -3
    failed=$((failed + 1))
    status=1
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
