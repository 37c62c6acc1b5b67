#!/bin/sh
# Runs tst_GroupConnect as an unprivileged account inside the VPN testbed's
# client namespace (started by in-vpn-testbed.sh, as root), the way the
# Linux package sets things up: a private OpenVPN copy beside the client,
# made by the package's own velmora-openvpn-setup, that only one group may
# run. The account has numeric ids of its own; "member" gives it that
# group, "outsider" another one.
#
#   as-vpn-user.sh member|outsider TEST DEVSERVICE SETUPSCRIPT
set -u
[ $# -eq 4 ] || { echo "usage: $0 member|outsider TEST DEVSERVICE SETUPSCRIPT" >&2; exit 2; }
mode=$1 test=$2 devservice=$3 setup=$4
uid=64170 vpnGroup=64171 otherGroup=64172

skip() {
    echo "SKIP: $*" >&2
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "preparing the unprivileged account needs root"
command -v setpriv >/dev/null 2>&1 || skip "no setpriv"
command -v setcap >/dev/null 2>&1 || skip "no setcap (libcap2-bin)"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-group.XXXXXX") || exit 1
chmod 755 "$work"
devPid=
cleanup() {
    [ -n "$devPid" ] && kill "$devPid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' INT TERM HUP

# The client beside its private OpenVPN, as in /usr/lib/velmora.
mkdir "$work/app"
cp "$test" "$work/app/"
program="$work/app/$(basename "$test")"
chmod 755 "$program"
sh "$setup" install "$work/app" "$vpnGroup" || skip "could not make the private OpenVPN copy here"

# Desktops give /dev/net/tun mode 0666 (udev); a container may keep it for
# root. This mount namespace (ip netns exec makes one) gets the usual node.
if [ "$(stat -c %a /dev/net/tun)" != 666 ]; then
    { mount -t tmpfs -o mode=0755 tmpfs /dev/net && mknod -m 666 /dev/net/tun c 10 200; } \
        || skip "cannot give the tun device its usual mode 0666 here"
fi

"$devservice" --port 18443 --vpn-remote 10.200.0.1:1194 >"$work/devservice.log" 2>&1 &
devPid=$!
tries=0
until ss -Hltn 'sport = :18443' | grep -q LISTEN; do
    tries=$((tries + 1))
    if [ $tries -ge 100 ] || ! kill -0 "$devPid" 2>/dev/null; then
        echo "the development service did not come up:" >&2
        cat "$work/devservice.log" >&2
        exit 1
    fi
    sleep 0.1
done

home="$work/home"
mkdir -p "$home/tmp" "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
chown -R "$uid:$uid" "$home"
case "$mode" in
    member) groups=$vpnGroup ;;
    *) groups=$otherGroup ;;
esac

cd "$home" || exit 1
setpriv --reuid="$uid" --regid="$uid" --groups="$groups" --inh-caps=-all -- \
    env HOME="$home" TMPDIR="$home/tmp" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" VELMORA_TEST_VPN_GROUP="$vpnGroup" \
    "$program" "$mode"
