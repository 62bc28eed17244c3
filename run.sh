#!/usr/bin/env bash
# Installs what is missing, builds, and opens Morvane.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh default

# With no backend configured, the stand-in backend plays its part, so that
# the whole start of the app can be seen.
# It keeps what it saves under the user's data folder, as a real backend
# does, so saved voices and produced audio survive a restart.
if [[ -z "${MORVANE_BACKEND_BIN:-}" ]]; then
  export MORVANE_BACKEND_BIN="$PWD/build/tools/morvane-backend"
  export STANDIN_DATA_DIR="${STANDIN_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/com.morvane.desktop/standin-backend}"
  echo "No backend configured (MORVANE_BACKEND_BIN): using the stand-in backend, with its data in $STANDIN_DATA_DIR."
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: running Morvane inside a virtual X display (Xvfb)."
  exec ./scripts/in-virtual-display.sh ./build/morvane
fi
exec ./build/morvane
