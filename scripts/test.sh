#!/usr/bin/env bash
# Fresh machine to a full test run: packages, build with warnings as errors, every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/deps.sh
cmake --workflow --preset ci
