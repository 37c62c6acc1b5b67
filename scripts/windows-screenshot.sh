#!/bin/sh
# Screenshot of velmora-demo.exe under Wine (windows platform plugin, on
# Xvfb) signed in to the development service, for the README.
#
#   sh scripts/windows-screenshot.sh [OUT.png]
#
# Needs the Linux build (build/, for the development service) and the
# Windows build (build-win/, from scripts/windows.sh). Everything runs in a
# network namespace of its own with only loopback up.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/docs/screenshots/windows-servers.png}
case $out in /*) ;; *) out=$PWD/$out ;; esac
build=${VELMORA_BUILD_DIR:-$here/build}
buildWin=${VELMORA_WIN_BUILD_DIR:-$here/build-win}
root=${VELMORA_WIN_ROOT:-/opt/velmora-win}

[ -x "$build/devservice/velmora-devservice" ] || { echo "build the Linux tree first (scripts/test.sh)" >&2; exit 1; }
[ -f "$buildWin/src/velmora-demo.exe" ] || { echo "build the Windows tree first (scripts/windows.sh)" >&2; exit 1; }
command -v xdotool >/dev/null 2>&1 || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xdotool >/dev/null

# shellcheck disable=SC2016
VELMORA_SHOT_FORM=${VELMORA_SHOT_FORM:-} exec sh "$here/tests/support/in-netns.sh" xvfb-run -a -s "-screen 0 1280x900x24" sh -c '
    set -eu
    here=$1; build=$2; buildWin=$3; root=$4; out=$5
    export WINEPREFIX=$buildWin/wineprefix-screenshot
    "$build/devservice/velmora-devservice" --port 18443 --quiet --cert "$buildWin/devcerts/localhost.crt" \
        --key "$buildWin/devcerts/localhost.key" &
    service=$!
    QT_QPA_PLATFORM=windows sh "$here/packaging/windows/velmora-wine.sh" "$root" "$buildWin/src/velmora-demo.exe" &
    client=$!
    # The login window comes up once the startup request is answered.
    tries=0
    until window=$(xdotool search --onlyvisible --classname "velmora-demo.exe" 2>/dev/null | tail -1) && [ -n "$window" ]; do
        tries=$((tries + 1)); [ $tries -lt 120 ] || { echo "no window"; exit 1; }
        sleep 1
    done
    sleep 5
    window=$(xdotool search --onlyvisible --classname "velmora-demo.exe" | tail -1)
    xdotool windowfocus --sync "$window"
    # The e-mail and password fields, by their place in the 400x545 form.
    xdotool mousemove --window "$window" 197 304 click 1
    sleep 1
    xdotool key ctrl+a
    xdotool type --delay 60 "demo@velmora.test"
    sleep 1
    xdotool mousemove --window "$window" 175 364 click 1
    sleep 1
    xdotool type --delay 60 "velmora-demo"
    sleep 1
    [ -z "${VELMORA_SHOT_FORM:-}" ] || import -window root "$VELMORA_SHOT_FORM"
    xdotool key Return
    # Servers, flags and the first latency round.
    sleep 25
    # The "All servers" page of the main window, which is up by now.
    window=$(xdotool search --onlyvisible --classname "velmora-demo.exe" | tail -1)
    xdotool mousemove --window "$window" 385 19 click 1
    sleep 3
    import -window root "$out.tmp.png"
    convert "$out.tmp.png" -trim +repage "$out"
    rm -f "$out.tmp.png"
    kill $client $service 2>/dev/null || true
    /usr/lib/wine/wineserver64 -k 2>/dev/null || true
' sh "$here" "$build" "$buildWin" "$root" "$out"
