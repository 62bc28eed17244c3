#!/usr/bin/env bash
# Installs what is missing, builds, and opens Morvane.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh default

# With no backend configured, the stand-in backend plays its part, so that
# the whole start of the app can be seen.
if [[ -z "${MORVANE_BACKEND_BIN:-}" ]]; then
  export MORVANE_BACKEND_BIN="$PWD/build/tools/morvane-backend"
  echo "No backend configured (MORVANE_BACKEND_BIN): using the stand-in backend."
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: running Morvane inside a virtual X display (Xvfb)."
  exec ./scripts/in-virtual-display.sh ./build/morvane
fi
exec ./build/morvane
