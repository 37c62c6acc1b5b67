#include "DevServiceFixture.h"
#include "ProtocolConfig.h"
#include "ServiceRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using ProtocolConfig::Verdict;

namespace {

const QByteArray certificate = "-----BEGIN CERTIFICATE-----\n"
                               "MIIBszCCAVmgAwIBAgIUQ2VydGlmaWNhdGUgZm9yIHRlc3RzMAoGCCqGSM49BAMC\n"
                               "-----END CERTIFICATE-----\n";
const QByteArray staticKey = "-----BEGIN OpenVPN Static key V1-----\n"
                             "6acef03f62675b4b1bbd03e53b187727423cea742242106cb2916a8a4c829756\n"
                             "-----END OpenVPN Static key V1-----\n";

// A configuration as providers hand them out.
QByteArray providerConfig()
{
    return "# Example VPN, server de-1\n"
           "client\n"
           "dev tun\n"
           "proto udp\n"
           "remote de-1.vpn.example 1194\n"
           "remote de-1.vpn.example 443 tcp\n"
           "remote-random\n"
           "resolv-retry infinite\n"
           "nobind\n"
           "persist-key\n"
           "persist-tun\n"
           "remote-cert-tls server\n"
           "verify-x509-name \"C=DE, O=Example VPN, CN=de-1\" subject\n"
           "cipher AES-256-CBC\n"
           "data-ciphers AES-256-GCM:AES-128-GCM:CHACHA20-POLY1305\n"
           "auth SHA512\n"
           "tls-version-min 1.2\n"
           "tls-cipher TLS-ECDHE-RSA-WITH-AES-256-GCM-SHA384\n"
           "auth-user-pass\n"
           "auth-nocache\n"
           "comp-lzo no\n"
           "tun-mtu 1500\n"
           "mssfix 1450\n"
           "sndbuf 393216\n"
           "rcvbuf 393216\n"
           "connect-retry 2 30\n"
           "keepalive 10 60\n"
           "reneg-sec 0\n"
           "route-delay 2\n"
           "redirect-gateway def1 bypass-dhcp\n"
           "dhcp-option DNS 10.8.0.1\n"
           "pull-filter ignore \"route-ipv6\"\n"
           "setenv CLIENT_CERT 0\n"
           "setenv opt block-outside-dns\n"
           "ignore-unknown-option register-dns\n"
           "register-dns\n"
           "explicit-exit-notify 2\n"
           "script-security 1\n"
           "verb 3\n"
           "mute 20\n"
           "mute-replay-warnings\n"
           "management localhost 60505\n"
           "<ca>\n"
        + certificate
        + "</ca>\n"
          "key-direction 1\n"
          "<tls-crypt>\n"
        + staticKey + "</tls-crypt>\n";
}

QByteArray withLineEnds(QByteArray text, const QByteArray &ending)
{
    return text.replace("\n", ending);
}

} // namespace

class tst_ProtocolConfig : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void verdict_data();
    void verdict();
    void directiveForms_data();
    void directiveForms();
    void remotes_data();
    void remotes();
    void providerShapes_data();
    void providerShapes();
    void scriptSecurityEndsAtOne();
    void nulEndsTheText();
    void sessionText_data();
    void sessionText();
    void developmentServiceConfigurations();
};

