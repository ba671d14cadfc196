#!/usr/bin/env bash
# Renders every demo's golden image anew into tests/golden/, after a deliberate change to how the
# demos look. One command: scripts/refresh_golden.sh [BUILD_DIR] (default build). Look at the
# images (git diff shows which changed) before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j4 --target kelvaron_tests_golden_gl kelvaron_app
KELVARON_GOLDEN_REFRESH=1 ctest --test-dir "$build" -R '^EveryDemo/GoldenImage\.' -j4 --output-on-failure
du -sh tests/golden
