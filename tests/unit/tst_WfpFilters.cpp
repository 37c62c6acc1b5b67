/*
 * Checks the filter sets that WfpFilters::build makes from a server's address, port, transport and
 * tunnel LUID for each State. Tests turn filters into text with WfpFilters::describe and compare
 * whole lists, count blocks and permits per layer, and sort every permit's conditions into a few
 * allowed kinds. Rows built by the session helper feed several tests through Qt's data-driven
 * columns, and one data function is reused by another test. Bad facts must give no filters at all,
 * and the Lifted state gives none even for good facts.
 */
#include "WfpFilters.h"

#include <QtTest>

using WfpFilters::Action;
using WfpFilters::Field;
using WfpFilters::Filter;
using WfpFilters::Layer;
using WfpFilters::State;

// Both types travel through QTest::addColumn and QFETCH as QVariant, which only works once they
// are declared as metatypes.
Q_DECLARE_METATYPE(WfpFilters::State)
Q_DECLARE_METATYPE(WfpFilters::Session)

namespace {

// Fills only the server part and the LUID; tcp picks Tcp and anything else Udp, and rows pass a
// luid of 0 when no tunnel is meant to be known.
WfpFilters::Session session(const char *address, int port, bool tcp, quint64 luid)
{
    WfpFilters::Session result;
    result.server.serverAddress = address;
    result.server.port = port;
    result.server.transport = tcp ? GuardRules::Transport::Tcp : GuardRules::Transport::Udp;
    result.tunnelLuid = luid;
    return result;
}

// Keeps build's order, so a comparison against an expected list fails when the filters are right
// but reordered.
QStringList described(const std::vector<Filter> &filters)
{
    QStringList lines;
    for (const Filter &filter : filters)
        lines.append(QString::fromStdString(WfpFilters::describe(filter)));
    return lines;
}

const quint64 tunnelLuid = 0x0006000001000000ULL; // an adapter's LUID as Windows makes them

} // namespace

// Each slot with a _data partner runs once per row added there, and its QFETCH names must match
// that function's column names.
class tst_WfpFilters : public QObject
{
    Q_OBJECT

private slots:
    void wholeSet_data();
    void wholeSet();
    void everyLayerIsClosed_data();
    void everyLayerIsClosed();
    void nothingElseGetsThrough_data();
    void nothingElseGetsThrough();
    void noFiltersForBadFacts_data();
    void noFiltersForBadFacts();
    void liftedHasNoFilters();
};

// Each expected list is build's whole output in order: connect-v4, accept-v4, connect-v6,
// accept-v6, each layer's permits at weight 10 followed by its block at weight 0.
void tst_WfpFilters::wholeSet_data()
{
    QTest::addColumn<WfpFilters::Session>("facts");
    QTest::addColumn<State>("state");
    QTest::addColumn<QStringList>("expected");

    // The IPv4 server's UDP permit (protocol 17) appears only in the IPv4 layers; connect-v6 lets
    // ICMPv6 type 133 out and accept-v6 lets 134 in, while both carry 135 and 136.
    QTest::newRow("blocking, IPv4 server over UDP")
        << session("10.200.0.1", 1194, false, 0) << State::Blocking
        << QStringList {"connect-v4 permit 10 loopback",
                        "connect-v4 permit 10 remote-address=10.200.0.1 remote-port=1194 protocol=17",
                        "connect-v4 permit 10 local-port=68 remote-port=67 protocol=17",
                        "connect-v4 block 0",
                        "accept-v4 permit 10 loopback",
                        "accept-v4 permit 10 remote-address=10.200.0.1 remote-port=1194 protocol=17",
                        "accept-v4 permit 10 local-port=68 remote-port=67 protocol=17",
                        "accept-v4 block 0",
                        "connect-v6 permit 10 loopback",
                        "connect-v6 permit 10 local-port=546 remote-port=547 protocol=17",
                        "connect-v6 permit 10 protocol=58 local-port=133",
                        "connect-v6 permit 10 protocol=58 local-port=135",
                        "connect-v6 permit 10 protocol=58 local-port=136",
                        "connect-v6 block 0",
                        "accept-v6 permit 10 loopback",
                        "accept-v6 permit 10 local-port=546 remote-port=547 protocol=17",
                        "accept-v6 permit 10 protocol=58 local-port=134",
                        "accept-v6 permit 10 protocol=58 local-port=135",
                        "accept-v6 permit 10 protocol=58 local-port=136",
                        "accept-v6 block 0"};

    // The LUID's value is 1688849877041152.
    QTest::newRow("tunnel up, IPv6 server over TCP")
        << session("fd00:200::1", 443, true, tunnelLuid) << State::TunnelUp
        << QStringList {"connect-v4 permit 10 loopback",
                        "connect-v4 permit 10 interface=1688849877041152",
                        "connect-v4 permit 10 local-port=68 remote-port=67 protocol=17",
                        "connect-v4 block 0",
                        "accept-v4 permit 10 loopback",
                        "accept-v4 permit 10 interface=1688849877041152",
                        "accept-v4 permit 10 local-port=68 remote-port=67 protocol=17",
                        "accept-v4 block 0",
                        "connect-v6 permit 10 loopback",
                        "connect-v6 permit 10 interface=1688849877041152",
                        "connect-v6 permit 10 remote-address=fd00:200::1 remote-port=443 protocol=6",
                        "connect-v6 permit 10 local-port=546 remote-port=547 protocol=17",
                        "connect-v6 permit 10 protocol=58 local-port=133",
                        "connect-v6 permit 10 protocol=58 local-port=135",
                        "connect-v6 permit 10 protocol=58 local-port=136",
                        "connect-v6 block 0",
                        "accept-v6 permit 10 loopback",
                        "accept-v6 permit 10 interface=1688849877041152",
                        "accept-v6 permit 10 remote-address=fd00:200::1 remote-port=443 protocol=6",
                        "accept-v6 permit 10 local-port=546 remote-port=547 protocol=17",
                        "accept-v6 permit 10 protocol=58 local-port=134",
                        "accept-v6 permit 10 protocol=58 local-port=135",
                        "accept-v6 permit 10 protocol=58 local-port=136",
                        "accept-v6 block 0"};
}