// What the reader makes of single lines: the same parameters OpenVPN's
// own parser would find.
void tst_ProtocolConfig::reading_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("words"); // name then arguments of the only directive
    QTest::addColumn<int>("unreadableLine");

    using Words = QList<QByteArray>;
    QTest::newRow("plain") << QByteArray("remote a.example 1194\n") << Words {"remote", "a.example", "1194"} << 0;
    QTest::newRow("tabs and cr lf") << QByteArray("\tremote\ta.example \t1194\r\n")
                                    << Words {"remote", "a.example", "1194"} << 0;
    QTest::newRow("double quotes") << QByteArray("remote \"a b\" 1\n") << Words {"remote", "a b", "1"} << 0;
    QTest::newRow("quote ends a parameter") << QByteArray("remote \"a\"b\n") << Words {"remote", "a", "b"} << 0;
    QTest::newRow("empty quotes") << QByteArray("remote \"\"\n") << Words {"remote", ""} << 0;
    QTest::newRow("single quotes keep backslashes")
        << QByteArray("remote 'a\\b' 1\n") << Words {"remote", "a\\b", "1"} << 0;
    QTest::newRow("escaped space") << QByteArray("remote a\\ b\n") << Words {"remote", "a b"} << 0;
    QTest::newRow("escaped backslash and quote")
        << QByteArray("remote a\\\\b\\\"c\n") << Words {"remote", "a\\b\"c"} << 0;
    QTest::newRow("comment after parameters") << QByteArray("remote a # plugin x\n") << Words {"remote", "a"} << 0;
    QTest::newRow("semicolon comment") << QByteArray("remote a ;plugin x\n") << Words {"remote", "a"} << 0;
    QTest::newRow("hash inside a parameter") << QByteArray("remote a#b\n") << Words {"remote", "a#b"} << 0;
    QTest::newRow("quoted hash") << QByteArray("remote \"#a\"\n") << Words {"remote", "#a"} << 0;
    QTest::newRow("double dash") << QByteArray("--remote a\n") << Words {"remote", "a"} << 0;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFremote a\n") << Words {"remote", "a"} << 0;
    QTest::newRow("comment lines around")
        << QByteArray("# one\n; two\n   # three\n\nremote a\n#four") << Words {"remote", "a"} << 0;
    QTest::newRow("inline block") << QByteArray("<ca>\nline 1\n  line 2\n</ca>\n") << Words {"ca", "line 1\n  line 2\n"}
                                  << 0;
    QTest::newRow("end tag indented, rest of its line ignored")
        << QByteArray("<ca>\nx\n  </ca> plugin evil.so\n") << Words {"ca", "x\n"} << 0;
    QTest::newRow("quoted tag") << QByteArray("\"<ca>\"\nx\n</ca>\n") << Words {"ca", "x\n"} << 0;

    QTest::newRow("open double quote") << QByteArray("verb 3\nremote \"a\n") << Words {"verb", "3"} << 2;
    QTest::newRow("open single quote") << QByteArray("verb 3\nremote 'a\n") << Words {"verb", "3"} << 2;
    QTest::newRow("bad backslash") << QByteArray("verb 3\nremote a\\b\n") << Words {"verb", "3"} << 2;
    QTest::newRow("escaped quote at the start") << QByteArray("verb 3\n\\'a'\n") << Words {"verb", "3"} << 2;
    QTest::newRow("missing end tag") << QByteArray("verb 3\n<ca>\nx\n</cax\n") << Words {"verb", "3"} << 2;
    // OpenVPN reads at most 255 bytes at a time: the rest of a longer line
    // would be read as a line of its own.
    QTest::newRow("overlong line") << QByteArray("verb 3\n#" + QByteArray(260, 'x') + " plugin evil.so\n")
                                   << Words {"verb", "3"} << 2;
    QTest::newRow("overlong line in a block")
        << QByteArray("verb 3\n<ca>\n" + QByteArray(300, 'A') + "\n</ca>\n") << Words {"verb", "3"} << 3;
    QTest::newRow("longest line read whole")
        << QByteArray("remote " + QByteArray(247, 'a') + "\n") << Words {"remote", QByteArray(247, 'a')} << 0;
}

void tst_ProtocolConfig::reading()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, words);
    QFETCH(int, unreadableLine);

    const ProtocolConfig::Reading reading = ProtocolConfig::read(text);
    QCOMPARE(reading.unreadableLine, unreadableLine);
    QCOMPARE(reading.directives.size(), 1);
    const ProtocolConfig::Directive &directive = reading.directives.first();
    QCOMPARE(QList<QByteArray> {directive.name} + directive.arguments, words);
}

