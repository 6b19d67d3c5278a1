#!/usr/bin/env bash
# Launch to tray icon: a returning user's program under Xvfb and openbox with a minimal tray,
# timed to its dock request, its icon's first pixels and its engine's process, then the first
# panel and settings window it shows; median, min and max over several launches.
# Usage: bench/ui/startup.sh [build folder, default build/default] [other Vostrel program]
# With another program (the Vostrel file of another build's application folder), both are
# launched in turns and printed side by side. VOSTREL_STARTUP_LAUNCHES sets the launches (10).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${1:-build/default}
if [ -n "${2:-}" ]; then export VOSTREL_BEFORE_PROGRAM=$2; fi
exec "$build/tests/ui/ui_program_tests" --gtest_also_run_disabled_tests \
  --gtest_filter='ProgramTest.DISABLED_StartUpToTheTrayIcon'
