#!/usr/bin/env bash
# Latency the engine adds under Xvfb and openbox, three measurements with a check each: an
# unmapped press passed on (2,000 presses back to back, without the engine and through it); a
# mapped press to its action's first key (300 presses 150 ms apart, as a person clicks, for a
# recorded shortcut and a preset); and the 100 ms pacing between the chords of mapped presses
# that come back to back. Prints p50 and p99; ends non-zero when a check fails.
# Usage: bench/e2e/latency.sh [build folder, default build/default] [--brief]
# --brief: a few presses of each (about 20 s), to see that the checks hold.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${1:-build/default}
if [ "${2:-}" = --brief ]; then
  export VOSTREL_LATENCY_PRESSES=${VOSTREL_LATENCY_PRESSES:-300}
  export VOSTREL_LATENCY_MAPPED=${VOSTREL_LATENCY_MAPPED:-30}
fi
exec "$build/tests/e2e/TestHost.app/Contents/MacOS/TestHost" --gtest_also_run_disabled_tests \
  --gtest_filter='EngineTest.DISABLED_LatencyOfTheTap'
