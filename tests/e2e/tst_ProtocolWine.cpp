// The Windows tunnel driver with the real Windows OpenVPN program, under
// Wine, against the real OpenVPN server of a VPN testbed: run by
// tests/support/in-vpn-testbed.sh inside the testbed's client namespace.
// The management channel is the Windows one (loopback TCP that the driver
// listens on, the password file, the owner check through the connection
// table). The development service, in this process, serves the client
// configuration.
//
// Wine cannot make a network adapter, so OpenVPN runs on its null device
// here. The pushed "ifconfig" is filtered out as well: with an address to
// set, OpenVPN's Windows code sets the interface MTU through iphlpapi's
// InitializeIpInterfaceEntry/SetIpInterfaceEntry even on the null device
// (--ifconfig-noexec only turns into "--ip-win32 manual" there), and Wine
// 8.0 aborts the process on that unimplemented call. Both go only through
// the driver's test arguments: the served configuration and its checks
// stay as users get them.
#include "DevServiceFixture.h"
#include "Protocol.h"
#include "TestSupport.h"
#include "TestbedSession.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>

namespace {

const QStringList withoutAdapter = {QStringLiteral("--dev"), QStringLiteral("null"), QStringLiteral("--pull-filter"),
                                    QStringLiteral("ignore"), QStringLiteral("ifconfig")};

QByteArray sessionLog(qint64 from)
{
    QFile log(TestSupport::openVpnDataLog());
    if (!log.open(QIODevice::ReadOnly))
        return QByteArray();
    log.seek(from);
    return log.readAll();
}

qint64 logSize()
{
    return QFileInfo(TestSupport::openVpnDataLog()).size();
}

} // namespace

class tst_ProtocolWine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void connectsCountsAndStops();
    void wrongPassword();
    void timeToConnected();

private:
    QString configUrl() const;
    // The chosen server's host name as the server list gives it.
    static QString serverHost() { return QStringLiteral("127.0.0.11"); }

    DevServiceFixture *service = nullptr;
    QTemporaryDir *dir = nullptr;
    QTemporaryDir *privateTemp = nullptr;
    QStringList filesBefore;
    qint64 logBefore = 0;
};

void tst_ProtocolWine::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("VELMORA_TESTBED"))
        QFAIL("run through tests/support/in-vpn-testbed.sh, which provides the VPN testbed");
    const QString program = QCoreApplication::applicationDirPath() + QLatin1String("/openvpn/openvpn.exe");
    QVERIFY2(QFileInfo::exists(program), qPrintable(program));

    // Session folders and OpenVPN's log of this run only.
    privateTemp = new QTemporaryDir;
    QVERIFY(privateTemp->isValid());
    TestSupport::usePrivateFolders(*privateTemp);
    QCOMPARE(QDir::tempPath(), QDir(privateTemp->path()).canonicalPath());

    DevServiceFixture::trustDevelopmentCa();
    service = new DevServiceFixture(TestbedSession::serviceOptions());
    QVERIFY2(service->isRunning(), qPrintable(service->error()));
    TestbedSession::captureTunnelWarnings();
}

void tst_ProtocolWine::cleanupTestCase()
{
    delete service;
    service = nullptr;
    // Windows cannot remove the current folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    delete privateTemp;
    privateTemp = nullptr;
}

void tst_ProtocolWine::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    QVERIFY(QDir::setCurrent(dir->path()));
    TestbedSession::tunnelWarnings().clear();
    service->clearRequests();
    filesBefore = TestSupport::sessionFilesOnDisk();
    logBefore = logSize();
}

void tst_ProtocolWine::cleanup()
{
    QVERIFY(!QFile::exists(QStringLiteral("openvpn.log")));
    if (QTest::currentTestFailed())
        qInfo().noquote() << "openvpn.log of this case:\n" << sessionLog(logBefore);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    delete dir;
    dir = nullptr;
}

QString tst_ProtocolWine::configUrl() const
{
    return service->baseUrl() + QLatin1String("/v1/configs/") + serverHost() + QLatin1String(".ovpn");
}

