#pragma once

#include "GuardRules.h"

#include <QString>
#include <QStringList>

// The kill switch and the VPN's DNS servers, applied to the system. On
// Linux through the privileged helper beside the client (velmora-netguard):
// the nftables table "inet velmora" and the system's DNS settings. Every
// call waits for the change to be made; all return whether it was.
namespace NetGuard {

struct State
{
    bool blocked = false; // the kill switch's rules are in place
    bool dnsChanged = false; // the system's DNS servers are the VPN's
};

// Where the helper is looked for (empty where there is none).
QString helperPath();

// Replaces the rules with those that let through only the session's
// server (and its tunnel once it has one).
bool block(const GuardRules::Session &session);
bool lift();
bool setDns(const QString &device, const QStringList &servers);
bool restoreDns();
State state();

// Whether a device of that name is a tunnel the kernel made (so that no
// line of text can have the physical link let through).
bool isTunnelDevice(const QString &device);

// What OpenVPN is given on its command line for these protections (on
// Windows it keeps other adapters' DNS servers from being asked).
QStringList openVpnArguments(bool setDns);

} // namespace NetGuard
