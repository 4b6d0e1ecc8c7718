#!/usr/bin/env bash
# Installs what is missing, builds, prepares the application directory and starts VelMs. A new build tree gets
# the program alone (no tests, no benchmarks: nothing a test needs); one configured before keeps its choice.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
velms_install "${BUILD_PKGS[@]}" "${RUN_PKGS[@]}"
if velms_configured; then
    velms_build
else
    velms_build -DVELMS_BUILD_TESTS=OFF -DVELMS_BUILD_BENCH=OFF
fi
exec "$BUILD/bin/VelMsUi" "$@"
