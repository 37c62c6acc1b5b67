/*
 * Checks the functions that turn a session's server address, port, transport and tunnel device
 * into an nftables script that blocks all other traffic, and the script that lifts that block.
 * Each input parser is tested alone with table rows first. Then blockScript is checked by
 * fragments for three sessions and character for character for one. Last, sessions that fail
 * validSession are shown to yield an empty script. Several rows put rule text into an address,
 * port or device name, and they pass only when that text can never reach the script.
 */
#include "GuardRules.h"

#include <QtTest>

using GuardRules::Session;
using GuardRules::Transport;

// No slot needs a window or event loop, so the suite runs without a QApplication object
// (QTEST_APPLESS_MAIN).
class tst_GuardRules : public QObject
{
    Q_OBJECT

private slots:
    void address_data();
    void address();
    void port_data();
    void port();
    void device_data();
    void device();
    void script_data();
    void script();
    void wholeScript();
    void invalidSessionGetsNoRules_data();
    void invalidSessionGetsNoRules();
    void lift();
};

// family is the expected result of addressFamily: 4 or 6 for a literal it accepts, 0 for anything
// else. The rejected rows show the literal must be the whole string, with no leading blank, scope
// suffix, brackets, prefix length or trailing rule text.
void tst_GuardRules::address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("family");
    QTest::newRow("ipv4") << "10.200.0.1" << 4;
    QTest::newRow("ipv6") << "fd00:200::1" << 6;
    // An IPv4 address written in mapped IPv6 form counts as family 6, not 4.
    QTest::newRow("ipv6 mapped ipv4") << "::ffff:10.0.0.1" << 6;
    QTest::newRow("rule text after an address") << "10.0.0.1; flush ruleset" << 0;
    QTest::newRow("rule text after a brace") << "10.0.0.1 } accept {" << 0;
    // Only the full four-part dotted form is taken; the three-part shorthand that some parsers
    // accept gives 0 here.
    QTest::newRow("three parts") << "10.0.1" << 0;
    QTest::newRow("part too big") << "10.0.0.256" << 0;
    QTest::newRow("name") << "vpn.example.com" << 0;
    QTest::newRow("scoped ipv6") << "fe80::1%eth0" << 0;
    QTest::newRow("bracketed ipv6") << "[fd00::1]" << 0;
    QTest::newRow("prefix") << "10.0.0.0/8" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("space before") << " 10.0.0.1" << 0;
}

void tst_GuardRules::address()
{
    QFETCH(QString, text);
    QFETCH(int, family);
    QCOMPARE(GuardRules::addressFamily(text.toStdString()), family);
}

// parsePort returns the port for a plain decimal from 1 to 65535 and -1 for everything else,
// including a sign, blanks or trailing text.
void tst_GuardRules::port_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("usual") << "1194" << 1194;
    QTest::newRow("lowest") << "1" << 1;
    QTest::newRow("highest") << "65535" << 65535;
    QTest::newRow("zero") << "0" << -1;
    QTest::newRow("too big") << "65536" << -1;
    // 4294968490 is 2^32 + 1194, so a value wrapped to 32 bits would land on 1194; the expected -1
    // shows the overflow is refused.
    QTest::newRow("far too big") << "4294968490" << -1;
    QTest::newRow("sign") << "+1194" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("trailing text") << "1194 accept" << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_GuardRules::port()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QCOMPARE(GuardRules::parsePort(text.toStdString()), port);
}

// validDevice accepts 1 to 15 characters of letters, digits, dot, dash and underscore, and refuses
// the names . and .. outright; 15 fits the kernel's 16-byte interface name with its terminator.
void tst_GuardRules::device_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("tun0") << "tun0" << true;
    QTest::newRow("dots and dashes") << "vpn-a.b_c" << true;
    QTest::newRow("fifteen characters") << "abcdefghijklmno" << true;
    QTest::newRow("sixteen characters") << "abcdefghijklmnop" << false;
    // A quote would close the quoted interface name in the script and turn the rest into rule
    // text.
    QTest::newRow("quote") << "tun0\" accept" << false;
    QTest::newRow("space") << "tun 0" << false;
    QTest::newRow("slash") << "../tun0" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("line break") << "tun0\nflush" << false;
}

void tst_GuardRules::device()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(GuardRules::validDevice(name.toStdString()), valid);
}

// present and absent are fragments that must or must not occur in the script. An empty device
// means no tunnel interface exists yet, so no tunnel rule may appear.
void tst_GuardRules::script_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // Without a device only loopback and the server's own address and port pass, in both
    // directions; IPv6, TCP and tun matches are all absent.
    QTest::newRow("ipv4 udp, no tunnel yet")
        << "10.200.0.1" << 1194 << false << ""
        << QStringList {"ip daddr 10.200.0.1 udp dport 1194 accept", "ip saddr 10.200.0.1 udp sport 1194 accept",
                        "oifname \"lo\" accept", "iifname \"lo\" accept"}
        << QStringList {"ip6 daddr", "tcp dport", "oifname \"tun"};
    QTest::newRow("ipv4 udp with its tunnel") << "10.200.0.1" << 1194 << false << "tun0"
                                              << QStringList {"oifname \"tun0\" accept", "iifname \"tun0\" accept",
                                                              "ip daddr 10.200.0.1 udp dport 1194 accept"}
                                              << QStringList {};
    // An IPv6 server switches the matches from ip to ip6, and TCP replaces UDP on the same port in
    // both directions.
    QTest::newRow("ipv6 tcp") << "fd00:200::1" << 443 << true << "tun3"
                              << QStringList {"ip6 daddr fd00:200::1 tcp dport 443 accept",
                                              "ip6 saddr fd00:200::1 tcp sport 443 accept", "oifname \"tun3\" accept"}
                              << QStringList {"ip daddr", "udp dport 443"};
}

