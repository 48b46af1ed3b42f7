#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/, runs ctest there, then checks one headless run of 200 frames for leaks.
#
#   scripts/sanitized-tests.sh [CTEST_ARGS...]
#
# Known leaks inside system libraries (Mesa, fontconfig, GLib's type system ...) are listed in
# scripts/sanitizers/lsan.supp; every leak from the program's own code still fails the run.
# The exit status is non-zero when a test fails, a sanitizer reports, or the run leaks.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$root/build-asan}"
supp="$root/scripts/sanitizers"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLORIN_SANITIZE=ON \
  -DQUELLORIN_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# Mesa unloads its drivers before LeakSanitizer reports, which leaves their memory under
# "<unknown module>", past any suppression; a preloaded dlclose that unloads nothing keeps them.
keep_modules="$build/keep_modules.so"
cc -shared -fPIC -O2 -o "$keep_modules" "$supp/keep_modules.c"
export LD_PRELOAD="$keep_modules${LD_PRELOAD:+:$LD_PRELOAD}"
# A sanitizer report ends the process with a failure; the suppressions only cover libraries.
# GCC 12's runtime takes a dynamic TLS block that happens to start 16 bytes into a page for an
# old glibc header and reads the words before it; when it does, LeakSanitizer's tracer crashes
# at exit with "Tracer caught signal 11" and no report. Mesa's drivers use dynamic TLS, so any
# GL test could hit it; intercept_tls_get_addr=0 stops that reading (glibc's own DTV, which is
# heap memory, still keeps those blocks reachable).
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:verify_asan_link_order=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

status=0
# Tests that cannot run under the sanitizers, with the reason, one regular expression a line.
exclude=()
while IFS= read -r line; do
  line="${line%%#*}"
  line="$(echo "$line" | xargs)"
  [ -n "$line" ] && exclude+=("$line")
done < "$supp/excluded-tests.txt"
ctest_args=(--test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 1200)
if [ ${#exclude[@]} -gt 0 ]; then
  ctest_args+=(-E "$(IFS='|'; echo "${exclude[*]}")")
fi
if ! ctest "${ctest_args[@]}" "$@"; then
  echo "sanitized-tests: the test suite failed under the sanitizers" >&2
  status=1
fi

# The leak check of a whole headless run: start-up, 200 frames, shutdown.
log="$build/leak-check.log"
if "$build/quellorin" --headless --frames 200 --size 320x180 --seed 7 >"$log" 2>&1; then
  echo "sanitized-tests: headless run clean: $(grep -m1 '^frames=' "$log" || true)"
else
  echo "sanitized-tests: the headless run under the sanitizers failed or leaked (log $log)" >&2
  tail -n 60 "$log" >&2
  status=1
fi
exit $status
