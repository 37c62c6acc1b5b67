#!/bin/sh
# Runs a program in a private D-Bus session with a GNOME keyring of its own
# (in $XDG_DATA_HOME/keyrings), unlocked with a throwaway password. The
# keyring daemon leaves with the session bus.
set -eu
exec dbus-run-session -- sh -c '
    printf velmora-test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    exec "$@"' sh "$@"
