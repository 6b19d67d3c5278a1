#!/usr/bin/env bash
# The engine's CPU time per unmapped press on X11, nothing reported: 1,000 presses 20 ms apart
# under Xvfb and openbox, less as long idle, from /proc, with nothing mapped (fails above
# 20 us) and then with a side button mapped. VOSTREL_UNMAPPED_PRESSES changes the count.
# Usage: bench/e2e/unmapped_cpu.sh [build folder, default build/default]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${1:-build/default}
exec "$build/tests/e2e/TestHost.app/Contents/MacOS/TestHost" --gtest_also_run_disabled_tests \
  --gtest_filter='EngineTest.DISABLED_CpuPerUnmappedPress'
