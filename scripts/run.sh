#!/usr/bin/env bash
# Installs what is missing, builds, prepares the application directory and starts VelMs.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
velms_install "${BUILD_PKGS[@]}" "${RUN_PKGS[@]}"
velms_build
exec "$BUILD/bin/VelMsUi"