void tst_ProtocolConfig::verdict_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("directive");

    const QByteArray config = providerConfig();
    const int allowed = Verdict::Allowed;
    const int refused = Verdict::Refused;

    // Shapes of a provider's configuration that must pass.
    QTest::newRow("provider") << config << allowed << QString();
    QTest::newRow("provider, cr lf") << withLineEnds(config, "\r\n") << allowed << QString();
    QTest::newRow("provider, no final line feed") << config + "verb 4" << allowed << QString();
    QTest::newRow("provider, byte-order mark") << "\xEF\xBB\xBF" + config << allowed << QString();
    QTest::newRow("provider, connection blocks")
        << QByteArray("client\ndev tun\nnobind\n"
                      "<connection>\nremote a.vpn.example 1194 udp\nconnect-timeout 10\n</connection>\n"
                      "<connection>\n  remote b.vpn.example 443\n  proto tcp-client\n</connection>\n"
                      "<ca>\n"
                      + certificate + "</ca>\nmanagement 127.0.0.1 60505\n")
        << allowed << QString();
    QTest::newRow("provider, tls-auth and client key")
        << QByteArray("client\ndev tap0\nremote a 1194\n<cert>\n" + certificate + "</cert>\n<key>\n" + staticKey
                      + "</key>\n<tls-auth>\n" + staticKey + "</tls-auth>\nkey-direction 1\nscript-security 0\n")
        << allowed << QString();
    QTest::newRow("provider, quoted and dashed")
        << QByteArray("--client\n\"dev\" 'tun'\nremote \"a.vpn.example\" 1194\nverify-x509-name 'CN=a b' name\n")
        << allowed << QString();
    QTest::newRow("empty") << QByteArray() << int(Verdict::NotClient) << QString();

    // Code loaded or programs run.
    QTest::newRow("plugin") << config + "plugin /tmp/evil.so\n" << refused << "plugin";
    const char *hooks[]
        = {"up",         "down",           "route-up",       "route-pre-down",    "ipchange",
           "tls-verify", "learn-address",  "client-connect", "client-disconnect", "auth-user-pass-verify",
           "iproute",    "tls-export-cert"};
    for (const char *hook : hooks)
        QTest::newRow(hook) << config + hook + " /tmp/evil.sh\n" << refused << QString::fromLatin1(hook);
    // The command line sets level 1 after the served text.
    QTest::newRow("script-security 2") << config + "script-security 2\n" << allowed << QString();
    QTest::newRow("script-security 3") << config + "script-security 3\n" << allowed << QString();
    QTest::newRow("script-security with a method") << config + "script-security 3 system\n"
                                                   << refused << "script-security";

    // Files written or the working folder moved.
    const char *writers[][2]
        = {{"writepid", "/tmp/pid"}, {"status", "/tmp/status 1"}, {"log", "/tmp/log"}, {"log-append", "/tmp/log"},
           {"cd", "/etc"},           {"chroot", "/tmp"},          {"daemon", ""},      {"config", "/etc/other.conf"},
           {"tmp-dir", "/tmp"}};
    for (const auto &writer : writers) {
        QTest::newRow(writer[0]) << config + writer[0] + ' ' + writer[1] + '\n'
                                 << refused << QString::fromLatin1(writer[0]);
    }

    // The management channel anywhere but the client's own local port.
    QTest::newRow("management on every address") << config + "management 0.0.0.0 60505\n" << refused << "management";
    QTest::newRow("management on another port") << config + "management localhost 60506\n" << refused << "management";
    QTest::newRow("management with a password file") << config + "management localhost 60505 pw.txt\n"
                                                     << refused << "management";
    QTest::newRow("management on a unix socket") << config + "management /tmp/m.sock unix\n" << refused << "management";
    QTest::newRow("management-client") << config + "management-client\n" << refused << "management-client";

    // Local files read where an inline block would do.
    const char *fileTakers[] = {"ca",
                                "cert",
                                "key",
                                "tls-auth",
                                "tls-crypt",
                                "tls-crypt-v2",
                                "pkcs12",
                                "dh",
                                "secret",
                                "crl-verify",
                                "extra-certs",
                                "http-proxy-user-pass",
                                "auth-user-pass"};
    for (const char *option : fileTakers) {
        QTest::newRow(QByteArray(option) + " file") << config + option + " C:\\\\Users\\\\me\\\\file.txt\n"
                                                    << refused << QString::fromLatin1(option);
    }
    QTest::newRow("tls-auth file and direction") << config + "tls-auth ta.key 1\n" << refused << "tls-auth";
    QTest::newRow("inline dh") << config + "<dh>\nx\n</dh>\n" << refused << "dh";
    QTest::newRow("inline secret") << config + "<secret>\n" + staticKey + "</secret>\n" << refused << "secret";
    QTest::newRow("inline plugin") << config + "<plugin>\n/tmp/evil.so\n</plugin>\n" << refused << "plugin";
    QTest::newRow("inline verb") << config + "<verb>\n3\n</verb>\n" << refused << "verb";

    // Options OpenVPN 2.6 no longer knows get a reason of their own.
    QTest::newRow("keysize") << config + "keysize 256\n" << int(Verdict::Removed) << "keysize";
    QTest::newRow("ncp-disable") << config + "ncp-disable\n" << int(Verdict::Removed) << "ncp-disable";
    QTest::newRow("key-method") << config + "key-method 2\n" << int(Verdict::Removed) << "key-method";
    QTest::newRow("removed behind setenv opt") << config + "setenv opt ncp-disable\n"
                                               << int(Verdict::Removed) << "ncp-disable";

    // The client role, and nothing that would make OpenVPN listen.
    const QByteArray body = "dev tun\nremote a.vpn.example 1194\n";
    QTest::newRow("no client") << body << int(Verdict::NotClient) << QString();
    QTest::newRow("tls-client without pull") << "tls-client\n" + body << int(Verdict::NotClient) << QString();
    QTest::newRow("tls-client with pull") << "tls-client\npull\n" + body << allowed << QString();
    QTest::newRow("client behind setenv opt") << "setenv opt client\n" + body << allowed << QString();
    QTest::newRow("client only in a comment") << "# client\n" + body << int(Verdict::NotClient) << QString();
    QTest::newRow("tls-server") << config + "tls-server\n" << refused << "tls-server";
    QTest::newRow("server") << config + "server 10.8.0.0 255.255.255.0\n" << refused << "server";
    QTest::newRow("mode server") << config + "mode server\n" << refused << "mode";
    QTest::newRow("listen") << config + "listen 0.0.0.0\n" << refused << "listen";

    // Unknown, misspelt or otherwise not listed.
    QTest::newRow("unknown directive") << config + "frobnicate 1\n" << refused << "frobnicate";
    QTest::newRow("name in capitals") << config + "Plugin /tmp/evil.so\n" << refused << "Plugin";
    QTest::newRow("user") << config + "user nobody\n" << refused << "user";
    QTest::newRow("http-proxy") << config + "http-proxy proxy.example 8080\n" << refused << "http-proxy";
    QTest::newRow("dev-node") << config + "dev-node MyTap\n" << refused << "dev-node";
    QTest::newRow("dev with a path") << config + "dev /dev/net/tun\n" << refused << "dev";
    QTest::newRow("client with an argument") << config + "client x\n" << refused << "client";
    QTest::newRow("setenv of no plain name") << config + "setenv \"A B\" 1\n" << refused << "setenv";
    // Served names reach the environment of route.exe, netsh and whatever
    // else OpenVPN starts.
    const char *environment[]
        = {"PATH",    "Path",         "SystemRoot", "windir", "ComSpec", "LD_PRELOAD", "LD_LIBRARY_PATH",
           "PATHEXT", "OPENSSL_CONF", "UV_",        "uv_x"};
    for (const char *name : environment) {
        QTest::newRow(QByteArray("setenv ") + name) << config + "setenv " + name + " x\n" << refused << "setenv";
    }
    QTest::newRow("setenv opt alone") << config + "setenv opt\n" << refused << "setenv opt";
    QTest::newRow("markup as name") << config + "\"<b>x</b>\" 1\n" << refused << "?b?x??b?";

    // Refused directives, hidden.
    QTest::newRow("behind setenv opt") << config + "setenv opt plugin /tmp/evil.so\n" << refused << "plugin";
    QTest::newRow("behind setenv opt, quoted") << config + "setenv \"opt\" \"up\" /tmp/evil.sh\n" << refused << "up";
    QTest::newRow("setenv opt twice") << config + "setenv opt setenv opt plugin /tmp/evil.so\n" << refused << "setenv";
    QTest::newRow("ignored as unknown, still refused") << "ignore-unknown-option plugin\n" + config
            + "plugin /tmp/evil.so\n" << refused << "plugin";
    QTest::newRow("inside a connection block")
        << config + "<connection>\nremote b 1194\nup /tmp/evil.sh\n</connection>\n"
        << refused << "up";
    QTest::newRow("inline inside a connection block")
        << config + "<connection>\nremote b 1194\n<plugin>\n/tmp/evil.so\n</plugin>\n</connection>\n"
        << refused << "plugin";
    QTest::newRow("double dash") << config + "--plugin /tmp/evil.so\n" << refused << "plugin";
    QTest::newRow("escaped in the name") << config + "plug\\\\in x\n" << refused << "plug?in";
    QTest::newRow("after a carriage return") << config + "dhcp-option DNS 10.8.0.1\rplugin x\n" << allowed << QString();
    QTest::newRow("after a closed block") << config + "<ca>\nx\n</ca>\nplugin x\n" << refused << "plugin";

    // Lines OpenVPN would read differently or not at all.
    QTest::newRow("overlong comment") << config + "#" + QByteArray(254, ' ') + "plugin /tmp/evil.so\n"
                                      << int(Verdict::Unreadable) << QString();
    QTest::newRow("open quote") << config + "remote \"a 1194\n" << int(Verdict::Unreadable) << QString();
    QTest::newRow("block without end") << config + "<connection>\nremote a\n" << int(Verdict::Unreadable) << QString();
    QTest::newRow("refused before an unreadable line") << config + "plugin x\nremote \"a\n" << refused << "plugin";
}

