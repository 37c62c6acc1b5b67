// What leaves the client outside the tunnel, with the real OpenVPN client
// and server and the tunnel driver with its kill switch and DNS servers, in
// a home-network testbed (tests/support/in-vpn-testbed.sh --home): counters
// on the router's side of the client's only link tell what reached it
// other than the VPN server's address, port and protocol.
#include "DevServiceFixture.h"
#include "Protocol.h"
#include "TestSupport.h"
#include "TestbedSession.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

namespace {

const QString webHost = QStringLiteral("198.51.100.80");
const QString webHost6 = QStringLiteral("2001:db8:80::80");
const int webPort = 5201;
const QString homeAnswer = QStringLiteral("192.0.2.1");
const QString tunnelAnswer = QStringLiteral("192.0.2.53");

struct Run
{
    int exitCode = -1;
    QByteArray output;
};

// Runs a program to completion with stdout and stderr merged; a program still running after
// timeout ms is killed, and its output is dropped with exitCode left at -1.
Run run(const QString &program, const QStringList &arguments, int timeout = 20000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.output = process.readAll();
    // A crash or signal also yields -1, so callers that compare the code with 0 or 1 treat a
    // crashed tool as neither success nor "no match".
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// A single echo request with a one-second wait: true only when ping exits 0, that is, a reply came
// back.
bool pings(const QString &address)
{
    return run(QStringLiteral("ping"), {"-c", "1", "-W", "1", address}).exitCode == 0;
}

// True if the TCP handshake to webPort finishes within two seconds; abort() then drops the socket
// at once without a graceful close.
bool tcpConnects(const QString &address)
{
    QTcpSocket socket;
    socket.connectToHost(address, webPort);
    const bool ok = socket.waitForConnected(2000);
    socket.abort();
    return ok;
}

// Who answers "who.test" through the system's resolver (empty: nobody).
QString lookup()
{
    const Run result = run(QStringLiteral("timeout"), {"4", "getent", "ahostsv4", "who.test"});
    return result.exitCode == 0 ? QString::fromLatin1(result.output.split(' ').value(0)) : QString();
}

bool tableInstalled()
{
    // The kill switch counts as installed exactly when nft can list the inet table velmora; nft
    // exits non-zero when the table is absent.
    return run(QStringLiteral("nft"), {"list", "table", "inet", "velmora"}).exitCode == 0;
}

QByteArray resolvConf()
{
    QFile file(QStringLiteral("/etc/resolv.conf"));
    // An unreadable file gives a marker text, so it can never equal homeResolvConf, which
    // initTestCase requires to hold a nameserver line.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class tst_LeakVpn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dnsThroughTunnel();
    void dnsSwitchOff();
    void serverStopped();
    void openVpnKilled();
    void clientKilled();
    void orderlyDisconnect();
    void killSwitchOff();

private:
    QString configUrl() const;
    // "vpn", "leaks" and "dns" packets counted since the last reset.
    QMap<QString, int> capture();
    void connectWith(Protocol &protocol, bool setDns, bool killSwitch);
    void verifyBlocked(const char *when);
    void verifyOpenAndRestored();

    // service and privateTemp are made in initTestCase and live for the whole run; homeResolvConf
    // is resolv.conf as found before any case, the reference every case must restore.
    DevServiceFixture *service = nullptr;
    QTemporaryDir *privateTemp = nullptr;
    QByteArray homeResolvConf;
};

void tst_LeakVpn::initTestCase()
{
    // Fails instead of skipping: every case needs the home testbed's router, resolver and capture
    // scripts.
    if (qEnvironmentVariableIsEmpty("VELMORA_TESTBED"))
        QFAIL("run through tests/support/in-vpn-testbed.sh --home, which provides the testbed");
    QVERIFY2(QFileInfo(QCoreApplication::applicationDirPath() + QLatin1String("/velmora-netguard")).isExecutable(),
             "no velmora-netguard beside the test");
    DevServiceFixture::trustDevelopmentCa();
    // The temporary directory is kept for the whole run because the folders set by
    // usePrivateFolders point inside it.
    privateTemp = new QTemporaryDir;
    QVERIFY(privateTemp->isValid());
    TestSupport::usePrivateFolders(*privateTemp);

    service = new DevServiceFixture(TestbedSession::serviceOptions());
    QVERIFY2(service->isRunning(), qPrintable(service->error()));

    homeResolvConf = resolvConf();
    QVERIFY2(homeResolvConf.contains("nameserver 10.200.0.1"), homeResolvConf.constData());
}

void tst_LeakVpn::init()
{
    // Each case starts on the home network as it was, the internet open.
    QVERIFY(!tableInstalled());
    QCOMPARE(resolvConf(), homeResolvConf);
    QCOMPARE(lookup(), homeAnswer);
    QVERIFY(pings(webHost));
    QVERIFY(pings(webHost6));
}

void tst_LeakVpn::cleanup()
{
    // Restarting the server undoes server-stop from serverStopped or killSwitchOff, so the next
    // case can connect again.
    TestbedSession::script(QStringLiteral("server-start"));
    // A table left behind means a case ended before lifting the block; lifting it here keeps the
    // next init from failing on its first check. dns-restore runs after every case regardless.
    if (tableInstalled()) {
        qWarning("a kill switch table was left; lifting it");
        run(QCoreApplication::applicationDirPath() + QLatin1String("/velmora-netguard"), {"lift"});
    }
    run(QCoreApplication::applicationDirPath() + QLatin1String("/velmora-netguard"), {"dns-restore"});
    // Only for a failed case, the last 4000 bytes of OpenVPN's log are shown, where the session's
    // end is written.
    if (QTest::currentTestFailed() && QFile::exists(TestSupport::openVpnDataLog())) {
        QFile log(TestSupport::openVpnDataLog());
        if (log.open(QIODevice::ReadOnly))
            qInfo().noquote() << "openvpn.log:\n" << log.readAll().right(4000);
    }
}

QString tst_LeakVpn::configUrl() const
{
    return service->baseUrl() + QLatin1String("/v1/configs/127.0.0.11.ovpn");
}

QMap<QString, int> tst_LeakVpn::capture()
{
    // The capture script prints space-separated key=value pairs, e.g. "vpn=12 leaks=0 dns=0"
    // becomes {vpn: 12, leaks: 0, dns: 0}; pairs without exactly one '=' are skipped, and a
    // missing key reads as 0 through value().
    QByteArray output;
    TestbedSession::script(QStringLiteral("capture"), &output);
    QMap<QString, int> counts;
    for (const QByteArray &pair : output.trimmed().split(' ')) {
        const QList<QByteArray> parts = pair.split('=');
        if (parts.size() == 2)
            counts.insert(QString::fromLatin1(parts[0]), parts[1].toInt());
    }
    qInfo("capture: vpn=%d leaks=%d dns=%d", counts.value("vpn"), counts.value("leaks"), counts.value("dns"));
    return counts;
}

void tst_LeakVpn::connectWith(Protocol &protocol, bool setDns, bool killSwitch)
{
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    // The tunnel must come up within 8 s, well inside the 40 s this helper waits for the connected
    // signal.
    protocol.setTunnelUpTimeout(8000);
    protocol.setProtection(setDns, killSwitch);
    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), configUrl(),
                             QStringLiteral("127.0.0.11"));
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 40000);
}

