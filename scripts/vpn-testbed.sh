#!/bin/sh
# A VPN testbed of two network namespaces: NAME-c (client) and NAME-s
# (server, running a real OpenVPN server), joined by a veth pair. The
# addresses 10.200.0.2/30 (client) and 10.200.0.1/30 (server) exist only
# inside the namespaces. Run as root.
#
#   vpn-testbed.sh up NAME CERTDIR USERSFILE [home]
#   vpn-testbed.sh server-stop NAME | server-start NAME
#   vpn-testbed.sh exec NAME CMD...       (runs CMD in the client namespace)
#   vpn-testbed.sh capture NAME           (prints "vpn=N leaks=N dns=N")
#   vpn-testbed.sh capture-reset NAME
#   vpn-testbed.sh down NAME
#
# "home" makes the server namespace a home router as well: the client gets
# a default route (IPv4 and IPv6, fd00:200::2/64 beside 10.200.0.2) and a
# resolv.conf naming the router's resolver (10.200.0.1, fd00:200::1), which
# answers "who.test" with 192.0.2.1; the VPN server pushes redirect-gateway
# def1 (and ipv6) and a resolver reachable only through the tunnel
# (10.8.0.1), which answers "who.test" with 192.0.2.53. A web host stands
# for the internet at 198.51.100.80 and 2001:db8:80::80 (an iperf3 server on
# TCP port 5201). nftables counters on the router's side of the link count
# what the client sent there: "vpn" to the VPN server's address, port and
# protocol, "leaks" everything else but neighbour discovery, "dns" the
# leaks to port 53.
#
# CERTDIR holds the development CA (ca.crt, ca.key); a VPN server
# certificate signed by it is made there when missing. USERSFILE has one
# "user password" line per account the server accepts.
# Exits 77 with the reason when it cannot work on this machine.
set -eu

server_addr=10.200.0.1
client_addr=10.200.0.2
server_addr6=fd00:200::1
client_addr6=fd00:200::2
web_addr=198.51.100.80
web_addr6=2001:db8:80::80
tunnel_dns=10.8.0.1
vpn_port=1194

usage() {
    echo "usage: $0 up NAME CERTDIR USERSFILE [home] | server-stop NAME | server-start NAME | exec NAME CMD... | capture NAME | capture-reset NAME | down NAME" >&2
    exit 2
}

skip() {
    echo "vpn-testbed: cannot run here: $*" >&2
    exit 77
}

# Each testbed keeps its state (server configuration, the script the
# server runs as root, its log and pid) in a fresh private folder made by
# mktemp -d at "up", never under a name another local user could prepare.
# The other commands find that folder through a note in a folder under
# /run that only root can write.
registry=/run/velmora-testbed

state_dir() {
    note="$registry/$1"
    [ -f "$note" ] && [ ! -L "$note" ] || return 0
    dir=$(cat "$note")
    # Only a folder of root's that nobody else may enter is used.
    if [ -d "$dir" ] && [ ! -L "$dir" ] && [ "$(stat -c %u:%a "$dir")" = 0:700 ]; then
        echo "$dir"
    fi
}

new_state_dir() {
    mkdir -p -m 700 "$registry"
    [ ! -L "$registry" ] && [ "$(stat -c %u "$registry")" = 0 ] \
        || { echo "vpn-testbed: $registry is not root's own folder" >&2; exit 1; }
    dir=$(mktemp -d "${TMPDIR:-/tmp}/velmora-testbed-$1.XXXXXX")
    echo "$dir" > "$registry/$1"
    echo "$dir"
}

check_name() {
    case "$1" in
        ''|*[!A-Za-z0-9_-]*) echo "vpn-testbed: bad name '$1'" >&2; exit 2 ;;
    esac
}

check_machine() {
    [ "$(id -u)" -eq 0 ] || skip "not running as root"
    [ -c /dev/net/tun ] || skip "no /dev/net/tun device"
    command -v openvpn >/dev/null 2>&1 || [ -x /usr/sbin/openvpn ] || skip "no openvpn program"
    probe="velmora-probe-$$"
    ip netns add "$probe" 2>/dev/null || skip "ip netns refused to create a namespace"
    ip netns delete "$probe"
}

openvpn_program() {
    command -v openvpn 2>/dev/null || echo /usr/sbin/openvpn
}

