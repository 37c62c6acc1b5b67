/*
 * Tests three parsers in SessionFacts. readPushedDns pulls DNS server addresses out of a server's
 * PUSH_REPLY log line. openedDevice names the tunnel adapter from an "opened" log line.
 * firstRemote reads host, port and protocol from the first remote of a configuration. Each parser
 * has a data table and a runner, and laterReplyAddsUpToTheLimit calls readPushedDns twice on one
 * list to check that replies accumulate. Rows cover console lines and management-interface lines
 * with and without ">LOG:". Lines where the wanted text is only quoted inside another message must
 * yield nothing.
 */
#include "SessionFacts.h"

#include <QtTest>

class tst_SessionFacts : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot is paired by name with the runner that follows it.
    void pushedDns_data();
    void pushedDns();
    void laterReplyAddsUpToTheLimit();
    void openedDevice_data();
    void openedDevice();
    void firstRemote_data();
    void firstRemote();
};

namespace {

// As OpenVPN 2.6 prints the server's reply at verb 3.
QString pushLine(const QString &options)
{
    // Wraps options as a received PUSH_REPLY, so that pushLine("ping 2") gives the timestamped
    // line ending in "'PUSH_REPLY,ping 2'".
    return QStringLiteral("2026-12-13 04:35:46 PUSH: Received control message: 'PUSH_REPLY,%1'").arg(options);
}

} // namespace

void tst_SessionFacts::pushedDns_data()
{
    // isReply is readPushedDns's return value: whether the line is a push reply at all, whether or
    // not it carried DNS servers.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isReply");
    QTest::addColumn<QStringList>("servers");

    // Of this full reply only the dhcp-option DNS item yields an address; route-gateway with the
    // same address is not counted.
    QTest::newRow("openvpn 2.6 reply of the testbed")
        << QStringLiteral("2026-12-13 04:35:46 PUSH: Received control message: 'PUSH_REPLY,redirect-gateway def1 "
                          "ipv6,dhcp-option DNS 10.8.0.1,tun-ipv6,route-gateway 10.8.0.1,topology subnet,ping 2,"
                          "ping-restart 10,ifconfig-ipv6 fd00:8::1000/64 fd00:8::1,ifconfig 10.8.0.2 255.255.255.0,"
                          "peer-id 0,cipher AES-256-GCM,protocol-flags cc-exit tls-ekm dyn-tls-crypt,tun-mtu 1500'")
        << true << QStringList {"10.8.0.1"};
    // A reply without DNS options still returns true, with an empty list.
    QTest::newRow("reply without dns") << pushLine("route-gateway 10.8.0.1,topology subnet,ping 2") << true
                                       << QStringList {};
    // The DOMAIN item between the two servers is ignored, and the servers keep the order they were
    // pushed in.
    QTest::newRow("two servers in order")
        << pushLine("dhcp-option DNS 10.8.0.1,dhcp-option DOMAIN corp.example,dhcp-option DNS 10.8.0.2") << true
        << QStringList {"10.8.0.1", "10.8.0.2"};
    // Both DNS6 and DNS accept IPv6 addresses, which come back in lower case: "FD00:8::1" becomes
    // "fd00:8::1".
    QTest::newRow("ipv6 as DNS6 and as DNS, written in capitals")
        << pushLine("dhcp-option DNS6 FD00:8::1,dhcp-option DNS fd00:8::2") << true
        << QStringList {"fd00:8::1", "fd00:8::2"};
    // The newer "dns server N address" form can list several addresses in one item, and each one
    // is added.
    QTest::newRow("openvpn 2.6 dns option")
        << pushLine("dns server 0 address 10.8.0.1 fd00:8::1,dns server 0 resolve-domains example.com") << true
        << QStringList {"10.8.0.1", "fd00:8::1"};
    // At most three servers are kept: the fourth and fifth are dropped, not the earliest ones.
    QTest::newRow("too many servers, first three kept")
        << pushLine("dhcp-option DNS 10.8.0.1,dhcp-option DNS 10.8.0.2,dhcp-option DNS 10.8.0.3,dhcp-option DNS "
                    "10.8.0.4,dhcp-option DNS 10.8.0.5")
        << true << QStringList {"10.8.0.1", "10.8.0.2", "10.8.0.3"};
    // A repeated address is kept only once.
    QTest::newRow("repeats once") << pushLine("dhcp-option DNS 10.8.0.1,dhcp-option DNS 10.8.0.1") << true
                                  << QStringList {"10.8.0.1"};
    // Only a literal IP address survives. A host name, an octet of 300, an address followed by
    // ";reboot", "$(id)" and a link-local address with a "%tun0" zone are all skipped, which
    // leaves 10.8.0.9.
    QTest::newRow("not addresses skipped")
        << pushLine("dhcp-option DNS dns.example.com,dhcp-option DNS 10.8.0.300,dhcp-option DNS 10.8.0.1;reboot,"
                    "dhcp-option DNS $(id),dhcp-option DNS fe80::1%tun0,dhcp-option DNS 10.8.0.9")
        << true << QStringList {"10.8.0.9"};
    // An option must carry exactly one address; with two it is dropped completely rather than
    // split.
    QTest::newRow("address with extra words skipped")
        << pushLine("dhcp-option DNS 10.8.0.1 10.8.0.2") << true << QStringList {};
    // An address with a port suffix is rejected in the dns form too.
    QTest::newRow("port in dns option skipped")
        << pushLine("dns server 1 address 10.8.0.1:5353") << true << QStringList {};
    // A received control message other than PUSH_REPLY returns false.
    QTest::newRow("other control message")
        << QStringLiteral("2026-12-13 04:35:46 PUSH: Received control message: 'AUTH_FAILED'") << false
        << QStringList {};
    // "PUSH_REPLY" found later in a line that is not the received-message form does not count as a
    // reply.
    QTest::newRow("reply text elsewhere in a line")
        << QStringLiteral("2026-12-13 04:35:46 SENT CONTROL [server]: 'PUSH_REQUEST' (status=1) PUSH_REPLY,dhcp-option "
                          "DNS 10.0.0.1")
        << false << QStringList {};
    // Management log lines carry a ">LOG:" prefix, a time field and an empty flag field before the
    // message.
    QTest::newRow("management log line") << QStringLiteral(
        ">LOG:1797136866,,PUSH: Received control message: 'PUSH_REPLY,dhcp-option DNS 10.8.0.1'")
                                         << true << QStringList {"10.8.0.1"};
    // History lines carry no ">LOG:" prefix and have a flag such as "I".
    QTest::newRow("management log history line")
        << QStringLiteral("1797136866,I,PUSH: Received control message: 'PUSH_REPLY,dhcp-option DNS 10.8.0.1'") << true
        << QStringList {"10.8.0.1"};
    // A PUSH_REPLY quoted inside an AUTH message is refused: the line is not a reply and yields no
    // servers.
    QTest::newRow("quoted inside another message")
        << QStringLiteral(">LOG:1797136866,,AUTH: Received control message: AUTH_FAILED,PUSH: Received control "
                          "message: 'PUSH_REPLY,dhcp-option DNS 10.0.0.1'")
        << false << QStringList {};
    // A null QString returns false and adds nothing.
    QTest::newRow("empty line") << QString() << false << QStringList {};
}

