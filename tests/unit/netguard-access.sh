#!/bin/sh
# The kill switch's privileged helper as the Linux package installs it
# (mode 0750, group velmora, cap_net_admin and cap_dac_override), run by a
# member of the group, by another account and by root, in a network and
# mount namespace of this test's own: nftables rules and /etc/resolv.conf
# change only there.
#
#   netguard-access.sh HELPER
set -u
helper=$1
uid=64190 group=64191 other=64192

[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to install the helper and switch accounts" >&2; exit 77; }
command -v setpriv >/dev/null 2>&1 || { echo "SKIP: no setpriv" >&2; exit 77; }
command -v setcap >/dev/null 2>&1 || { echo "SKIP: no setcap" >&2; exit 77; }
command -v nft >/dev/null 2>&1 || { echo "SKIP: no nft" >&2; exit 77; }

if [ "${VELMORA_NETGUARD_INSIDE:-}" != 1 ]; then
    # A network namespace and a mount namespace of our own, then again.
    VELMORA_NETGUARD_INSIDE=1 exec unshare -n -m --propagation private sh "$0" "$@" \
        || { echo "SKIP: unshare could not make namespaces" >&2; exit 77; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-netguard.XXXXXX") || exit 1
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0

# The system's resolv.conf and the helper's state folder, as this
# namespace sees them: a file of the test's own bound over it, and a tmpfs.
printf 'nameserver 192.0.2.1\noptions edns0 # home\n' > "$work/resolv.conf"
mount --bind "$work/resolv.conf" /etc/resolv.conf || { echo "SKIP: cannot bind a resolv.conf here" >&2; exit 77; }
mkdir -p /run/velmora-netguard
mount -t tmpfs -o mode=0700 tmpfs /run/velmora-netguard || { echo "SKIP: cannot mount a tmpfs here" >&2; exit 77; }
cp "$work/resolv.conf" "$work/resolv.conf.original"

mkdir "$work/app"
cp "$helper" "$work/app/velmora-netguard"
chown "root:$group" "$work/app/velmora-netguard"
chmod 0750 "$work/app/velmora-netguard"
setcap cap_net_admin,cap_dac_override+ep "$work/app/velmora-netguard" || { echo "SKIP: setcap refused" >&2; exit 77; }
program="$work/app/velmora-netguard"

pass() { echo "PASS: $1"; }
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

as() {
    groups=$1
    shift
    # Through a shell: setpriv itself may still hold root's capabilities
    # when it starts a program; the shell holds none, like a user's session.
    setpriv --reuid="$uid" --regid="$uid" --groups="$groups" --inh-caps=-all -- sh -c 'exec "$0" "$@"' "$program" "$@"
}

table_present() { nft list table inet velmora >/dev/null 2>&1; }
rules_count() { nft list ruleset | grep -c . ; }

# check NAME EXPECTED_EXIT GROUPS ARGS...
check_exit() {
    name=$1 expected=$2 groups=$3
    shift 3
    as "$groups" "$@" >/dev/null 2>"$work/err"
    rc=$?
    if [ $rc -eq "$expected" ]; then pass "$name"; else fail "$name: exit $rc, expected $expected ($(cat "$work/err"))"; fi
}

# Another account gets nothing: the kernel refuses to run the helper.
check_exit "not a member may not run it" 126 "$other" block udp 10.200.0.1 1194 2>/dev/null
if table_present; then fail "a non-member's call left a table"; else pass "no table after a non-member"; fi

# A member passing hostile values gets a refusal and no rule at all.
before=$(rules_count)
for args in "block udp 10.0.0.1;flush 1194" "block udp 10.0.0.1 1194 tun0\";flush" "block icmp 10.0.0.1 1194" \
    "block udp vpn.example.com 1194" "block udp 10.0.0.1 0" "block udp 10.0.0.1 70000" "block udp 10.0.0.1" \
    "block udp 10.0.0.1 1194 tun0 extra" "include /etc/passwd" "lift now" "dns tun0" \
    "dns tun0 10.8.0.1 10.8.0.2 10.8.0.3 10.8.0.4" "dns tun0 nameserver" "dns ../tun0 10.8.0.1" \
    "dns tun0 10.8.0.1\noptions" "status please"; do
    # shellcheck disable=SC2086
    check_exit "member refused: $args" 2 "$group" $args
done
if table_present || [ "$(rules_count)" != "$before" ]; then
    fail "hostile values left rules"
else
    pass "hostile values left no rules"
fi
if cmp -s /etc/resolv.conf "$work/resolv.conf.original"; then
    pass "hostile values left resolv.conf alone"
else
    fail "hostile values changed resolv.conf"
fi

# A member with good values: the table, then the tunnel let through, then
# lifted; nothing else in the ruleset is touched.
nft add table inet other
nft add chain inet other keep '{ type filter hook output priority 10; policy accept; }'
check_exit "member blocks" 0 "$group" block udp 10.200.0.1 1194
if nft list table inet velmora | grep -q 'ip daddr 10.200.0.1 udp dport 1194 accept'; then
    pass "the table lets the server through"
else
    fail "the table lacks the server's rule"
fi
check_exit "member lets the tunnel through" 0 "$group" block udp 10.200.0.1 1194 tun0
[ "$(nft list table inet velmora | grep -c 'oifname "tun0" accept')" = 1 ] && pass "replaced, not added to" \
    || fail "the table was not replaced in one piece"
[ "$(as "$group" status)" = blocked ] && pass "status says blocked" || fail "status does not say blocked"
check_exit "member lifts" 0 "$group" lift
if table_present; then fail "lift left the table"; else pass "lift removed the table"; fi
nft list table inet other >/dev/null 2>&1 && pass "another table is left alone" || fail "another table was removed"
check_exit "lifting twice is fine" 0 "$group" lift

# DNS: set twice (a reconnect), then put back byte for byte.
check_exit "member sets DNS" 0 "$group" dns tun0 10.8.0.1 fd00:8::1
if grep -qx 'nameserver 10.8.0.1' /etc/resolv.conf && grep -qx 'nameserver fd00:8::1' /etc/resolv.conf \
    && ! grep -q 192.0.2.1 /etc/resolv.conf; then
    pass "resolv.conf names the VPN's servers only"
else
    fail "resolv.conf: $(cat /etc/resolv.conf)"
fi
check_exit "member sets DNS again" 0 "$group" dns tun1 10.8.0.9
[ "$(as "$group" status)" = dns ] && pass "status says dns" || fail "status does not say dns"
check_exit "member restores DNS" 0 "$group" dns-restore
if cmp -s /etc/resolv.conf "$work/resolv.conf.original"; then
    pass "resolv.conf restored exactly"
else
    fail "resolv.conf after restore: $(cat /etc/resolv.conf)"
fi
[ -z "$(as "$group" status)" ] && pass "status says nothing after restore" || fail "status after restore"

# The state folder must be root's own: one the caller could have made is
# not trusted.
umount /run/velmora-netguard
mount -t tmpfs -o "mode=0700,uid=$uid" tmpfs /run/velmora-netguard
check_exit "state folder not root's refused" 1 "$group" dns tun0 10.8.0.1
cmp -s /etc/resolv.conf "$work/resolv.conf.original" && pass "resolv.conf untouched" || fail "resolv.conf changed"
umount /run/velmora-netguard

[ $failures -eq 0 ] || exit 1
