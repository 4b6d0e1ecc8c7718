#!/usr/bin/env bash
# Installs the built package into a fresh Debian 12 root (debootstrap minbase from the machine's own Debian
# mirror), starts VelMsUi there as an ordinary user (offscreen, in a private network namespace), checks that
# it starts without root, fills its data directory, brings the link up with the buffer the sysctl drop-in
# allows and exits cleanly on SIGTERM; then purges the package and checks nothing of it is left. Prints the
# receive buffer obtained with and without the drop-in. Needs root. Bounded: every step has a time limit.
#
#   scripts/package-test.sh [build-dir]      (the build dir must hold velms_*_amd64.deb: cmake --build B --target package)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
DEB="$(ls "$BUILD"/velms_*_amd64.deb 2>/dev/null | head -1)"
[[ -n "$DEB" ]] || { echo "package-test: no velms_*_amd64.deb in $BUILD (cmake --build $BUILD --target package)" >&2; exit 1; }
[[ $EUID -eq 0 ]] || { echo "package-test: run as root (debootstrap, chroot, namespaces)" >&2; exit 1; }
SOURCES=/etc/apt/sources.list.d/debian.sources
MIRROR="$(awk '/^URIs:/ { print $2; exit }' "$SOURCES")"
[[ -n "$MIRROR" ]] || { echo "package-test: no mirror in $SOURCES" >&2; exit 1; }

# The package's own checks first: lintian errors, the desktop entry and the AppStream file.
# (Not through tee /dev/stderr: reopening stderr truncates a log file the caller redirected it to.)
LINTIAN="$(lintian "$BUILD"/velms_*_amd64.deb "$BUILD"/velms-dev_*_amd64.deb 2>/dev/null || true)"
printf '%s\n' "$LINTIAN" >&2
if grep -q '^E:' <<<"$LINTIAN"; then
    echo "package-test: FAIL: lintian reports errors" >&2
    exit 1
fi
desktop-file-validate "$ROOT/packaging/org.velms.VelMs.desktop"
appstreamcli validate --no-net "$ROOT/packaging/org.velms.VelMs.metainfo.xml"

WORK="$(mktemp -d /tmp/velms-pkgtest.XXXXXX)"
R="$WORK/root"
RMEM=/proc/sys/net/core/rmem_max
RMEM_BEFORE="$(cat "$RMEM")"
APP_PID=""
cleanup() {
    set +e
    [[ -n "$APP_PID" ]] && kill -KILL "$APP_PID" 2>/dev/null
    echo "$RMEM_BEFORE" > "$RMEM"
    for m in dev/pts dev sys proc; do umount -l "$R/$m" 2>/dev/null; done
    umount -l "$R" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "package-test: FAIL: $*" >&2; exit 1; }

mkdir -p "$R"
# ip netns exec and unshare remount inside the root; it must be a mount point of its own.
mount --bind "$R" "$R"
mount --make-private "$R"
echo "+ debootstrap --variant=minbase bookworm (mirror from $SOURCES)"
timeout 900 debootstrap --variant=minbase bookworm "$R" "$MIRROR" >"$WORK/debootstrap.log" 2>&1 \
    || { tail -20 "$WORK/debootstrap.log"; fail "debootstrap"; }
cp "$SOURCES" "$R/etc/apt/sources.list.d/"
rm -f "$R/etc/apt/sources.list"
mount -t proc proc "$R/proc"
mount -t sysfs sys "$R/sys"
mount --bind /dev "$R/dev"
mount --bind /dev/pts "$R/dev/pts"
cp "$DEB" "$R/tmp/"
# in_root SECONDS COMMAND...: runs a command in the fresh root with a clean environment and a time limit.
in_root() {
    local limit="$1"
    shift
    timeout "$limit" chroot "$R" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}
in_root 300 apt-get update -q >"$WORK/apt.log" 2>&1 || { tail -20 "$WORK/apt.log"; fail "apt-get update"; }
echo "+ apt-get install ./$(basename "$DEB")"
in_root 600 sh -c "cd /tmp && apt-get install -y -q --no-install-recommends ./$(basename "$DEB")" \
    >>"$WORK/apt.log" 2>&1 || { tail -30 "$WORK/apt.log"; fail "apt-get install"; }
[[ -f "$R/usr/lib/sysctl.d/60-velms.conf" ]] || fail "sysctl drop-in not installed"
WANTED="$(awk -F'= *' '/^net.core.rmem_max/ { print $2 }' "$R/usr/lib/sysctl.d/60-velms.conf")"
echo "net.core.rmem_max: $RMEM_BEFORE before the install, $(cat "$RMEM") after"
in_root 30 useradd -m studio
OP_UID="$(chroot "$R" id -u studio)"