void tst_SessionFacts::pushedDns()
{
    QFETCH(QString, line);
    QFETCH(bool, isReply);
    QFETCH(QStringList, servers);
    // readPushedDns appends to the list it is given, so each row starts from an empty one.
    QStringList found;
    QCOMPARE(SessionFacts::readPushedDns(line, &found), isReply);
    QCOMPARE(found, servers);
}

void tst_SessionFacts::laterReplyAddsUpToTheLimit()
{
    // A reply in parts (push-continuation) adds to what came before.
    QStringList found;
    // The first part gives .1 and .2. The second repeats .2 (dropped as a duplicate), adds .3, and
    // .4 falls past the limit of three. The push-continuation item adds nothing itself.
    QVERIFY(SessionFacts::readPushedDns(
        pushLine("dhcp-option DNS 10.8.0.1,dhcp-option DNS 10.8.0.2,push-continuation 2"), &found));
    QVERIFY(SessionFacts::readPushedDns(pushLine("dhcp-option DNS 10.8.0.2,dhcp-option DNS 10.8.0.3,dhcp-option DNS "
                                                 "10.8.0.4,push-continuation 1"),
                                        &found));
    QCOMPARE(found, (QStringList {"10.8.0.1", "10.8.0.2", "10.8.0.3"}));
}

