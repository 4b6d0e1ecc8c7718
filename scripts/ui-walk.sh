#!/usr/bin/env bash
# Screenshots of every page and dialog in Chinese and English, against simulated devices, for people to look
# at. Runs as root: the program and the simulator share a private network namespace (nothing is sent on a
# real interface), under Xvfb with a compositor so that the frameless windows' shadows render.
#   scripts/ui-walk.sh <output folder>
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${VELMS_BIN:-$ROOT/build/bin}"
OUT="$(realpath -m "${1:?output folder}")"
mkdir -p "$OUT"
SERIALS=(0A0B0C0D0E0F101112131401 0A0B0C0D0E0F101112131402 0A0B0C0D0E0F101112131403 0A0B0C0D0E0F101112131404
    0A0B0C0D0E0F101112131405)
DEVICES="0=${SERIALS[0]},1=${SERIALS[1]},4=${SERIALS[2]},5=${SERIALS[3]},6=${SERIALS[4]}"
exec unshare -n bash -c '
set -euo pipefail
ip link set lo up
ip route add 224.0.0.0/4 dev lo src 127.0.0.1
for lang in zh en; do
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
        xcompmgr & comp=\$!
        \"$1/velsim\" --devices \"$2\" --heartbeat 2 --ip 127.0.0.1 --no-stdin >\"$3/velsim-\$0.log\" 2>&1 & sim=\$!
        sleep 1
        \"$1/uiwalk\" \$0 \"$3/\$0\" ${*:4}
        kill \$sim \$comp
    " "$lang"
done
' ui-walk "$BIN" "$DEVICES" "$OUT" "${SERIALS[@]}"
