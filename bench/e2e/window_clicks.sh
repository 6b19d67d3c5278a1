#!/usr/bin/env bash
# CPU time the program spends per click while its window is open, on the Mouse page and on the
# General page (the floor, without the drawn mouse): the real program and engine under Xvfb and
# openbox, 300 side-button clicks at a person's pace (VOSTREL_CLICKS changes the count), less
# the same time idle.
# Usage: bench/e2e/window_clicks.sh [build folder, default build/default] [another build's Vostrel]
# With a second argument the other build is measured the same way in the same run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${1:-build/default}
if [ -n "${2:-}" ]; then export VOSTREL_BEFORE_PROGRAM="$2"; fi
exec "$build/tests/ui/ui_program_tests" --gtest_also_run_disabled_tests \
  --gtest_filter='ProgramTest.DISABLED_CpuPerClickWithTheWindowOpen'
