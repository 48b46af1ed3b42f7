#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the tests, then the same tests
# built with AddressSanitizer and UndefinedBehaviorSanitizer plus a leak check of a headless run,
# then a short pass of every fuzz target.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
bash scripts/sanitized-tests.sh
bash scripts/fuzz-smoke.sh
