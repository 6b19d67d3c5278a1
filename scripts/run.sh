#!/usr/bin/env bash
# Fresh machine to running Vostrel: packages, build of the two programs, start from the build
# tree.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [[ -z "${DISPLAY:-}" ]]; then
  echo "Vostrel needs a graphical X11 session, and DISPLAY is not set: run this inside one." >&2
  exit 1
fi
bash scripts/deps.sh
cmake --preset default
# Only the programs: the tests, benchmarks and fuzzers are built by scripts/test.sh.
cmake --build --preset default --target vostrel_main vostrel_mouse
exec build/default/Vostrel.app/Contents/MacOS/Vostrel "$@"
