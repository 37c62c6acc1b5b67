// The tunnel driver with the real OpenVPN program against a real OpenVPN
// server, run by tests/support/in-vpn-testbed.sh inside the client
// namespace of a testbed of its own. The development service, in this
// process, serves the client configuration.
#include "DevServiceFixture.h"
#include "Protocol.h"
#include "ServiceRequest.h"
#include "TestSupport.h"
#include "TestbedSession.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <csignal>

namespace {

// The OpenVPN processes this test started: their command line names the
// driver's session folder in this test's own temporary folder.
QList<qint64> ourOpenVpnPids()
{
    const QByteArray marker = QFile::encodeName(QDir::tempPath() + QLatin1String("/velmora-session-"));
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = cmdline.readAll();
        if (text.contains("--auth-user-pass") && text.contains(marker))
            pids.append(pid);
    }
    return pids;
}

// The child of otherAccountCannotCommand, run as another account: tries to
// end OpenVPN through ENDPOINT (a socket path or 127.0.0.1:PORT) and says
// what came back.
int sendCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString endpoint = QString::fromLocal8Bit(argv[2]);
    QLocalSocket local;
    QTcpSocket tcp;
    QIODevice *channel = nullptr;
    bool connected = false;
    if (endpoint.startsWith(QLatin1Char('/'))) {
        local.connectToServer(endpoint);
        connected = local.waitForConnected(3000);
        channel = &local;
    } else {
        tcp.connectToHost(QHostAddress::LocalHost, endpoint.section(QLatin1Char(':'), 1).toUShort());
        connected = tcp.waitForConnected(3000);
        channel = &tcp;
    }
    QByteArray reply;
    if (connected) {
        channel->write("signal SIGTERM\n");
        channel->waitForBytesWritten(1000);
        while (channel->waitForReadyRead(1500))
            reply += channel->readAll();
    }
    std::printf("connected=%s\nreply=%s\n", connected ? "yes" : "no", reply.toPercentEncoding(" :>'").constData());
    return 0;
}

} // namespace

class tst_ProtocolVpn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectsAndCountsTraffic();
    void wrongPassword();
    void serverNotRunning();
    void programKilledMidSession();
    void pluginRefused();
    void clientKilledWhileConnected();
    void otherAccountCannotCommand_data();
    void otherAccountCannotCommand();
    void listenerOnManagementPort_data();
    void listenerOnManagementPort();
    void serverLost_data();
    void serverLost();
    void timeToConnected();

private:
    QString configUrl() const;
    void verifyReleased();

    DevServiceFixture *service = nullptr;
    QTemporaryDir *dir = nullptr;
    QTemporaryDir *privateTemp = nullptr;
    QStringList filesBefore;
};

void tst_ProtocolVpn::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("VELMORA_TESTBED"))
        QFAIL("run through tests/support/in-vpn-testbed.sh, which provides the VPN testbed");
    const QString program = QCoreApplication::applicationDirPath() + QLatin1String("/openvpn/openvpn");
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));

    DevServiceFixture::trustDevelopmentCa();
    // Session folders of this run only.
    privateTemp = new QTemporaryDir;
    QVERIFY(privateTemp->isValid());
    TestSupport::usePrivateFolders(*privateTemp);

    service = new DevServiceFixture(TestbedSession::serviceOptions());
    QVERIFY2(service->isRunning(), qPrintable(service->error()));
    TestbedSession::captureTunnelWarnings();
}

void tst_ProtocolVpn::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    QVERIFY(QDir::setCurrent(dir->path()));
    TestbedSession::tunnelWarnings().clear();
    service->clearRequests();
    filesBefore = TestSupport::sessionFilesOnDisk();
    QVERIFY(ourOpenVpnPids().isEmpty());
}

void tst_ProtocolVpn::cleanup()
{
    // Nothing of the session lands in the folder the client runs in.
    QVERIFY(!QFile::exists(QStringLiteral("openvpn.log")));
    if (QTest::currentTestFailed() && QFile::exists(TestSupport::openVpnDataLog())) {
        QFile log(TestSupport::openVpnDataLog());
        if (log.open(QIODevice::ReadOnly))
            qInfo().noquote() << "openvpn.log:\n" << log.readAll();
    }
    TestbedSession::script(QStringLiteral("server-start"));
    QDir::setCurrent(QDir::tempPath());
    delete dir;
    dir = nullptr;
}

QString tst_ProtocolVpn::configUrl() const
{
    return service->baseUrl() + QLatin1String("/v1/configs/127.0.0.11.ovpn");
}

