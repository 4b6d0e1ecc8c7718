#!/usr/bin/env bash
# Installs the built package into a fresh Debian 12 root (debootstrap minbase from the machine's own Debian
# mirror, scripts/fresh-root.sh) and checks it there as a new user meets it:
#  - lintian (no error, no warning), the desktop entry and the AppStream file;
#  - VelMsUi starts without root as an ordinary user (offscreen, in a private network namespace), fills its data
#    directory with nothing world-readable, brings the link up with the buffer the sysctl drop-in allows and exits
#    cleanly on SIGTERM; without the drop-in's value it says how to raise the cap;
#  - Chinese text: the package brings a CJK font (fc-match answers it) and Qt's translations, and the title bar of
#    a real window under Xvfb is not drawn in missing-glyph boxes (compared with the same window drawn without the
#    CJK font);
#  - the README's shared data directory (a setgid group directory) works for two operators one after the other;
#  - a purge leaves nothing of the package behind.
# Needs root. Bounded: every step has a time limit.
#
#   scripts/package-test.sh [build-dir]      (the build dir must hold velms_*_amd64.deb: scripts/package.sh)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
DEB="$(ls "$BUILD"/velms_*_amd64.deb 2>/dev/null | head -1)"
[[ -n "$DEB" ]] || { echo "package-test: no velms_*_amd64.deb in $BUILD (scripts/package.sh)" >&2; exit 1; }
[[ $EUID -eq 0 ]] || { echo "package-test: run as root (debootstrap, chroot, namespaces)" >&2; exit 1; }
source "$ROOT/scripts/fresh-root.sh"

# The package's own checks first. lintian's warnings are faults too: an override with its reason where one is
# meant. (Not through tee /dev/stderr: reopening stderr truncates a log file the caller redirected it to.)
LINTIAN="$(lintian "$BUILD"/velms_*_amd64.deb "$BUILD"/velms-engine_*_amd64.deb "$BUILD"/velms-dev_*_amd64.deb 2>/dev/null || true)"
printf '%s\n' "$LINTIAN" >&2
if grep -q '^[EW]:' <<<"$LINTIAN"; then
    echo "package-test: FAIL: lintian reports errors or warnings" >&2
    exit 1
fi
desktop-file-validate "$ROOT/packaging/org.velms.VelMs.desktop"
appstreamcli validate --no-net "$ROOT/packaging/org.velms.VelMs.metainfo.xml"

WORK="$(mktemp -d /tmp/velms-pkgtest.XXXXXX)"
FRESH_WORK="${VELMS_FRESH_WORK:-$WORK}"
RMEM=/proc/sys/net/core/rmem_max
RMEM_BEFORE="$(cat "$RMEM")"
APP_PID=""
cleanup() {
    set +e
    [[ -n "$APP_PID" ]] && kill -KILL "$APP_PID" 2>/dev/null
    echo "$RMEM_BEFORE" >"$RMEM"
    fresh_cleanup
    [[ -d "$FRESH_WORK/pkg" ]] && fresh_remove "$FRESH_WORK/pkg"
    fresh_remove "$WORK"
}
trap cleanup EXIT
fail() { echo "package-test: FAIL: $*" >&2; exit 1; }

fresh_root pkg
R="$FRESH_WORK/pkg"
cp "$BUILD"/velms_*_amd64.deb "$R/tmp/"
DEB="$(basename "$DEB")"
in_root() { fresh_in pkg "$@"; }

in_root 300 apt-get update -q >"$WORK/apt.log" 2>&1 || { tail -20 "$WORK/apt.log"; fail "apt-get update"; }
echo "+ apt-get install ./$DEB"
in_root 600 sh -c "cd /tmp && apt-get install -y -q --no-install-recommends ./$DEB" \
    >>"$WORK/apt.log" 2>&1 || { tail -30 "$WORK/apt.log"; fail "apt-get install"; }
