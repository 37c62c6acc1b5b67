#!/bin/sh
# Runs one test program with temporary configuration and data folders of
# its own.
dir=$(mktemp -d "${TMPDIR:-/tmp}/velmora-test.XXXXXX") || exit 1
XDG_CONFIG_HOME="$dir/config"
XDG_DATA_HOME="$dir/data"
XDG_RUNTIME_DIR="$dir/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR
# No session bus: the tests never reach the developer's own keychain. The
# keychain tests start a private bus with a keyring of their own.
DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus"
export DBUS_SESSION_BUS_ADDRESS
"$@"
rc=$?
rm -rf "$dir"
exit $rc