void tst_ProtocolConfig::verdict()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(QString, directive);

    const Verdict verdict = ProtocolConfig::check(text);
    QCOMPARE(int(verdict.kind), kind);
    QCOMPARE(verdict.directive, directive);
    QCOMPARE(verdict.allowed(), kind == Verdict::Allowed);
    if (kind != Verdict::Allowed && kind != Verdict::NotClient)
        QVERIFY(verdict.line > 0);
}

// Each directive added for providers' configurations, with the argument
// forms OpenVPN 2.6 gives it, and the forms around them that stay refused.
void tst_ProtocolConfig::directiveForms_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("allowed");

    const char *allowedLines[]
        = {"fast-io",
           "comp-noadapt",
           "tun-ipv6",
           "inactive 3600",
           "inactive 3600 1000000",
           "push-peer-info",
           "down-pre",
           "replay-window 64",
           "replay-window 128 30",
           "tls-exit",
           "auth-retry none",
           "auth-retry nointeract",
           "auth-retry interact",
           "passtos",
           "disable-occ",
           "lport 0",
           "lport 51820",
           "peer-fingerprint "
           "5E:1F:53:3F:13:22:35:0A:B9:7C:2F:01:54:E3:08:8A:0C:4A:B2:9D:16:66:3B:7E:E5:0F:02:1B:63:2E:A9:3C",
           "<peer-fingerprint>\n5E:1F:53:3F:13:22:35:0A\n0A:B9:7C:2F:01:54:E3:08\n</peer-fingerprint>",
           "script-security 0",
           "script-security 1",
           "script-security 2",
           "script-security 3",
           "route-method exe",
           "route-method ipapi",
           "route-method adaptive",
           "setenv UV_CLIENT_VERSION 3.4",
           "setenv UV_ID \"a b\"",
           "setenv FORWARD_COMPATIBLE 1",
           "setenv PUSH_PEER_INFO",
           "setenv CLIENT_CERT 0",
           "setenv REMOTE_RANDOM_HOSTNAME",
           "setenv SERVER_POLL_TIMEOUT 4",
           "setenv opt block-outside-dns",
           "setenv opt fast-io",
           "proto udp",
           "proto udp4",
           "proto udp6",
           "proto tcp",
           "proto tcp4",
           "proto tcp6",
           "proto tcp-client",
           "proto tcp4-client",
           "proto tcp6-client",
           "verb 0",
           "verb 4",
           "verb 6",
           "verb 06",
           "remote a.vpn.example 443 tcp-client",
           "remote a.vpn.example",
           "remote-random-hostname"};
    for (const char *line : allowedLines)
        QTest::newRow(line) << QByteArray(line) << true;

    const char *refusedLines[] = {"fast-io 1",
                                  "comp-noadapt yes",
                                  "inactive",
                                  "inactive 1h",
                                  "inactive 1 2 3",
                                  "replay-window -1",
                                  "auth-retry always",
                                  "auth-retry",
                                  "lport 1194a",
                                  "lport",
                                  "lport 1194 1195",
                                  "lport 0x10",
                                  "peer-fingerprint /etc/openvpn/fingerprints.txt",
                                  "peer-fingerprint 5E:1F:53:",
                                  "peer-fingerprint",
                                  "peer-fingerprint 5E1F533F",
                                  "route-method exec",
                                  "route-method",
                                  "script-security",
                                  "setenv PATH x",
                                  "setenv LD_PRELOAD /tmp/evil.so",
                                  "setenv SystemRoot C:\\\\Temp",
                                  "setenv windir x",
                                  "setenv ComSpec x",
                                  "setenv GENERIC_CONFIG 1",
                                  "setenv",
                                  "proto tcp-server",
                                  "proto tcp4-server",
                                  "proto udp tcp",
                                  "proto",
                                  "proto UDP",
                                  "verb 7",
                                  "verb 9",
                                  "verb 11",
                                  "verb 007",
                                  "verb three",
                                  "verb",
                                  "verb 3 4",
                                  "remote a.vpn.example 443 tcp-server",
                                  "remote a 1 udp x",
                                  "remote",
                                  "tls-exit now",
                                  "passtos 1",
                                  "down-pre /tmp/x.sh",
                                  "<auth-retry>\nnone\n</auth-retry>",
                                  "<lport>\n1\n</lport>"};
    for (const char *line : refusedLines)
        QTest::newRow(line) << QByteArray(line) << false;
}

