#!/usr/bin/env bash
# Boots a fresh Debian 12 root under systemd-nspawn (a real systemd as PID 1, a private network), installs the
# packages velms and velms-engine there and checks the engine as a service:
#  - after boot the unit is active and reached READY (its status line), its exposure by systemd-analyze security;
#  - simulated stations (velsim in a network namespace of the container, behind a veth pair) register and talk,
#    and the engine records them with no display anywhere; an API PATCH of a terminal reaches the devices;
#  - systemctl reload keeps the open recordings; kill -9 restarts it within 2 s and it records again; SIGSTOP
#    makes the watchdog restart it; systemctl stop during the talks leaves every file whole and indexed;
#  - after a reboot of the container the engine comes back with the terminal statuses and the record switch as
#    they were.
# Needs root. Bounded: every step has a time limit.
#
#   scripts/service-test.sh [build-dir]   (the build dir must hold velms_*_amd64.deb and velms-engine_*_amd64.deb)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
[[ $EUID -eq 0 ]] || { echo "service-test: run as root (debootstrap, nspawn)" >&2; exit 1; }
ls "$BUILD"/velms_*_amd64.deb "$BUILD"/velms-engine_*_amd64.deb >/dev/null \
    || { echo "service-test: no packages in $BUILD (scripts/package.sh)" >&2; exit 1; }
source "$ROOT/scripts/fresh-root.sh"

WORK="$(mktemp -d /tmp/velms-svctest.XXXXXX)"
FRESH_WORK="${VELMS_FRESH_WORK:-$WORK}"
NSPAWN_PID=""
cleanup() {
    set +e
    stop_container
    fresh_cleanup
    [[ -d "$FRESH_WORK/svc" ]] && fresh_remove "$FRESH_WORK/svc"
    fresh_remove "$WORK"
}
trap cleanup EXIT
fail() {
    echo "service-test: FAIL: $*" >&2
    [[ -n "$NSPAWN_PID" ]] && in_box journalctl -b --no-pager -u velmsd -u velsim -n 60 >&2 2>/dev/null
    exit 1
}
note() { echo "service-test: $*"; }

fresh_root svc
R="$FRESH_WORK/svc"
cp "$BUILD"/velms_*_amd64.deb "$BUILD"/velms-engine_*_amd64.deb "$R/tmp/"
note "installing systemd and the packages into the root"
fresh_in svc 300 apt-get update -q >"$WORK/apt.log" 2>&1 || { tail -20 "$WORK/apt.log"; fail "apt-get update"; }
fresh_in svc 900 sh -c "cd /tmp && apt-get install -y -q --no-install-recommends systemd systemd-sysv dbus \
    iproute2 curl sqlite3 ./velms_*_amd64.deb ./velms-engine_*_amd64.deb" >>"$WORK/apt.log" 2>&1 \
    || { tail -30 "$WORK/apt.log"; fail "apt-get install"; }
# The package's own steps ran without a booted systemd: the unit is enabled, the user exists.
[[ -L "$R/etc/systemd/system/multi-user.target.wants/velmsd.service" ]] || fail "velmsd.service not enabled at install"
chroot "$R" getent passwd velms >/dev/null || fail "the system user velms was not made"

# The test's own pieces inside the root: the stations' network (made before the engine starts, at every boot),
# the simulator as a unit in it, and a short watchdog so that a stalled engine is seen within seconds.
cat >"$R/usr/local/sbin/velms-testnet" <<'EOF'
#!/bin/sh
set -e
ip netns del dev 2>/dev/null || true
ip link del v0 2>/dev/null || true
ip netns add dev
ip link add v0 type veth peer name v1
ip link set v1 netns dev
ip addr add 10.77.60.1/24 dev v0
ip link set v0 up
ip route add 224.0.0.0/4 dev v0
ip -n dev addr add 10.77.60.2/24 dev v1
ip -n dev link set v1 up
ip -n dev link set lo up
ip -n dev route add 224.0.0.0/4 dev v1
EOF
chmod 755 "$R/usr/local/sbin/velms-testnet"
cat >"$R/etc/systemd/system/velms-testnet.service" <<'EOF'
[Unit]
Description=test network: simulated stations behind a veth pair
Before=velmsd.service
[Service]
Type=oneshot
RemainAfterExit=yes
ExecStart=/usr/local/sbin/velms-testnet
[Install]
WantedBy=multi-user.target
EOF
ln -sf ../velms-testnet.service "$R/etc/systemd/system/multi-user.target.wants/velms-testnet.service"
cat >"$R/etc/systemd/system/velsim.service" <<'EOF'
[Unit]
Description=simulated stations (two wireless hosts, each on one talk path)
After=velms-testnet.service
[Service]
NetworkNamespacePath=/run/netns/dev
ExecStart=/usr/bin/velsim --devices 0:2 --heartbeat 1 --ip 10.77.60.2 --talk 0:1234:5:3600 --talk 1:1234:6:3600
EOF
mkdir -p "$R/etc/systemd/system/velmsd.service.d"
printf '[Service]\nWatchdogSec=3\n' >"$R/etc/systemd/system/velmsd.service.d/test.conf"
# nspawn mounts what the container needs itself.
fresh_unmount "$R"