void tst_SessionFacts::openedDevice_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("device");
    // openedDevice returns the device name, or an empty string when the line names none.
    QTest::newRow("openvpn 2.6") << "2026-12-13 04:35:46 TUN/TAP device tun0 opened"
                                 << "tun0";
    QTest::newRow("data channel offload") << "2026-12-13 04:35:46 DCO device tun1 opened"
                                          << "tun1";
    QTest::newRow("closing") << "2026-12-13 04:35:54 Closing TUN/TAP interface"
                             << "";
    // A name containing a quote and a semicolon is refused outright, not trimmed down to "tun0".
    QTest::newRow("name with rule text") << "TUN/TAP device tun0\";flush opened"
                                         << "";
    // A 17-character name is refused, while the 4-character names in the other rows are accepted.
    QTest::newRow("name too long") << "TUN/TAP device abcdefghijklmnopq opened"
                                   << "";
    QTest::newRow("other line") << "Initialization Sequence Completed"
                                << "";
    // The same log prefixes as in pushedDns are accepted in front of the device phrase.
    QTest::newRow("management log line") << ">LOG:1797136866,,TUN/TAP device tun0 opened"
                                         << "tun0";
    QTest::newRow("management log history line") << "1797136866,,TUN/TAP device tun2 opened"
                                                 << "tun2";
    // A server's text quoted in a message must not name the physical link.
    QTest::newRow("quoted in a refusal")
        << ">LOG:1797136866,,AUTH: Received control message: AUTH_FAILED,TUN/TAP device eth0 opened"
        << "";
    // Any words before the phrase, apart from a timestamp or log prefix, make the line yield
    // nothing.
    QTest::newRow("quoted after text") << "2026-12-13 04:35:46 note: TUN/TAP device eth0 opened"
                                       << "";
    // The Windows form puts the adapter name in square brackets, spaces allowed; the name is
    // returned without the brackets.
    QTest::newRow("windows wintun adapter") << "2026-12-13 04:35:46 wintun device [OpenVPN Wintun] opened"
                                            << "OpenVPN Wintun";
    QTest::newRow("windows tap adapter") << ">LOG:1797136866,,tap-windows6 device [Local Area Connection 2] opened"
                                         << "Local Area Connection 2";
    QTest::newRow("windows data channel offload") << "1797136866,,ovpn-dco device [OpenVPN Data Channel Offload] opened"
                                                  << "OpenVPN Data Channel Offload";
    QTest::newRow("windows adapter quoted in a refusal")
        << ">LOG:1797136866,,AUTH: Received control message: AUTH_FAILED,wintun device [Ethernet] opened"
        << "";
    // A second bracket, a tab, an empty name and a leading space each make the line yield nothing.
    QTest::newRow("windows adapter with a bracket") << "wintun device [Ethernet] [x] opened"
                                                    << "";
    QTest::newRow("windows adapter with a tab") << "wintun device [Ether\tnet] opened"
                                                << "";
    QTest::newRow("windows adapter empty") << "wintun device [] opened"
                                           << "";
    QTest::newRow("windows adapter padded") << "wintun device [ Ethernet] opened"
                                            << "";
    // Only the driver names in the rows above are recognised; an unknown driver yields nothing.
    QTest::newRow("unknown windows driver") << "tap-other device [Ethernet] opened"
                                            << "";
}

void tst_SessionFacts::openedDevice()
{
    QFETCH(QString, line);
    QFETCH(QString, device);
    QCOMPARE(SessionFacts::openedDevice(line), device);
}

void tst_SessionFacts::firstRemote_data()
{
    // The configuration is given as raw bytes; the tcp column is true when the chosen protocol is
    // TCP.
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tcp");

    QTest::newRow("served by the development service")
        << QByteArray("client\ndev tun\nproto udp\nremote 10.200.0.1 1194\nnobind\n") << "10.200.0.1" << 1194 << false;
    // "tcp-client" counts as TCP.
    QTest::newRow("tcp client") << QByteArray("proto tcp-client\nremote vpn.example.com 443\n") << "vpn.example.com"
                                << 443 << true;
    // A protocol on the remote line overrides the earlier "proto udp".
    QTest::newRow("protocol on the remote line")
        << QByteArray("proto udp\nremote 10.0.0.1 443 tcp\n") << "10.0.0.1" << 443 << true;
    // The port directive applies when the remote line gives no port.
    QTest::newRow("port directive") << QByteArray("port 1300\nremote 10.0.0.1\n") << "10.0.0.1" << 1300 << false;
    // Only the first remote is used; later ones are ignored.
    QTest::newRow("first of two remotes")
        << QByteArray("remote 10.0.0.1 1194\nremote 10.0.0.2 1195\n") << "10.0.0.1" << 1194 << false;
    // udp6 is still UDP, and the IPv6 host is kept as written.
    QTest::newRow("ipv6 server") << QByteArray("proto udp6\nremote fd00:200::1 1194\n") << "fd00:200::1" << 1194
                                 << false;
    // Without a remote the host is empty. The port column is not checked because the endpoint is
    // not valid.
    QTest::newRow("no remote") << QByteArray("client\ndev tun\n") << "" << 1194 << false;
    // A port of 99999 makes the whole endpoint invalid, host included, rather than falling back to
    // a default port.
    QTest::newRow("bad port") << QByteArray("remote 10.0.0.1 99999\n") << "" << 1194 << false;
}

void tst_SessionFacts::firstRemote()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, tcp);
    const SessionFacts::Endpoint endpoint = SessionFacts::firstRemote(config);
    QCOMPARE(endpoint.host, host);
    // Validity is tied to a non-empty host.
    QCOMPARE(endpoint.valid(), !host.isEmpty());
    // Port and protocol mean something only for a valid endpoint, so they are compared only then.
    if (endpoint.valid()) {
        QCOMPARE(endpoint.port, port);
        QCOMPARE(endpoint.tcp, tcp);
    }
}

QTEST_GUILESS_MAIN(tst_SessionFacts)
#include "tst_SessionFacts.moc"
