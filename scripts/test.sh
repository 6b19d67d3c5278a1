#!/usr/bin/env bash
# Fresh machine to a full test run: packages, the logic suites under AddressSanitizer and UBSan,
# every fuzz target for a bounded time, the whole build with warnings as errors and every test,
# every benchmark briefly (bench/brief.sh), then the input tests and benchmarks in a virtual
# machine, and the Debian package built from a fresh clone and tried in a clean Debian root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/deps.sh

echo "== Sanitizers: model, link, engine and tools suites"
cmake --preset asan >/dev/null
cmake --build --preset asan --target model_tests link_tests engine_tests tools_tests
ctest --preset asan -R '^(model|link|engine|tools)_'

echo "== Fuzzing"
bash scripts/fuzz.sh "${VOSTREL_FUZZ_SECONDS:-30}"

echo "== Everything, warnings as errors"
cmake --workflow --preset ci

echo "== Every benchmark, briefly, held to its own checks"
bash bench/brief.sh build/ci

echo "== Input devices in a virtual machine"
bash scripts/vm-test.sh --bench build/ci

echo "== Debian package: built from a fresh clone, installed, started, upgraded and removed"
bash tests/package/install_test.sh
