#!/bin/sh
# The Windows build on this Linux machine: MinGW-w64 and Wine from Debian,
# Qt and OpenSSL cross-built for Windows.
#
#   sh scripts/windows.sh
#
# 1. installs the Debian packages that are missing;
# 2. gets the Windows Qt and OpenSSL into $VELMORA_WIN_ROOT (/opt/velmora-win):
#    unpacked from the toolchain cache when there is one
#    ($VELMORA_WIN_CACHE, default ../shared/win-toolchain/velmora-win-toolchain.tar.xz
#    beside the clone), otherwise built from Debian's sources by
#    packaging/windows/build-toolchain.sh (about 45 minutes on 2 cores);
# 3. configures and builds build-win/ (velmora.exe, velmora-demo.exe, the
#    development service and the tests that belong on Windows);
# 4. runs those tests with CTest under Wine in a private Wine prefix, and
#    a whole session of the real Windows OpenVPN against the VPN testbed;
# 5. makes the zip and the installer velmora_installer.exe, starts the
#    client from the unpacked zip, installs it silently under Wine, starts
#    the installed client once and uninstalls it again.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_WIN_BUILD_DIR:-$here/build-win}
root=${VELMORA_WIN_ROOT:-/opt/velmora-win}
cache=${VELMORA_WIN_CACHE:-$here/../shared/win-toolchain/velmora-win-toolchain.tar.xz}
wine=/usr/lib/wine/wine64
runner=$here/packaging/windows/velmora-wine.sh
start=$(date +%s)

say() { printf 'windows: %s\n' "$*"; }
fail() { printf 'windows: %s\n' "$*" >&2; exit 1; }
stage() { say "$1 ($(($(date +%s) - start)) s)"; }

# ---------------------------------------------------------------- packages
packages="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 wine nsis
fonts-dejavu-core cmake ninja-build openssl xvfb xauth x11-utils imagemagick unzip iproute2 osslsigncode
qttools5-dev-tools qttranslations5-l10n"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    say "installing$missing"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
stage "packages present"

# ---------------------------------------------------------------- toolchain
if [ ! -f "$root/qt5/bin/Qt5Core.dll" ] || [ ! -f "$root/openssl/bin/libssl-3-x64.dll" ]; then
    if [ -f "$cache" ]; then
        [ "$root" = /opt/velmora-win ] || fail "the cache unpacks into /opt/velmora-win; unset VELMORA_WIN_ROOT"
        say "unpacking the toolchain cache $cache"
        # The cache folder may be read-only: read it, never write beside it.
        tar -C / -xJf "$cache"
    else
        say "no toolchain cache at $cache: building Qt and OpenSSL for Windows (about 45 minutes)"
        PREFIX=$root bash "$here/packaging/windows/build-toolchain.sh" all
    fi
fi
[ -f "$root/qt5/bin/Qt5Core.dll" ] || fail "no Windows Qt in $root"
stage "toolchain in $root"

# ---------------------------------------------------------------- openvpn
# OpenVPN for the packages, built from Debian's sources (with lzo and lz4)
# once and kept in $root/openvpn: the toolchain cache does not hold it.
if [ ! -f "$root/openvpn/openvpn.exe" ]; then
    say "building OpenVPN for Windows into $root/openvpn"
    openvpnStart=$(date +%s)
    mkdir -p "$build"
    PREFIX=$root bash "$here/packaging/windows/build-toolchain.sh" openvpn >"$build/openvpn-build.log" 2>&1 \
        || { tail -40 "$build/openvpn-build.log"; fail "the OpenVPN build failed"; }
    say "OpenVPN built in $(($(date +%s) - openvpnStart)) s"
fi
stage "OpenVPN in $root/openvpn: $(head -1 "$root/openvpn/BUILD-INFO.txt")"

# ---------------------------------------------------------------- QtKeychain
# Not in the toolchain cache: built from Debian's source when missing.
if [ ! -f "$root/qtkeychain/bin/libqt5keychain.dll" ]; then
    keychainLog=${TMPDIR:-/tmp}/velmora-win-qtkeychain.log
    PREFIX=$root bash "$here/packaging/windows/build-toolchain.sh" qtkeychain >"$keychainLog" 2>&1 \
        || { tail -30 "$keychainLog"; fail "could not build QtKeychain (log: $keychainLog)"; }
fi
stage "QtKeychain in $root/qtkeychain"