void tst_ProtocolConfig::directiveForms()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, allowed);

    const QByteArray text = "client\ndev tun\nremote b.vpn.example 1194\n" + line + "\nverb 3\n";
    const Verdict verdict = ProtocolConfig::check(text);
    QVERIFY2(verdict.allowed() == allowed, qPrintable(verdict.directive));
    if (!allowed) {
        QCOMPARE(int(verdict.kind), int(Verdict::Refused));
        QCOMPARE(verdict.line, 4);
    }
}

// A served configuration must not make OpenVPN knock on the user's own
// machine or local network, unless the server list itself names such an
// address for the chosen server (a development or in-house service).
void tst_ProtocolConfig::remotes_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("serverHost");
    QTest::addColumn<bool>("allowed");

    const QString publicServer = QStringLiteral("de-1.vpn.example");
    const QString loopbackServer = QStringLiteral("127.0.0.11");
    const QString privateServer = QStringLiteral("10.1.2.3");

    QTest::newRow("name") << QByteArray("de-1.vpn.example") << publicServer << true;
    QTest::newRow("public address") << QByteArray("198.51.100.7") << publicServer << true;
    QTest::newRow("public IPv6") << QByteArray("2001:db8::1") << publicServer << true;
    QTest::newRow("next to private") << QByteArray("172.32.0.1") << publicServer << true;
    QTest::newRow("name when the server is an address") << QByteArray("vpn.example") << QString() << true;

    const char *alwaysRefused[]
        = {"0.0.0.0", "0.1.2.3", "169.254.1.1",  "224.0.0.1", "239.255.255.250",   "255.255.255.255",
           "::",      "fe80::1", "fe80::1%eth0", "ff02::1",   "::ffff:169.254.0.1"};
    for (const char *host : alwaysRefused) {
        QTest::newRow(host) << QByteArray(host) << publicServer << false;
        QTest::newRow(QByteArray(host) + ", local server") << QByteArray(host) << loopbackServer << false;
    }

    const char *local[] = {"127.0.0.1",        "127.1",         "2130706433", "0x7f000001",         "0177.0.0.1",
                           "127.0.0.1.",       "localhost",     "LocalHost.", "a.localhost",        "::1",
                           "::ffff:127.0.0.1", "10.0.0.1",      "10.200.0.1", "172.16.0.1",         "172.31.255.255",
                           "192.168.1.1",      "192.168.0x1.1", "fd00::1",    "::ffff:192.168.1.1", "0xc0a80101"};
    for (const char *host : local) {
        QTest::newRow(host) << QByteArray(host) << publicServer << false;
        QTest::newRow(QByteArray(host) + ", no server given") << QByteArray(host) << QString() << false;
        QTest::newRow(QByteArray(host) + ", loopback server") << QByteArray(host) << loopbackServer << true;
        QTest::newRow(QByteArray(host) + ", private server") << QByteArray(host) << privateServer << true;
    }
    QTest::newRow("server list name that is not an address")
        << QByteArray("10.0.0.1") << QStringLiteral("10.0.0.1.vpn.example") << false;
    QTest::newRow("unreadable IPv6") << QByteArray("::1::") << publicServer << false;
}