void tst_WfpFilters::wholeSet()
{
    QFETCH(WfpFilters::Session, facts);
    QFETCH(State, state);
    QFETCH(QStringList, expected);
    // QStringList equality also checks count and order, so an extra, missing or moved filter fails
    // here.
    QCOMPARE(described(WfpFilters::build(facts, state)), expected);
}

void tst_WfpFilters::everyLayerIsClosed_data()
{
    QTest::addColumn<WfpFilters::Session>("facts");
    QTest::addColumn<State>("state");
    QTest::newRow("blocking v4") << session("192.0.2.7", 1194, false, 0) << State::Blocking;
    QTest::newRow("blocking v6") << session("2001:db8::7", 1194, false, 0) << State::Blocking;
    QTest::newRow("tunnel up v4 tcp") << session("192.0.2.7", 443, true, 5) << State::TunnelUp;
    // A LUID left from the last tunnel is not let through while blocking.
    QTest::newRow("blocking with a stale LUID") << session("192.0.2.7", 1194, false, 5) << State::Blocking;
}

// Each of the four layers ends in a block of every packet, weighed below
// every permit, so whatever the permits miss is blocked, IPv4 and IPv6.
void tst_WfpFilters::everyLayerIsClosed()
{
    QFETCH(WfpFilters::Session, facts);
    QFETCH(State, state);
    const std::vector<Filter> filters = WfpFilters::build(facts, state);
    // The fewest permits a layer may hold is two: in the "blocking v6" row the IPv4 layers get
    // only loopback and DHCP, since the server permit goes to the server's own family alone.
    for (const Layer layer : {Layer::ConnectV4, Layer::AcceptV4, Layer::ConnectV6, Layer::AcceptV6}) {
        int blocks = 0;
        int permits = 0;
        for (const Filter &filter : filters) {
            if (filter.layer != layer)
                continue;
            if (filter.action == Action::Block) {
                ++blocks;
                // A block with no conditions matches every packet, which is what closes the layer.
                QVERIFY(filter.conditions.empty());
                QCOMPARE(filter.weight, WfpFilters::blockWeight);
            } else {
                ++permits;
                QVERIFY(!filter.conditions.empty());
                // A strictly greater weight makes each permit win over the block for the packets
                // it matches.
                QVERIFY(filter.weight > WfpFilters::blockWeight);
            }
        }
        QCOMPARE(blocks, 1);
        QVERIFY(permits >= 2);
    }
}

void tst_WfpFilters::nothingElseGetsThrough_data()
{
    // Reuses the same columns and rows, so both tests check exactly the same sessions.
    everyLayerIsClosed_data();
}