void tst_GuardRules::script()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, tcp);
    QFETCH(QString, device);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    Session session;
    session.serverAddress = address.toStdString();
    session.port = port;
    session.transport = tcp ? Transport::Tcp : Transport::Udp;
    session.tunnelDevice = device.toStdString();
    const QString script = QString::fromStdString(GuardRules::blockScript(session));
    // Whatever the facts, the table is replaced in one batch and both
    // directions drop what no rule lets through.
    QVERIFY(script.startsWith("add table inet velmora\ndelete table inet velmora\ntable inet velmora {\n"));
    // One drop policy for each of the three chains: output, input and forward.
    QCOMPARE(script.count("policy drop;"), 3);
    // The DHCP (68 to 67) and DHCPv6 (546 to 547) exchanges pass whatever the session, so the
    // machine can still get an address while blocked.
    QVERIFY(script.contains("udp sport 68 udp dport 67 accept"));
    QVERIFY(script.contains("udp sport 546 udp dport 547 accept"));
    for (const QString &line : present)
        QVERIFY2(script.contains(line), qPrintable(line));
    for (const QString &line : absent)
        QVERIFY2(!script.contains(line), qPrintable(line));
    // No other table or chain is named.
    QCOMPARE(script.count("table "), 3);
    // The three tables are the add, delete and declaration lines; the three chains are output,
    // input and forward.
    QCOMPARE(script.count("chain "), 3);
}

void tst_GuardRules::wholeScript()
{
    // transport is left at its default, which the expected text shows to be UDP.
    Session session;
    session.serverAddress = "10.200.0.1";
    session.port = 1194;
    session.tunnelDevice = "tun0";
    // The full text pins the order of the rules: loopback, tunnel, server, DHCP, then the ICMPv6
    // neighbour discovery types. The forward chain has no rule, so its drop policy applies to
    // everything.
    const std::string expected
        = "add table inet velmora\n"
          "delete table inet velmora\n"
          "table inet velmora {\n"
          "\tchain output {\n"
          "\t\ttype filter hook output priority filter; policy drop;\n"
          "\t\toifname \"lo\" accept\n"
          "\t\toifname \"tun0\" accept\n"
          "\t\tip daddr 10.200.0.1 udp dport 1194 accept\n"
          "\t\tudp sport 68 udp dport 67 accept\n"
          "\t\tudp sport 546 udp dport 547 accept\n"
          "\t\ticmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert } accept\n"
          "\t}\n"
          "\tchain input {\n"
          "\t\ttype filter hook input priority filter; policy drop;\n"
          "\t\tiifname \"lo\" accept\n"
          "\t\tiifname \"tun0\" accept\n"
          "\t\tip saddr 10.200.0.1 udp sport 1194 accept\n"
          "\t\tudp sport 67 udp dport 68 accept\n"
          "\t\tudp sport 547 udp dport 546 accept\n"
          "\t\ticmpv6 type { nd-router-advert, nd-neighbor-solicit, nd-neighbor-advert } accept\n"
          "\t}\n"
          "\tchain forward {\n"
          "\t\ttype filter hook forward priority filter; policy drop;\n"
          "\t}\n"
          "}\n";
    QCOMPARE(GuardRules::blockScript(session), expected);
}

// Each row breaks exactly one field while the others are valid, so each failure comes from that
// field alone.
void tst_GuardRules::invalidSessionGetsNoRules_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");
    QTest::newRow("name for address") << "vpn.example.com" << 1194 << "";
    QTest::newRow("rule text in address") << "10.0.0.1 accept; flush ruleset;" << 1194 << "";
    QTest::newRow("port zero") << "10.0.0.1" << 0 << "";
    QTest::newRow("port too big") << "10.0.0.1" << 70000 << "";
    QTest::newRow("rule text in device") << "10.0.0.1" << 1194 << "tun0\" accept";
    QTest::newRow("device too long") << "10.0.0.1" << 1194 << "abcdefghijklmnop";
}

void tst_GuardRules::invalidSessionGetsNoRules()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, device);
    Session session;
    session.serverAddress = address.toStdString();
    session.port = port;
    session.tunnelDevice = device.toStdString();
    QVERIFY(!GuardRules::validSession(session));
    // For a rejected session the failure signal is an empty string, never a partial script.
    QVERIFY(GuardRules::blockScript(session).empty());
}

void tst_GuardRules::lift()
{
    // Making the table first keeps the delete from failing when it is gone.
    QCOMPARE(GuardRules::liftScript(), std::string("add table inet velmora\ndelete table inet velmora\n"));
}

QTEST_APPLESS_MAIN(tst_GuardRules)
#include "tst_GuardRules.moc"
