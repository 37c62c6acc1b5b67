#!/bin/sh
# What a connected client costs while nobody uses it. The client
# (velmora-idle-host: velmora-demo with a control thread that sleeps between
# commands) runs under Xvfb inside the VPN testbed, signs in to the
# development service and connects through the real OpenVPN; no traffic
# flows but OpenVPN's own keepalive and its once-a-second byte counts. Then
# it rests in each state for SECONDS while its processor time, context
# switches and memory are read from /proc:
#
#   servers    main window shown on the servers page (chart and clock)
#   settings   main window shown on the settings page
#   hidden     main window closed to the tray
#   ... +hour  the same after an hour of samples (the chart's history full)
#
# Prints per state the median over ROUNDS of: processor time in % of one
# core (all threads), wake-ups a second (voluntary and involuntary context
# switches of all threads), resident and private (dirty, not shared) memory,
# threads, and whether a GL or DRI library is mapped. Run as root.
# Usage: bench/idle.sh [BUILD_DIR] [SECONDS] [ROUNDS]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-60}
rounds=${3:-3}
settle=5
name=velmora-idle$$
host=$build/bench/velmora-idle-host
[ -x "$host" ] || { echo "idle: build velmora-idle-host first (cmake --build build --target velmora-idle-host)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "idle: needs Xvfb (apt-get install xvfb)" >&2; exit 2; }

tmp=$(mktemp -d)
devservicePid= xvfbPid= clientPid=
cleanup() {
    set +e
    for pid in $clientPid $devservicePid $xvfbPid; do kill "$pid" 2>/dev/null; done
    sleep 0.5
    sh "$here/scripts/vpn-testbed.sh" down "$name" >/dev/null 2>&1
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 143' INT TERM

sh "$here/scripts/vpn-testbed.sh" up "$name" "$build/devcerts" "$here/tests/support/vpn-users.txt" >/dev/null
ns="$name-c"
ip netns exec "$ns" "$build/devservice/velmora-devservice" --port 18443 --vpn-remote 10.200.0.1:1194 \
    >"$tmp/devservice.log" 2>&1 &
devservicePid=$!

display=
for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "idle: no free X display number" >&2; exit 1; }
ip netns exec "$ns" Xvfb ":$display" -nolisten tcp -screen 0 1280x1024x24 >"$tmp/xvfb.log" 2>&1 &
xvfbPid=$!
i=0
while [ ! -e "/tmp/.X11-unix/X$display" ] && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.1; done

mkdir -p "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
mkfifo "$tmp/control"
: >"$tmp/reply"
# ip netns exec and env both exec, so $! is the client itself.
ip netns exec "$ns" env DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$tmp/config" \
    XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime" \
    VELMORA_IDLE_CONTROL="$tmp/control" VELMORA_IDLE_REPLY="$tmp/reply" "$host" >"$tmp/client.log" 2>&1 &
clientPid=$!

# One command to the client; waits for its answer.
send() {
    before=$(wc -l <"$tmp/reply")
    echo "$*" >"$tmp/control"
    i=0
    while [ "$(wc -l <"$tmp/reply")" -le "$before" ]; do
        i=$((i + 1))
        [ $i -lt 1800 ] || { echo "idle: no answer to $1" >&2; exit 1; }
        kill -0 "$clientPid" 2>/dev/null || { echo "idle: the client ended; its log:" >&2; cat "$tmp/client.log" >&2; exit 1; }
        sleep 0.1
    done
    answer=$(tail -n 1 "$tmp/reply")
    case "$answer" in
        ok*) ;;
        *) echo "idle: $answer" >&2; exit 1 ;;
    esac
}

# Per thread: id, processor nanoseconds, context switches.
snapshot() {
    for task in /proc/"$clientPid"/task/*; do
        ns=$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null) || continue
        cs=$(awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n }' "$task/status" 2>/dev/null) \
            || continue
        echo "${task##*/} $ns $cs"
    done
}

results="$tmp/results"
: >"$results"
measure() {
    state=$1
    # Closing to the tray shows a balloon for 10 s; the rest starts after it.
    case "$state" in hidden*) sleep $((settle + 7)) ;; *) sleep "$settle" ;; esac
    snapshot >"$tmp/before"
    sleep "$seconds"
    snapshot >"$tmp/after"
    # Threads that ended in between take their counts with them; threads
    # that started count from zero.
    set -- $(awk 'NR == FNR { ns[$1] = $2; cs[$1] = $3; next }
                  { dns += $2 - ns[$1]; dcs += $3 - cs[$1] } END { printf "%d %d", dns, dcs }' "$tmp/before" "$tmp/after")
    dns=$1 dcs=$2
    rss=$(awk '/^VmRSS/ { print $2 }' /proc/"$clientPid"/status)
    priv=$(awk '/^Private_Dirty/ { n += $2 } END { print n }' /proc/"$clientPid"/smaps_rollup)
    threads=$(ls /proc/"$clientPid"/task | wc -l)
    # What setting up GL loads (Qt's GL integration, the vendor library, the
    # driver); the small dispatch libraries Qt's GUI library links stay.
    gl=$(grep -cE 'xcbglintegrations|libGLX_|libEGL|_dri\.so|libgallium|libLLVM|libdrm|libglapi' /proc/"$clientPid"/maps || true)
    echo "$state $dns $dcs $rss $priv $threads $gl" >>"$results"
    awk -v s="$seconds" -v st="$state" '{ last = $0 } END { split(last, f, " ");
        printf "  %-16s cpu %6.3f %%  wake-ups %6.2f/s  rss %6.1f MiB  private %5.1f MiB  threads %d  gl maps %d\n",
            st, f[2] / 1e7 / s, f[3] / s, f[4] / 1024, f[5] / 1024, f[6], f[7] }' "$results" >&2
}

send signin demo@velmora.test velmora-demo
send tray
send connect
echo "idle: connected; $rounds rounds of $seconds s per state" >&2

for suffix in "" "+hour"; do
    if [ -n "$suffix" ]; then
        send hour
    fi
    r=0
    while [ $r -lt "$rounds" ]; do
        r=$((r + 1))
        send servers
        measure "servers$suffix"
        send settings
        measure "settings$suffix"
        send hide
        measure "hidden$suffix"
    done
done

echo "state            cpu % of a core   wake-ups/s   rss MiB   private MiB   threads   GL/DRI maps   (median of $rounds x $seconds s)"
for state in servers settings hidden servers+hour settings+hour hidden+hour; do
    awk -v st="$state" -v s="$seconds" '
        function median(a, n,   i, j, t) {
            for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j > 0 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
            return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        $1 == st { n++; cpu[n] = $2 / 1e7 / s; wake[n] = $3 / s; rss[n] = $4 / 1024; priv[n] = $5 / 1024
                   thr[n] = $6; gl[n] = $7 }
        END { if (n) printf "%-16s %15.3f %12.2f %9.1f %13.1f %9d %13d\n", st, median(cpu, n), median(wake, n),
                  median(rss, n), median(priv, n), median(thr, n), median(gl, n) }' "$results"
done