boot() {
    setsid timeout 900 systemd-nspawn -q -D "$R" --register=no --keep-unit --private-network -b \
        >>"$WORK/boot.log" 2>&1 </dev/null &
    NSPAWN_PID=$!
    local t=0 init=""
    while ((t < 300)); do
        init="$(ps -o pid= --ppid "$(pgrep -P "$NSPAWN_PID" | head -1)" 2>/dev/null | head -1 | tr -d ' ')" || true
        if [[ -n "$init" ]] && nsenter -t "$init" -a systemctl is-system-running --wait >/dev/null 2>&1; then
            INIT_PID="$init"
            return 0
        fi
        [[ -n "$init" ]] && nsenter -t "$init" -a systemctl is-system-running 2>/dev/null | grep -q degraded \
            && { INIT_PID="$init"; return 0; }
        sleep 0.2
        t=$((t + 1))
    done
    tail -30 "$WORK/boot.log" >&2
    fail "the container did not boot"
}
stop_container() {
    [[ -n "$NSPAWN_PID" ]] || return 0
    nsenter -t "$INIT_PID" -a systemctl poweroff >/dev/null 2>&1 || true
    local t=0
    while kill -0 "$NSPAWN_PID" 2>/dev/null && ((t < 150)); do sleep 0.2; t=$((t + 1)); done
    kill -KILL "$NSPAWN_PID" 2>/dev/null || true
    wait "$NSPAWN_PID" 2>/dev/null || true
    NSPAWN_PID=""
}
in_box() { nsenter -t "$INIT_PID" -a "$@"; }
prop() { in_box systemctl show -p "$1" --value velmsd; }
# Waits up to $1 tenths of a second for the command to succeed.
wait_for() {
    local limit="$1" t=0
    shift
    until "$@"; do
        ((t++ < limit)) || return 1
        sleep 0.1
    done
}
engine_ready() { [[ "$(prop ActiveState)" == active && "$(prop StatusText)" == *"stations online"* ]]; }
token() { in_box sed -n 's/^token=//p' /var/lib/velms/VelMs.ini; }
api() {
    local method="$1" path="$2" body="${3:-}"
    in_box curl -s -m 5 -X "$method" -H "Authorization: Bearer $(token)" -H 'Content-Type: application/json' \
        ${body:+-d "$body"} "http://127.0.0.1:8088$path"
}
recordings() { in_box find /var/lib/velms/voice -type f -name '*.snd' | sort; }
# Every file holds whole frames (640 bytes each) and has its index row.
files_whole_and_indexed() {
    local f size files rows
    while IFS= read -r f; do
        size="$(in_box stat -c %s "$f")"
        ((size % 640 == 0)) || { echo "part of a frame in $f ($size bytes)" >&2; return 1; }
    done < <(recordings)
    files="$(recordings | wc -l)"
    rows="$(in_box sqlite3 /var/lib/velms/VelMs.db 'SELECT COUNT(*) FROM VoiceRecord')"
    [[ "$files" == "$rows" ]] || { echo "$files files, $rows index rows" >&2; return 1; }
}

note "booting the container"
boot
wait_for 200 engine_ready || fail "velmsd not active with its status after boot ($(prop ActiveState))"
note "after boot: $(prop ActiveState), status \"$(prop StatusText)\""
[[ "$(prop User)" == velms ]] || fail "the engine does not run as velms"
[[ "$(in_box stat -c '%a %U' /var/lib/velms)" == "750 velms" ]] || fail "/var/lib/velms is not 0750 velms"
SECURITY="$(in_box systemd-analyze security velmsd.service --no-pager 2>&1 | tail -1)"
note "systemd-analyze security: $SECURITY"
EXPOSURE="$(sed -n 's/.*exposure level for velmsd.service: \([0-9.]*\).*/\1/p' <<<"$SECURITY")"
[[ -n "$EXPOSURE" ]] || fail "no exposure figure"
awk -v e="$EXPOSURE" 'BEGIN { exit !(e <= 2.0) }' || fail "exposure $EXPOSURE above 2.0"

