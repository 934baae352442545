#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
# Warnings are errors here, as in CI.
CMAKE_EXTRA="-DTAMINEL_WERROR=ON ${CMAKE_EXTRA:-}" scripts/setup.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