[[ -f "$R/usr/lib/sysctl.d/60-velms.conf" ]] || fail "sysctl drop-in not installed"
WANTED="$(awk -F'= *' '/^net.core.rmem_max/ { print $2 }' "$R/usr/lib/sysctl.d/60-velms.conf")"
echo "net.core.rmem_max: $RMEM_BEFORE before the install, $(cat "$RMEM") after"
# What the package itself must have brought, before anything of this test is installed beside it.
installed() { in_root 30 dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
installed fonts-wqy-microhei || installed fonts-noto-cjk || fail "no CJK font installed with the package"
installed qttranslations5-l10n || fail "Qt's translations not installed with the package"
[[ -f "$R/usr/share/qt5/translations/qtbase_zh_CN.qm" ]] || fail "Qt's Chinese translation missing"
fresh_user pkg studio
OP_UID="$(chroot "$R" id -u studio)"
OP_GID="$(chroot "$R" id -g studio)"

# run_once NAME USER [ARGS...]: starts VelMsUi as USER in a private network namespace, waits for the link, then
# sends SIGTERM. Sets RUN_LOG, RUN_RC, GRANTED.
run_once() {
    local name="$1" user="$2"
    shift 2
    local uid gid
    uid="$(chroot "$R" id -u "$user")"
    gid="$(chroot "$R" id -g "$user")"
    RUN_LOG="$WORK/$name.log"
    unshare -n sh -c "ip link set lo up && ip route add 224.0.0.0/4 dev lo src 127.0.0.1 && exec chroot '$R' \
        setpriv --reuid=$uid --regid=$gid --init-groups env -i HOME=/home/$user USER=$user \
        PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='velms.link.debug=true' /usr/bin/VelMsUi $*" \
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
    [[ "$(awk '/^Uid:/ { print $3 }' "/proc/$pid/status")" == "$uid" ]] || fail "$name: VelMsUi is not running as $user"
    kill -TERM "$pid"
    RUN_RC=0
    timeout 20 tail --pid="$APP_PID" -f /dev/null || fail "$name: no exit within 20 s of SIGTERM"
    wait "$APP_PID" || RUN_RC=$?
    APP_PID=""
    GRANTED="$(sed -n 's/.*receive buffer \([0-9]*\) bytes of.*/\1/p' "$RUN_LOG" | head -1)"
}

run_once with-dropin studio
cat "$WORK/with-dropin.log"
[[ "$RUN_RC" -eq 0 ]] || fail "exit code $RUN_RC after SIGTERM"
! grep -qi 'pkexec\|管理员' "$WORK/with-dropin.log" || fail "asked for root"
DATA="$R/home/studio/.local/share/velms"
for f in VelMs.db VelMs.ini config/NameTable.txt config/TallyCfg-v2-HX720.txt panorama/Map.png; do
    [[ -e "$DATA/$f" ]] || fail "data directory lacks $f"
done
[[ ! -e "$DATA/VelMs.lock" ]] || fail "lock file left behind after a clean exit"
[[ "$(stat -c %u "$DATA/VelMs.db")" == "$OP_UID" ]] || fail "VelMs.db not owned by the operator"
[[ "$(stat -c %a "$DATA/VelMs.ini")" == 600 ]] || fail "VelMs.ini is not owner-only"
OPEN="$(find "$DATA" -perm /o=rwx -printf '%m %P\n')"
[[ -z "$OPEN" ]] || fail "others may read or enter in the private data directory:"$'\n'"$OPEN"
[[ "$GRANTED" == "$WANTED" ]] || fail "receive buffer $GRANTED, the drop-in allows $WANTED"
echo "private data directory: nothing for others ($(find "$DATA" | wc -l) entries)"
echo "receive buffer with the drop-in (rmem_max $(cat "$RMEM")): $GRANTED bytes of $WANTED"

# The same start without the drop-in's value: Debian's kernel default cap.
echo 212992 >"$RMEM"
run_once without-dropin studio
echo "$RMEM_BEFORE" >"$RMEM"
grep -q '以管理员执行下面一行' "$WORK/without-dropin.log" || { cat "$WORK/without-dropin.log"; fail "no notice for the capped buffer"; }
echo "receive buffer without the drop-in (rmem_max 212992): $GRANTED bytes of $WANTED"

# The README's shared data directory, exactly as written there, used by one operator and then another.
in_root 30 groupadd velms
for u in alice bob; do
    fresh_user pkg "$u"
    in_root 30 usermod -aG velms "$u"
done
in_root 30 install -d -o root -g velms -m 2770 /srv/velms
run_once shared-alice alice --data-dir /srv/velms
run_once shared-bob bob --data-dir /srv/velms
[[ "$RUN_RC" -eq 0 ]] || { cat "$RUN_LOG"; fail "the second operator's start ended with $RUN_RC"; }
if grep -Ei 'unreadable|cannot open|cannot be|无法|read-only|readonly|permission' "$WORK/shared-bob.log"; then
    fail "the second operator of the shared directory met the first one's files"
fi
SHARED="$R/srv/velms"
GID="$(chroot "$R" getent group velms | cut -d: -f3)"
WRONG="$(find "$SHARED" -mindepth 1 \( -type d ! -perm -2770 -o -type f ! -perm -0660 -o ! -gid "$GID" \
    -o -perm /o=rwx \) -printf '%m %G %P\n')"
[[ -z "$WRONG" ]] || fail "shared data directory entries not the group's to read and write:"$'\n'"$WRONG"
chroot "$R" setpriv --reuid="$(chroot "$R" id -u bob)" --regid="$(chroot "$R" id -g bob)" --init-groups \
    sh -c 'test -r /srv/velms/VelMs.ini && test -w /srv/velms/VelMs.db && test -w /srv/velms/VelMs.ini' \
    || fail "bob cannot read and write alice's settings and database"
echo "shared data directory: two operators, every entry the group's ($(find "$SHARED" | wc -l) entries)"

# The title in Chinese, drawn in a real window: with the package's font, and once more with fontconfig shown only a
# Latin font, which draws missing-glyph boxes. The two must differ where the Chinese title is, and two draws with the
# font must not (nothing else in that part of the title bar changes between starts).
in_root 600 apt-get install -y -q --no-install-recommends xvfb xauth x11-utils imagemagick fontconfig fonts-dejavu-core \
    >>"$WORK/apt.log" 2>&1 || { tail -30 "$WORK/apt.log"; fail "installing the screenshot tools"; }
MATCH="$(in_root 30 fc-match 'WenQuanYi Micro Hei' || true)"
echo "fc-match 'WenQuanYi Micro Hei': $MATCH"
grep -q 'WenQuanYi Micro Hei' <<<"$MATCH" || fail "fc-match does not answer the CJK font"
mkdir -p "$R/tmp/latin-only"
cat >"$R/tmp/latin-only/fonts.conf" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>/tmp/latin-only/cache</cachedir></fontconfig>
EOF
chmod -R a+rwX "$R/tmp/latin-only"
cat >"$R/tmp/title-shot.sh" <<'EOF'
#!/bin/bash
# title-shot.sh OUT.png DISPLAY: the main window's title text (the left two fifths of its top 40 pixels, where the
# title stands; the recording state's clock further right changes from start to start) under a display of its own.
set -u
Xvfb "$2" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$2"
/usr/bin/VelMsUi >/tmp/title-shot.log 2>&1 &
app=$!
win=""
for _ in $(seq 1 100); do
    win="$(xwininfo -root -tree 2>/dev/null | grep '"VelMsUi"' | awk '{ split($0, a, ")  "); split(a[2], g, "[x+]"); print g[1] * g[2], $1 }' | sort -n | tail -1 | awk '{ print $2 }')"
    [[ -n "$win" ]] && break
    sleep 0.2
