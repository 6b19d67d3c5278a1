#!/usr/bin/env bash
# Builds every libFuzzer target with clang (ASan + UBSan) and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
while IFS='=' read -r name binary source; do
  [ -n "$name" ] || continue
  corpus="$work/$name"
  mkdir -p "$corpus"
  # A committed seed corpus sits beside the target's source, when there is one.
  seeds=()
  [ -d "$source/corpus/$name" ] && seeds=("$source/corpus/$name")
  [ -d "$source/corpus" ] && [ ${#seeds[@]} -eq 0 ] && seeds=("$source/corpus")
  options=()
  for dict in "$source"/*.dict; do [ -f "$dict" ] && options+=("-dict=$dict") && break; done
  echo "fuzz: $name for ${seconds}s"
  if ! "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" "${options[@]}" \
      "$corpus" "${seeds[@]}" >"$work/$name.log" 2>&1; then
    echo "fuzz: $name FAILED"
    tail -n 60 "$work/$name.log"
    status=1
  else
    grep -E '^(stat::number_of_executed_units|Done )' "$work/$name.log" || true
  fi
done < build/fuzz/fuzz-targets.txt
exit $status
