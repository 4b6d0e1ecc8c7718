#!/usr/bin/env bash
# Builds the libFuzzer targets in a build directory of their own (library instrumented as well) and runs each
# for a bounded time, seeded from fuzz/corpus/<target>. Fails on any finding (crash, sanitizer report, leak,
# timeout). Usage: fuzz/run-fuzzers.sh [seconds per target, default 60]
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMS_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

command -v clang++ >/dev/null || {
    echo "clang++ is missing: apt-get install -y clang" >&2
    exit 2
}

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMS_HARDENING=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DVELMS_BUILD_FUZZ=ON -DVELMS_BUILD_TESTS=OFF -DVELMS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target velms_fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

failed=0
summary=()
for bin in "$build"/fuzz-bin/fuzz_*; do
    name=$(basename "$bin")
    work="$build/corpus/$name"
    artifacts="$build/artifacts/$name"
    mkdir -p "$work" "$artifacts"
    log="$build/$name.log"
    # The stateful targets write real files (or a database) per input: a shorter run keeps the whole step
    # within minutes.
    case "$name" in
    fuzz_recorder | fuzz_registry) run=$((seconds < 20 ? seconds : 20)) ;;
    fuzz_watchdogrows | fuzz_recordrows | fuzz_panoramarows | fuzz_sndfile | fuzz_simreceive)
        run=$((seconds < 15 ? seconds : 15)) ;;
    *) run=$seconds ;;
    esac
    # Whole requests with a body are longer than libFuzzer's first inputs; let them grow to a body's bound.
    extra=()
    case "$name" in
    fuzz_apihttp) extra=(-max_len=70000) ;;
    esac
    echo "== $name: $run s"
    if "$bin" -max_total_time="$run" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}" \
        -artifact_prefix="$artifacts/" "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1; then
        result=ok
    else
        result=FINDING
        failed=1
        tail -n 60 "$log" >&2
    fi
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    units=$(ls "$work" | wc -l)
    summary+=("$name: $result, $execs executions, $rate exec/s, corpus $units inputs, artifacts in $artifacts")
done

echo
printf '%s\n' "${summary[@]}"
exit $failed
