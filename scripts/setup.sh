#!/usr/bin/env bash
# Installs what Taminel needs to build, test and run on Debian, then
# configures and builds it in build/.
#
# Each step is announced on standard error, so a first run (a minute or two
# of building) is not silent even when the tools' own output is hidden.
set -euo pipefail
cd "$(dirname "$0")/.."
step() { echo "setup: $*" >&2; }
step "checking the Debian packages"
PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev libcli11-dev
          libgtest-dev libbenchmark-dev console-setup-linux xfonts-base assimp-testmodels xvfb
          libtinyobjloader-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  step "installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
BUILD_DIR="${BUILD_DIR:-build}"
step "configuring $BUILD_DIR/ (CMake)"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release ${CMAKE_EXTRA:-}
step "building in $BUILD_DIR/ (Ninja; the first build takes a minute or two)"
ninja -C "$BUILD_DIR"
step "built"
