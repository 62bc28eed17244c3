#!/usr/bin/env bash
# Runs a command inside a virtual X display of its own. Xvfb writes the number
# of the display it took once it accepts clients, which never hangs the way
# xvfb-run's signal hand-shake can on a busy machine. Keys do not repeat (-r):
# only programs type here, and a key's release that a busy machine delays past
# the repeat delay would type it again. The server does not reset when its last
# client leaves (-noreset): a program that connects during a reset, as the next
# test's window does on a busy machine, is refused.
set -uo pipefail
coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1400x900x24 -nolisten tcp -r -noreset 2> /dev/null; }
if ! read -r -t 60 number <&"${XVFB[0]}"; then
  echo "The virtual X display (Xvfb) did not start." >&2
  exit 1
fi
trap 'kill "$XVFB_PID" 2> /dev/null' EXIT
DISPLAY=":$number" "$@"
