#!/usr/bin/env bash
# Fresh machine to a full test run: packages, the logic suites under AddressSanitizer and UBSan,
# every fuzz target for a bounded time, the whole build with warnings as errors and every test,
# every benchmark briefly (bench/brief.sh), then the input tests and benchmarks in a virtual
# machine and the input broker under logind there; the build and every test again on Debian 13
# in a root of its own, with GNOME Shell, KWin, sway and labwc; and the Debian 12 and Debian 13
# packages, each built from a fresh clone and tried in a clean root of its release.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/deps.sh

echo "== Sanitizers: model, preferences, link, run-time, engine and tools suites"
cmake --preset asan >/dev/null
cmake --build --preset asan --target model_tests prefs_tests link_tests runtime_tests engine_tests \
  tools_tests
ctest --preset asan -R '^(model|prefs|link|runtime|engine|tools)_'

echo "== Fuzzing"
bash scripts/fuzz.sh "${VOSTREL_FUZZ_SECONDS:-30}"

echo "== Everything, warnings as errors"
cmake --workflow --preset ci

echo "== Every benchmark, briefly, held to its own checks"
bash bench/brief.sh build/ci

echo "== Input devices in a virtual machine"
bash scripts/vm-test.sh --bench build/ci

echo "== The input broker under logind, in a virtual machine with a seat session"
bash tests/broker/vm/logind_test.sh build/ci

echo "== Debian 13: everything, warnings as errors, with GNOME Shell, KWin, sway and labwc"
bash scripts/trixie.sh

echo "== Debian 12 package: built from a fresh clone, installed, started, upgraded and removed"
bash tests/package/install_test.sh bookworm

echo "== Debian 13 package: built from a fresh clone, installed, started, upgraded and removed"
bash tests/package/install_test.sh trixie
