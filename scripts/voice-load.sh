#!/usr/bin/env bash
# Voice load on the library, too long for CI: 500 concurrent talk paths from the device simulator for 10 minutes
# over a veth pair between two network namespaces, with recording on. Prints the figures (frames sent, recorded,
# lost, files, roll-overs checked, receive buffer, peak memory, CPU) and fails when a frame is lost or a file
# boundary is wrong. Needs root (network namespaces) and about 32 kB of disk per path and second under TMPDIR
# (10 GB for the default run; --dir PARENT puts the recordings elsewhere). The recordings are removed afterwards
# unless --keep is given.
#
#   scripts/voice-load.sh [seconds] [paths] [more bench options, see bench_voice_load --help]
#   e.g. scripts/voice-load.sh 600 500     scripts/voice-load.sh 60 200 --keep
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VELMS_BUILD_DIR:-$ROOT/build}"
SECONDS_ARG="${1:-600}"
PATHS_ARG="${2:-500}"
shift $(( $# > 2 ? 2 : $# ))

BENCH="$BUILD/bench-bin/bench_voice_load"
if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE="${VELMS_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
# Builds only what the run needs (the library, the simulator, the bench); quick when they are up to date.
cmake --build "$BUILD" -j"$(nproc)" --target bench_voice_load velsim >/dev/null

echo "+ $BENCH --seconds $SECONDS_ARG --paths $PATHS_ARG $*"
echo "host: $(nproc) cores, $(uname -r), net.core.rmem_max $(cat /proc/sys/net/core/rmem_max)"
exec "$BENCH" --seconds "$SECONDS_ARG" --paths "$PATHS_ARG" "$@"
