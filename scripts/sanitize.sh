#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer in a build directory of its own
# and runs the full test suite under them. Any sanitizer report fails the test that produced it.
# Usage: scripts/sanitize.sh [extra ctest arguments]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMS_ASAN_BUILD_DIR:-$root/build-asan}
jobs=$(nproc 2>/dev/null || echo 2)

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMS_HARDENING=OFF \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" -DVELMS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"

# Only Qt's own platform plugins and the libraries they load are suppressed (scripts/lsan.supp).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The pop-up placement test and the screen-fit runs are left out here: their own processes draw on a real X server
# through the system's X libraries (keyboard maps, input methods), whose allocations and string reads the
# sanitizers would report as ours.
# It runs in the ordinary suite; the program on a real X server is checked here by the exit test's display row.
ctest --test-dir "$build" --output-on-failure -j"$jobs" -E '^(tst_ComboPopups|tst_ScreenFit_.*)$' "$@"