note "stations talk: the engine records with no display"
in_box systemctl start velsim
wait_for 200 bash -c "[[ \$(nsenter -t $INIT_PID -a find /var/lib/velms/voice -type f -name '*.snd' 2>/dev/null | wc -l) -ge 2 ]]" \
    || fail "no recordings of the two talks"
[[ -z "$(in_box sh -c 'ls /tmp/.X11-unix 2>/dev/null')" ]] || fail "an X server runs in the container"

note "API: a terminal added and switched reaches the devices"
api POST /api/v1/terminals '{"id":7,"name":"cam 7"}' >/dev/null
[[ "$(api PATCH /api/v1/terminals/7 '{"talk":false}')" == *'"id":7'* ]] || fail "PATCH of terminal 7"
wait_for 50 bash -c "nsenter -t $INIT_PID -a journalctl -u velsim --no-pager | grep -q 'rx callctrl .*status=3 .*ids=7'" \
    || fail "terminal 7's status did not reach the devices"

note "reload keeps the open recordings"
BEFORE="$(recordings)"
FIRST="$(head -1 <<<"$BEFORE")"
SIZE="$(in_box stat -c %s "$FIRST")"
in_box systemctl reload velmsd || fail "systemctl reload"
wait_for 50 engine_ready || fail "not active after reload"
sleep 2
[[ "$(recordings)" == "$BEFORE" ]] || fail "the reload closed or opened recordings"
(($(in_box stat -c %s "$FIRST") > SIZE)) || fail "the recording did not grow after the reload"

note "kill -9: restarted within 2 s and recording again"
OLD="$(prop MainPID)"
in_box sh -c "kill -KILL $OLD"
START=$(date +%s%N)
wait_for 40 bash -c "[[ \$(nsenter -t $INIT_PID -a systemctl show -p MainPID --value velmsd) != $OLD && \
    \$(nsenter -t $INIT_PID -a systemctl show -p MainPID --value velmsd) != 0 ]]" || fail "not restarted after kill -9"
RESTART_MS=$((($(date +%s%N) - START) / 1000000))
note "restarted after ${RESTART_MS} ms"
((RESTART_MS <= 2000)) || fail "restart took ${RESTART_MS} ms"
wait_for 100 engine_ready || fail "not ready after the restart"
N_BEFORE="$(recordings | wc -l)"
wait_for 100 bash -c "(( \$(nsenter -t $INIT_PID -a find /var/lib/velms/voice -type f -name '*.snd' | wc -l) > $N_BEFORE ))" \
    || fail "no new recording after the restart"
# The killed run's files are entered into the index by the new run's re-index.
wait_for 100 files_whole_and_indexed || fail "the killed run's files are not whole and indexed"

note "SIGSTOP: the watchdog restarts a stalled engine"
OLD="$(prop MainPID)"
in_box sh -c "kill -STOP $OLD"
wait_for 150 bash -c "[[ \$(nsenter -t $INIT_PID -a systemctl show -p MainPID --value velmsd) != $OLD ]]" \
    || fail "the watchdog did not restart the stopped engine"
wait_for 100 engine_ready || fail "not ready after the watchdog's restart"
in_box journalctl -u velmsd --no-pager | grep -q -i watchdog || fail "no watchdog entry in the journal"

note "switch states, then stop during the talks: every file whole and indexed"
api PUT /api/v1/recording '{"on":false}' >/dev/null
api PUT /api/v1/recording '{"on":true}' >/dev/null
api PATCH /api/v1/terminals/7 '{"talk":false,"listen":true}' >/dev/null
sleep 2
in_box systemctl stop velmsd
[[ "$(prop ActiveState)" == inactive ]] || fail "not inactive after stop ($(prop ActiveState); result $(prop Result))"
[[ "$(prop Result)" == success ]] || fail "stop result $(prop Result)"
files_whole_and_indexed || fail "files after the stop"
# Recording off for the reboot: it must come back off.
in_box systemctl start velmsd
wait_for 100 engine_ready || fail "not ready after start"
api PUT /api/v1/recording '{"on":false}' >/dev/null

note "reboot"
stop_container
boot
wait_for 200 engine_ready || fail "velmsd not active after the reboot"
[[ "$(api GET /api/v1/recording)" == *'"on":false'* ]] || fail "the record switch did not come back off"
T7="$(api GET /api/v1/terminals/7)"
[[ "$T7" == *'"talk":false'* && "$T7" == *'"listen":true'* ]] || fail "terminal 7 came back as $T7"
note "PASS (exposure $EXPOSURE, restart after kill -9 in ${RESTART_MS} ms)"