// Nothing but the VPN server's packets reach the router, and the web host
// cannot be reached in any way.
void tst_LeakVpn::verifyBlocked(const char *when)
{
    // Counters are reset first so only this check's probes are counted.
    QVERIFY(TestbedSession::script(QStringLiteral("capture-reset")));
    QVERIFY2(tableInstalled(), when);
    QVERIFY2(!pings(webHost), when);
    QVERIFY2(!pings(webHost6), when);
    QVERIFY2(!tcpConnects(webHost), when);
    QVERIFY2(!tcpConnects(webHost6), when);
    QVERIFY2(lookup().isEmpty(), when);
    const QMap<QString, int> counts = capture();
    // Requiring the key guards against an empty capture output, where value() would read 0 and the
    // leak check would pass on nothing.
    QVERIFY2(counts.contains(QStringLiteral("leaks")), when);
    QCOMPARE(counts.value(QStringLiteral("leaks")), 0);
    QCOMPARE(counts.value(QStringLiteral("dns")), 0);
}

void tst_LeakVpn::verifyOpenAndRestored()
{
    QVERIFY(!tableInstalled());
    QCOMPARE(resolvConf(), homeResolvConf);
    QVERIFY(pings(webHost));
    QVERIFY(tcpConnects(webHost));
    QCOMPARE(lookup(), homeAnswer);
}

