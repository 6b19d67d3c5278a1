#!/usr/bin/env bash
# Every benchmark once, briefly, so that one failing its own check is seen: the Google
# Benchmark programs (a benchmark that skips with an error fails), the engine's latency and its
# CPU per unmapped press, the program's CPU per click with its window open, and its start-up.
# The figures are not worth keeping at these counts; run each benchmark on its own for them. The benchmarks that need
# input devices run in the virtual machine (scripts/vm-test.sh --bench).
# Usage: bench/brief.sh [build folder, default build/default]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/default}
failed=()
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for program in "$build"/bench/{store,model,link,engine,evdev}/*_bench; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "== $name"
  # A skipped benchmark still ends with status 0: its error is in the report.
  if ! "$program" --benchmark_min_time=0.01 --benchmark_out="$out/$name.json" \
      --benchmark_out_format=json >"$out/$name.txt" 2>&1 ||
     grep -q '"error_occurred": true' "$out/$name.json"; then
    cat "$out/$name.txt"
    failed+=("$name")
  fi
done

# A benchmark's CPU time a run, in nanoseconds, from its program's report, against a goal; a
# program not built is passed over, as above.
goal() {
  local program=$1 benchmark=$2 limit=$3
  [ -f "$out/$program.json" ] || return 0
  echo "== $benchmark under $limit ns"
  local ns
  ns=$(awk -v name="\"$benchmark\"," '
    $1 == "\"name\":" { here = ($2 == name) }
    here && $1 == "\"cpu_time\":" { sub(",", "", $2); print $2; exit }' "$out/$program.json")
  if [ -n "$ns" ] && awk -v t="$ns" -v l="$limit" 'BEGIN { exit !(t < l) }'; then
    awk -v t="$ns" 'BEGIN { printf "%.1f ns\n", t }'
  else
    echo "$benchmark took ${ns:-no figure} ns, the goal is under $limit ns" >&2
    failed+=("$benchmark")
  fi
}
# A motion frame of a held button with drags costs the tap thread under 200 ns.
goal engine_bench motionOfHeldButtonWithDrags 200
goal engine_bench motionOfDrag 200
goal engine_bench motionWhileDetecting 200

run() {
  local name=$1
  shift
  echo "== $name"
  if ! "$@" >"$out/$name.txt" 2>&1; then
    cat "$out/$name.txt"
    failed+=("$name")
  else
    grep -v -E '^(\[|Note:|$)' "$out/$name.txt" || true
  fi
}
run latency bash bench/e2e/latency.sh "$build" --brief
run unmapped_cpu env VOSTREL_UNMAPPED_PRESSES=${VOSTREL_UNMAPPED_PRESSES:-100} \
  bash bench/e2e/unmapped_cpu.sh "$build"
run window_clicks env VOSTREL_CLICKS=${VOSTREL_CLICKS:-20} bash bench/e2e/window_clicks.sh "$build"
run startup env VOSTREL_STARTUP_LAUNCHES=${VOSTREL_STARTUP_LAUNCHES:-2} \
  bash bench/ui/startup.sh "$build"

if [ ${#failed[@]} -gt 0 ]; then
  echo "Benchmarks that failed their own checks: ${failed[*]}" >&2
  exit 1
fi
echo "Every benchmark held its checks."