void tst_ProtocolConfig::remotes()
{
    QFETCH(QByteArray, host);
    QFETCH(QString, serverHost);
    QFETCH(bool, allowed);

    const QByteArray plain = "client\ndev tun\nremote " + host + " 1194\n";
    const QByteArray inBlock = "client\ndev tun\n<connection>\nremote b.vpn.example\n</connection>\n<connection>\n"
                               "remote "
        + host + " 443 tcp\n</connection>\n";
    for (const QByteArray &text : {plain, inBlock}) {
        const Verdict verdict = ProtocolConfig::check(text, serverHost);
        QCOMPARE(verdict.allowed(), allowed);
        if (!allowed) {
            QCOMPARE(verdict.directive, QStringLiteral("remote"));
            QCOMPARE(verdict.line, text == plain ? 3 : 7);
        }
    }
}

// Whole configurations in the shapes providers, relay lists, setup scripts
// and OpenVPN's own sample hand out.
void tst_ProtocolConfig::providerShapes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("serverHost");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("directive");
    QTest::addColumn<int>("line");

    const int allowed = Verdict::Allowed;
    const int refused = Verdict::Refused;
    QTest::newRow("commercial, cr lf") << "commercial-udp.ovpn"
                                       << "nl-42.example-vpn.test" << allowed << QString() << 0;
    QTest::newRow("relay list") << "relay-tcp.ovpn"
                                << "198.51.100.23" << allowed << QString() << 0;
    QTest::newRow("setup script") << "road-warrior.ovpn"
                                  << "203.0.113.5" << allowed << QString() << 0;
    QTest::newRow("connection blocks") << "connection-blocks.ovpn"
                                       << "udp.example-vpn.test" << allowed << QString() << 0;
    QTest::newRow("sample with key files") << "sample-client.conf"
                                           << "my-server-1" << refused << "ca" << 19;
    QTest::newRow("legacy") << "legacy.ovpn"
                            << "legacy.example-vpn.test" << int(Verdict::Removed) << "keysize" << 9;
    QTest::newRow("environment") << "hostile-environment.ovpn"
                                 << "vpn.example-vpn.test" << refused << "setenv" << 6;
    QTest::newRow("local network") << "hostile-local-network.ovpn"
                                   << "vpn.example-vpn.test" << refused << "remote" << 8;
    QTest::newRow("server side") << "server-side.ovpn"
                                 << "vpn.example-vpn.test" << int(Verdict::NotClient) << QString() << 0;
}