void tst_ProtocolVpn::verifyReleased()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(ourOpenVpnPids(), QList<qint64>());
    QCOMPARE(TestSupport::sessionFilesOnDisk(), filesBefore);
}

void tst_ProtocolVpn::connectsAndCountsTraffic()
{
    Protocol protocol;
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy statsSpy(&protocol, &Protocol::newTspSocketStats);

    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), configUrl(),
                             QStringLiteral("127.0.0.11"));
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 40000);
    QCOMPARE(errorSpy.count(), 0);
    QCOMPARE(service->requests(QStringLiteral("/v1/configs/127.0.0.11.ovpn")).size(), 1);
    const DevRequest request = service->requests(QStringLiteral("/v1/configs/127.0.0.11.ovpn")).first();
    QCOMPARE(request.method, QStringLiteral("GET"));
    QCOMPARE(request.header("User-Agent"), QByteArray("Mozilla Firefox"));
    QCOMPARE(request.header("Auth-Token"), QByteArray("ZK4PRT8QWBN2XGH7LMC5VYD9JFS3AE6UKR2TQ8BZPX5NWM7HGL"));
    QCOMPARE(ourOpenVpnPids().size(), 1);

    // Counts arrive once a second; note where they stand, then send
    // traffic through the tunnel and watch them grow by at least that.
    QTRY_VERIFY_WITH_TIMEOUT(statsSpy.count() >= 1, 15000);
    const quint64 sentBefore = statsSpy.last().at(1).value<quint64>();
    const quint64 receivedBefore = statsSpy.last().at(2).value<quint64>();
    QProcess ping;
    ping.start(QStringLiteral("ping"), {"-c", "5", "-i", "0.2", "-s", "1000", "-W", "2", "10.8.0.1"});
    QVERIFY(ping.waitForFinished(20000));
    QCOMPARE(ping.exitCode(), 0);
    const quint64 pingBytes = 5 * 1000;
    QTRY_VERIFY_WITH_TIMEOUT(statsSpy.last().at(1).value<quint64>() >= sentBefore + pingBytes
                                 && statsSpy.last().at(2).value<quint64>() >= receivedBefore + pingBytes,
                             15000);
    for (int i = 1; i < statsSpy.count(); ++i) {
        QVERIFY(statsSpy.at(i).at(1).value<quint64>() >= statsSpy.at(i - 1).at(1).value<quint64>());
        QVERIFY(statsSpy.at(i).at(2).value<quint64>() >= statsSpy.at(i - 1).at(2).value<quint64>());
    }

    protocol.tryToDisconect();
    QCOMPARE(disconnectedSpy.count(), 1);
    QCOMPARE(errorSpy.count(), 0);
    QCOMPARE(connectedSpy.count(), 1);
    verifyReleased();
    // OpenVPN ended by itself on the management channel's signal, not by
    // our kill.
    QCOMPARE(TestbedSession::tunnelWarnings().count(QStringLiteral("OpenVPN did not end by itself; stopping it")), 0);
    QFile log(TestSupport::openVpnDataLog());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    // OpenVPN connects out to the client's socket.
    const QByteArray ending = logText.mid(logText.lastIndexOf("MANAGEMENT: Connected to management server"));
    QVERIFY2(ending.startsWith("MANAGEMENT: Connected to management server"), logText.right(2000).constData());
    qInfo().noquote() << "OpenVPN's log from the management connection on:\n" << ending;
    QVERIFY2(ending.contains("MANAGEMENT: CMD 'signal SIGTERM'"), ending.constData());
    QVERIFY2(ending.contains("SIGTERM[hard,] received, process exiting"), ending.constData());
}

void tst_ProtocolVpn::wrongPassword()
{
    Protocol protocol;
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);

    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("not-the-password"), configUrl(),
                             QStringLiteral("127.0.0.11"));
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 40000);
    QCOMPARE(connectedSpy.count(), 0);
    QCOMPARE(errorSpy.count(), 1);
    const QString reason = errorSpy.at(0).at(0).toString();
    // OpenVPN logs the refusal, tells its management client, then exits:
    // whichever of the notification and the exit the client reads first
    // gives the reason.
    QVERIFY2(reason.endsWith(QLatin1String("AUTH: Received control message: AUTH_FAILED"))
                 || reason == QLatin1String("AUTH_FAILED"),
             qPrintable(reason));
    // The driver stopped knocking at the management port once OpenVPN had
    // gone, instead of making all five attempts.
    QVERIFY2(TestbedSession::tunnelWarnings().count(QStringLiteral("Retrying management...")) < 5,
             qPrintable(TestbedSession::tunnelWarnings().join(QLatin1Char('|'))));
    verifyReleased();
}

