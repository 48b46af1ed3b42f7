#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the saver and the tests need.
# Idempotent: packages already present are skipped, and apt is only called for the rest.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # platform back ends
  libsdl2-dev libepoxy-dev libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0 libx11-dev
  libopenal-dev libopenal1 libvorbis-dev libogg-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libgtk-3-dev libglib2.0-dev
  # running headless and under a test X server
  xvfb xauth xdotool x11-utils x11-apps
  # archive peers and media checks used by the tests
  unar sox
  # fonts for the dialog under a bare X server
  fonts-dejavu-core
  # checks of the desktop entry, the AppStream metainfo and the man page
  desktop-file-utils appstream mandoc
)

# Node.js and npm carry the 7-Zip peer; a machine that already has them (from any source) keeps them.
if ! command -v npm >/dev/null 2>&1; then packages+=(nodejs npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "install-deps: all Debian packages present"
fi

# 7-Zip built for WebAssembly, the second archive peer of the pack tests (npm registry).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ ! -d "$here/tools/peers/node_modules/7z-wasm" ]; then
  echo "install-deps: installing 7z-wasm"
  (cd "$here/tools/peers" && npm install --no-audit --no-fund --no-package-lock --silent)
fi
