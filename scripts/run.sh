#!/usr/bin/env bash
# Fresh machine to running Vostrel: packages, build, start from the build tree.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/deps.sh
cmake --preset default
cmake --build --preset default
exec build/default/Vostrel.app/Contents/MacOS/Vostrel "$@"