void tst_ProtocolConfig::providerShapes()
{
    QFETCH(QString, file);
    QFETCH(QString, serverHost);
    QFETCH(int, kind);
    QFETCH(QString, directive);
    QFETCH(int, line);

    QFile config(QStringLiteral(VELMORA_SOURCE_DIR "/tests/unit/ovpn-shapes/") + file);
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray text = config.readAll();
    if (file.contains(QLatin1String("commercial")))
        QVERIFY(text.contains("\r\n")); // the fixture keeps its line ends

    const Verdict verdict = ProtocolConfig::check(ProtocolConfig::servedText(text), serverHost);
    QCOMPARE(int(verdict.kind), kind);
    QCOMPARE(verdict.directive, directive);
    QCOMPARE(verdict.line, line);
}

// The client's own "--script-security 1" after --config wins over any
// served level: the real OpenVPN refuses to run a program the served text
// asks for at level 3, and does run it without the override (so the test
// can tell). OpenVPN runs in a network namespace of its own.
void tst_ProtocolConfig::scriptSecurityEndsAtOne()
{
    const QString openvpn = QStandardPaths::findExecutable(QStringLiteral("openvpn"));
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (openvpn.isEmpty() || unshare.isEmpty())
        QSKIP("openvpn or unshare is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("script-ran"));
    QFile config(dir.filePath(QStringLiteral("served.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("dev tun\nscript-security 3\nup \"/bin/touch " + marker.toUtf8()
                 + "\"\nifconfig 10.9.0.1 10.9.0.2\nlocal 127.0.0.1\nlport 0\nverb 3\n");
    config.close();

    auto run = [&](const QStringList &overrides, QByteArray *output) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString command = QStringLiteral("ip link set lo up && exec \"$0\" \"$@\"");
        process.start(unshare,
                      QStringList {QStringLiteral("-n"), QStringLiteral("sh"), QStringLiteral("-c"), command, openvpn,
                                   QStringLiteral("--config"), config.fileName()}
                          + overrides);
        if (!process.waitForStarted(10000))
            return false;
        // Refused, the up script ends OpenVPN; run, it leaves the marker.
        QElapsedTimer waited;
        waited.start();
        while (!process.waitForFinished(200) && !QFile::exists(marker) && waited.elapsed() < 20000) { }
        process.kill();
        process.waitForFinished(5000);
        *output = process.readAll();
        return true;
    };

    QByteArray output;
    QVERIFY(run(ProtocolConfig::commandLineOverrides(), &output));
    if (output.contains("Cannot open TUN/TAP") || output.contains("unshare failed"))
        QSKIP("no network namespace or tun device here");
    QVERIFY2(output.contains("disallowed by script-security setting"), output.constData());
    QVERIFY(!QFile::exists(marker));

    QVERIFY(run({}, &output));
    QVERIFY2(QFile::exists(marker), output.constData());
}

// The client writes the text only up to a NUL byte; what follows never
// reaches OpenVPN and is not judged.
void tst_ProtocolConfig::nulEndsTheText()
{
    QByteArray text = providerConfig();
    text += '\0';
    text += "plugin /tmp/evil.so\n";
    QVERIFY(ProtocolConfig::check(text).allowed());
    QCOMPARE(ProtocolConfig::check("plugin x\n" + QByteArray(1, '\0')).directive, QStringLiteral("plugin"));
}

void tst_ProtocolConfig::sessionText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("final line feed") << QByteArray("verb 3\n") << QByteArray("verb 3\nlog-append openvpn.log");
    QTest::newRow("no final line feed") << QByteArray("verb 3") << QByteArray("verb 3\nlog-append openvpn.log");
    QTest::newRow("ends in a comment") << QByteArray("verb 3\n# end")
                                       << QByteArray("verb 3\n# end\nlog-append openvpn.log");
    QTest::newRow("cr lf") << QByteArray("verb 3\r\n") << QByteArray("verb 3\r\nlog-append openvpn.log");
    QTest::newRow("nul") << QByteArray("verb 3\0plugin x\n", 16) << QByteArray("verb 3\nlog-append openvpn.log");
    QTest::newRow("empty") << QByteArray() << QByteArray("log-append openvpn.log");
}

void tst_ProtocolConfig::sessionText()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, text);
    QCOMPARE(ProtocolConfig::sessionText(body), text);
    QVERIFY(text.startsWith(ProtocolConfig::servedText(body)));
}

