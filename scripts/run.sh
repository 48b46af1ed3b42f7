#!/usr/bin/env bash
# Installs what is missing, builds, and runs the saver: in its test window when a display
# exists, otherwise headless, writing pictures of the run to build/frames/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/quellorin /t
else
  mkdir -p build/frames
  build/quellorin --headless --size 1280x720 --frames 300 --save-every 30 --out build/frames
  echo "Pictures of the run are in build/frames/"
fi