# ---------------------------------------------------------------- build
launcher=
command -v ccache >/dev/null 2>&1 && launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
mkdir -p "$build"
# The production code-signing certificate and key, when given; otherwise
# the build signs with a development certificate of its own.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw64.cmake" -DVELMORA_WIN_ROOT="$root" $launcher \
    -DVELMORA_CODESIGN_CERT="${VELMORA_CODESIGN_CERT:-}" -DVELMORA_CODESIGN_KEY="${VELMORA_CODESIGN_KEY:-}" \
    >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; fail "configuring $build failed"; }
# The one line that says a build signs with the development certificate.
grep 'VELMORA_CODESIGN' "$build/configure.log" || true
cmake --build "$build" --parallel "$(nproc)"
stage "built"

# ---------------------------------------------------------------- tests
# A Wine prefix of this build's own, made once before tests run in parallel.
WINEPREFIX=$build/wineprefix
export WINEPREFIX
sh "$runner" "$root" cmd.exe /c ver >/dev/null 2>&1 || fail "could not make the Wine prefix $WINEPREFIX"
# Nothing of it may stay up without the display the tests get below: a
# desktop process started without one leaves every later window uncreated.
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
/usr/lib/wine/wineserver64 -w
stage "Wine prefix ready"

say "tests left out on Windows, and why:"
sed 's/^/  /' "$build/tests-left-out-on-windows.txt"
# The tests run on an X display (the session end of tst_RunGuard needs real
# windows; the others are offscreen). Wine's server, its services and its
# desktop process are started first, with no tie to CTest's output pipes:
# started by a test, they would hold its pipes open and CTest would wait for
# them until the timeout.
# The whole run gets a network namespace of its own where one can be made:
# the tunnel tests use OpenVPN's fixed management port on loopback.
in_own_netns() {
    if unshare -n true 2>/dev/null; then
        sh "$here/tests/support/in-netns.sh" "$@"
    else
        "$@"
    fi
}
# shellcheck disable=SC2016
in_own_netns xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    build=$1; runner=$2; root=$3
    ( sh -c "echo \$\$ >\"\$1\"; exec sleep 86400" sh "$build/wine-keeper.pid" | sh "$runner" "$root" cmd.exe ) \
        </dev/null >/dev/null 2>&1 &
    sh "$runner" "$root" explorer.exe /desktop </dev/null >/dev/null 2>&1 &
    sleep 5
    cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 -LE testbed
    rc=$?
    kill "$(cat "$build/wine-keeper.pid")" 2>/dev/null
    /usr/lib/wine/wineserver64 -k 2>/dev/null
    exit $rc' sh "$build" "$runner" "$root"
stage "tests passed"

# A whole session of the real Windows OpenVPN under Wine against the VPN
# testbed's real server: the test starts the testbed and runs inside its
# client namespace (Wine's sockets belong to its server process, so no
# wineserver of this prefix may be running outside it). It needs root and
# the tun device for the server; where they cannot be had it says so and
# is skipped.
/usr/lib/wine/wineserver64 -w
testbedStart=$(date +%s)
(cd "$build" && ctest --output-on-failure --timeout 300 -L testbed) || fail "the Wine session test failed"
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
/usr/lib/wine/wineserver64 -w
stage "the Wine session against the testbed passed ($(($(date +%s) - testbedStart)) s)"

# ---------------------------------------------------------------- packages
(cd "$build" && cpack -G ZIP -B "$build/packages" >/dev/null &&
    cpack -G NSIS -B "$build/packages" -D CPACK_PACKAGE_FILE_NAME=velmora_installer >/dev/null)
zip=$(ls "$build"/packages/velmora-*-win64.zip)
installer=$build/packages/velmora_installer.exe
[ -f "$installer" ] || fail "no installer made"
unzip -l "$zip" | grep -q "translations/qtbase_de.qm" || fail "Qt's translations are missing from the zip"
say "zip: $zip ($(du -k "$zip" | cut -f1) KiB)"
say "installer: $installer ($(du -k "$installer" | cut -f1) KiB)"

# Authenticode: what was packaged carries a valid signature of the
# certificate the build signed with (or of the CA given for it).
signingCa=${VELMORA_CODESIGN_CA:-${VELMORA_CODESIGN_CERT:-$build/devcerts/codesign.crt}}
verify_signed() {
    osslsigncode verify -CAfile "$signingCa" -in "$1" >"$build/packages/verify.log" 2>&1 \
        || { cat "$build/packages/verify.log"; fail "no valid signature on $1"; }
}
verify_signed "$installer"

