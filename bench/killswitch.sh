#!/bin/sh
# Figures of the kill switch (never pass/fail): the time the helper takes to
# install and to lift the table (median of 20, in a network namespace of
# its own), and the throughput through the tunnel of a home-network testbed
# with and without the table. Run as root.
#
#   bench/killswitch.sh BUILDDIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
helper="$build/netguard/velmora-netguard"
[ "$(id -u)" -eq 0 ] || { echo "killswitch bench: needs root" >&2; exit 77; }

median_ms() {
    sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# Install and lift, each timed alone, in a namespace of our own.
unshare -n sh -c '
    helper=$1
    i=0
    : > /tmp/velmora-bench-block.$$; : > /tmp/velmora-bench-lift.$$
    while [ $i -lt 20 ]; do
        a=$(date +%s%N); "$helper" block udp 10.200.0.1 1194 tun0; b=$(date +%s%N)
        "$helper" lift; c=$(date +%s%N)
        echo $(( (b - a) / 1000 )) >> /tmp/velmora-bench-block.$$
        echo $(( (c - b) / 1000 )) >> /tmp/velmora-bench-lift.$$
        i=$((i + 1))
    done
    echo /tmp/velmora-bench-block.$$ /tmp/velmora-bench-lift.$$
' sh "$helper" > /tmp/velmora-bench-files
set -- $(cat /tmp/velmora-bench-files)
echo "install the table: median $(median_ms < "$1" | awk '{ printf "%.1f", $1 / 1000 }') ms of 20"
echo "lift the table:    median $(median_ms < "$2" | awk '{ printf "%.1f", $1 / 1000 }') ms of 20"
rm -f "$1" "$2" /tmp/velmora-bench-files

# Throughput through a real tunnel, without and with the table.
name="vb$$"
work=$(mktemp -d)
trap 'sh "$here/scripts/vpn-testbed.sh" down "$name" >/dev/null 2>&1; rm -rf "$work"' EXIT
sh "$here/scripts/vpn-testbed.sh" up "$name" "$build/devcerts" "$here/tests/support/vpn-users.txt" home >/dev/null
head -1 "$here/tests/support/vpn-users.txt" | tr ' ' '\n' > "$work/auth"
cat > "$work/client.ovpn" <<CONF
client
dev tun
proto udp
remote 10.200.0.1 1194
nobind
remote-cert-tls server
verb 3
auth-user-pass $work/auth
ca $build/devcerts/ca.crt
writepid $work/client.pid
log $work/client.log
CONF
ip netns exec "$name-c" openvpn --config "$work/client.ovpn" --daemon
i=0
until grep -q "Initialization Sequence Completed" "$work/client.log" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 200 ] || { echo "the tunnel did not come up" >&2; exit 1; }; sleep 0.1
done
rate() {
    ip netns exec "$name-c" iperf3 -c 198.51.100.80 -t 5 -J | awk -F'[:,]' '/"sum_received"/ { f = 1 } f && /"bits_per_second"/ { printf "%.0f", $2 / 1e6; exit }'
}
echo "through the tunnel without the table: $(rate) Mbit/s"
ip netns exec "$name-c" "$helper" block udp 10.200.0.1 1194 tun0
echo "through the tunnel with the table:    $(rate) Mbit/s"
ip netns exec "$name-c" "$helper" lift
kill "$(cat "$work/client.pid")"
