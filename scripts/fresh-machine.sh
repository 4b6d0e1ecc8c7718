#!/usr/bin/env bash
# The README's two commands on fresh Debian 12 machines, as a new user meets them: each in a root bootstrapped
# from Debian's own packages (minimal base), never on this machine's own installation.
#   test  ./scripts/test.sh as root, in a clone under /opt that other users may enter (the tests that run parts as
#         operators need that): every package and Node module the tests need, the build, every test;
#         then scripts/package.sh makes the Debian packages there, copied out to OUT for scripts/package-test.sh.
#   run   ./scripts/run.sh as an ordinary user: it names the apt-get line to run as root and stops; that line is
#         run as root, then run.sh again under Xvfb, until the program's window is up; SIGTERM must end it with 0.
# Needs root (debootstrap, chroot, namespaces). Each step has a time limit; every phase prints its time.
#
#   scripts/fresh-machine.sh [test|run|all] [OUT]     (default all; OUT default build-fresh)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WHAT="${1:-all}"
OUT="$(realpath -m "${2:-$ROOT/build-fresh}")"
[[ $EUID -eq 0 ]] || { echo "fresh-machine: run as root (debootstrap, chroot, namespaces)" >&2; exit 1; }
source "$ROOT/scripts/fresh-root.sh"
# A work folder given by the caller (VELMS_FRESH_WORK) keeps the bootstrapped base for the next script; the roots
# made from it are removed after their phase unless VELMS_FRESH_KEEP is set (to look into them).
FRESH_WORK="${VELMS_FRESH_WORK:-$(mktemp -d /tmp/velms-fresh.XXXXXX)}"
mkdir -p "$OUT" "$FRESH_WORK"
if [[ -n "${VELMS_FRESH_WORK:-}" ]]; then
    trap 'fresh_cleanup' EXIT
else
    trap 'fresh_cleanup; fresh_remove "$FRESH_WORK"' EXIT
fi
fail() { echo "fresh-machine: FAIL: $*" >&2; exit 1; }
phase_start() { PHASE_T0=$(date +%s); echo "== $1"; }
phase_end() { echo "== $1: $(($(date +%s) - PHASE_T0)) s"; }

# The project as a clean clone has it: the work tree without build trees or installed Node modules.
copy_project() {
    local dest="$1"
    mkdir -p "$dest"
    tar -C "$ROOT" --exclude='./build*' --exclude='node_modules' -cf - . | tar -C "$dest" -xf -
}

run_tests() {
    phase_start "fresh root: ./scripts/test.sh"
    fresh_root test
    local r="$FRESH_WORK/test"
    copy_project "$r/opt/velms"
    if ! fresh_in test 4500 bash -c 'cd /opt/velms && ./scripts/test.sh' >"$OUT/test.log" 2>&1; then
        tail -120 "$OUT/test.log"
        fail "./scripts/test.sh in a fresh root (log: $OUT/test.log)"
    fi
    grep -E '^\+ (apt-get|sudo)' "$OUT/test.log" || true
    sed -n '/^Test project/,$p' "$OUT/test.log" | grep -vE '^ *Start +[0-9]+:' | tail -110
    phase_end "fresh root: ./scripts/test.sh"

    phase_start "fresh root: scripts/package.sh"
    fresh_in test 1800 bash -c 'cd /opt/velms && ./scripts/package.sh' >"$OUT/package.log" 2>&1 \
        || { tail -40 "$OUT/package.log"; fail "scripts/package.sh in a fresh root"; }
    rm -f "$OUT"/velms*_amd64.deb
    cp "$r"/opt/velms/build/velms*_amd64.deb "$OUT/"
    ls -l "$OUT"/velms*_amd64.deb
    [[ -n "${VELMS_FRESH_KEEP:-}" ]] || fresh_drop test
    phase_end "fresh root: scripts/package.sh"
}

