#!/bin/sh
# Runs one Windows test program under Wine with a Wine server of its own,
# for use inside a network namespace the caller made (Wine's sockets are
# made by its server, so the server must live in the test's namespace).
#
#   wine-session.sh RUNNER ROOT PROGRAM.exe [ARGS...]
#
# RUNNER is packaging/windows/velmora-wine.sh, ROOT the Windows toolchain.
# The server and the services Wine starts come up first with no tie to the
# caller's output, and are ended afterwards: started by the test, they would
# hold CTest's output pipes open and CTest would wait for them until its
# timeout.
[ $# -ge 3 ] || { echo "usage: $0 RUNNER ROOT PROGRAM.exe [ARGS...]" >&2; exit 2; }
runner=$1
root=$2
shift 2
WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/velmora-wine-$(id -un)}
export WINEPREFIX
server=/usr/lib/wine/wineserver64

mkdir -p "$WINEPREFIX"
"$server" -p </dev/null >/dev/null 2>&1
sh "$runner" "$root" cmd.exe /c ver </dev/null >/dev/null 2>&1
sh "$runner" "$root" "$@"
rc=$?
"$server" -k 2>/dev/null
"$server" -w
exit $rc