make_server_cert() {
    certdir=$1
    [ -f "$certdir/ca.crt" ] && [ -f "$certdir/ca.key" ] || { echo "vpn-testbed: no ca.crt/ca.key in $certdir" >&2; exit 1; }
    # Several testbeds may start at once; one of them makes the pair.
    (
        flock 9
        if [ ! -f "$certdir/vpn-server.crt" ] || [ ! -f "$certdir/vpn-server.key" ]; then
            tmp=$(mktemp -d)
            cat > "$tmp/ext.cnf" <<EXT
basicConstraints=CA:FALSE
keyUsage=digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:$server_addr
EXT
            openssl req -new -newkey rsa:2048 -nodes -subj "/CN=velmora-vpn-server" \
                -keyout "$tmp/vpn-server.key" -out "$tmp/vpn-server.csr" 2>/dev/null
            openssl x509 -req -in "$tmp/vpn-server.csr" -CA "$certdir/ca.crt" -CAkey "$certdir/ca.key" \
                -CAcreateserial -days 3650 -sha256 -extfile "$tmp/ext.cnf" -out "$tmp/vpn-server.crt" 2>/dev/null
            chmod 600 "$tmp/vpn-server.key"
            mv "$tmp/vpn-server.key" "$certdir/vpn-server.key"
            mv "$tmp/vpn-server.crt" "$certdir/vpn-server.crt"
            rm -rf "$tmp"
        fi
    ) 9>"$certdir/.vpn-server.lock"
}

write_server_files() {
    dir=$1 certdir=$2 users=$3
    cp "$users" "$dir/users.txt"
    # OpenVPN passes a file with the user name and the password on two
    # lines; accept exactly the "user password" lines of the users file.
    cat > "$dir/verify.sh" <<'VERIFY'
#!/bin/sh
{ IFS= read -r user; IFS= read -r pass; } < "$1" || exit 1
here=$(dirname "$0")
while IFS= read -r line || [ -n "$line" ]; do
    [ "$line" = "$user $pass" ] && exit 0
done < "$here/users.txt"
exit 1
VERIFY
    chmod 755 "$dir/verify.sh"
    cat > "$dir/server.conf" <<CONF
dev tun
proto udp
local $server_addr
port $vpn_port
topology subnet
server 10.8.0.0 255.255.255.0
ca $certdir/ca.crt
cert $certdir/vpn-server.crt
key $certdir/vpn-server.key
dh none
verify-client-cert none
username-as-common-name
script-security 2
auth-user-pass-verify $dir/verify.sh via-file
# Pushes "ping 2" and "ping-restart 10": the client then wakes every
# second or two, which is when it sends its byte counts.
keepalive 2 10
verb 3
log-append $dir/server.log
writepid $dir/server.pid
CONF
    if [ "$home" = home ]; then
        cat >> "$dir/server.conf" <<CONF
# What providers push: all traffic and lookups through the tunnel.
server-ipv6 fd00:8::/64
push "redirect-gateway def1 ipv6"
push "dhcp-option DNS $tunnel_dns"
CONF
    fi
}

server_running() {
    dir=$(state_dir "$1")
    [ -n "$dir" ] && [ -f "$dir/server.pid" ] && kill -0 "$(cat "$dir/server.pid")" 2>/dev/null
}

start_server() {
    name=$1
    dir=$(state_dir "$name")
    [ -n "$dir" ] || { echo "vpn-testbed: $name is not up" >&2; exit 1; }
    server_running "$name" && return 0
    rm -f "$dir/server.pid"
    ip netns exec "$name-s" "$(openvpn_program)" --config "$dir/server.conf" --daemon velmora-vpn-server
    i=0
    while [ $i -lt 100 ]; do
        if grep -q "Initialization Sequence Completed" "$dir/server.log" 2>/dev/null \
            && ip netns exec "$name-s" ss -Hlun "sport = :$vpn_port" | grep -q "$server_addr"; then
            return 0
        fi
        i=$((i + 1))
        sleep 0.1
    done
    echo "vpn-testbed: the OpenVPN server did not come up; its log:" >&2
    cat "$dir/server.log" >&2 || true
    exit 1
}

stop_server() {
    dir=$(state_dir "$1")
    [ -n "$dir" ] && [ -f "$dir/server.pid" ] || return 0
    pid=$(cat "$dir/server.pid")
    kill "$pid" 2>/dev/null || true
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
        i=$((i + 1))
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/server.pid"
}

