#!/usr/bin/env bash
# Tries VelMs against simulated devices on a machine where nothing may be sent onto the LAN: the program and
# the simulator each get a network namespace of their own, joined only by a veth pair. Nothing they send
# reaches a real interface. Needs root (namespaces); installs iproute2 when missing. The program window uses your
# X display. The program runs on a temporary copy of the application directory (printed at the start): nothing is
# written into the build tree, whose files stay the user's.
#
#   sudo -E scripts/try-in-netns.sh [velsim options]     e.g.  --devices 0:3,1,4,5,6 --heartbeat 2
#
# While it runs, type simulator commands into the terminal ("talk 0 1234 5 10", "silence 0", "resume 0",
# "list"; see build/bin/velsim --help); the simulator's output goes to $WORK/velsim.log.
# Environment: VELMS_BIN (default build/bin), VELMS_TRY_COMMAND (run this instead of VelMsUi, e.g. "bash" for a
# shell inside the program's namespace).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${VELMS_BIN:-$ROOT/build/bin}"
APP_NS="velms-try-app-$$"
DEV_NS="velms-try-dev-$$"
APP_ADDR=10.77.200.1
DEV_ADDR=10.77.200.2
WORK="$(mktemp -d /tmp/velms-try.XXXXXX)"
SIM_PID=""

if [[ $EUID -ne 0 ]]; then
    echo "try-in-netns.sh: run as root (sudo -E keeps your DISPLAY): network namespaces need it" >&2
    exit 1
fi
source "$ROOT/scripts/common.sh"
velms_install iproute2
for f in "$BIN/velsim" "$BIN/VelMsUi"; do
    [[ -x "$f" ]] || { echo "try-in-netns.sh: $f is missing; build first (scripts/run.sh or cmake --build build)" >&2; exit 1; }
done

cleanup() {
    set +e
    if [[ -n "$SIM_PID" ]]; then
        kill -TERM "$SIM_PID" 2>/dev/null
        wait "$SIM_PID" 2>/dev/null
    fi
    exec 3>&- 2>/dev/null
    ip netns del "$APP_NS" 2>/dev/null
    ip netns del "$DEV_NS" 2>/dev/null
    echo "namespaces removed; simulator log kept in $WORK/velsim.log"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$APP_NS"
ip netns add "$DEV_NS"
ip -n "$APP_NS" link add veth-app type veth peer name veth-dev netns "$DEV_NS"
for ns in "$APP_NS" "$DEV_NS"; do
    ip -n "$ns" link set lo up
done
ip -n "$APP_NS" addr add "$APP_ADDR/24" dev veth-app
ip -n "$APP_NS" link set veth-app up
ip -n "$APP_NS" route add 224.0.0.0/4 dev veth-app
ip -n "$DEV_NS" addr add "$DEV_ADDR/24" dev veth-dev
ip -n "$DEV_NS" link set veth-dev up
ip -n "$DEV_NS" route add 224.0.0.0/4 dev veth-dev

# The simulator reads its commands from a FIFO that this script keeps open and feeds from the terminal.
mkfifo "$WORK/velsim.in"
ip netns exec "$DEV_NS" "$BIN/velsim" --ip "$DEV_ADDR" "$@" <"$WORK/velsim.in" >"$WORK/velsim.log" 2>&1 &
SIM_PID=$!
exec 3>"$WORK/velsim.in"
sleep 0.5
if ! kill -0 "$SIM_PID" 2>/dev/null; then
    cat "$WORK/velsim.log" >&2
    exit 1
fi
echo "simulated devices in namespace $DEV_NS ($DEV_ADDR), log: $WORK/velsim.log"
grep ' device ' "$WORK/velsim.log" || true

if [[ -n "${VELMS_TRY_COMMAND:-}" ]]; then
    # A command of your own (e.g. a shell) owns the terminal; send simulator commands with
    #   echo "silence 0" > $WORK/velsim.in
    echo "running $VELMS_TRY_COMMAND in namespace $APP_NS ($APP_ADDR); simulator commands: echo CMD > $WORK/velsim.in"
    ip netns exec "$APP_NS" $VELMS_TRY_COMMAND || true
    exit 0
fi
echo "starting VelMsUi in namespace $APP_NS ($APP_ADDR) on a copy of its directory in $WORK/data;"
echo "type simulator commands here; closing the program ends"
ip netns exec "$APP_NS" "$BIN/VelMsUi" --data-dir "$WORK/data" &
APP_PID=$!
while kill -0 "$APP_PID" 2>/dev/null; do
    if IFS= read -r -t 1 line; then
        echo "$line" >&3
    elif [[ $? -le 128 ]]; then
        break # end of input: leave the program running until it is closed
    fi
done
wait "$APP_PID" 2>/dev/null || true