void tst_LeakVpn::dnsThroughTunnel()
{
    Protocol protocol;
    connectWith(protocol, true, false);
    QVERIFY(resolvConf().contains("nameserver 10.8.0.1"));
    QVERIFY(!resolvConf().contains("10.200.0.1"));
    QVERIFY(!tableInstalled());

    QVERIFY(TestbedSession::script(QStringLiteral("capture-reset")));
    QCOMPARE(lookup(), tunnelAnswer);
    QVERIFY(pings(webHost));
    QVERIFY(pings(webHost6));
    QVERIFY(tcpConnects(webHost));
    QVERIFY(tcpConnects(webHost6));
    const QMap<QString, int> counts = capture();
    QVERIFY(counts.value(QStringLiteral("vpn")) > 0);
    QCOMPARE(counts.value(QStringLiteral("dns")), 0);
    QCOMPARE(counts.value(QStringLiteral("leaks")), 0);

    // An unprotected session must still leave the table absent, resolv.conf as at home and the web
    // host reachable.
    protocol.tryToDisconect();
    verifyOpenAndRestored();
}

void tst_LeakVpn::dnsSwitchOff()
{
    Protocol protocol;
    connectWith(protocol, false, false);
    QCOMPARE(resolvConf(), homeResolvConf);
    QVERIFY(TestbedSession::script(QStringLiteral("capture-reset")));
    // As before: the home resolver answers, in the clear beside the tunnel.
    QCOMPARE(lookup(), homeAnswer);
    // The home resolver is used in the clear, so the router counts DNS packets outside the tunnel.
    QVERIFY(capture().value(QStringLiteral("dns")) > 0);
    protocol.tryToDisconect();
    verifyOpenAndRestored();
}

void tst_LeakVpn::serverStopped()
{
    Protocol protocol;
    QSignalSpy restoringSpy(&protocol, &Protocol::connectionRestoring);
    QSignalSpy blockedSpy(&protocol, &Protocol::internetBlocked);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    connectWith(protocol, true, true);
    QVERIFY(tableInstalled());
    QCOMPARE(lookup(), tunnelAnswer);
    QVERIFY(pings(webHost6));

    QVERIFY(TestbedSession::script(QStringLiteral("server-stop")));
    // The stopped server makes Protocol report restoring once; the block, signalled as
    // internetBlocked(true), is already in force by then.
    QTRY_COMPARE_WITH_TIMEOUT(restoringSpy.count(), 1, 30000);
    QCOMPARE(blockedSpy.count(), 1);
    QCOMPARE(blockedSpy.at(0).at(0).toBool(), true);
    verifyBlocked("while restoring");

    // Once restoring gives up, exactly one serverError with the lost-connection text and one
    // disconnected follow, and no second internetBlocked.
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 30000);
    QCOMPARE(errorSpy.count(), 1);
    QCOMPARE(errorSpy.at(0).at(0).toString(), QStringLiteral("The connection to the VPN server was lost."));
    // The VPN's resolver is gone with the session; the block stays.
    QCOMPARE(resolvConf(), homeResolvConf);
    QCOMPARE(blockedSpy.count(), 1);
    verifyBlocked("after the connection was lost");

    // The user's disconnect lifts it.
    protocol.tryToDisconect();
    // Only the user's disconnect emits internetBlocked again, this time with false.
    QCOMPARE(blockedSpy.count(), 2);
    QCOMPARE(blockedSpy.at(1).at(0).toBool(), false);
    verifyOpenAndRestored();
}

