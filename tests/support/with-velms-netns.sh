#!/usr/bin/env bash
# Runs a command beside a real VelMs with its API switched on and a simulated fleet, all in network
# namespaces of their own joined by a veth pair: nothing reaches a real interface. For the tests of the
# API's clients (the control-surface module, the floor web page). Needs root.
#
#   with-velms-netns.sh BIN_DIR COMMAND [ARGS...]
#
# The command runs in the program's namespace with:
#   VELMS_API_URL     http://127.0.0.1:<port>        VELMS_TOKEN / VELMS_READ_TOKEN  read-write / read-only
#   VELSIM_CMD        a FIFO: write simulator commands into it ("silence 0", "talk 0 1234 5 3")
#   VELSIM_LOG        the simulator's output            VELMS_DATA     the program's data directory
#   VELSIM_SERIALS    the simulated devices' serials, one per line, in index order
# With VELMS_HTTPS=1 the API serves HTTPS with a certificate made for this run; VELMS_API_CA is its file.
set -euo pipefail

BIN="$(cd "$1" && pwd)"
shift
APP_NS="velms-api-app-$$"
DEV_NS="velms-api-dev-$$"
APP_ADDR=10.77.210.1
DEV_ADDR=10.77.210.2
PORT=18088
WORK="$(mktemp -d /tmp/velms-api.XXXXXX)"
SIM_PID=""
APP_PID=""

cleanup() {
    set +e
    exec 3>&- 2>/dev/null
    for pid in "$APP_PID" "$SIM_PID"; do
        [[ -n "$pid" ]] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    ip netns del "$APP_NS" 2>/dev/null
    ip netns del "$DEV_NS" 2>/dev/null
    if [[ "${KEEP_WORK:-0}" != 1 ]]; then rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$APP_NS"
ip netns add "$DEV_NS"
ip -n "$APP_NS" link add veth-app type veth peer name veth-dev netns "$DEV_NS"
for ns in "$APP_NS" "$DEV_NS"; do ip -n "$ns" link set lo up; done
ip -n "$APP_NS" addr add "$APP_ADDR/24" dev veth-app
ip -n "$APP_NS" link set veth-app up
ip -n "$APP_NS" route add 224.0.0.0/4 dev veth-app
ip -n "$DEV_NS" addr add "$DEV_ADDR/24" dev veth-dev
ip -n "$DEV_NS" link set veth-dev up
ip -n "$DEV_NS" route add 224.0.0.0/4 dev veth-dev

TOKEN="$(head -c 24 /dev/urandom | base64 | tr '+/' '-_' | tr -d '=')"
READ_TOKEN="$(head -c 24 /dev/urandom | base64 | tr '+/' '-_' | tr -d '=')"
# A copy of the application directory of the build tree: the program keeps everything beside itself there,
# so this run's settings, database and recordings stay in WORK.
DATA="$WORK/app"
mkdir -p "$DATA"
cp -a "$BIN/VelMsUi" "$BIN"/libVelHalApi.so* "$BIN/config" "$BIN/panorama" "$DATA/"
[[ -d "$BIN/translations" ]] && cp -a "$BIN/translations" "$DATA/"
umask 077
cat >"$DATA/VelMs.ini" <<INI
[api]
enabled=true
bindAddress=127.0.0.1
port=$PORT
token=$TOKEN
readToken=$READ_TOKEN
requestsPerSecond=1000
INI
SCHEME=http
if [[ "${VELMS_HTTPS:-0}" == 1 ]]; then
    SCHEME=https
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
        -keyout "$WORK/key.pem" -out "$WORK/cert.pem" 2>/dev/null
    printf 'https=true\ncertFile=%s\nkeyFile=%s\n' "$WORK/cert.pem" "$WORK/key.pem" >>"$DATA/VelMs.ini"
fi
umask 022

mkfifo "$WORK/velsim.in"
ip netns exec "$DEV_NS" "$BIN/velsim" --ip "$DEV_ADDR" --devices "${VELSIM_DEVICES:-0:3,1}" --heartbeat 1 \
    <"$WORK/velsim.in" >"$WORK/velsim.log" 2>&1 &
SIM_PID=$!
exec 3>"$WORK/velsim.in"
for _ in $(seq 1 50); do
    grep -q 'device index=' "$WORK/velsim.log" 2>/dev/null && break
    sleep 0.1
done
sleep 0.2
grep -o 'device index=[0-9]* serial=[0-9A-Za-z]*' "$WORK/velsim.log" | sed 's/.*serial=//' >"$WORK/serials" || true

# The first simulated station is placed on the map (use status 1: in use), so that it can ring the alarm.
SCHEMA="${VELMS_SCHEMA:-$(dirname "${BASH_SOURCE[0]}")/../../data/VelMs.sql}"
FIRST="$(head -n 1 "$WORK/serials")"
sqlite3 "$DATA/VelMs.db" <"$SCHEMA"
sqlite3 "$DATA/VelMs.db" "INSERT INTO Panorama VALUES('$FIRST', 400, 300, 64, 64, 'online.png', 'offline.png', 'maintenance.png', 1, 'Stage <b>&amp;</b> \"A\"');"

QT_QPA_PLATFORM=offscreen ip netns exec "$APP_NS" "$DATA/VelMsUi" >"$WORK/velms.log" 2>&1 &
APP_PID=$!
for _ in $(seq 1 100); do
    if ip netns exec "$APP_NS" bash -c "exec 9<>/dev/tcp/127.0.0.1/$PORT" 2>/dev/null; then break; fi
    if ! kill -0 "$APP_PID" 2>/dev/null; then cat "$WORK/velms.log" >&2; echo "VelMsUi ended early" >&2; exit 1; fi
    sleep 0.1
done
set +e
ip netns exec "$APP_NS" env VELMS_API_URL="$SCHEME://127.0.0.1:$PORT" VELMS_API_CA="$WORK/cert.pem" VELMS_TOKEN="$TOKEN" VELMS_READ_TOKEN="$READ_TOKEN" \
    VELSIM_CMD="$WORK/velsim.in" VELSIM_LOG="$WORK/velsim.log" VELMS_DATA="$DATA" VELSIM_SERIALS="$WORK/serials" "$@"
rc=$?
set -e
if [[ $rc -ne 0 ]]; then
    echo "--- VelMsUi output"; tail -n 50 "$WORK/velms.log"
    echo "--- velsim output"; tail -n 30 "$WORK/velsim.log"
fi >&2
exit $rc
