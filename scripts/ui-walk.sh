#!/usr/bin/env bash
# Screenshots of every page and dialog in Chinese and English, against simulated devices, for people to look
# at: at 1366x768, 1920x1080 and 1920x1080 at twice the scale (QT_SCALE_FACTOR=2), each with and without a
# window manager (openbox), always with a compositor so that the frameless windows' shadows render.
# Runs as root: each walk has a private network namespace for the program and the simulator (nothing is sent on
# a real interface) and its own X server. The program works on a copy of the application directory, so the
# build's own is left as it was.
#   scripts/ui-walk.sh <output folder>
# Pictures: <output folder>/<screen>-<wm|nowm>/<zh|en>/*.png, and one contact sheet per walk beside them.
# VELMS_BIN: the build's program folder (default build/bin); VELMS_WALK_JOBS: walks at once (default 4);
# VELMS_WALK_SECONDS: the longest one walk may take (default 300).
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
velms_install xvfb xauth xcompmgr openbox imagemagick fonts-wqy-microhei iproute2 util-linux

BIN="$(realpath -m "${VELMS_BIN:-$BUILD/bin}")"
OUT="$(realpath -m "${1:?output folder}")"
JOBS="${VELMS_WALK_JOBS:-4}"
for tool in uiwalk velsim; do
    [[ -x "$BIN/$tool" ]] || { echo "no $BIN/$tool: build first (cmake --build build)" >&2; exit 1; }
done
mkdir -p "$OUT"
WORK="$(mktemp -d /tmp/velms-ui-walk.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

SERIALS=(0A0B0C0D0E0F101112131401 0A0B0C0D0E0F101112131402 0A0B0C0D0E0F101112131403 0A0B0C0D0E0F101112131404
    0A0B0C0D0E0F101112131405)
DEVICES="0=${SERIALS[0]},1=${SERIALS[1]},4=${SERIALS[2]},5=${SERIALS[3]},6=${SERIALS[4]}"

# One walk, inside the network namespace it runs in: its X server, compositor, window manager (or none), the
# simulator and the walk itself. Arguments: name size scale wm lang display.
read -r -d '' WALK <<'EOF' || true
set -euo pipefail
name=$1 size=$2 scale=$3 wm=$4 lang=$5 disp=$6
shift 6
ip link set lo up
ip route add 224.0.0.0/4 dev lo src 127.0.0.1
dir="$OUT/$name/$lang"
data="$WORK/$name-$lang"
mkdir -p "$dir" "$data"
# The copy of the application directory: everything but the programs and the library.
for f in "$BIN"/*; do
    case "$(basename "$f")" in
    *.so | *.so.* | VelMsUi | uiwalk | velsim) ;;
    *) cp -a "$f" "$data/" ;;
    esac
done
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
Xvfb ":$disp" -screen 0 "${size}x24" -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [[ -S /tmp/.X11-unix/X$disp ]] && break
    sleep 0.1
done
export DISPLAY=":$disp"
xcompmgr >"$dir/xcompmgr.log" 2>&1 &
pids+=($!)
if [[ $wm == wm ]]; then
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    pids+=($!)
fi
(cd "$data" && exec "$BIN/velsim" --devices "$DEVICES" --heartbeat 2 --ip 127.0.0.1 --no-stdin) >"$dir/velsim.log" 2>&1 &
pids+=($!)
sleep 1
rc=0
# Bounded: a walk that hangs (a modal loop nobody answers) ends after WALK_SECONDS.
(cd "$data" && QT_SCALE_FACTOR=$scale exec timeout --kill-after=10 "$WALK_SECONDS" "$BIN/uiwalk" --data-dir "$data" \
    "$lang" "$dir" "$@") >"$dir/uiwalk.log" 2>&1 || rc=$?
[[ $rc -eq 0 ]] || echo "$name/$lang: uiwalk ended with $rc (see $dir/uiwalk.log)" >&2
exit $rc
EOF
WALK_SECONDS="${VELMS_WALK_SECONDS:-300}"
export OUT WORK BIN DEVICES WALK_SECONDS

# A free display number for each walk, chosen here, in this shell, before the walk starts.
disp=199
next_display() {
    disp=$((disp + 1))
    while [[ -e /tmp/.X$disp-lock || -e /tmp/.X11-unix/X$disp ]]; do
        disp=$((disp + 1))
    done
}

failed=0
running=0
for screen in 1366x768:1 1920x1080:1 1920x1080:2; do
    size=${screen%:*}
    scale=${screen#*:}
    for wm in nowm wm; do
        name="$size$([[ $scale == 1 ]] || echo "-${scale}x")-$wm"
        for lang in zh en; do
            next_display
            echo "walk $name $lang on :$disp"
            unshare -n bash -c "$WALK" ui-walk "$name" "$size" "$scale" "$wm" "$lang" "$disp" "${SERIALS[@]}" &
            running=$((running + 1))
            if ((running >= JOBS)); then
                wait -n || failed=$((failed + 1))
                running=$((running - 1))
            fi
        done
    done
done
while ((running > 0)); do
    wait -n || failed=$((failed + 1))
    running=$((running - 1))
done

# One sheet per walk, so that a whole walk can be looked over at once; the pictures themselves stay beside it.
for dir in "$OUT"/*/*/; do
    shopt -s nullglob
    pics=("$dir"*.png)
    shopt -u nullglob
    ((${#pics[@]})) || continue
    montage -label '%t' -pointsize 14 -geometry 640x400+6+6 -tile 4x "${pics[@]}" "${dir%/}.contact.png" 2>/dev/null \
        || echo "no contact sheet for $dir" >&2
done
echo "pictures in $OUT ($failed walk(s) failed)"
exit $((failed > 0))