// Every permit names loopback, the tunnel's own LUID, the server's address
// with its port and protocol, DHCP's ports or an ICMPv6 neighbour
// discovery type: nothing that lets other traffic out of the physical link.
void tst_WfpFilters::nothingElseGetsThrough()
{
    QFETCH(WfpFilters::Session, facts);
    QFETCH(State, state);
    const std::vector<Filter> filters = WfpFilters::build(facts, state);
    QVERIFY(!filters.empty());
    for (const Filter &filter : filters) {
        if (filter.action == Action::Block)
            continue;
        const QString line = QString::fromStdString(WfpFilters::describe(filter));
        // Maps each field to its value; a field repeated within one permit fails at once instead
        // of hiding its first value.
        QMap<Field, quint64> values;
        QString address;
        for (const WfpFilters::Condition &condition : filter.conditions) {
            QVERIFY2(!values.contains(condition.field), qPrintable(line));
            values.insert(condition.field, condition.value);
            // The remote address is checked as text from condition.address, not from the numeric
            // value.
            if (condition.field == Field::RemoteAddress)
                address = QString::fromStdString(condition.address);
        }
        const bool v6 = filter.layer == Layer::ConnectV6 || filter.layer == Layer::AcceptV6;
        // 6 is TCP and 17 is UDP, the IP protocol numbers the server permit must carry.
        const quint64 protocol = facts.server.transport == GuardRules::Transport::Tcp ? 6 : 17;
        // The branches sort each permit by its most telling field; a UDP server permit also has
        // protocol 17, but the RemoteAddress branch takes it before the DHCP branch can.
        if (values.contains(Field::Loopback)) {
            QCOMPARE(values.size(), 1);
        } else if (values.contains(Field::LocalInterface)) {
            // An interface permit is only allowed while the tunnel is up, so the stale-LUID row
            // fails here if Blocking lets its LUID through.
            QCOMPARE(state, State::TunnelUp);
            QCOMPARE(values.value(Field::LocalInterface), facts.tunnelLuid);
        } else if (values.contains(Field::RemoteAddress)) {
            QCOMPARE(address, QString::fromStdString(facts.server.serverAddress));
            // The server permit may sit only in layers of its own family: addressFamily giving 6
            // must coincide with a v6 layer.
            QCOMPARE(GuardRules::addressFamily(facts.server.serverAddress) == 6, v6);
            QCOMPARE(values.value(Field::RemotePort), quint64(facts.server.port));
            QCOMPARE(values.value(Field::Protocol), protocol);
            QCOMPARE(values.size(), 3);
        } else if (values.value(Field::Protocol) == 17) {
            // DHCP client to server ports: 68 to 67 on IPv4, 546 to 547 for DHCPv6.
            QCOMPARE(values.value(Field::LocalPort), quint64(v6 ? 546 : 68));
            QCOMPARE(values.value(Field::RemotePort), quint64(v6 ? 547 : 67));
            QCOMPARE(values.size(), 3);
        } else {
            // Whatever is left must be ICMPv6 (protocol 58) in an IPv6 layer, with the neighbour
            // discovery type, 133 to 136, held in the local-port field.
            QVERIFY2(v6, qPrintable(line));
            QCOMPARE(values.value(Field::Protocol), quint64(58));
            QVERIFY2(QList<quint64>({133, 134, 135, 136}).contains(values.value(Field::LocalPort)), qPrintable(line));
            QCOMPARE(values.size(), 2);
        }
    }
}

// Each row breaks one fact; "port too big" has a non-zero LUID and TunnelUp, so only 65536, past
// the 16-bit port range, makes it invalid.
void tst_WfpFilters::noFiltersForBadFacts_data()
{
    QTest::addColumn<WfpFilters::Session>("facts");
    QTest::addColumn<State>("state");
    QTest::newRow("tunnel up without its LUID") << session("10.0.0.1", 1194, false, 0) << State::TunnelUp;
    QTest::newRow("server by name") << session("vpn.example.com", 1194, false, 0) << State::Blocking;
    QTest::newRow("no server") << session("", 1194, false, 0) << State::Blocking;
    QTest::newRow("port zero") << session("10.0.0.1", 0, false, 0) << State::Blocking;
    QTest::newRow("port too big") << session("10.0.0.1", 65536, false, 7) << State::TunnelUp;
    QTest::newRow("address with more after it") << session("10.0.0.1 0.0.0.0", 1194, false, 0) << State::Blocking;
    QTest::newRow("network instead of address") << session("0.0.0.0/0", 1194, false, 0) << State::Blocking;
}

// Holes in a block are worse than no block: the client refuses to connect
// instead.
void tst_WfpFilters::noFiltersForBadFacts()
{
    QFETCH(WfpFilters::Session, facts);
    QFETCH(State, state);
    // validSession and build must agree: whenever validSession refuses, build has to return an
    // empty vector.
    QVERIFY(!WfpFilters::validSession(facts, state));
    QVERIFY(WfpFilters::build(facts, state).empty());
}

void tst_WfpFilters::liftedHasNoFilters()
{
    // Lifted gives nothing even for facts that are valid.
    QVERIFY(WfpFilters::build(session("10.0.0.1", 1194, false, tunnelLuid), State::Lifted).empty());
    // The device name of the Linux rules plays no part here.
    WfpFilters::Session facts = session("10.0.0.1", 1194, false, tunnelLuid);
    facts.server.tunnelDevice = "OpenVPN Wintun";
    QVERIFY(WfpFilters::validSession(facts, State::TunnelUp));
    // 24 is the tunnel-up count for an IPv4 server: each IPv4 layer holds loopback, interface,
    // server, DHCP and block (5 × 2), each IPv6 layer loopback, interface, DHCPv6, three ICMPv6
    // types and block (7 × 2).
    QCOMPARE(WfpFilters::build(facts, State::TunnelUp).size(), size_t(24));
}

// Runs without a GUI application, as these tests build no widgets.
QTEST_GUILESS_MAIN(tst_WfpFilters)
#include "tst_WfpFilters.moc"
