#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the client reads about a session for the kill switch and the VPN's
// DNS servers: the server's endpoint from the served configuration, and the
// tunnel device and the pushed DNS servers from OpenVPN's own output lines.
// Pure functions over plain values.
namespace SessionFacts {

// At most this many DNS servers are used, as the resolver library itself
// reads no more than three "nameserver" lines.
const int maxDnsServers = 3;

struct Endpoint
{
    QString host; // as written in the configuration: an address or a name
    int port = 1194;
    bool tcp = false;
    bool valid() const { return !host.isEmpty(); }
};

// The first "remote" of a configuration (with "port" and "proto" as
// OpenVPN applies them); invalid when there is none or it cannot be read.
Endpoint firstRemote(const QByteArray &configText);

// The DNS servers in one line OpenVPN printed, when it is the pushed reply
// ("PUSH: Received control message: 'PUSH_REPLY,...'"): "dhcp-option DNS",
// "dhcp-option DNS6" and "dns server N address" options, IPv4 and IPv6, in
// order, repeated ones once. Anything that is not an address is skipped.
// Returns false when the line is not a pushed reply.
bool readPushedDns(const QString &line, QStringList *servers);

// Adds servers to a list, keeping order, dropping repeats and stopping at
// maxDnsServers.
void addDnsServers(QStringList *list, const QStringList &more);

// The tunnel device of a line such as "TUN/TAP device tun0 opened"; empty
// for any other line or a name the kernel would not give. On Windows the
// line is "wintun device [alias] opened" (or tap-windows6, ovpn-dco) and the
// adapter's alias is returned.
QString openedDevice(const QString &line);

} // namespace SessionFacts
