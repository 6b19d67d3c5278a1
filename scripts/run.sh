#!/usr/bin/env bash
# Fresh machine to running Vostrel: packages, build of the two programs, start from the build
# tree.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# A Wayland session needs no DISPLAY: Qt draws through the compositor there.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "Vostrel needs a graphical session (X11 or Wayland), and neither DISPLAY nor" \
    "WAYLAND_DISPLAY is set: run this inside one." >&2
  exit 1
fi
bash scripts/deps.sh
cmake --preset default
# Only the programs: the tests, benchmarks and fuzzers are built by scripts/test.sh.
cmake --build --preset default --target vostrel_main vostrel_mouse
exec build/default/Vostrel.app/Contents/MacOS/Vostrel "$@"