void tst_LeakVpn::openVpnKilled()
{
    Protocol protocol;
    QSignalSpy blockedSpy(&protocol, &Protocol::internetBlocked);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    connectWith(protocol, true, true);
    // OpenVPN is found by its command line, where --auth-user-pass names a file in the temporary
    // directory; exactly one such process must run.
    const Run pids = run(QStringLiteral("pgrep"), {"-f", "--", "--auth-user-pass " + QDir::tempPath()});
    const QList<QByteArray> found = pids.output.trimmed().split('\n');
    QCOMPARE(found.size(), 1);
    QCOMPARE(::kill(pid_t(found.first().toLongLong()), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 30000);
    QCOMPARE(blockedSpy.count(), 1);
    QCOMPARE(blockedSpy.at(0).at(0).toBool(), true);
    QCOMPARE(resolvConf(), homeResolvConf);
    verifyBlocked("after OpenVPN was killed");
    // With no user disconnect, liftProtection alone must remove the block and leave resolv.conf as
    // at home.
    protocol.liftProtection();
    verifyOpenAndRestored();
}

void tst_LeakVpn::clientKilled()
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child runs main's --hold-session branch and prints "connected" once up; SIGKILL gives it
    // no chance to clean up.
    client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-session"), configUrl()});
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += client.readAllStandardOutput()).contains("connected"), 40000);
    QVERIFY(resolvConf().contains("nameserver 10.8.0.1"));
    QCOMPARE(::kill(pid_t(client.processId()), SIGKILL), 0);
    QVERIFY(client.waitForFinished(10000));
    // OpenVPN goes with its client; the block stays.
    QTRY_VERIFY_WITH_TIMEOUT(
        run(QStringLiteral("pgrep"), {"-f", "--", "--auth-user-pass " + QDir::tempPath()}).exitCode == 1, 15000);
    verifyBlocked("after the client was killed");

    // The next start puts the DNS servers back and finds the block, which
    // stays until the user lifts it.
    QVERIFY(Protocol::restoreLeftoverProtection());
    QCOMPARE(resolvConf(), homeResolvConf);
    QVERIFY(tableInstalled());
    Protocol next;
    QSignalSpy blockedSpy(&next, &Protocol::internetBlocked);
    next.liftProtection();
    verifyOpenAndRestored();
    QVERIFY(!Protocol::restoreLeftoverProtection());
}

void tst_LeakVpn::orderlyDisconnect()
{
    // Disconnect, log-out and quit all end the session this way.
    Protocol protocol;
    QSignalSpy blockedSpy(&protocol, &Protocol::internetBlocked);
    connectWith(protocol, true, true);
    QVERIFY(tableInstalled());
    QVERIFY(TestbedSession::script(QStringLiteral("capture-reset")));
    QCOMPARE(lookup(), tunnelAnswer);
    QVERIFY(tcpConnects(webHost));
    QVERIFY(tcpConnects(webHost6));
    QCOMPARE(capture().value(QStringLiteral("leaks")), 0);
    protocol.tryToDisconect();
    // An orderly disconnect never emits internetBlocked, neither true nor false.
    QCOMPARE(blockedSpy.count(), 0);
    verifyOpenAndRestored();
}

void tst_LeakVpn::killSwitchOff()
{
    Protocol protocol;
    QSignalSpy restoringSpy(&protocol, &Protocol::connectionRestoring);
    QSignalSpy blockedSpy(&protocol, &Protocol::internetBlocked);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    connectWith(protocol, false, false);
    QVERIFY(!tableInstalled());
    QVERIFY(TestbedSession::script(QStringLiteral("server-stop")));
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 40000);
    QVERIFY(!tableInstalled());
    QCOMPARE(blockedSpy.count(), 0);
    // Nothing holds the traffic back: the web host is reached directly.
    QVERIFY(TestbedSession::script(QStringLiteral("capture-reset")));
    QVERIFY(pings(webHost));
    // Leaks above 0 here show that the counters do see traffic outside the tunnel, which gives the
    // zero counts in the other cases their meaning.
    QVERIFY(capture().value(QStringLiteral("leaks")) > 0);
}

int main(int argc, char **argv)
{
    // The held client for clientKilled branches off before this process creates its own
    // QCoreApplication.
    if (argc >= 3 && qstrcmp(argv[1], "--hold-session") == 0)
        return TestbedSession::holdSession(argc, argv, true);
    QCoreApplication app(argc, argv);
    tst_LeakVpn test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_LeakVpn.moc"
