#!/usr/bin/env bash
# A short fuzzing pass for CI: builds every fuzz target with clang and runs each for about 15
# seconds (FUZZ_SMOKE_SECONDS) over its seeds and the files of the generated scene pack.
# Exits non-zero when clang is missing, a target does not build, or any target finds a problem
# (its crashing input is kept under build-fuzz/artifacts/<name>/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for tool in clang clang++ ninja cmake; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "fuzz-smoke: $tool is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done
# libFuzzer's runtime comes with clang; without it no target links.
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>"$probe/err"; then
  echo "fuzz-smoke: clang cannot link a libFuzzer target:" >&2
  cat "$probe/err" >&2
  exit 1
fi
exec "$root/fuzz/run" "${FUZZ_SMOKE_SECONDS:-15}"
