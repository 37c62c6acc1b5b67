/*
 * Builds the kill switch's filter set for a session state as plain values, and describes a filter
 * as one line of text. build first checks the facts with validSession. It then calls addLayer once
 * per layer in the fixed order ConnectV4, AcceptV4, ConnectV6, AcceptV6. Each layer gets its
 * permits at permitWeight, followed by one block at blockWeight. layerName and fieldName exist
 * only for describe.
 */
#include "WfpFilters.h"

#include <sstream>

namespace WfpFilters {

namespace {

bool isV6(Layer layer)
{
    return layer == Layer::ConnectV6 || layer == Layer::AcceptV6;
}

bool isConnect(Layer layer)
{
    return layer == Layer::ConnectV4 || layer == Layer::ConnectV6;
}

Condition value(Field field, std::uint64_t value)
{
    Condition condition;
    condition.field = field;
    condition.value = value;
    return condition;
}

Filter permit(Layer layer, std::vector<Condition> conditions)
{
    Filter filter;
    filter.layer = layer;
    filter.action = Action::Permit;
    filter.weight = permitWeight;
    filter.conditions = std::move(conditions);
    return filter;
}

void addLayer(std::vector<Filter> *filters, Layer layer, const Session &session, State state)
{
    // The loopback condition uses no value; describe prints only its name.
    filters->push_back(permit(layer, {value(Field::Loopback, 0)}));
    if (state == State::TunnelUp)
        filters->push_back(permit(layer, {value(Field::LocalInterface, session.tunnelLuid)}));

    const GuardRules::Session &server = session.server;
    if ((GuardRules::addressFamily(server.serverAddress) == 6) == isV6(layer)) {
        Condition address;
        address.field = Field::RemoteAddress;
        address.address = server.serverAddress;
        // The IP protocol number matches the transport: 6 for TCP, 17 for UDP.
        const int protocol = server.transport == GuardRules::Transport::Tcp ? protocolTcp : protocolUdp;
        filters->push_back(permit(layer,
                                  {address, value(Field::RemotePort, std::uint64_t(server.port)),
                                   value(Field::Protocol, std::uint64_t(protocol))}));
    }

    // DHCP keeps the physical link's address; the local and remote ports
    // are the machine's own whichever way the packet goes.
    const int clientPort = isV6(layer) ? 546 : 68;
    const int serverPort = isV6(layer) ? 547 : 67;
    filters->push_back(
        permit(layer,
               {value(Field::LocalPort, std::uint64_t(clientPort)), value(Field::RemotePort, std::uint64_t(serverPort)),
                value(Field::Protocol, std::uint64_t(protocolUdp))}));

    // IPv6 neighbour discovery: without it the link to the VPN server itself
    // stops working. The layer reads an ICMP type as the local port.
    if (isV6(layer)) {
        // These are ICMPv6 router solicitation (133), sent outward, or router advertisement (134),
        // received, plus neighbour solicitation (135) and neighbour advertisement (136) on both.
        const int types[] = {isConnect(layer) ? 133 : 134, 135, 136};
        for (const int type : types)
            filters->push_back(permit(
                layer,
                {value(Field::Protocol, std::uint64_t(protocolIcmpV6)), value(Field::LocalPort, std::uint64_t(type))}));
    }

    // The block has no conditions, so it matches everything on the layer. The permits, at weight
    // 10 against its 0, are weighed before it.
    Filter block;
    block.layer = layer;
    block.action = Action::Block;
    block.weight = blockWeight;
    filters->push_back(block);
}

const char *layerName(Layer layer)
{
    switch (layer) {
    case Layer::ConnectV4:
        return "connect-v4";
    case Layer::ConnectV6:
        return "connect-v6";
    case Layer::AcceptV4:
        return "accept-v4";
    case Layer::AcceptV6:
        return "accept-v6";
    }
    // This is reached only for a value outside the enumerators, as every enumerator returns above.
    return "?";
}

const char *fieldName(Field field)
{
    switch (field) {
    case Field::Loopback:
        return "loopback";
    case Field::LocalInterface:
        return "interface";
    case Field::RemoteAddress:
        return "remote-address";
    case Field::RemotePort:
        return "remote-port";
    case Field::LocalPort:
        return "local-port";
    case Field::Protocol:
        return "protocol";
    }
    return "?";
}

} // namespace

bool validSession(const Session &session, State state)
{
    GuardRules::Session server = session.server;
    // The copy is local, so the caller's session keeps its device.
    server.tunnelDevice.clear(); // the adapter is known by its LUID here
    if (!GuardRules::validSession(server))
        return false;
    // Blocking needs no LUID; only TunnelUp requires the adapter to be known.
    return state != State::TunnelUp || session.tunnelLuid != 0;
}

std::vector<Filter> build(const Session &session, State state)
{
    std::vector<Filter> filters;
    // Lifted and invalid facts both yield an empty set; a caller tells them apart with
    // validSession.
    if (state == State::Lifted || !validSession(session, state))
        return filters;
    // For an IPv4 server in Blocking, each IPv4 layer gets loopback, server, DHCP and block (4
    // filters). Each IPv6 layer gets loopback, DHCP, three ICMPv6 and block (6 filters). That
    // makes 20 filters, and TunnelUp adds one interface permit per layer, for 24.
    for (const Layer layer : {Layer::ConnectV4, Layer::AcceptV4, Layer::ConnectV6, Layer::AcceptV6})
        addLayer(&filters, layer, session, state);
    return filters;
}

std::string describe(const Filter &filter)
{
    std::ostringstream out;
    out << layerName(filter.layer) << (filter.action == Action::Permit ? " permit " : " block ") << int(filter.weight);
    for (const Condition &condition : filter.conditions) {
        out << ' ' << fieldName(condition.field);
        // Only RemoteAddress carries text; loopback is printed bare since its value means nothing.
        if (condition.field == Field::RemoteAddress)
            out << '=' << condition.address;
        else if (condition.field != Field::Loopback)
            out << '=' << condition.value;
    }
    return out.str();
}

} // namespace WfpFilters