void tst_ProtocolVpn::serverNotRunning()
{
    QVERIFY(TestbedSession::script(QStringLiteral("server-stop")));
    Protocol protocol;
    protocol.setTunnelUpTimeout(8000);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);

    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), configUrl(),
                             QStringLiteral("127.0.0.11"));
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 60000);
    QCOMPARE(connectedSpy.count(), 0);
    QCOMPARE(errorSpy.count(), 1);
    QCOMPARE(errorSpy.at(0).at(0).toString(), QStringLiteral("The VPN server could not be reached."));
    verifyReleased();
}

void tst_ProtocolVpn::programKilledMidSession()
{
    Protocol protocol;
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);

    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), configUrl(),
                             QStringLiteral("127.0.0.11"));
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 40000);
    const QList<qint64> pids = ourOpenVpnPids();
    QCOMPARE(pids.size(), 1);
    QCOMPARE(::kill(pid_t(pids.first()), SIGKILL), 0);

    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 15000);
    QCOMPARE(errorSpy.count(), 1);
    // A kill leaves no reason in the log.
    QCOMPARE(errorSpy.at(0).at(0).toString(), QStringLiteral("The VPN connection ended unexpectedly."));
    verifyReleased();
}

// A served configuration naming a plugin: the real OpenVPN loads it (and runs
// its code) as soon as it reads the file, so the driver must never start
// OpenVPN with it.
void tst_ProtocolVpn::pluginRefused()
{
    const QString plugin = QStringLiteral(VELMORA_MARKER_PLUGIN);
    QVERIFY2(QFileInfo::exists(plugin), qPrintable(plugin));

    // The service's own configuration with one line more.
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(ServiceRequest::make(QUrl(configUrl())));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(15000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    const QByteArray hostile = reply->readAll() + "plugin " + QFile::encodeName(plugin) + '\n';
    delete reply;
    const QString path = QStringLiteral("/v1/configs/plugin.ovpn");
    service->setHandler(path, [hostile](const DevRequest &, DevResponse &res) {
        res.contentType = "application/octet-stream";
        res.body = hostile;
    });

    const QString marker = dir->filePath(QStringLiteral("marker"));
    qputenv("VELMORA_MARKER_FILE", QFile::encodeName(marker));
    const QString openVpnLog
        = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1String("/openvpn.log");
    const qint64 logBefore = QFileInfo(openVpnLog).size();
    Protocol protocol;
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"),
                             service->baseUrl() + path, QStringLiteral("127.0.0.11"));
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 30000);
    QTest::qWait(1000); // anything that would still follow
    QVERIFY2(!QFile::exists(marker), "the plugin was loaded");
    QCOMPARE(QFileInfo(openVpnLog).size(), logBefore); // OpenVPN never ran
    QCOMPARE(service->requests(path).size(), 1);
    QCOMPARE(connectedSpy.count(), 0);
    QCOMPARE(errorSpy.count(), 1);
    QCOMPARE(errorSpy.at(0).at(0).toString(),
             QStringLiteral("The server configuration contains a directive that is not allowed: plugin"));
    verifyReleased();
    service->setHandler(path, DevService::Handler());

    // The same text given to OpenVPN directly does load the plugin: the
    // marker would have shown it above.
    QFile config(dir->filePath(QStringLiteral("hostile.ovpn")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(hostile);
    config.close();
    QProcess openvpn;
    openvpn.setWorkingDirectory(dir->path());
    openvpn.start(QCoreApplication::applicationDirPath() + QLatin1String("/openvpn/openvpn"),
                  {QStringLiteral("--config"), config.fileName()});
    QVERIFY(openvpn.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    openvpn.kill();
    openvpn.waitForFinished(5000);
    qunsetenv("VELMORA_MARKER_FILE");
}

// The client dies while connected: its OpenVPN goes with it, and the next
// start removes what it left in the temporary folder.
void tst_ProtocolVpn::clientKilledWhileConnected()
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-session"), configUrl()});
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += client.readAllStandardOutput()).contains("connected"), 40000);
    QCOMPARE(ourOpenVpnPids().size(), 1);
    const QStringList left = TestSupport::sessionFilesOnDisk();
    QVERIFY(!left.isEmpty());

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(pid_t(client.processId()), SIGKILL), 0);
    QVERIFY(client.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(ourOpenVpnPids().isEmpty(), 15000);
    // A figure, not a limit.
    qInfo("OpenVPN was gone %lld ms after the client was killed", clock.elapsed());
    // It ended the orderly way, on a SIGTERM: the closed management
    // connection or the parent-death signal, whichever came first.
    QFile log(TestSupport::openVpnDataLog());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    const QByteArray ending = logText.mid(logText.lastIndexOf("MANAGEMENT: Connected to management server"));
    qInfo().noquote() << "OpenVPN's log from the management connection on:\n" << ending;
    QVERIFY2(ending.startsWith("MANAGEMENT: Connected to management server"), logText.right(2000).constData());
    QVERIFY2(ending.contains("SIGTERM[") && ending.contains("received, process exiting"), ending.constData());

    // The dead client's folder is still there, credentials and all...
    int credentials = 0;
    for (const QString &path : left) {
        if (QFileInfo(path).fileName().startsWith(QLatin1String("auth."))) {
            QVERIFY(QFile::exists(path));
            ++credentials;
        }
    }
    QCOMPARE(credentials, 1);
    // ...until the next start.
    Protocol::removeLeftoverSessionFiles();
    verifyReleased();
}