# Starts VelMsUi as the operator in a private network namespace, waits for the link, then sends SIGTERM.
# Sets RUN_LOG, RUN_RC, GRANTED.
run_once() {
    local name="$1"
    RUN_LOG="$WORK/$name.log"
    unshare -n sh -c "ip link set lo up && ip route add 224.0.0.0/4 dev lo src 127.0.0.1 && exec chroot '$R' \
        setpriv --reuid=$OP_UID --regid=$OP_UID --init-groups env -i HOME=/home/studio USER=studio \
        PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='velms.link.debug=true' /usr/bin/VelMsUi" \
        >"$RUN_LOG" 2>&1 &
    APP_PID=$!
    local i
    for i in $(seq 1 300); do
        grep -q 'receive buffer .* bytes of' "$RUN_LOG" && break
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    grep -q 'receive buffer .* bytes of' "$RUN_LOG" || { cat "$RUN_LOG"; fail "$name: the link did not come up"; }
    # The program itself, not the namespace's shell: its process runs as the operator.
    local pid
    pid="$(pgrep -f -n '^/usr/bin/VelMsUi' || true)"
    [[ -n "$pid" ]] || fail "$name: no VelMsUi process"
    [[ "$(awk '/^Uid:/ { print $3 }' "/proc/$pid/status")" == "$OP_UID" ]] || fail "$name: VelMsUi is not running as the operator"
    kill -TERM "$pid"
    RUN_RC=0
    timeout 20 tail --pid="$APP_PID" -f /dev/null || fail "$name: no exit within 20 s of SIGTERM"
    wait "$APP_PID" || RUN_RC=$?
    APP_PID=""
    GRANTED="$(sed -n 's/.*receive buffer \([0-9]*\) bytes of.*/\1/p' "$RUN_LOG" | head -1)"
}

run_once with-dropin
cat "$WORK/with-dropin.log"
[[ "$RUN_RC" -eq 0 ]] || fail "exit code $RUN_RC after SIGTERM"
! grep -qi 'pkexec\|管理员' "$WORK/with-dropin.log" || fail "asked for root"
DATA="$R/home/studio/.local/share/velms"
for f in VelMs.db VelMs.ini VelMs.lock config/NameTable.txt config/TallyCfg-v2-HX720.txt panorama/Map.png; do
    [[ "$f" == VelMs.lock ]] && continue # removed at exit
    [[ -e "$DATA/$f" ]] || fail "data directory lacks $f"
done
[[ ! -e "$DATA/VelMs.lock" ]] || fail "lock file left behind after a clean exit"
[[ "$(stat -c %u "$DATA/VelMs.db")" == "$OP_UID" ]] || fail "VelMs.db not owned by the operator"
[[ "$(stat -c %a "$DATA/VelMs.ini")" == 600 ]] || fail "VelMs.ini is not owner-only"
[[ "$GRANTED" == "$WANTED" ]] || fail "receive buffer $GRANTED, the drop-in allows $WANTED"
echo "receive buffer with the drop-in (rmem_max $(cat "$RMEM")): $GRANTED bytes of $WANTED"

# The same start without the drop-in's value: Debian's kernel default cap.
echo 212992 > "$RMEM"
run_once without-dropin
echo "$RMEM_BEFORE" > "$RMEM"
grep -q '以管理员执行下面一行' "$WORK/without-dropin.log" || { cat "$WORK/without-dropin.log"; fail "no notice for the capped buffer"; }
echo "receive buffer without the drop-in (rmem_max 212992): $GRANTED bytes of $WANTED"

echo "+ apt-get purge velms"
dpkg-deb -c "$DEB" | awk '{ print $6 }' | sed 's|^\./|/|' | grep -v '/$' >"$WORK/files"
in_root 300 apt-get purge -y -q velms >>"$WORK/apt.log" 2>&1 || { tail -20 "$WORK/apt.log"; fail "apt-get purge"; }
left=""
while read -r f; do [[ -e "$R$f" || -L "$R$f" ]] && left+=" $f"; done <"$WORK/files"
[[ -z "$left" ]] || fail "left after purge:$left"
[[ ! -e "$R/usr/share/velms" ]] || fail "/usr/share/velms left after purge"
in_root 30 dpkg -s velms >/dev/null 2>&1 && fail "dpkg still knows velms"
echo "package-test: 1 passed, 0 failed"
