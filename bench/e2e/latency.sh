#!/usr/bin/env bash
# Latency the engine adds: 2,000 injected presses without the engine, replayed through it, and
# kept with their action's first key, side by side under Xvfb and openbox; prints p50 and p99.
# Usage: bench/e2e/latency.sh [build folder, default build/default] [--spaced | --spaced-only]
# --spaced: 300 presses 120 ms apart, as a person clicks, after each of which everything idles,
# then the same back to back; --spaced-only: without the back-to-back half (minutes shorter, as
# its mapped presses wait out the chord pacing), for comparing builds.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${1:-build/default}
if [ "${2:-}" = --spaced ] || [ "${2:-}" = --spaced-only ]; then
  VOSTREL_LATENCY_SPACED_MS=120 "$build/tests/e2e/TestHost.app/Contents/MacOS/TestHost" \
    --gtest_also_run_disabled_tests --gtest_filter='EngineTest.DISABLED_LatencyOfTheTap'
  [ "${2:-}" = --spaced ] || exit 0
fi
exec "$build/tests/e2e/TestHost.app/Contents/MacOS/TestHost" --gtest_also_run_disabled_tests \
  --gtest_filter='EngineTest.DISABLED_LatencyOfTheTap'