// Another local account tries to end OpenVPN through its management
// channel, on either road; OpenVPN runs on and the session stays.
void tst_ProtocolVpn::otherAccountCannotCommand_data()
{
    QTest::addColumn<bool>("localSocket");
    QTest::newRow("local socket") << true;
    QTest::newRow("tcp with password") << false;
}

void tst_ProtocolVpn::otherAccountCannotCommand()
{
    QFETCH(bool, localSocket);
    Protocol protocol;
    protocol.useLocalManagementSocket(localSocket);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), configUrl(),
                             QStringLiteral("127.0.0.11"));
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 40000);
    const QList<qint64> pids = ourOpenVpnPids();
    QCOMPARE(pids.size(), 1);

    QString endpoint;
    if (!localSocket) {
        // The port the client listened on, from OpenVPN's command line; the
        // client stopped listening once OpenVPN was connected.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pids.first()));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        const QList<QByteArray> arguments = cmdline.readAll().split('\0');
        const int management = arguments.lastIndexOf("--management");
        QVERIFY(management >= 0 && management + 2 < arguments.size());
        QCOMPARE(arguments.at(management + 1), QByteArray("127.0.0.1"));
        endpoint = QStringLiteral("127.0.0.1:") + QString::fromLatin1(arguments.at(management + 2));
    } else {
        // The client stopped listening once OpenVPN was connected; the
        // other account knocks where the socket was.
        const QStringList files = TestSupport::sessionFilesOnDisk();
        const auto folder = std::find_if(files.cbegin(), files.cend(), [](const QString &path) {
            return QFileInfo(path).fileName().startsWith(QLatin1String("velmora-session-"));
        });
        QVERIFY(folder != files.cend());
        QVERIFY(!QFileInfo::exists(*folder + QLatin1String("/management")));
        endpoint = *folder + QLatin1String("/management");
    }
    // Nobody's account, by number, with no groups.
    QProcess other;
    other.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--send-command"), endpoint});
    QVERIFY(other.waitForFinished(20000));
    const QByteArray said = other.readAllStandardOutput();
    qInfo().noquote() << "the other account:" << said.trimmed().replace('\n', "; ");
    QCOMPARE(other.exitCode(), 0);
    QVERIFY(said.startsWith("connected="));
    QVERIFY2(!said.contains("SUCCESS"), said.constData());
    // The folder is the client's alone; the port is closed once OpenVPN is in.
    QVERIFY(said.startsWith("connected=no"));

    // OpenVPN runs on, the session stays.
    QTest::qWait(2000);
    QCOMPARE(ourOpenVpnPids(), pids);
    QCOMPARE(disconnectedSpy.count(), 0);
    protocol.tryToDisconect();
    verifyReleased();
}

// A program listening on 127.0.0.1:60505, where OpenVPN's management port
// used to be, is never met: on both roads the client listens itself and
// OpenVPN connects to it, so the session comes up through the real OpenVPN.
void tst_ProtocolVpn::listenerOnManagementPort_data()
{
    QTest::addColumn<bool>("localSocket");
    QTest::newRow("local socket") << true;
    QTest::newRow("tcp with password") << false;
}