# Starts a client with nothing but what sits beside it (no toolchain on
# WINEPATH), on an X display, in a network namespace with only loopback,
# so the production client's service look-up never leaves this machine.
# Passes when the client is still running with its window up after a while.
check_starts() {
    what=$1
    exe=$2
    log=$build/packages/start-$(echo "$what" | tr ' ' '-').log
    (
        # shellcheck disable=SC2016
        sh "$here/tests/support/in-netns.sh" xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
            env -u WINEPATH -u QT_PLUGIN_PATH WINEDEBUG=-all WINEPREFIX="$1" "$2" "$3" &
            pid=$!
            sleep 15
            if kill -0 $pid 2>/dev/null && xwininfo -root -tree | grep -q "velmora\|Velmora"; then
                xwininfo -root -tree | grep -i "velmora" | head -3
                rc=0
            else
                echo "no velmora window"
                rc=1
            fi
            kill $pid 2>/dev/null
            wait $pid 2>/dev/null
            # Its desktop process belongs to this display, which ends here.
            WINEPREFIX="$1" /usr/lib/wine/wineserver64 -k 2>/dev/null
            exit $rc' sh "$WINEPREFIX" "$wine" "$exe"
    ) >"$log" 2>&1 || { cat "$log"; fail "the $what client did not start"; }
    say "the $what client starts: $(head -1 "$log")"
}

unpacked=$build/packages/unzipped
rm -rf "$unpacked"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
dir=$(ls -d "$unpacked"/*/)
[ -f "$dir/openvpn/openvpn.exe" ] || fail "the zip has no openvpn\\openvpn.exe"
# The manifest that asks for administrator rights is in the program.
grep -q 'requireAdministrator' "$dir/velmora.exe" || fail "velmora.exe carries no manifest asking for administrator rights"
for f in velmora.exe openvpn/openvpn.exe openvpn/libssl-3-x64.dll openvpn/libcrypto-3-x64.dll Qt5Core.dll; do
    verify_signed "$dir/$f"
done
say "signatures verified: the installer, velmora.exe, openvpn.exe and the DLLs built here"
check_starts "unzipped" "$dir/velmora.exe"

programFiles="$WINEPREFIX/drive_c/Program Files/velmora"
rm -rf "$programFiles"
# An earlier run that stopped half-way may have left its uninstall entry:
# the installer would then try to run an uninstaller that is gone.
WINEDEBUG=-all "$wine" reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\velmora' /f \
    >/dev/null 2>&1 || true
/usr/lib/wine/wineserver64 -w
WINEDEBUG=-all "$wine" "$installer" /S
/usr/lib/wine/wineserver64 -w
[ -f "$programFiles/velmora.exe" ] || fail "the installer put no velmora.exe into Program Files"
[ -f "$programFiles/Uninstall.exe" ] || fail "the installer put no uninstaller"
[ -f "$programFiles/openvpn/openvpn.exe" ] || fail "the installer put no openvpn\\openvpn.exe"
find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname 'velmora*.lnk' | grep -q . \
    || fail "the installer made no Start-menu entry"
say "installed into C:\\Program Files\\velmora with a Start-menu entry and an uninstaller"
check_starts "installed" "C:\\Program Files\\velmora\\velmora.exe"
# OpenVPN runs from the installed folder with nothing but what sits beside
# it. Wine's processes started here have no display: they go again at once,
# or later windows could not be made.
version=$(env -u WINEPATH WINEDEBUG=-all "$wine" "C:\\Program Files\\velmora\\openvpn\\openvpn.exe" --version 2>&1 | head -1) || true
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
/usr/lib/wine/wineserver64 -w
echo "$version" | grep -q '^OpenVPN 2\.6\.[0-9]* x86_64-w64-mingw32' \
    || fail "the installed openvpn.exe --version did not run: $version"
say "installed OpenVPN runs: $version"
WINEDEBUG=-all "$wine" "$programFiles/Uninstall.exe" /S
/usr/lib/wine/wineserver64 -w
# The uninstaller copies itself away and finishes from there.
sleep 2
[ ! -f "$programFiles/velmora.exe" ] || fail "the uninstaller left velmora.exe"
say "uninstalled again"

stage "the Windows stage passed"
