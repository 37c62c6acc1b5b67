/*
 * Validates a session's facts and formats them into an nftables script as text. Every value
 * written into the script passes addressFamily, validPort or validDevice first through
 * validSession, so blockScript only formats checked values and returns an empty string otherwise.
 * Both scripts begin with the same add-then-delete prefix, so applying blockScript swaps the whole
 * table at once and liftScript leaves none.
 */
#include "GuardRules.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <sstream>

namespace GuardRules {

int addressFamily(const std::string &address)
{
    if (address.empty() || address.size() > 45 || address.find('\0') != std::string::npos)
        return 0;
    // 16 bytes hold either family's binary form.
    unsigned char buffer[16];
    if (inet_pton(AF_INET, address.c_str(), buffer) == 1)
        return 4;
    if (inet_pton(AF_INET6, address.c_str(), buffer) == 1)
        return 6;
    return 0;
}

bool validDevice(const std::string &device)
{
    // The allowed characters also keep quotes, blanks and line feeds out of the script, where the
    // name stands inside double quotes.
    if (device.empty() || device.size() > 15 || device == "." || device == "..")
        return false;
    for (const char c : device) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

bool validPort(int port)
{
    return port >= 1 && port <= 65535;
}

int parsePort(const std::string &text)
{
    // At most five digits, so the sum cannot overflow: "99999" is read and then refused by
    // validPort, "00080" gives 80, and "0" gives -1.
    if (text.empty() || text.size() > 5)
        return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return validPort(value) ? value : -1;
}

// On false the transport is left unchanged.
bool parseTransport(const std::string &text, Transport *transport)
{
    if (text == "udp")
        *transport = Transport::Udp;
    else if (text == "tcp")
        *transport = Transport::Tcp;
    else
        return false;
    return true;
}

bool validSession(const Session &session)
{
    // An empty tunnel device is allowed and means no tunnel rule is written.
    return addressFamily(session.serverAddress) != 0 && validPort(session.port)
        && (session.tunnelDevice.empty() || validDevice(session.tunnelDevice));
}

namespace {

// Replacing in one batch: making the table first means the delete never
// fails, and nft applies the whole script or nothing.
const char *const replacePrefix = "add table inet velmora\ndelete table inet velmora\n";

} // namespace

std::string blockScript(const Session &session)
{
    if (!validSession(session))
        return std::string();
    // The family keyword must match the address: "ip daddr" for IPv4 and "ip6 daddr" for IPv6.
    const char *family = addressFamily(session.serverAddress) == 4 ? "ip" : "ip6";
    const char *transport = session.transport == Transport::Udp ? "udp" : "tcp";

    std::ostringstream out;
    out << replacePrefix;
    out << "table inet velmora {\n";
    out << "\tchain output {\n";
    out << "\t\ttype filter hook output priority filter; policy drop;\n";
    out << "\t\toifname \"lo\" accept\n";
    if (!session.tunnelDevice.empty())
        out << "\t\toifname \"" << session.tunnelDevice << "\" accept\n";
    out << "\t\t" << family << " daddr " << session.serverAddress << ' ' << transport << " dport " << session.port
        << " accept\n";
    // DHCP client to server (68 to 67) and DHCPv6 client to server (546 to 547), so an address can
    // still be leased while everything else is dropped.
    out << "\t\tudp sport 68 udp dport 67 accept\n";
    out << "\t\tudp sport 546 udp dport 547 accept\n";
    out << "\t\ticmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert } accept\n";
    out << "\t}\n";
    out << "\tchain input {\n";
    out << "\t\ttype filter hook input priority filter; policy drop;\n";
    out << "\t\tiifname \"lo\" accept\n";
    if (!session.tunnelDevice.empty())
        out << "\t\tiifname \"" << session.tunnelDevice << "\" accept\n";
    out << "\t\t" << family << " saddr " << session.serverAddress << ' ' << transport << " sport " << session.port
        << " accept\n";
    out << "\t\tudp sport 67 udp dport 68 accept\n";
    out << "\t\tudp sport 547 udp dport 546 accept\n";
    // Incoming router advertisements are let in, matching the router solicitations let out above.
    out << "\t\ticmpv6 type { nd-router-advert, nd-neighbor-solicit, nd-neighbor-advert } accept\n";
    out << "\t}\n";
    // Nothing is routed through this machine while the switch holds.
    out << "\tchain forward {\n";
    out << "\t\ttype filter hook forward priority filter; policy drop;\n";
    out << "\t}\n";
    out << "}\n";
    return out.str();
}

std::string liftScript()
{
    // The bare prefix: creating the table first makes the delete succeed whether or not a table
    // existed.
    return replacePrefix;
}

} // namespace GuardRules