void tst_ProtocolWine::connectsCountsAndStops()
{
    Protocol protocol;
    protocol.appendOpenVpnArgumentsForTests(withoutAdapter);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy statsSpy(&protocol, &Protocol::newTspSocketStats);

    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), configUrl(),
                             serverHost());
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 60000);
    QCOMPARE(errorSpy.count(), 0);
    QCOMPARE(disconnectedSpy.count(), 0);
    QCOMPARE(service->requests(QStringLiteral("/v1/configs/127.0.0.11.ovpn")).size(), 1);

    // What OpenVPN went through to get there, in order: the management
    // connection to the driver, the TLS handshake with the server's
    // certificate checked, the server's acceptance of the account and its
    // pushed options, the tunnel up.
    const QByteArray upLog = sessionLog(logBefore);
    const QList<QByteArray> steps = {"MANAGEMENT: Connected to management server",
                                     "VERIFY OK: depth=0, CN=velmora-vpn-server",
                                     "Control Channel: TLSv1.3",
                                     "Peer Connection Initiated with [AF_INET]10.200.0.1:1194",
                                     "PUSH: Received control message: 'PUSH_REPLY",
                                     "Pushed option removed by filter: 'ifconfig",
                                     "Initialization Sequence Completed"};
    int at = 0;
    for (const QByteArray &step : steps) {
        at = upLog.indexOf(step, at);
        QVERIFY2(at >= 0,
                 qPrintable(QStringLiteral("no \"%1\" in order in:\n%2")
                                .arg(QString::fromLatin1(step), QString::fromLocal8Bit(upLog))));
    }
    QVERIFY2(!upLog.contains("AUTH_FAILED"), upLog.constData());

    // Without an adapter the only traffic is the keepalive of both sides
    // (every 2 s): the link counts grow in both directions and never fall.
    QTRY_VERIFY_WITH_TIMEOUT(statsSpy.count() >= 1, 15000);
    const quint64 sentFirst = statsSpy.first().at(1).value<quint64>();
    const quint64 receivedFirst = statsSpy.first().at(2).value<quint64>();
    QVERIFY(sentFirst > 0 && receivedFirst > 0);
    QTRY_VERIFY_WITH_TIMEOUT(statsSpy.last().at(1).value<quint64>() > sentFirst
                                 && statsSpy.last().at(2).value<quint64>() > receivedFirst,
                             15000);
    for (int i = 1; i < statsSpy.count(); ++i) {
        QVERIFY(statsSpy.at(i).at(1).value<quint64>() >= statsSpy.at(i - 1).at(1).value<quint64>());
        QVERIFY(statsSpy.at(i).at(2).value<quint64>() >= statsSpy.at(i - 1).at(2).value<quint64>());
    }

    protocol.tryToDisconect();
    QCOMPARE(disconnectedSpy.count(), 1);
    QCOMPARE(errorSpy.count(), 0);
    QCOMPARE(connectedSpy.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(TestSupport::sessionFilesOnDisk(), filesBefore);
    // OpenVPN ended by itself on the channel's signal, not by our kill.
    QCOMPARE(TestbedSession::tunnelWarnings().count(QStringLiteral("OpenVPN did not end by itself; stopping it")), 0);
    const QByteArray log = sessionLog(logBefore);
    const QByteArray ending = log.mid(log.lastIndexOf("Initialization Sequence Completed"));
    QVERIFY2(ending.contains("MANAGEMENT: CMD 'signal SIGTERM'"), ending.constData());
    QVERIFY2(ending.contains("SIGTERM[hard,] received, process exiting"), ending.constData());
}

void tst_ProtocolWine::wrongPassword()
{
    Protocol protocol;
    protocol.appendOpenVpnArgumentsForTests(withoutAdapter);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);

    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("not-the-password"), configUrl(),
                             serverHost());
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 60000);
    QCOMPARE(connectedSpy.count(), 0);
    QCOMPARE(errorSpy.count(), 1);
    const QString reason = errorSpy.at(0).at(0).toString();
    // Whichever of OpenVPN's notification and its exit the driver reads
    // first gives the reason.
    QVERIFY2(reason.endsWith(QLatin1String("AUTH: Received control message: AUTH_FAILED"))
                 || reason == QLatin1String("AUTH_FAILED"),
             qPrintable(reason));
    const QByteArray log = sessionLog(logBefore);
    QVERIFY2(log.contains("Control Channel: TLSv1.3"), log.constData());
    QVERIFY2(!log.contains("Initialization Sequence Completed"), log.constData());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(TestSupport::sessionFilesOnDisk(), filesBefore);
}

// Figures only, when VELMORA_BENCHMARK_CONNECTS gives a count: time from
// startConnection to connected, and its median.
void tst_ProtocolWine::timeToConnected()
{
    const int runs = qEnvironmentVariableIntValue("VELMORA_BENCHMARK_CONNECTS");
    if (runs <= 0)
        QSKIP("a benchmark: set VELMORA_BENCHMARK_CONNECTS");
    QList<qint64> times;
    for (int i = 0; i < runs; ++i) {
        Protocol protocol;
        protocol.appendOpenVpnArgumentsForTests(withoutAdapter);
        QSignalSpy connectedSpy(&protocol, &Protocol::connected);
        QElapsedTimer clock;
        clock.start();
        protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), configUrl(),
                                 serverHost());
        QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 60000);
        times.append(clock.elapsed());
        protocol.tryToDisconect();
    }
    QList<qint64> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    qInfo().noquote() << "connect to connected under Wine (ms):" << times << "median" << sorted.at(sorted.size() / 2);
}

QTEST_MAIN(tst_ProtocolWine)
#include "tst_ProtocolWine.moc"
