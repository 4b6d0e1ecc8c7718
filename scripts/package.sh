#!/usr/bin/env bash
# Installs what is missing (the build's packages and the packaging tools), builds and makes the Debian packages
# velms and velms-dev in the build directory (build/velms_<version>_amd64.deb).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
velms_install "${BUILD_PKGS[@]}" "${PACKAGE_PKGS[@]}"
velms_build
cmake --build "$BUILD" --target package
ls "$BUILD"/velms*_amd64.deb
