#!/bin/sh
# velmora-wine.sh ROOT PROGRAM.exe [ARGS...]
# Runs a Windows program built against the Qt and OpenSSL in ROOT under
# wine64. CMake's cross-compiling emulator, so ctest runs the Windows tests.
#  - Qt, OpenSSL, QtKeychain and the MinGW runtime come from ROOT through WINEPATH, the
#    Qt plugins through QT_PLUGIN_PATH.
#  - Wine hides every QT_* variable from Windows programs and hands WINEQT_*
#    on as QT_*, so each QT_* set here is passed as WINEQT_*.
#  - Without a console QtTest and qDebug() write to OutputDebugString, which
#    Wine drops: QT_FORCE_STDERR_LOGGING=1.
#  - WINEPREFIX defaults to ${TMPDIR:-/tmp}/velmora-wine-<user>; it is made on
#    first use (scripts/windows.sh makes it before tests run in parallel).
root=$1
shift
WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/velmora-wine-$(id -un)}
WINEDEBUG=${WINEDEBUG:--all}
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
WINEARCH=win64
# Plain "wine" asks for wine32 on every start.
WINELOADER=/usr/lib/wine/wine64
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINEARCH WINELOADER
winroot="Z:$(printf '%s' "$root" | tr / '\\')"
WINEPATH="$winroot\\qt5\\bin;$winroot\\openssl\\bin;$winroot\\qtkeychain\\bin${WINEPATH:+;$WINEPATH}"
QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$winroot\\qt5\\plugins}
# The offscreen plugin on Windows reads fonts from this one folder.
QT_QPA_FONTDIR=${QT_QPA_FONTDIR:-Z:\\usr\\share\\fonts\\truetype\\dejavu}
QT_FORCE_STDERR_LOGGING=${QT_FORCE_STDERR_LOGGING:-1}
export WINEPATH QT_PLUGIN_PATH QT_QPA_FONTDIR QT_FORCE_STDERR_LOGGING
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    export "WINE$name=$(printenv "$name")"
done
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINELOADER" wineboot --init >/dev/null 2>&1
    # TEMP on drive Z: (the Unix temporary folder): tests that make a
    # temporary folder current still find the Unix paths a cross build bakes
    # in (/work/... is read as <current drive>:\work\...).
    unixtmp="Z:$(printf '%s' "${TMPDIR:-/tmp}" | tr / '\\')"
    "$WINELOADER" reg add 'HKCU\Environment' /v TEMP /t REG_EXPAND_SZ /d "$unixtmp" /f >/dev/null 2>&1
    "$WINELOADER" reg add 'HKCU\Environment' /v TMP /t REG_EXPAND_SZ /d "$unixtmp" /f >/dev/null 2>&1
    /usr/lib/wine/wineserver64 -w
fi
# The program writes into files, shown when it has ended: Wine processes it
# leaves behind (a console host, a service) would otherwise keep the
# caller's output pipes open, and CTest waits for those until its timeout.
out=$(mktemp -d "${TMPDIR:-/tmp}/velmora-wine.XXXXXX")
trap 'rm -rf "$out"' EXIT
trap 'exit 143' INT TERM HUP
"$WINELOADER" "$@" >"$out/stdout" 2>"$out/stderr"
rc=$?
cat "$out/stdout"
cat "$out/stderr" >&2
exit $rc
