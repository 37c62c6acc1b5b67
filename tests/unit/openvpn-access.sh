#!/bin/sh
# What the client says before it starts OpenVPN, for each way an account
# can stand to the program beside it: missing, not in its group, in the
# group without the capability on the copy, in the group with it, and root.
# The copies are made by the package's own velmora-openvpn-setup.
#
#   openvpn-access.sh PROBE SETUPSCRIPT
set -u
probe=$1 setup=$2
uid=64180 group=64181 other=64182

[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to make the copies and switch accounts" >&2; exit 77; }
command -v setpriv >/dev/null 2>&1 || { echo "SKIP: no setpriv" >&2; exit 77; }
command -v setcap >/dev/null 2>&1 || { echo "SKIP: no setcap" >&2; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-access.XXXXXX") || exit 1
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0

# app DIR: the probe in a folder of its own, as the client in /usr/lib/velmora.
app() {
    mkdir -p "$1"
    cp "$probe" "$1/probe"
    chmod 755 "$1/probe"
}

# check NAME DIR GROUPS EXPECTED: runs the probe as the account (or as root
# with GROUPS "root") and compares the start of what it prints.
check() {
    name=$1 dir=$2 groups=$3 expected=$4
    if [ "$groups" = root ]; then
        said=$("$dir/probe")
    else
        said=$(setpriv --reuid="$uid" --regid="$uid" --groups="$groups" --inh-caps=-all -- "$dir/probe")
    fi
    # Nothing expected means nothing said; otherwise what is said starts so.
    if { [ -z "$expected" ] && [ -z "$said" ]; } || { [ -n "$expected" ] && [ "${said#"$expected"}" != "$said" ]; }; then
        echo "PASS: $name"
    else
        echo "FAIL: $name: expected \"$expected...\", got \"$said\""
        failures=$((failures + 1))
    fi
}

app "$work/missing"
check "no OpenVPN beside the client" "$work/missing" "$group" "OpenVPN was not found at $work/missing/openvpn/openvpn"

app "$work/packaged"
sh "$setup" install "$work/packaged" "$group" || { echo "SKIP: could not make the private copy here" >&2; exit 77; }
check "member of the group" "$work/packaged" "$group" ""
check "not a member" "$work/packaged" "$other" "Only members of the group \"$group\" may connect"
check "root" "$work/packaged" root ""

# The copy without its capability (a file system that dropped it, say).
app "$work/nocap"
sh "$setup" install "$work/nocap" "$group" >/dev/null
setcap -r "$work/nocap/openvpn/openvpn"
check "member, copy without the capability" "$work/nocap" "$group" "The OpenVPN program at $work/nocap/openvpn/openvpn lacks the network capability"

# A plain link to the system's program, as the development build has it:
# fine for root, not for a normal account.
app "$work/link"
mkdir "$work/link/openvpn"
ln -s "$(command -v openvpn || echo /usr/sbin/openvpn)" "$work/link/openvpn/openvpn"
check "root with the system's program" "$work/link" root ""
check "normal account with the system's program" "$work/link" "$other" "The OpenVPN program at"

# Removing the copy leaves nothing behind.
sh "$setup" remove "$work/packaged"
if [ -e "$work/packaged/openvpn" ]; then
    echo "FAIL: remove left $work/packaged/openvpn"
    failures=$((failures + 1))
else
    echo "PASS: remove"
fi

[ $failures -eq 0 ]
