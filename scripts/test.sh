#!/usr/bin/env bash
# Installs what is missing (Debian packages and the Node tests' modules), builds with the tests and benchmarks,
# prepares the application directory and runs every test through ctest. Tests that open sockets create private
# network namespaces, so this runs as root.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
velms_install "${BUILD_PKGS[@]}" "${TEST_PKGS[@]}"
velms_node_tools
velms_build -DVELMS_BUILD_TESTS=ON -DVELMS_BUILD_BENCH=ON
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