# The home network: router addresses, its resolver, the tunnel's resolver,
# the web host and the capture counters, all inside NAME-s; routes and
# resolv.conf of NAME-c.
home_up() {
    name=$1 dir=$2
    command -v dnsmasq >/dev/null 2>&1 || skip "no dnsmasq"
    command -v nft >/dev/null 2>&1 || skip "no nft"
    command -v iperf3 >/dev/null 2>&1 || skip "no iperf3"
    ip -n "$name-c" addr add "$client_addr6/64" dev vt0 nodad
    ip -n "$name-s" addr add "$server_addr6/64" dev vt1 nodad
    ip -n "$name-c" route add default via "$server_addr"
    ip -n "$name-c" -6 route add default via "$server_addr6"
    ip -n "$name-s" addr add "$web_addr/32" dev lo
    ip -n "$name-s" addr add "$web_addr6/128" dev lo nodad
    # ip netns exec binds this file over /etc/resolv.conf in the client
    # namespace's own mount namespace.
    mkdir -p "/etc/netns/$name-c"
    printf 'nameserver %s\nnameserver %s\n' "$server_addr" "$server_addr6" > "/etc/netns/$name-c/resolv.conf"
    ip netns exec "$name-s" dnsmasq --conf-file=/dev/null --no-resolv --no-hosts --bind-dynamic \
        --listen-address="$server_addr" --listen-address="$server_addr6" --except-interface=lo \
        --address=/who.test/192.0.2.1 --address=/web.test/"$web_addr" --pid-file="$dir/home-dns.pid"
    ip netns exec "$name-s" dnsmasq --conf-file=/dev/null --no-resolv --no-hosts --bind-dynamic \
        --listen-address="$tunnel_dns" --except-interface=lo \
        --address=/who.test/192.0.2.53 --address=/web.test/"$web_addr" --pid-file="$dir/tunnel-dns.pid"
    ip netns exec "$name-s" iperf3 -s -D -I "$dir/web.pid" >/dev/null
    ip netns exec "$name-s" nft -f - <<NFT
table inet capture {
    counter vpn {}
    counter leaks {}
    counter dns {}
    chain in {
        type filter hook prerouting priority -300; policy accept;
        iifname != "vt1" return
        ip daddr $server_addr udp dport $vpn_port counter name vpn return
        icmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert, mld-listener-report, mld2-listener-report } return
        udp dport 53 counter name dns
        tcp dport 53 counter name dns
        counter name leaks
    }
}
NFT
}

capture() {
    ip netns exec "$1-s" nft list counters table inet capture | awk '
        /counter/ { name = $2 }
        /packets/ { for (i = 1; i <= NF; i++) if ($i == "packets") count[name] = $(i + 1) }
        END { printf "vpn=%d leaks=%d dns=%d\n", count["vpn"], count["leaks"], count["dns"] }'
}

cmd_up() {
    [ $# -eq 3 ] || [ $# -eq 4 ] || usage
    name=$1 certdir=$(cd "$2" && pwd) users=$3 home=${4:-}
    case "$home" in '' | home) ;; *) usage ;; esac
    check_name "$name"
    [ -r "$users" ] || { echo "vpn-testbed: cannot read $users" >&2; exit 1; }
    check_machine
    if ip netns list | grep -q "^$name-[cs]\b"; then
        echo "vpn-testbed: $name is already up" >&2
        exit 1
    fi
    dir=$(new_state_dir "$name")
    make_server_cert "$certdir"
    write_server_files "$dir" "$certdir" "$users"

    ip netns add "$name-c"
    ip netns add "$name-s"
    ip -n "$name-c" link add vt0 type veth peer name vt1 netns "$name-s"
    ip -n "$name-c" addr add "$client_addr/30" dev vt0
    ip -n "$name-s" addr add "$server_addr/30" dev vt1
    for ns in "$name-c" "$name-s"; do
        ip -n "$ns" link set lo up
    done
    ip -n "$name-c" link set vt0 up
    ip -n "$name-s" link set vt1 up
    start_server "$name"
    [ "$home" = home ] && home_up "$name" "$dir"
    echo "vpn-testbed: $name up (server $server_addr:$vpn_port in $name-s, client namespace $name-c)"
}

cmd_down() {
    [ $# -eq 1 ] || usage
    name=$1
    check_name "$name"
    stop_server "$name"
    rm -rf "/etc/netns/$name-c"
    # Whatever still runs in the namespaces was started for the testbed.
    for ns in "$name-c" "$name-s"; do
        if ip netns list | grep -q "^$ns\b"; then
            for pid in $(ip netns pids "$ns" 2>/dev/null); do
                kill -9 "$pid" 2>/dev/null || true
            done
            ip netns delete "$ns" 2>/dev/null || true
        fi
    done
    dir=$(state_dir "$name")
    [ -n "$dir" ] && rm -rf "$dir"
    rm -f "$registry/$name"
}

[ $# -ge 1 ] || usage
command=$1
shift
case "$command" in
    up) cmd_up "$@" ;;
    down) cmd_down "$@" ;;
    server-stop) [ $# -eq 1 ] || usage; check_name "$1"; stop_server "$1" ;;
    server-start) [ $# -eq 1 ] || usage; check_name "$1"; start_server "$1" ;;
    capture) [ $# -eq 1 ] || usage; check_name "$1"; capture "$1" ;;
    capture-reset) [ $# -eq 1 ] || usage; check_name "$1"; ip netns exec "$1-s" nft reset counters table inet capture >/dev/null ;;
    exec)
        [ $# -ge 2 ] || usage
        name=$1
        shift
        check_name "$name"
        exec ip netns exec "$name-c" "$@"
        ;;
    *) usage ;;
esac