done
rc=1
if [[ -n "$win" ]]; then
    sleep 3
    import -window "$win" /tmp/window.png \
        && convert /tmp/window.png -crop "$(($(identify -format %w /tmp/window.png) * 2 / 5))x40+0+0" +repage "$1" \
        && rc=0
fi
kill -TERM "$app"
wait "$app"
kill "$xvfb"
wait "$xvfb"
exit "$rc"
EOF
chmod 755 "$R/tmp/title-shot.sh"
shot() {
    unshare -n sh -c "ip link set lo up && ip route add 224.0.0.0/4 dev lo src 127.0.0.1 && exec chroot '$R' \
        setpriv --reuid=$OP_UID --regid=$OP_GID --init-groups env -i HOME=/home/studio USER=studio PATH=/usr/bin:/bin \
        $3 timeout 60 /tmp/title-shot.sh /tmp/$1.png :$2" >"$WORK/$1.log" 2>&1 || { cat "$WORK/$1.log"; fail "screenshot $1"; }
    cp "$R/tmp/$1.png" "$WORK/"
}
shot title-cjk 11 ""
shot title-cjk-again 12 ""
shot title-boxes 13 "FONTCONFIG_FILE=/tmp/latin-only/fonts.conf"
# compare prints the count of differing pixels last, after any warning of its own, and fails when there are any.
differ() { { in_root 30 compare -metric AE "/tmp/$1.png" "/tmp/$2.png" /dev/null 2>&1 || true; } | tail -1 | awk '{ print int($1) }'; }
SAME="$(differ title-cjk title-cjk-again)"
BOXES="$(differ title-cjk title-boxes)"
echo "title bar: $SAME pixels differ between two starts with the font, $BOXES from the missing-glyph draw"
[[ "$SAME" -lt 20 ]] || fail "the title bar differs between two starts ($SAME pixels): no stable reference"
[[ "$BOXES" -gt 200 ]] || fail "the title bar's Chinese text is drawn as missing-glyph boxes"
mkdir -p "$BUILD/package-shots"
cp "$WORK"/title-*.png "$BUILD/package-shots/"

echo "+ apt-get purge velms"
dpkg-deb -c "$R/tmp/$DEB" | awk '{ print $6 }' | sed 's|^\./|/|' | grep -v '/$' >"$WORK/files"
in_root 300 apt-get purge -y -q velms >>"$WORK/apt.log" 2>&1 || { tail -20 "$WORK/apt.log"; fail "apt-get purge"; }
left=""
while read -r f; do [[ -e "$R$f" || -L "$R$f" ]] && left+=" $f"; done <"$WORK/files"
[[ -z "$left" ]] || fail "left after purge:$left"
[[ ! -e "$R/usr/share/velms" ]] || fail "/usr/share/velms left after purge"
in_root 30 dpkg -s velms >/dev/null 2>&1 && fail "dpkg still knows velms"
echo "package-test: 1 passed, 0 failed"
