#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build: first over its committed seeds
# (fuzz/corpus/<target>/), then for a fixed time more, several targets at a
# time. Stops at the first finding and prints what reproduces it.
#
#   fuzz/run_targets.sh <fuzz build dir> <seconds per target> [jobs]
#
# With 0 seconds only the seeds run. Inputs a run discovers go to
# <build>/campaign/<target>/corpus, never into the committed seeds; findings
# (crash-*, leak-*, timeout-*, oom-*) go to <build>/campaign/<target>/.
set -uo pipefail
set -m  # every target runs in its own process group, so a stop ends all of it

build=${1:?usage: run_targets.sh <fuzz build dir> <seconds per target> [jobs]}
seconds=${2:?seconds per target}
jobs=${3:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$build/campaign
# An input that takes longer than this under the sanitizers counts as a hang.
per_input_timeout=${FUZZ_INPUT_TIMEOUT:-25}
# A little below what a 2-core machine leaves to each of its fuzzers.
rss_limit_mb=${FUZZ_RSS_LIMIT_MB:-2048}

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

targets=()
for bin in "$build"/fuzz/*_fuzz; do
  [ -x "$bin" ] && targets+=("$(basename "$bin" _fuzz)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 2
fi

# Runs one target; its exit status is libFuzzer's (non-zero: a finding).
run_target() {
  local name=$1
  local bin=$build/fuzz/${name}_fuzz
  local dir=$work/$name
  local seeds=$root/fuzz/corpus/$name
  mkdir -p "$dir/corpus" "$seeds"
  rm -f "$dir/seeds.log" "$dir/fuzz.log"
  touch "$dir/started"
  local flags=(-timeout="$per_input_timeout" -rss_limit_mb="$rss_limit_mb"
               -artifact_prefix="$dir/" -print_final_stats=1)
  "$bin" "${flags[@]}" -runs=0 "$dir/corpus" "$seeds" >"$dir/seeds.log" 2>&1 || return 1
  [ "$seconds" -gt 0 ] || return 0
  "$bin" "${flags[@]}" -max_total_time="$seconds" "$dir/corpus" "$seeds" >"$dir/fuzz.log" 2>&1
}

# One line per finished target: seeds run, executions, inputs found.
summary() {
  local name=$1 dir=$work/$1
  local seeds runs found
  seeds=$(find "$root/fuzz/corpus/$name" -type f | wc -l)
  runs=$(sed -n 's/^stat::number_of_executed_units: //p' "$dir/fuzz.log" 2>/dev/null | tail -1)
  found=$(find "$dir/corpus" -type f | wc -l)
  printf '  %-18s %5d seeds  %10s executions  %5d inputs kept\n' "$name" "$seeds" "${runs:-0}" "$found"
}

# Everything needed to reproduce a finding on another machine.
report() {
  local name=$1 dir=$work/$1
  local log=$dir/fuzz.log
  [ -s "$log" ] || log=$dir/seeds.log
  echo
  echo "=== fuzz finding in target '$name' ==="
  tail -n 80 "$log"
  local found=0
  # Only this run's inputs: earlier campaigns may have left theirs.
  for artifact in $(find "$dir" -maxdepth 1 -type f -newer "$dir/started" \
                      \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \)); do
    found=1
    echo
    echo "--- input: $artifact ($(stat -c %s "$artifact") bytes), base64:"
    base64 -w 76 "$artifact"
    echo "--- to reproduce, save the input (base64 -d) and run:"
    echo "    make fuzz-build && $build/fuzz/${name}_fuzz <input>"
    echo "--- once fixed, keep it as a seed: cp <input> fuzz/corpus/$name/"
  done
  [ $found -eq 1 ] || echo "--- (no input was written; see the log above)"
}

declare -A running=()  # pid -> target
failed=""
stop_all() {
  for pid in "${!running[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  for pid in "${!running[@]}"; do wait "$pid" 2>/dev/null; done
  running=()
}
trap 'stop_all; exit 130' INT TERM

echo "fuzzing ${#targets[@]} targets: seeds, then ${seconds}s each, $jobs at a time"
next=0
while [ -z "$failed" ] && { [ $next -lt ${#targets[@]} ] || [ ${#running[@]} -gt 0 ]; }; do
  while [ -z "$failed" ] && [ $next -lt ${#targets[@]} ] && [ ${#running[@]} -lt "$jobs" ]; do
    name=${targets[$next]}
    next=$((next + 1))
    run_target "$name" &
    running[$!]=$name
  done
  finished=""
  wait -n -p finished "${!running[@]}"
  status=$?
  [ -n "$finished" ] || continue
  name=${running[$finished]}
  unset "running[$finished]"
  if [ $status -ne 0 ]; then
    failed=$name
  else
    summary "$name"
  fi
done

if [ -n "$failed" ]; then
  stop_all
  report "$failed"
  exit 1
fi
echo "fuzzing found nothing"
