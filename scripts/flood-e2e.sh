#!/usr/bin/env bash
# Long flood run against the library (too long for CI): 10,000 reports with distinct serials in a burst, then
# random datagrams of every command and length at full rate for 60 s, from the device simulator over a veth
# pair; afterwards a real device must still register and record. Prints the figures (stations, file handles,
# resident memory, longest event-loop gap). Run it under "ulimit -n 1024" to see that the flood costs no file
# handles: (ulimit -n 1024; scripts/flood-e2e.sh build). Needs root (network namespaces) and a build with the tests.
#
#   scripts/flood-e2e.sh [build-dir] [reports] [seconds]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
export VELMS_FLOOD_REPORTS="${2:-10000}"
export VELMS_FLOOD_SECONDS="${3:-60}"
export QT_QPA_PLATFORM=offscreen
TEST="$BUILD/tests-bin/tst_E2eFlood"
[[ -x "$TEST" ]] || { echo "flood-e2e.sh: $TEST is missing; build the tests first" >&2; exit 1; }
echo "flood: ulimit -n $(ulimit -n); $VELMS_FLOOD_REPORTS reports, ${VELMS_FLOOD_SECONDS} s of random datagrams"
# The per-station warnings of the recording index are counted, not printed one by one; the registry's
# (rate-limited) notes about its bound are shown.
"$TEST" -maxwarnings 0 2>&1 | awk '/index connection names are taken/ { taken++; next }
                    /^(QINFO|PASS|FAIL|Totals|   )/ || /velms[.]registry:/ { print }
                    END { if (taken) print "stations recording without an index row (all 1000 index connection names taken): " taken }'
exit "${PIPESTATUS[0]}"
