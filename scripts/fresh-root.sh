#!/usr/bin/env bash
# Fresh Debian 12 roots for the checks that must see what a new machine sees (sourced, not run): a minimal base
# bootstrapped once from the machine's own Debian source, copied for each check, a mount point of its own with
# /dev, /proc and /sys inside. Needs root. The caller sets FRESH_WORK (a directory of its own) and calls
# fresh_cleanup from its EXIT trap.
#
#   fresh_root NAME        makes "$FRESH_WORK/NAME" from the base (bootstrapping the base first when missing)
#   fresh_in NAME SECS CMD...   runs CMD in the root as root, with a clean environment and a time limit
#   fresh_as NAME USER SECS CMD...   the same as an ordinary user of the root (made when missing)
#   fresh_drop NAME        unmounts and removes one root
#   fresh_cleanup          unmounts every root made (the caller removes FRESH_WORK with fresh_remove)

FRESH_SOURCES=/etc/apt/sources.list.d/debian.sources
FRESH_ROOTS=()

fresh_base() {
    local base="$FRESH_WORK/base"
    [[ -f "$base/.complete" ]] && return 0
    local mirror
    mirror="$(awk '/^URIs:/ { print $2; exit }' "$FRESH_SOURCES")"
    [[ -n "$mirror" ]] || { echo "fresh-root: no mirror in $FRESH_SOURCES" >&2; return 1; }
    rm -rf "$base"
    mkdir -p "$base"
    echo "+ debootstrap --variant=minbase bookworm (mirror from $FRESH_SOURCES)"
    timeout 900 debootstrap --variant=minbase bookworm "$base" "$mirror" >"$FRESH_WORK/debootstrap.log" 2>&1 \
        || { tail -20 "$FRESH_WORK/debootstrap.log" >&2; echo "fresh-root: debootstrap failed" >&2; return 1; }
    cp "$FRESH_SOURCES" "$base/etc/apt/sources.list.d/"
    rm -f "$base/etc/apt/sources.list"
    # Certificate authorities this machine trusts for the package registries: in place before ca-certificates is
    # installed in the root, which then adds them to its bundle (npm needs them; apt does not).
    if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
        mkdir -p "$base/usr/local/share/ca-certificates"
        cp /usr/local/share/ca-certificates/*.crt "$base/usr/local/share/ca-certificates/"
    fi
    touch "$base/.complete"
}

fresh_root() {
    local name="$1"
    local r="$FRESH_WORK/$name"
    fresh_base
    rm -rf "$r"
    cp -a "$FRESH_WORK/base" "$r"
    rm -f "$r/.complete"
    # ip netns exec and unshare remount inside the root: it must be a mount point of its own.
    mount --bind "$r" "$r"
    mount --make-private "$r"
    FRESH_ROOTS+=("$r")
    mount -t proc proc "$r/proc"
    mount -t sysfs sys "$r/sys"
    mount --bind /dev "$r/dev"
    mount --bind /dev/pts "$r/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
    mount -t tmpfs -o mode=755 tmpfs "$r/run"
    # The root is a copy; only the host answers for names (apt needs the resolver's file).
    cp -L /etc/resolv.conf "$r/etc/resolv.conf" 2>/dev/null || true
}

fresh_in() {
    local name="$1" limit="$2"
    shift 2
    timeout "$limit" chroot "$FRESH_WORK/$name" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive ${CI:+CI=$CI} "$@"
}

fresh_user() {
    local name="$1" user="$2"
    chroot "$FRESH_WORK/$name" id -u "$user" >/dev/null 2>&1 || chroot "$FRESH_WORK/$name" useradd -m "$user"
}

fresh_as() {
    local name="$1" user="$2" limit="$3"
    shift 3
    fresh_user "$name" "$user"
    local uid gid
    uid="$(chroot "$FRESH_WORK/$name" id -u "$user")"
    gid="$(chroot "$FRESH_WORK/$name" id -g "$user")"
    timeout "$limit" chroot "$FRESH_WORK/$name" setpriv --reuid="$uid" --regid="$gid" --init-groups \
        env -i PATH=/usr/bin:/bin HOME="/home/$user" USER="$user" LOGNAME="$user" LANG=C.UTF-8 "$@"
}

fresh_unmount() {
    local r="$1" m
    for m in run dev/shm dev/pts dev sys proc; do umount -l "$r/$m" 2>/dev/null; done
    # Namespaces a test left behind hold mounts below the root's /run/netns.
    umount -R -l "$r" 2>/dev/null
}

# Removes a tree only when nothing is mounted below it any more (a bind of /dev left there would take the host's
# with it), and never crosses into another file system.
fresh_remove() {
    local dir="$1"
    [[ -e "$dir" ]] || return 0
    if awk -v d="$(realpath "$dir")/" 'index($5 "/", d) == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
        echo "fresh-root: $dir still has mounts below it; left in place" >&2
        return 1
    fi
    rm -rf --one-file-system "$dir"
}

fresh_drop() {
    local r="$FRESH_WORK/$1" kept=() x
    fresh_unmount "$r"
    for x in "${FRESH_ROOTS[@]:-}"; do [[ "$x" == "$r" || -z "$x" ]] || kept+=("$x"); done
    FRESH_ROOTS=("${kept[@]:-}")
    fresh_remove "$r"
}

fresh_cleanup() {
    local r
    for r in "${FRESH_ROOTS[@]:-}"; do
        [[ -n "$r" ]] && fresh_unmount "$r"
    done
    FRESH_ROOTS=()
}
