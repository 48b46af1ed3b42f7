#!/usr/bin/env bash
# A short fuzzing pass for CI: builds every fuzz target and runs each for about 20 seconds.
set -euo pipefail
exec "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/fuzz/run" "${FUZZ_SMOKE_SECONDS:-20}"