void tst_ProtocolVpn::listenerOnManagementPort()
{
    QFETCH(bool, localSocket);
    QTcpServer fake;
    QVERIFY(fake.listen(QHostAddress::LocalHost, 60505));
    int fakeClients = 0;
    connect(&fake, &QTcpServer::newConnection, this, [&] {
        ++fakeClients;
        QTcpSocket *socket = fake.nextPendingConnection();
        socket->write(">STATE:1796992142,CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,,\r\n");
    });

    Protocol protocol;
    protocol.useLocalManagementSocket(localSocket);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), configUrl(),
                             QStringLiteral("127.0.0.11"));
    // Connected, through the real OpenVPN: its tunnel answers.
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 40000);
    QProcess ping;
    ping.start(QStringLiteral("ping"), {"-c", "1", "-W", "5", "10.8.0.1"});
    QVERIFY(ping.waitForFinished(15000));
    QCOMPARE(ping.exitCode(), 0);
    protocol.tryToDisconect();
    QCOMPARE(errorSpy.count(), 0);
    QCOMPARE(fakeClients, 0);
    verifyReleased();
}

// The VPN server goes away while connected: OpenVPN reconnects (its
// ping-restart), the session shows it is being restored, and either the
// server comes back and the session goes on, or it is given up.
void tst_ProtocolVpn::serverLost_data()
{
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("comes back") << true;
    QTest::newRow("gone for good") << false;
}

void tst_ProtocolVpn::serverLost()
{
    QFETCH(bool, comesBack);
    Protocol protocol;
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy restoringSpy(&protocol, &Protocol::connectionRestoring);
    QList<bool> restoringAtSample;
    connect(&protocol, &Protocol::newTspSocketStats, this,
            [&] { restoringAtSample.append(restoringSpy.count() % 2 == 1); });
    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), configUrl(),
                             QStringLiteral("127.0.0.11"));
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 40000);
    // The limit for a lost tunnel, shortened for the test.
    protocol.setTunnelUpTimeout(comesBack ? 60000 : 5000);

    QVERIFY(TestbedSession::script(QStringLiteral("server-stop")));
    // The pushed ping-restart is 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(restoringSpy.count(), 1, 40000);
    QCOMPARE(restoringSpy.at(0).at(0).toBool(), true);
    if (comesBack) {
        QVERIFY(TestbedSession::script(QStringLiteral("server-start")));
        QTRY_COMPARE_WITH_TIMEOUT(restoringSpy.count(), 2, 60000);
        QCOMPARE(restoringSpy.at(1).at(0).toBool(), false);
        QCOMPARE(disconnectedSpy.count(), 0);
        QCOMPARE(connectedSpy.count(), 1); // the session went on, not a new one
        const int samples = restoringAtSample.size();
        QTRY_VERIFY_WITH_TIMEOUT(restoringAtSample.size() > samples, 15000);
        protocol.tryToDisconect();
        QCOMPARE(errorSpy.count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 30000);
        QCOMPARE(errorSpy.count(), 1);
        QCOMPARE(errorSpy.at(0).at(0).toString(), QStringLiteral("The connection to the VPN server was lost."));
        QCOMPARE(restoringSpy.count(), 2);
    }
    // No traffic is reported while the tunnel is down.
    QVERIFY(!restoringAtSample.contains(true));
    verifyReleased();
}

// Figures only, when VELMORA_BENCHMARK_CONNECTS gives a count: time from
// startConnection to connected, and its median.
void tst_ProtocolVpn::timeToConnected()
{
    const int runs = qEnvironmentVariableIntValue("VELMORA_BENCHMARK_CONNECTS");
    if (runs <= 0)
        QSKIP("a benchmark: set VELMORA_BENCHMARK_CONNECTS");
    QList<qint64> times;
    for (int i = 0; i < runs; ++i) {
        Protocol protocol;
        QSignalSpy connectedSpy(&protocol, &Protocol::connected);
        QElapsedTimer clock;
        clock.start();
        protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), configUrl());
        QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 40000);
        times.append(clock.elapsed());
        protocol.tryToDisconect();
    }
    QList<qint64> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    qInfo().noquote() << "connect to connected (ms):" << times << "median" << sorted.at(sorted.size() / 2);
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--hold-session") == 0)
        return TestbedSession::holdSession(argc, argv, false);
    if (argc >= 3 && qstrcmp(argv[1], "--send-command") == 0)
        return sendCommand(argc, argv);
    QCoreApplication app(argc, argv);
    tst_ProtocolVpn test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ProtocolVpn.moc"
