#pragma once

#include "GuardRules.h"

#include <cstdint>
#include <string>
#include <vector>

// The kill switch's Windows Filtering Platform filters, built from a
// session's facts as plain values. No Windows headers: the client turns
// each filter into the platform's own structures (NetGuard_win.cpp), and
// the set itself is checked on every platform.
namespace WfpFilters {

// The ALE layers that authorise a connection leaving the machine (connect)
// and one arriving (receive/accept), for IPv4 and IPv6.
enum class Layer { ConnectV4, ConnectV6, AcceptV4, AcceptV6 };

enum class Action { Permit, Block };

enum class Field {
    Loopback, // the packet's flags say loopback
    LocalInterface, // the interface's LUID
    RemoteAddress, // one address, IPv4 or IPv6 by the layer
    RemotePort,
    LocalPort, // the ICMP type for ICMP, as the platform reads it
    Protocol, // IP protocol number
};

struct Condition
{
    Field field = Field::Loopback;
    std::uint64_t value = 0; // port, protocol number or LUID
    std::string address; // RemoteAddress only
};

struct Filter
{
    Layer layer = Layer::ConnectV4;
    Action action = Action::Block;
    std::uint8_t weight = 0; // within the client's own sublayer
    std::vector<Condition> conditions; // all must match
};

enum class State {
    Lifted, // no filters
    Blocking, // before the tunnel exists, or while it is gone
    TunnelUp, // the tunnel's interface is let through too
};

struct Session
{
    GuardRules::Session server; // address, port and protocol; its device is not read
    std::uint64_t tunnelLuid = 0; // the tunnel adapter's LUID once it is up
};

const std::uint8_t permitWeight = 10;
const std::uint8_t blockWeight = 0;

const int protocolIcmpV6 = 58;
const int protocolTcp = 6;
const int protocolUdp = 17;

// Whether the facts are enough for this state: a valid server, and a
// tunnel LUID when the tunnel is up.
bool validSession(const Session &session, State state);

// Every filter the client adds for the state, in the order they are added.
// Empty for Lifted, and for a session that fails validSession (the caller
// then refuses, rather than block with holes or leave traffic open).
std::vector<Filter> build(const Session &session, State state);

// One line per filter for logs and tests, e.g.
// "connect-v4 permit 10 remote-address=10.0.0.1 remote-port=1194 protocol=17".
std::string describe(const Filter &filter);

} // namespace WfpFilters