run_program() {
    phase_start "fresh root: ./scripts/run.sh as an ordinary user"
    fresh_root run
    local r="$FRESH_WORK/run"
    fresh_user run studio
    copy_project "$r/home/studio/velms"
    chroot "$r" chown -R studio:studio /home/studio/velms
    # Without root, run.sh must stop at once and name the line that installs what is missing.
    local rc=0
    fresh_as run studio 60 bash -c 'cd ~/velms && ./scripts/run.sh' >"$OUT/run-user.log" 2>&1 || rc=$?
    cat "$OUT/run-user.log"
    [[ $rc -ne 0 ]] || fail "run.sh without root did not stop at the missing packages"
    local line
    line="$(grep -A1 'Missing Debian packages' "$OUT/run-user.log" | tail -1 | sed 's/^ *//')"
    [[ "$line" == "apt-get update && apt-get install -y --no-install-recommends "* ]] || fail "run.sh named no apt-get line"
    echo "+ as root: $line"
    fresh_in run 1200 sh -c "$line" >"$OUT/run-apt.log" 2>&1 || { tail -30 "$OUT/run-apt.log"; fail "the named apt-get line"; }
    # What this check needs beside the program: a display server and a tool that lists its windows.
    fresh_in run 600 apt-get install -y -q --no-install-recommends xvfb xauth x11-utils >>"$OUT/run-apt.log" 2>&1 \
        || { tail -30 "$OUT/run-apt.log"; fail "installing Xvfb"; }
    # The user's start, in a network namespace of its own (the link opens its sockets there) with a display of its
    # own: build, then the window; then SIGTERM, which must end the program with 0.
    cat >"$r/tmp/start-window.sh" <<'EOS'
#!/bin/bash
set -u
Xvfb :7 -screen 0 1366x768x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
xvfb=$!
export DISPLAY=:7
cd ~/velms
./scripts/run.sh >/tmp/run.log 2>&1 &
app=$!
up=""
for _ in $(seq 1 1800); do
    # The main window (the start notices are smaller windows of their own).
    main="$(xwininfo -root -tree 2>/dev/null | grep '"VelMsUi"' | awk '{ split($0, a, ")  "); split(a[2], g, "[x+]"); if (g[1] >= 800) print }')"
    if [[ -n "$main" ]]; then up=1; break; fi
    kill -0 "$app" 2>/dev/null || break
    sleep 0.5
done
rc=1
if [[ -n "$up" ]]; then
    echo "window up: $main"
    sleep 2
    kill -TERM "$app"
    wait "$app"
    rc=$?
    echo "exit code after SIGTERM: $rc"
else
    echo "no window"
    tail -40 /tmp/run.log
fi
kill "$xvfb" 2>/dev/null
exit "$rc"
EOS
    chmod 755 "$r/tmp/start-window.sh"
    local uid gid
    uid="$(chroot "$r" id -u studio)"
    gid="$(chroot "$r" id -g studio)"
    rc=0
    timeout 1500 unshare -n sh -c "ip link set lo up && ip route add 224.0.0.0/4 dev lo src 127.0.0.1 && exec chroot '$r' \
        setpriv --reuid=$uid --regid=$gid --init-groups env -i HOME=/home/studio USER=studio LOGNAME=studio \
        PATH=/usr/bin:/bin LANG=C.UTF-8 /tmp/start-window.sh" >"$OUT/run.log" 2>&1 || rc=$?
    cat "$OUT/run.log"
    cp "$r/tmp/run.log" "$OUT/run-build.log" 2>/dev/null || true
    [[ $rc -eq 0 ]] || { tail -40 "$OUT/run-build.log" 2>/dev/null; fail "run.sh as an ordinary user (exit $rc)"; }
    [[ -n "${VELMS_FRESH_KEEP:-}" ]] || fresh_drop run
    phase_end "fresh root: ./scripts/run.sh as an ordinary user"
}

case "$WHAT" in
test) run_tests ;;
run) run_program ;;
all) run_tests; run_program ;;
*) echo "usage: scripts/fresh-machine.sh [test|run|all] [OUT]" >&2; exit 2 ;;
esac
echo "fresh-machine: $WHAT passed"
