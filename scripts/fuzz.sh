#!/bin/sh
# Runs every fuzz target of build/fuzz for SECONDS each (default 20), or only those named, each
# from its seed corpus in fuzz/corpus/NAME. What a run learns goes into build/fuzz/corpus/NAME,
# never into the repository; a crashing input lands in build/fuzz/crashes/. Prints one line per
# target with the number of inputs it ran, and fails when any target found a crash.
#
# Each target runs for its SECONDS whatever the machine, so targets run side by side where there
# are cores to spare (FUZZ_JOBS at a time; by default a quarter of the processors, at least one):
# the stage takes a fraction of its serial time there, and on a small machine runs one by one.
cd "$(dirname "$0")/.." || exit 1
seconds="${1:-20}"
[ $# -gt 0 ] && shift
dir=build/fuzz
mkdir -p "$dir/crashes"
jobs="${FUZZ_JOBS:-$(( $(nproc 2>/dev/null || echo 1) / 4 ))}"
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
status=0
passed=0
failed=0

# Runs one target; its exit status goes into its .rc file beside its log.
run_target() {
  f=$1
  name=$(basename "$f")
  work="$dir/corpus/$name"
  mkdir -p "$work"
  seeds=""
  [ -d "fuzz/corpus/$name" ] && seeds="fuzz/corpus/$name"
  # -timeout: one input running past it is a finding (a hang), as is one using more than the
  # memory limit; both are kept as crashes.
  "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/crashes/$name-" "$work" $seeds >"$dir/$name.log" 2>&1
  echo $? >"$dir/$name.rc"
}

targets=""
for f in "$dir"/fuzzers/*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  if [ $# -gt 0 ]; then
    case " $* " in *" $name "*) ;; *) continue ;; esac
  fi
  targets="$targets $f"
done

# In batches of $jobs, each batch waited for before the next starts.
n=0
for f in $targets; do
  rm -f "$dir/$(basename "$f").rc"
  run_target "$f" &
  n=$((n + 1))
  if [ $n -ge "$jobs" ]; then
    wait
    n=0
  fi
done
wait

# The results in the targets' order.
for f in $targets; do
  name=$(basename "$f")
  log="$dir/$name.log"
  rc=$(cat "$dir/$name.rc" 2>/dev/null || echo 1)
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
