#!/usr/bin/env bash
# Shared by run.sh and test.sh: install what is missing, configure, build, prepare the application directory.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VELMS_BUILD_DIR:-$ROOT/build}"

# Debian 12 packages. libqt5sql5-sqlite is only a Recommends of the Qt SQL module and must be named; dpkg-dev
# gives the build Debian's hardening flags (dpkg-buildflags).
BUILD_PKGS=(cmake g++ make pkg-config dpkg-dev qtbase5-dev qtmultimedia5-dev libqt5sql5-sqlite libqt5multimedia5-plugins qttranslations5-l10n
    qttools5-dev qttools5-dev-tools
    sqlite3 fonts-wqy-microhei libsndfile1-dev libcpp-httplib-dev nlohmann-json3-dev libssl-dev libsystemd-dev libzip-dev prometheus-cpp-dev
    libmicrohttpd-dev libmosquitto-dev libsodium-dev)
# mosquitto is the broker the message-bus tests start; minisign checks the recordings' signed manifests as a site
# would; prometheus brings promtool (the metrics check); nodejs runs the OpenAPI validator, the control-surface
# module's tests and the browser tests, which drive Debian's chromium; openssl makes the HTTPS test's certificate;
# dbus-daemon runs the private session bus the desktop notification test sends to; xvfb is the display the exit test
# takes away while talks are recorded and the display the pop-up test runs a window manager (openbox) on, asking the X
# server where windows are (x11-utils).
TEST_PKGS=(iproute2 sox prometheus nodejs chromium openssl dbus-daemon xvfb openbox x11-utils mosquitto minisign)
RUN_PKGS=()
# The package (scripts/package.sh): shlibdeps, which finds the libraries through file.
PACKAGE_PKGS=(dpkg-dev file)
# Its checks and install test (scripts/package-test.sh): the checkers, fresh Debian roots.
PACKAGE_TEST_PKGS=(lintian appstream desktop-file-utils debootstrap util-linux procps iproute2 systemd-container)

velms_missing() {
    local missing=()
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    echo "${missing[@]:-}"
}

velms_install() {
    local missing
    missing="$(velms_missing "$@")"
    [ -z "$missing" ] && return 0
    local line="apt-get update && apt-get install -y --no-install-recommends $missing"
    if [ "$(id -u)" -eq 0 ]; then
        echo "+ $line"
        DEBIAN_FRONTEND=noninteractive apt-get update
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        echo "+ sudo $line"
        sudo DEBIAN_FRONTEND=noninteractive apt-get update
        # shellcheck disable=SC2086
        sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
    else
        echo "Missing Debian packages. Run this line as root (su -c '...' or sudo sh -c '...'), then this command again:" >&2
        echo "  $line" >&2
        exit 1
    fi
}

# The Node packages of the OpenAPI check, the control-surface module and the browser tests, at the versions
# of their lock files.
velms_node_tools() {
    if ! command -v npm >/dev/null; then
        # Debian's nodejs comes without npm, a package of its own; a nodejs from elsewhere that brings its own
        # npm must not get Debian's, which conflicts with it.
        velms_install npm
    fi
    local dir
    for dir in tools/openapi-check integrations/companion tests/web; do
        (cd "$ROOT/$dir" && npm ci --no-audit --no-fund --loglevel=error)
    done
}

velms_build() {
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE="${VELMS_BUILD_TYPE:-RelWithDebInfo}" "$@"
    cmake --build "$BUILD" -j"$(nproc)"
}

# Whether the build tree was configured before (run.sh then keeps what it was configured with).
velms_configured() {
    [[ -f "$BUILD/CMakeCache.txt" ]]
}
