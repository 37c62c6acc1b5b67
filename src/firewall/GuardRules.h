#pragma once

#include <string>
#include <vector>

// The nftables rule set of the kill switch, built from a session's facts.
// Plain C++ without Qt: the privileged helper (netguard/) builds its rules
// with this code too, so the client and the helper cannot disagree.
namespace GuardRules {

enum class Transport { Udp, Tcp };

struct Session
{
    std::string serverAddress; // an IPv4 or IPv6 address, never a name
    int port = 0;
    Transport transport = Transport::Udp;
    std::string tunnelDevice; // empty while no tunnel is up
};

const char *const tableFamily = "inet";
const char *const tableName = "velmora";

// 4 or 6 for an address in its usual text form, 0 for anything else.
int addressFamily(const std::string &address);
// An interface name the kernel could have made: 1 to 15 characters of
// letters, digits, '_', '-' and '.', not "." or "..".
bool validDevice(const std::string &device);
bool validPort(int port);
// Decimal digits only, 1..65535; -1 otherwise.
int parsePort(const std::string &text);
// "udp" or "tcp"; false for anything else.
bool parseTransport(const std::string &text, Transport *transport);

// Whether every fact is well formed; a session that fails this gets no
// rules at all.
bool validSession(const Session &session);

// One nft script that replaces the table in a single transaction: only
// loopback, the tunnel device, the VPN server's address, port and protocol,
// DHCP and IPv6 neighbour discovery get through, both ways. Empty for an
// invalid session.
std::string blockScript(const Session &session);

// One nft script that removes the table (and does nothing if it is not
// there).
std::string liftScript();

} // namespace GuardRules
