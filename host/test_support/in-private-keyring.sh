#!/bin/sh
# Runs a program in a private D-Bus session whose Secret Service is an
# unlocked keyring, with a temporary home of its own, so that tests never
# touch the user's keyring and run where no session exists (CI as root).
# An empty keyring password would make the daemon ask for one, hence "pw".
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/morvane-keyring-XXXXXX")
mkdir -m 700 "$home/run"
# The session runs in a process group of its own, whose id it writes down:
# the keyring daemon outlives the session's bus but stays in that group.
HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
XDG_RUNTIME_DIR=$home/run \
  setsid sh -c 'echo $$ > "$1"; shift; exec "$@"' sh "$home/group" \
  dbus-run-session -- sh -c '
    eval "$(printf "pw\n" | gnome-keyring-daemon --unlock --components=secrets)" > /dev/null
    exec "$@"' sh "$@" 2> "$home/session.log"
status=$?
kill -- "-$(cat "$home/group")" 2> /dev/null
# The session's own chatter is noise; the program's errors are not.
grep -v -e '^dbus-daemon\[' -e 'fd limit' "$home/session.log" >&2
rm -rf "$home"
exit $status