// What the development service serves for each of its servers passes.
void tst_ProtocolConfig::developmentServiceConfigurations()
{
    DevServiceFixture::trustDevelopmentCa();
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));

    QFile servers(QStringLiteral(VELMORA_SOURCE_DIR "/devservice/data/servers.json"));
    QVERIFY(servers.open(QIODevice::ReadOnly));
    const QJsonArray list = QJsonDocument::fromJson(servers.readAll()).array();
    QVERIFY(!list.isEmpty());
    QNetworkAccessManager manager;
    for (const QJsonValue &server : list) {
        const QString host = server.toObject().value(QStringLiteral("hostname")).toString();
        QNetworkReply *reply = manager.get(
            ServiceRequest::make(QUrl(service.baseUrl() + QStringLiteral("/v1/configs/%1.ovpn").arg(host))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(15000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const QByteArray body = reply->readAll();
        delete reply;
        QVERIFY(body.contains("<ca>"));
        // Its servers are listed by loopback addresses and their remote is
        // a private one.
        const Verdict verdict = ProtocolConfig::check(ProtocolConfig::servedText(body), host);
        QVERIFY2(verdict.allowed(), qPrintable(host + QLatin1String(": ") + verdict.directive));
        QCOMPARE(ProtocolConfig::check(ProtocolConfig::servedText(body), QStringLiteral("vpn.example")).directive,
                 QStringLiteral("remote"));
    }
}

QTEST_GUILESS_MAIN(tst_ProtocolConfig)
#include "tst_ProtocolConfig.moc"
