// The tunnel driver against a fake OpenVPN program (tests/support/fakeopenvpn)
// that speaks the management protocol and follows a script in the served
// configuration.
#include "DevServiceFixture.h"
#include "ManagementChannel.h"
#include "Protocol.h"
#include "SessionLock.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QTcpServer>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/stat.h>
#endif

// The client's own listening socket, with the kernel's word on who
// connected, is the Linux road; Windows has no such peer check and gives
// OpenVPN loopback TCP with a password.
#ifdef Q_OS_WIN
#define SKIP_LOCAL_SOCKET_ROAD_ON_WINDOWS(localSocket)                                                                 \
    do {                                                                                                               \
        if (localSocket)                                                                                               \
            QSKIP("the local-socket road is Linux's");                                                                 \
    } while (false)
#else
// Off Windows the macro expands to an empty do-while. A call still needs its semicolon and behaves
// as one statement wherever it stands.
#define SKIP_LOCAL_SOCKET_ROAD_ON_WINDOWS(localSocket)                                                                 \
    do {                                                                                                               \
    } while (false)
#endif

namespace {

// One captured message of the tunnel category, kept with its severity so that countLog can filter
// by type.
struct LogEntry
{
    QtMsgType type;
    QString text;
};

// Shared by the whole run: captureMessage appends to it and init clears it before every test.
// Counts therefore cover only the current test.
QList<LogEntry> capturedLog;
// The handler that was in place before initTestCase. Messages of other categories are handed on to
// it so they still reach the test output.
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Only the tunnel category is kept, and it is not forwarded. Its messages go into capturedLog
    // and nowhere else.
    if (context.category && QByteArray(context.category) == "velmora.tunnel")
        capturedLog.append({type, text});
    else if (previousHandler)
        previousHandler(type, context, text);
}

int countLog(QtMsgType type, const QString &part)
{
    int count = 0;
    for (const LogEntry &entry : qAsConst(capturedLog))
        count += entry.type == type && entry.text.contains(part);
    return count;
}

// What the fake program wrote about itself and the commands it received.
struct Record
{
    // One entry per pid= line, so a program started more than once would show up as more than one
    // pid.
    QList<qint64> pids;
    QString configPath;
    QString authPath;
    QString management;
    QString password;
    // Whatever the fake recorded after the configuration on its command line. managementEndpoint
    // checks that it ends with the script-security level.
    QString afterConfig;
    // The management commands the fake received, in the order they came.
    QStringList commands;
};

bool processExists(qint64 pid)
{
#ifdef Q_OS_WIN
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return false;
    // A zero-millisecond wait that times out means the process handle is not yet signalled, so the
    // process is still running. A handle that cannot be opened counts as gone.
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
#else
    // Signal 0 sends nothing; kill only reports whether the pid exists and may be signalled.
    return ::kill(pid_t(pid), 0) == 0;
#endif
}

// The fake OpenVPN, where the client looks for the real one.
QString fakeProgram()
{
#ifdef Q_OS_WIN
    // This is the openvpn folder beside the test executable, the place the client looks for the
    // real program.
    return QCoreApplication::applicationDirPath() + QLatin1String("/openvpn/openvpn.exe");
#else
    return QCoreApplication::applicationDirPath() + QLatin1String("/openvpn/openvpn");
#endif
}

#ifndef Q_OS_WIN
int fileMode(const QString &path)
{
    // It returns the permission bits including setuid, setgid and sticky, or -1 when stat fails.
    // An owner-only file gives 0600.
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}
#endif

} // namespace

// Each test builds its own Protocol and serves it a scripted configuration through the development
// service. It then watches the driver's signals, the record file the fake writes and the captured
// tunnel log.
class tst_Protocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void disconnectWithoutSession();
    void downloadFailure_data();
    void downloadFailure();
    void connectedOnlyWhenTunnelUp_data();
    void connectedOnlyWhenTunnelUp();
    void byteCounts();
    void sessionFiles_data();
    void sessionFiles();
    void refusedStart_data();
    void refusedStart();
    void managementNeverOpens();
    void programEndsBeforeManagement();
    void programEndsBySelf_data();
    void programEndsBySelf();
    void outputLines_data();
    void outputLines();
    void tryToConnectWhileConnected();
    void startConnectionTwice();
    void startConnectionWhileConnected();
    void disconnectKillsStubbornProgram();
    void orderlyStop();
    void driverDeletedDuringSession();
    void releaseFromInsideNotification();
    void downloadThroughService();
    void credentialsRefused_data();
    void credentialsRefused();
    void configurationRefused_data();
    void configurationRefused();
    void fetchedAddresses_data();
    void fetchedAddresses();
    void endlessDownload();
    void releaseDuringDownload_data();
    void releaseDuringDownload();
    void downloadNeverArrives();
    void otherListenerIgnored_data();
    void otherListenerIgnored();
    void managementEndpoint_data();
    void managementEndpoint();
    void impostorOnManagementPort_data();
    void impostorOnManagementPort();
    void notifications_data();
    void notifications();
    void reconnecting_data();
    void reconnecting();
    void leftoverSessionFolders();
    void logPlace_data();
    void logPlace();

private:
    // serve publishes a configuration scripted for the fake and returns its URL. record reads what
    // the fake wrote. The two verify helpers check that a session left nothing behind or never
    // began.
    QString serve(const QStringList &steps, const QByteArray &tail = QByteArray());
    Record record() const;
    void startAndWaitConnected(Protocol &protocol, const QStringList &steps);
    void verifyReleased(const Record &rec);

    void verifyNothingStarted(Protocol &protocol, int connectionErrors, const QString &reason);

    // The service and privateTemp live for the whole run, from initTestCase to cleanupTestCase.
    // dir is made anew in init and deleted in cleanup for every test.
    DevServiceFixture *service = nullptr;
    QTemporaryDir *dir = nullptr;
    QTemporaryDir *privateTemp = nullptr;
    // The record file lies in the test's own folder, and every served configuration names it. Its
    // absence therefore proves the fake never ran in this test.
    QString recordPath;
    // This snapshot is taken in init. verifyReleased and verifyNothingStarted require the session
    // files on disk to match it exactly.
    QStringList filesBefore;
    // Each serve call takes a fresh number, so the first call serves /v1/configs/server1.ovpn and
    // the second server2.ovpn; no test reuses another's handler.
    int served = 0;
};

// Steps that bring a fake session up: management open, tunnel reported up.
static const QStringList upSteps = {QStringLiteral("listen"), QStringLiteral("wait-command state"),
                                    QStringLiteral("state CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,,")};

void tst_Protocol::initTestCase()
{
    const QString program = fakeProgram();
    // A failure in initTestCase skips every test, so a missing fake stops the run here with its
    // path shown.
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    // Session folders of this run only, whatever else runs on the machine;
    // a watch on the folder sees only the driver.
    privateTemp = new QTemporaryDir;
    QVERIFY(privateTemp->isValid());
    TestSupport::usePrivateFolders(*privateTemp);
    // The comparison confirms that the redirect took hold, so every session file of this run lands
    // under privateTemp.
    QCOMPARE(QDir::tempPath(), QDir(privateTemp->path()).canonicalPath());

    // Configurations come from the development service over https.
    DevServiceFixture::trustDevelopmentCa();
    service = new DevServiceFixture;
    // Without a running service no configuration can be downloaded; its error text is shown.
    QVERIFY2(service->isRunning(), qPrintable(service->error()));

    // Installed last, so messages from the setup above still go to the usual handler.
    previousHandler = qInstallMessageHandler(captureMessage);
}

void tst_Protocol::cleanupTestCase()
{
    delete service;
    service = nullptr;
    // Windows cannot remove the current folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    delete privateTemp;
    privateTemp = nullptr;
}

void tst_Protocol::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    // The folder the client runs in; nothing of the session may land here.
    QVERIFY(QDir::setCurrent(dir->path()));
    QFile::remove(TestSupport::openVpnDataLog());
    // Both log generations are removed, so log tests start from nothing and an earlier test's log
    // cannot supply an error reason.
    QFile::remove(TestSupport::openVpnDataLog() + QLatin1String(".1"));
    recordPath = dir->filePath(QStringLiteral("record.txt"));
    capturedLog.clear();
    filesBefore = TestSupport::sessionFilesOnDisk();
}

void tst_Protocol::cleanup()
{
    const QStringList written
        = QDir(dir->path()).entryList({QStringLiteral("openvpn.log*")}, QDir::AllEntries | QDir::Hidden);
    QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char(' '))));
    // The test leaves its folder before deleting it.
    QDir::setCurrent(QDir::tempPath());
    delete dir;
    dir = nullptr;
}

QString tst_Protocol::serve(const QStringList &steps, const QByteArray &tail)
{
    // The served file has a fixed header with a management line on 60505 and a line naming the
    // record path. Then each step becomes a "#fake" comment line and the tail follows as it is.
    // Steps {"listen", "exit 0"} give the lines "#fake listen" and "#fake exit 0".
    QByteArray text = "client\ndev tun\nmanagement localhost 60505\n#fake record " + recordPath.toUtf8() + "\n";
    for (const QString &step : steps)
        text += "#fake " + step.toUtf8() + "\n";
    text += tail;
    const QString name = QStringLiteral("/v1/configs/server%1.ovpn").arg(++served);
    // The lambda captures the text by value, so the body stays valid after serve returns.
    service->setHandler(name, [text](const DevRequest &, DevResponse &res) {
        res.contentType = "application/octet-stream";
        res.body = text;
    });
    return service->baseUrl() + name;
}

Record tst_Protocol::record() const
{
    Record rec;
    QFile file(recordPath);
    // A missing record file gives an empty Record. Empty pids and paths then leave verifyReleased
    // only the snapshot to check.
    if (!file.open(QIODevice::ReadOnly))
        return rec;
    // Each line is matched by its prefix and the prefix is cut off by its length. For example,
    // "pid=4242" with mid(4) gives "4242". Lines with no known prefix are ignored.
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1String("pid=")))
            rec.pids.append(line.mid(4).toLongLong());
        else if (line.startsWith(QLatin1String("config=")))
            rec.configPath = line.mid(7);
        else if (line.startsWith(QLatin1String("auth=")))
            rec.authPath = line.mid(5);
        else if (line.startsWith(QLatin1String("management=")))
            rec.management = line.mid(11);
        else if (line.startsWith(QLatin1String("password=")))
            rec.password = line.mid(9);
        else if (line.startsWith(QLatin1String("after-config=")))
            rec.afterConfig = line.mid(13);
        else if (line.startsWith(QLatin1String("cmd=")))
            rec.commands.append(line.mid(4));
    }
    return rec;
}

void tst_Protocol::startAndWaitConnected(Protocol &protocol, const QStringList &steps)
{
    // The spy exists before startConnection, so a connected signal, however early, is not missed.
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), serve(steps));
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 20000);
}

void tst_Protocol::verifyReleased(const Record &rec)
{
    // Objects released with deleteLater are destroyed first, so any process or file they own is
    // gone before it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const qint64 pid : rec.pids)
        QVERIFY2(!processExists(pid), "the OpenVPN process is still there");
    if (!rec.configPath.isEmpty())
        QVERIFY(!QFile::exists(rec.configPath));
    if (!rec.authPath.isEmpty())
        QVERIFY(!QFile::exists(rec.authPath));
    // Equality with the snapshot means no session file was left behind and none was added.
    QCOMPARE(TestSupport::sessionFilesOnDisk(), filesBefore);
}

void tst_Protocol::disconnectWithoutSession()
{
    Protocol protocol;
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    // With no session at all, a disconnect still emits disconnected exactly once, before this call
    // returns, and raises no error.
    protocol.tryToDisconect();
    QCOMPARE(disconnectedSpy.count(), 1);
    QCOMPARE(errorSpy.count(), 0);
    QCOMPARE(connectedSpy.count(), 0);
}

void tst_Protocol::downloadFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("logged");

    // Status 0 is also the value the guard restores, so this row has no status override; the 404
    // comes from asking for missing.ovpn.
    QTest::newRow("404") << "/v1/configs/missing.ovpn" << 0 << ""
                         << "HTTP status 404";
    QTest::newRow("500") << "/v1/configs/127.0.0.11.ovpn" << 500 << ""
                         << "HTTP status 500";
    QTest::newRow("empty body") << "/v1/configs/127.0.0.11.ovpn" << 0 << "empty"
                                << "is empty";
}

// A configuration that cannot be had ends the attempt with a reason the
// user hears of; the details go to the log only.
void tst_Protocol::downloadFailure()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, logged);
    service->setStatus(QStringLiteral("ovpn"), status);
    service->setBody(QStringLiteral("ovpn"), body);
    // The guard restores the service even when a check fails and returns early, so later tests
    // download normally.
    const auto reset = qScopeGuard([this] {
        service->setStatus(QStringLiteral("ovpn"), 0);
        service->setBody(QStringLiteral("ovpn"), QString());
    });

    Protocol protocol;
    QSignalSpy connectionErrorSpy(&protocol, &Protocol::connectionError);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    protocol.startConnection(QStringLiteral("a"), QStringLiteral("b"), service->baseUrl() + path);
    QTRY_COMPARE(disconnectedSpy.count(), 1);
    QCOMPARE(connectionErrorSpy.count(), 1);
    QCOMPARE(errorSpy.count(), 1);
    // The user hears only this general sentence; the status or reason goes to the log as a
    // warning, exactly once.
    QCOMPARE(errorSpy.at(0).at(0).toString(), QStringLiteral("The VPN configuration could not be downloaded."));
    QCOMPARE(countLog(QtWarningMsg, logged), 1);
    // The record file is absent, so the fake was never started.
    QVERIFY(!QFile::exists(recordPath)); // nothing was started
    verifyReleased(record());
}

void tst_Protocol::connectedOnlyWhenTunnelUp_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("comesUp");

    // Rows: the tunnel is up before the management channel even opens; it comes up after a byte
    // count; it never comes up; or it reports CONNECTED with ERROR. The last two must end at the
    // tunnel-up limit.
    QTest::newRow("up before the channel opens")
        << QStringList {"state CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,,", "listen"} << true;
    QTest::newRow("up after counts arrive")
        << QStringList {"listen", "wait-command state", "mgmt >BYTECOUNT:10,20\\r\\n", "delay 300",
                        "state CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,,"}
        << true;
    QTest::newRow("stays waiting") << QStringList {"listen", "wait-command state", "mgmt >BYTECOUNT:10,20\\r\\n"}
                                   << false;
    QTest::newRow("connected with error")
        << QStringList {"listen", "wait-command state", "state CONNECTED,ERROR,10.8.0.2,10.200.0.1,1194,,,"} << false;
}

void tst_Protocol::connectedOnlyWhenTunnelUp()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, comesUp);

    Protocol protocol;
    // A 2 s limit keeps the failing rows short, well inside the 15 s waits below.
    protocol.setTunnelUpTimeout(2000);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QList<int> connectedAtSample;
    // Each stats sample records how many connected signals had come by then. A 0 would mean a
    // sample went out before the session was connected.
    connect(&protocol, &Protocol::newTspSocketStats, this, [&] { connectedAtSample.append(connectedSpy.count()); });

    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), serve(steps));
    if (comesUp) {
        QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 15000);
        // The state was asked for after the byte counts were switched on.
        QTRY_VERIFY(record().commands.contains(QStringLiteral("state")));
        // Counts are switched on first, then state notifications, then the current state is asked
        // for.
        QCOMPARE(record().commands.mid(0, 3), (QStringList {"bytecount 1", "state on", "state"}));
        // A count that came before the tunnel was up is no traffic: nothing
        // is drawn behind the busy page.
        QTest::qWait(300);
        // All samples, including any that came in the 300 ms above, must come after connected.
        for (const int connectedBefore : qAsConst(connectedAtSample))
            QCOMPARE(connectedBefore, 1);
        QCOMPARE(disconnectedSpy.count(), 0);
        const Record rec = record();
        protocol.tryToDisconect();
        QCOMPARE(errorSpy.count(), 0);
        verifyReleased(rec);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 15000);
        QCOMPARE(connectedSpy.count(), 0);
        QCOMPARE(errorSpy.count(), 1);
        // A tunnel that does not come up within the limit ends with this reachability message and
        // releases everything.
        QCOMPARE(errorSpy.at(0).at(0).toString(), QStringLiteral("The VPN server could not be reached."));
        verifyReleased(record());
    }
}

void tst_Protocol::byteCounts()
{
    Protocol protocol;
    QSignalSpy statsSpy(&protocol, &Protocol::newTspSocketStats);
    // The steps cover the edge cases: values past 32 bits, three reports in one write, padding
    // spaces, a blank line, an unreadable number, one report split across two writes with a pause,
    // and a reply with no comma.
    startAndWaitConnected(
        protocol,
        upSteps
            + QStringList {"mgmt >BYTECOUNT:1024,2048\\r\\n", "mgmt >BYTECOUNT:2147483648,2147483647\\n",
                           // three in one write
                           "mgmt >BYTECOUNT:4294967296,1\\r\\n>BYTECOUNT:1099511627776,2\\r\\n"
                           ">BYTECOUNT:3,1099511627776\\r\\n",
                           "mgmt   >BYTECOUNT:7,8   \\r\\n", "mgmt \\r\\n", "mgmt >BYTECOUNT:x,9\\r\\n",
                           // one report cut in two
                           "mgmt >BYTECOUNT:123", "delay 300", "mgmt 45,678\\r\\n", "mgmt SUCCESS: no comma here\\r\\n",
                           "mgmt >BYTECOUNT:1,1\\r\\n"});

    // Each pair is (second field, first field). ">BYTECOUNT:1024,2048" gives {2048, 1024}. The
    // unreadable "x,9" reads its first field as 0, giving {9, 0}. The report cut after "123" and
    // finished by "45,678" is joined into 12345 and 678.
    const QList<QPair<quint64, quint64>> expected = {{2048, 1024},
                                                     {2147483647, 2147483648ULL},
                                                     {1, 4294967296ULL},
                                                     {2, 1099511627776ULL},
                                                     {1099511627776ULL, 3},
                                                     {8, 7},
                                                     {9, 0},
                                                     {678, 12345},
                                                     {1, 1}};
    // Exactly nine samples, one per well-formed or joined report, in the order they were sent.
    QTRY_COMPARE_WITH_TIMEOUT(statsSpy.count(), expected.size(), 10000);
    for (int i = 0; i < expected.size(); ++i) {
        const QList<QVariant> &args = statsSpy.at(i);
        // The first argument is the sample's time, which must be a valid date and time.
        QCOMPARE(args.at(0).toDateTime().isValid(), true);
        QCOMPARE(args.at(1).value<quint64>(), expected.at(i).first);
        QCOMPARE(args.at(2).value<quint64>(), expected.at(i).second);
    }
    // Greeting, two command replies, "END", the blank line and the reply
    // without comma are not reports (the reply to "state" is a state); on
    // the TCP road so is the password prompt with its answer.
    QCOMPARE(countLog(QtWarningMsg, QStringLiteral("Wrong line format")), ManagementChannel::usesLocalSocket() ? 6 : 7);
    const Record rec = record();
    protocol.tryToDisconect();
    verifyReleased(rec);
}

void tst_Protocol::sessionFiles_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QByteArray>("credentials");
    QTest::addColumn<QByteArray>("configEnd");

    // The credentials file holds the user name, a line feed and the password, with no final line
    // feed. The configuration ends with the served tail, followed by a log-append line of its own.
    QTest::newRow("final line feed") << "velmora-demo" << QByteArray("verb 3\n")
                                     << QByteArray("demo@velmora.test\nvelmora-demo")
                                     << QByteArray("\nverb 3\nlog-append openvpn.log");
    // The log line stays a line of its own, whatever the last served line.
    QTest::newRow("no final line feed") << "velmora-demo" << QByteArray("verb 3")
                                        << QByteArray("demo@velmora.test\nvelmora-demo")
                                        << QByteArray("\nverb 3\nlog-append openvpn.log");
    QTest::newRow("ends in a comment") << "velmora-demo" << QByteArray("verb 3\n# the end")
                                       << QByteArray("demo@velmora.test\nvelmora-demo")
                                       << QByteArray("\n# the end\nlog-append openvpn.log");
    // The explicit length of 26 keeps the NUL and the key block after it inside the tail.
    // configEnd shows that everything from the NUL on is dropped.
    QTest::newRow("nul byte") << "velmora-demo" << QByteArray("verb 3\n\0<key>secret</key>\n", 26)
                              << QByteArray("demo@velmora.test\nvelmora-demo")
                              << QByteArray("\nverb 3\nlog-append openvpn.log");
    // The password is written as UTF-8, not Latin-1, because the euro sign has no Latin-1 form.
    QTest::newRow("outside latin-1") << QString::fromUtf8("pä€ss") << QByteArray("verb 3\n")
                                     << QByteArray("demo@velmora.test\np\xc3\xa4\xe2\x82\xacss")
                                     << QByteArray("\nverb 3\nlog-append openvpn.log");
}

void tst_Protocol::sessionFiles()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, tail);
    QFETCH(QByteArray, credentials);
    QFETCH(QByteArray, configEnd);

    Protocol protocol;
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    protocol.startConnection(QStringLiteral("demo@velmora.test"), password, serve(upSteps, tail));
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 15000);

    const Record rec = record();
    QFile auth(rec.authPath);
    QVERIFY(auth.open(QIODevice::ReadOnly));
    QCOMPARE(auth.readAll(), credentials);
    QFile config(rec.configPath);
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray configText = config.readAll();
    // A failure shows the last 60 bytes of the written configuration.
    QVERIFY2(configText.endsWith(configEnd), configText.right(60).constData());
    QVERIFY(!configText.contains("secret"));
    // Neither the text after the NUL nor the NUL itself reaches the file OpenVPN reads.
    QVERIFY(!configText.contains('\0'));
    // Our own handles would keep Windows from deleting them.
    auth.close();
    config.close();
#ifndef Q_OS_WIN
    // Only their owner may read them. (Windows keeps no mode bits: there
    // they lie in the user's own temporary folder inside the profile.)
    QCOMPARE(fileMode(rec.authPath), 0600);
    // Both session files are readable and writable by their owner only.
    QCOMPARE(fileMode(rec.configPath), 0600);
#endif

    protocol.tryToDisconect();
    verifyReleased(rec);
}

// OpenVPN missing, or something that is no program in its place: the
// session ends at once and names the file.
void tst_Protocol::refusedStart_data()
{
    QTest::addColumn<QByteArray>("replacement"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a program") << QByteArray("damaged\n\x01\x02");
}

void tst_Protocol::refusedStart()
{
    QFETCH(QByteArray, replacement);
    const QString program = fakeProgram();
    const QString aside = program + QLatin1String(".aside");
    // The real fake is renamed aside. The Restore destructor below brings it back on every way out
    // of the function, including a failed check.
    QVERIFY(QFile::rename(program, aside));
    struct Restore
    {
        QString from, to;
        ~Restore()
        {
            // QFile::rename does not overwrite an existing file, so any replacement is removed
            // first.
            QFile::remove(to);
            QFile::rename(from, to);
        }
    } restore {aside, program};
    if (!replacement.isEmpty()) {
        QFile damaged(program);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(replacement);
        damaged.close();
        // The replacement is given execute bits, so the start fails on its content and not on its
        // permissions.
        QVERIFY(damaged.setPermissions(damaged.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
    }

    Protocol protocol;
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), serve(upSteps));
    QTRY_COMPARE(disconnectedSpy.count(), 1);
    QCOMPARE(connectedSpy.count(), 0);
    QCOMPARE(errorSpy.count(), 1);
    // The message names the program by its native path, with backslashes on Windows.
    QCOMPARE(errorSpy.at(0).at(0).toString(),
             QStringLiteral("The OpenVPN program %1 is missing or damaged. Reinstall velmora.")
                 .arg(QDir::toNativeSeparators(program)));
    QCOMPARE(countLog(QtCriticalMsg, QStringLiteral("Unable to start")), 1);
    verifyReleased(record());
}

void tst_Protocol::managementNeverOpens()
{
    Protocol protocol;
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    // With no steps the fake never opens management. The driver retries five times, logs one
    // critical message, and ends with no serverError shown to the user.
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), serve({}));
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 60000);
    QCOMPARE(countLog(QtWarningMsg, QStringLiteral("Retrying management...")), 5);
    QCOMPARE(countLog(QtCriticalMsg, QStringLiteral("Unable to connect to management")), 1);
    QCOMPARE(connectedSpy.count(), 0);
    QCOMPARE(errorSpy.count(), 0);
    const Record rec = record();
    // Only one program was started during all the retries.
    QCOMPARE(rec.pids.size(), 1);
    verifyReleased(rec);
}

// Like the real program on a refused password: the reason is only in the
// log, and it exits before its management port opens.
void tst_Protocol::programEndsBeforeManagement()
{
    const QString refusal = QStringLiteral("2025-01-01 10:00:00 AUTH: Received control message: AUTH_FAILED");
    Protocol protocol;
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    protocol.startConnection(
        QStringLiteral("u"), QStringLiteral("wrong"),
        serve({"log " + refusal + "\\n2025-01-01 10:00:00 SIGTERM[soft,auth-failure] received\\n", "exit 0"}));
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 30000);
    QCOMPARE(errorSpy.count(), 1);
    // The reason is the refusal line from OpenVPN's log, not the SIGTERM line after it.
    QCOMPARE(errorSpy.at(0).at(0).toString(), refusal);
    QCOMPARE(connectedSpy.count(), 0);
    // It stopped trying once the program was gone.
    QVERIFY(countLog(QtWarningMsg, QStringLiteral("Retrying management...")) < 5);
    verifyReleased(record());
}

void tst_Protocol::programEndsBySelf_data()
{
    QTest::addColumn<QByteArray>("oldLog");
    QTest::addColumn<QStringList>("ending");
    QTest::addColumn<QString>("reason");

    // Used whenever the program ends with nothing in its output that the driver reports as a
    // reason.
    const QString unexpected = QStringLiteral("The VPN connection ended unexpectedly.");
    QTest::newRow("exit without a reason") << QByteArray() << QStringList {"exit 0"} << unexpected;
    // The cause, not OpenVPN's closing words.
    QTest::newRow("exit with a logged error")
        << QByteArray()
        << QStringList {"log first error\\nCannot open TUN/TAP dev\\nExiting due to fatal error\\nclosing\\n", "exit 1"}
        << "Cannot open TUN/TAP dev";
    QTest::newRow("crash") << QByteArray() << QStringList {"crash"} << unexpected;
    QTest::newRow("management closed") << QByteArray() << QStringList {"close-mgmt"} << unexpected;
    // An AUTH_FAILED already in the log from an earlier session must not be taken as this
    // session's reason.
    QTest::newRow("errors of an earlier session ignored")
        << QByteArray("old AUTH_FAILED\n") << QStringList {"exit 0"} << unexpected;
}

void tst_Protocol::programEndsBySelf()
{
    QFETCH(QByteArray, oldLog);
    QFETCH(QStringList, ending);
    QFETCH(QString, reason);

    if (!oldLog.isEmpty()) {
        // init only removes the log files, so the data folder may not exist yet.
        QDir().mkpath(QFileInfo(TestSupport::openVpnDataLog()).absolutePath());
        QFile log(TestSupport::openVpnDataLog());
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(oldLog);
    }
    Protocol protocol;
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    // The session is up for 300 ms before the scripted ending.
    startAndWaitConnected(protocol, upSteps + QStringList {"delay 300"} + ending);
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 15000);
    QCOMPARE(errorSpy.count(), 1);
    QCOMPARE(errorSpy.at(0).at(0).toString(), reason);
    // Only OpenVPN's own ending is reported, not our kill of it.
    QCOMPARE(countLog(QtCriticalMsg, QStringLiteral("OpenVPN process error:")),
             ending.first() == QLatin1String("crash") ? 1 : 0);
    verifyReleased(record());
    // The release after the ending adds no second disconnected.
    QCOMPARE(disconnectedSpy.count(), 1);
}

void tst_Protocol::outputLines_data()
{
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<QString>("reason");

    // Rows: error lines on standard output end the session with the line itself as reason, the
    // first one when two come in one read, and a line sent in two pieces counts once it is joined.
    // "Error" with a capital and standard error are only logged.
    QTest::newRow("refused password") << QStringList {"stdout AUTH: Received control message: AUTH_FAILED\\n"}
                                      << "AUTH: Received control message: AUTH_FAILED";
    QTest::newRow("two error lines in one read")
        << QStringList {"stdout Options ERROR: first\\r\\nexit with error: second\\r\\n"} << "Options ERROR: first";
    QTest::newRow("line in two pieces") << QStringList {"stdout AUTH_FA", "delay 300", "stdout ILED\\n"}
                                        << "AUTH_FAILED";
    QTest::newRow("capital Error only logged") << QStringList {"stdout Error opening something\\n"} << QString();
    QTest::newRow("standard error only logged")
        << QStringList {"stderr AUTH_FAILED ERROR: error\\n", "stderr error\\n"} << QString();
    // The error is printed 1500 ms before the fake even starts listening.
    QTest::newRow("error before the channel opens")
        << QStringList {"stdout ERROR: early\\n", "delay 1500", "listen"} << "ERROR: early";
}

void tst_Protocol::outputLines()
{
    QFETCH(QStringList, output);
    QFETCH(QString, reason);

    Protocol protocol;
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy statsSpy(&protocol, &Protocol::newTspSocketStats);
    const bool early = output.contains(QStringLiteral("listen"));
    // Early rows run the output, then upSteps without its own "listen" (mid(1) leaves the state
    // wait and the state line). Other rows come up first, then give the output, and after 500 ms a
    // marker count of 5,5.
    const QStringList steps = early
        ? output + upSteps.mid(1)
        : upSteps + QStringList {"delay 300"} + output + QStringList {"delay 500", "mgmt >BYTECOUNT:5,5\\r\\n"};
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), serve(steps));

    if (reason.isEmpty()) {
        // The marker count comes after the output; the session is still up.
        QTRY_COMPARE_WITH_TIMEOUT(statsSpy.count(), 1, 15000);
        QCOMPARE(connectedSpy.count(), 1);
        QCOMPARE(errorSpy.count(), 0);
        QCOMPARE(disconnectedSpy.count(), 0);
        const Record rec = record();
        protocol.tryToDisconect();
        verifyReleased(rec);
        if (output.first().startsWith(QLatin1String("stderr")))
            QVERIFY(countLog(QtDebugMsg, QStringLiteral("[ERROR:]")) >= 1);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 15000);
    QCOMPARE(errorSpy.count(), 1);
    QCOMPARE(errorSpy.at(0).at(0).toString(), reason);
    // An error before the channel opened ends the session before it was ever connected.
    QCOMPARE(connectedSpy.count(), early ? 0 : 1);
    verifyReleased(record());
    QCOMPARE(disconnectedSpy.count(), 1);
}

void tst_Protocol::tryToConnectWhileConnected()
{
    Protocol protocol;
    startAndWaitConnected(protocol, upSteps);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    // tryToConnect on a live session emits nothing, and the one program keeps running.
    protocol.tryToConnect();
    QTest::qWait(300);
    QCOMPARE(connectedSpy.count(), 0);
    QCOMPARE(disconnectedSpy.count(), 0);
    QCOMPARE(errorSpy.count(), 0);
    const Record rec = record();
    QCOMPARE(rec.pids.size(), 1);
    QVERIFY(processExists(rec.pids.first()));
    protocol.tryToDisconect();
    verifyReleased(rec);
}

void tst_Protocol::startConnectionTwice()
{
    Protocol protocol;
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    int connectAttempts = 0;
    // filesDownloaded counts attempts that got as far as the download. The two startConnection
    // calls come with no event run between them and must lead to a single download.
    connect(&protocol, &Protocol::filesDownloaded, this, [&] { ++connectAttempts; });
    const QString url = serve(upSteps);
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), url);
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), url);
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 15000);
    QTest::qWait(500);
    QCOMPARE(connectAttempts, 1);
    QCOMPARE(connectedSpy.count(), 1);
    QCOMPARE(errorSpy.count(), 0);
    const Record rec = record();
    QCOMPARE(rec.pids.size(), 1);
    protocol.tryToDisconect();
    verifyReleased(rec);
}

void tst_Protocol::startConnectionWhileConnected()
{
    Protocol protocol;
    startAndWaitConnected(protocol, upSteps);
    const Record first = record();
    QCOMPARE(first.pids.size(), 1);

    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    // The record is removed, so the one read later holds only the second session's lines.
    QFile::remove(recordPath);
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), serve(upSteps));
    // The first session is released before the new one starts.
    QCOMPARE(disconnectedSpy.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!processExists(first.pids.first()));
    QVERIFY(!QFile::exists(first.authPath));
    QVERIFY(!QFile::exists(first.configPath));

    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 15000);
    QCOMPARE(errorSpy.count(), 0);
    const Record second = record();
    QCOMPARE(second.pids.size(), 1);
    protocol.tryToDisconect();
    verifyReleased(second);
    QCOMPARE(errorSpy.count(), 0);
}

// Our own kill of a program that ignores SIGTERM is not reported as an
// OpenVPN failure.
void tst_Protocol::disconnectKillsStubbornProgram()
{
    Protocol protocol;
    // "ignore-term" makes the fake ignore SIGTERM for the whole session.
    startAndWaitConnected(protocol, QStringList {"ignore-term"} + upSteps);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    const Record rec = record();
    QElapsedTimer clock;
    clock.start();
    protocol.tryToDisconect();
    // A figure, not a limit: how long the user waited on a hung program.
    qInfo("release of a program that ignores the stop took %lld ms", clock.elapsed());
    QCOMPARE(disconnectedSpy.count(), 1);
    // It was asked first, and only then stopped the hard way.
    QVERIFY(record().commands.contains(QStringLiteral("signal SIGTERM")));
    QCOMPARE(countLog(QtWarningMsg, QStringLiteral("did not end by itself")), 1);
    verifyReleased(rec);
    // 200 ms for any late process error that the kill might still produce.
    QTest::qWait(200);
    QCOMPARE(errorSpy.count(), 0);
    QCOMPARE(countLog(QtCriticalMsg, QStringLiteral("OpenVPN process error:")), 0);
    QCOMPARE(disconnectedSpy.count(), 1);
}

// A disconnect asks OpenVPN through its management channel and lets it end
// by itself.
void tst_Protocol::orderlyStop()
{
    Protocol protocol;
    startAndWaitConnected(protocol, upSteps);
    const Record rec = record();
    protocol.tryToDisconect();
    // After the three start commands the only command is the stop request.
    QCOMPARE(record().commands.mid(3), QStringList {QStringLiteral("signal SIGTERM")});
    QCOMPARE(countLog(QtWarningMsg, QStringLiteral("did not end by itself")), 0);
    QFile log(TestSupport::openVpnDataLog());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    // The fake's line in the data log shows it received the signal and exited. A failure prints
    // the log.
    QVERIFY2(logText.contains("SIGTERM[hard,] received, process exiting"), logText.constData());
    verifyReleased(rec);
}

// A driver that goes away with its session up (the client quitting without
// a disconnect) takes everything of the session with it.
void tst_Protocol::driverDeletedDuringSession()
{
    // Resetting the QScopedPointer deletes the driver mid-session, with no tryToDisconect call.
    QScopedPointer<Protocol> protocol(new Protocol);
    startAndWaitConnected(*protocol, upSteps);
    const Record rec = record();
    QCOMPARE(rec.pids.size(), 1);
    QVERIFY(QFile::exists(rec.authPath));
    protocol.reset();
    verifyReleased(rec);
}

// A receiver that ends the session from inside the driver's own
// notification (the socket's readyRead) must not bring it down.
void tst_Protocol::releaseFromInsideNotification()
{
    Protocol protocol;
    // Connected is wired straight to the release, so the release runs while the driver is still
    // handling the state line it just read.
    connect(&protocol, &Protocol::connected, &protocol, &Protocol::tryToDisconect);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy statsSpy(&protocol, &Protocol::newTspSocketStats);
    protocol.startConnection(
        QStringLiteral("u"), QStringLiteral("p"),
        serve(QStringList {"listen", "wait-command state",
                           "mgmt >STATE:1,CONNECTED,SUCCESS,10.8.0.2,,,\\r\\n>BYTECOUNT:1,2\\r\\n"}));
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 15000);
    QTest::qWait(200);
    // The count after the state line belonged to the session just ended.
    QCOMPARE(statsSpy.count(), 0);
    QCOMPARE(disconnectedSpy.count(), 1);
    verifyReleased(record());
}

// The configuration comes from the service with its request headers.
void tst_Protocol::downloadThroughService()
{
    const QString url = serve(upSteps);
    const QString path = QUrl(url).path();

    Protocol protocol;
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy connectionErrorSpy(&protocol, &Protocol::connectionError);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    // Requests are cleared, so only this session's download is counted.
    service->clearRequests();
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), url);
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 15000);
    const QList<DevRequest> requests = service->requests(path);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QStringLiteral("GET"));
    // Each header is compared with a fixed value.
    QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(requests.first().header("User-Agent"), QByteArray("Mozilla Firefox"));
    QCOMPARE(requests.first().header("Auth-Token"), QByteArray("ZK0HZD7ZPTJ1JLN0PIN9USB5AAV9YB3DGG1ZJ9VOOE2ZFJ0DKM"));
    const Record rec = record();
    protocol.tryToDisconect();
    verifyReleased(rec);

    // A failing service: the error goes out and nothing is started.
    QFile::remove(recordPath);
    // The second attempt gets a 500, which must end it with a second disconnected and one
    // connectionError. The first connected stays the only one.
    service->setStatus(QStringLiteral("ovpn"), 500);
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), url);
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 2, 15000);
    service->setStatus(QStringLiteral("ovpn"), 0);
    QCOMPARE(connectionErrorSpy.count(), 1);
    QCOMPARE(connectedSpy.count(), 1);
    QVERIFY(!QFile::exists(recordPath));
    // An empty Record leaves only the snapshot of session files to compare.
    verifyReleased(Record());
}

// A refused session ends through the usual failure road before any file is
// written or any program started. Called right after startConnection,
// before any event has run.
void tst_Protocol::verifyNothingStarted(Protocol &protocol, int connectionErrors, const QString &reason)
{
    // The spies are made only now. A refusal signalled from inside startConnection would go unseen
    // and the wait below would time out, so the refusal has to come through the event loop.
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy connectionErrorSpy(&protocol, &Protocol::connectionError);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy downloadedSpy(&protocol, &Protocol::filesDownloaded);
    // Watch the temporary folder, so no file can come and go unseen.
    QFileSystemWatcher watcher({QDir::tempPath()});
    QSignalSpy tempChanges(&watcher, &QFileSystemWatcher::directoryChanged);

    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 15000);
    QTest::qWait(200); // anything that would still follow
    QCOMPARE(disconnectedSpy.count(), 1);
    QCOMPARE(connectedSpy.count(), 0);
    QCOMPARE(downloadedSpy.count(), 0);
    QCOMPARE(connectionErrorSpy.count(), connectionErrors);
    if (reason.isEmpty()) {
        QCOMPARE(errorSpy.count(), 0);
    } else {
        QCOMPARE(errorSpy.count(), 1);
        QCOMPARE(errorSpy.at(0).at(0).toString(), reason);
    }
    QVERIFY2(!QFile::exists(recordPath), "OpenVPN was started");
    QCOMPARE(TestSupport::sessionFilesOnDisk(), filesBefore);
    // Not even a file written and removed again is allowed.
    QVERIFY2(tempChanges.isEmpty(), "a session file was written");
}

void tst_Protocol::credentialsRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    // Each row carries a character that would break the line-based credentials file.
    QTest::newRow("line feed in the password") << "demo@velmora.test"
                                               << "first\nsecond";
    QTest::newRow("carriage return in the password") << "demo@velmora.test"
                                                     << "first\rsecond";
    // The explicit length of 12 keeps the NUL inside the string.
    QTest::newRow("nul in the password") << "demo@velmora.test" << QString::fromUtf8("first\0second", 12);
    // A line feed in the user name would put a directive of its own onto the next line.
    QTest::newRow("line feed in the user name") << "demo@velmora.test\nverb 9"
                                                << "velmora-demo";
}

void tst_Protocol::credentialsRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);

    Protocol protocol;
    protocol.startConnection(user, password, serve(upSteps));
    // A credential refusal is not a connection error, so connectionError stays at 0.
    verifyNothingStarted(protocol, 0,
                         QStringLiteral("The user name or password contains a character that cannot be used."));
}

void tst_Protocol::configurationRefused_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("reason");

    // %1 names the refused directive.
    const QString notAllowed = QStringLiteral("The server configuration contains a directive that is not allowed: %1");
    QTest::newRow("plugin") << QByteArray("plugin /tmp/evil.so\n") << notAllowed.arg("plugin");
    QTest::newRow("script hook") << QByteArray("script-security 2\nup /tmp/evil.sh\n") << notAllowed.arg("up");
    QTest::newRow("environment") << QByteArray("setenv PATH /tmp\n") << notAllowed.arg("setenv");
    // A remote on a private network address is refused.
    QTest::newRow("local network") << QByteArray("remote 192.168.1.1 1194\n") << notAllowed.arg("remote");
    QTest::newRow("removed option")
        << QByteArray("ncp-disable\n")
        << QStringLiteral(
               "The server configuration uses ncp-disable, an option this version of OpenVPN no longer knows.");
    QTest::newRow("management elsewhere") << QByteArray("management 0.0.0.0 60505\n") << notAllowed.arg("management");
    // A directive behind setenv opt is refused under its own name, here writepid.
    QTest::newRow("behind setenv opt") << QByteArray("setenv opt writepid /tmp/pid\n") << notAllowed.arg("writepid");
    QTest::newRow("unreadable") << QByteArray("remote \"a 1194\n")
                                << QStringLiteral("The server configuration could not be read (line 8).");
}

void tst_Protocol::configurationRefused()
{
    QFETCH(QByteArray, tail);
    QFETCH(QString, reason);

    Protocol protocol;
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), serve(upSteps, tail));
    verifyNothingStarted(protocol, 0, reason);
    // Every refusal is logged once as a warning.
    QCOMPARE(countLog(QtWarningMsg, QStringLiteral("Configuration refused")), 1);
}

// Only https reaches out; any other address counts as a failed download
// and sends nothing anywhere.
void tst_Protocol::fetchedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("fetched");

    // A plain listener stands where an http or file-share request would go.
    const QString local = QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("velmora-local.ovpn"))).toString();
    // The null address is replaced by the served https URL in the test.
    QTest::newRow("https") << QString() << true;
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1:%1/v1/configs/server.ovpn") << false;
    QTest::newRow("file") << local << false;
    // %1 is filled with the listener's port, so any request these addresses made would reach the
    // listener.
    QTest::newRow("file on a share") << QStringLiteral("file://127.0.0.1:%1/share/server.ovpn") << false;
    QTest::newRow("unc") << QStringLiteral("\\\\127.0.0.1@%1\\share\\server.ovpn") << false;
    QTest::newRow("empty") << QString(QLatin1String("")) << false;
    QTest::newRow("https without a host") << QStringLiteral("https:///v1/configs/server.ovpn") << false;
}

void tst_Protocol::fetchedAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, fetched);

    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const QString served = serve(upSteps);
    if (fetched)
        address = served;
    else if (address.contains(QLatin1String("%1")))
        address = address.arg(listener.serverPort());
    // A configuration that would start a session if it were read.
    QFile local(QDir::temp().filePath(QStringLiteral("velmora-local.ovpn")));
    QVERIFY(local.open(QIODevice::WriteOnly));
    // If this file were ever read it would start a session that writes the record. The record's
    // absence therefore proves it was not read.
    local.write("client\ndev tun\nmanagement localhost 60505\n#fake record " + recordPath.toUtf8() + "\n");
    local.close();
    // The destructor removes the local file on every way out of the test.
    struct Remove
    {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove {local.fileName()};

    service->clearRequests();
    Protocol protocol;
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), address);
    if (fetched) {
        QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 15000);
        QCOMPARE(service->requests().size(), 1);
        QCOMPARE(service->requests().first().path, QUrl(served).path());
        QCOMPARE(countLog(QtWarningMsg, QStringLiteral("not https")), 0);
        const Record rec = record();
        protocol.tryToDisconect();
        verifyReleased(rec);
        return;
    }
    verifyNothingStarted(protocol, 1, QStringLiteral("The VPN configuration could not be downloaded."));
    QCOMPARE(service->requests().size(), 0);
    QVERIFY(!listener.hasPendingConnections());
    // The listener has no pending connection and still none after 100 ms more.
    QVERIFY(!listener.waitForNewConnection(100));
    // Each address that is not https is logged once as a warning.
    QCOMPARE(countLog(QtWarningMsg, QStringLiteral("not https")), 1);
}

// A body without end is cut off at the bound and counts as a failed download.
void tst_Protocol::endlessDownload()
{
    const QString path = QStringLiteral("/v1/configs/endless.ovpn");
    QByteArray piece = "client\ndev tun\n";
    // One piece is about 60 KB, served again and again because of the endless flag. The download
    // must stop at the driver's size limit.
    piece += "# " + QByteArray(60000, 'x') + '\n';
    service->setHandler(path, [piece](const DevRequest &, DevResponse &res) {
        res.contentType = "application/octet-stream";
        res.body = piece;
        res.endless = true;
    });

    Protocol protocol;
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), service->baseUrl() + path);
    verifyNothingStarted(protocol, 1, QStringLiteral("The VPN configuration could not be downloaded."));
    QVERIFY(countLog(QtWarningMsg, QStringLiteral("larger than")) >= 1);
    // A default Handler removes the path, so later tests do not get the endless body.
    service->setHandler(path, DevService::Handler());
}

// A session released while its configuration is still on the way starts
// nothing and writes nothing, then or later.
void tst_Protocol::releaseDuringDownload_data()
{
    QTest::addColumn<QString>("release");
    QTest::newRow("disconnect") << "disconnect";
    QTest::newRow("another server chosen") << "another server";
    QTest::newRow("driver deleted") << "delete";
}

void tst_Protocol::releaseDuringDownload()
{
    QFETCH(QString, release);

    const QString url = serve(upSteps);
    const QString path = QUrl(url).path();
    // The reply comes 1.5 s late, and the guard takes the delay off again however the test ends.
    service->setDelayMs(QStringLiteral("ovpn"), 1500);
    const auto undelay = qScopeGuard([this] { service->setDelayMs(QStringLiteral("ovpn"), 0); });

    auto *protocol = new Protocol;
    QSignalSpy downloadedSpy(protocol, &Protocol::filesDownloaded);
    QSignalSpy connectedSpy(protocol, &Protocol::connected);
    QSignalSpy errorSpy(protocol, &Protocol::serverError);
    protocol->startConnection(QStringLiteral("u"), QStringLiteral("p"), url);
    // Waiting until the request has reached the service makes the release happen while the reply
    // is still pending.
    QTRY_COMPARE(service->requests(path).size(), 1);

    if (release == QLatin1String("disconnect")) {
        protocol->tryToDisconect();
    } else if (release == QLatin1String("another server")) {
        // The other server's configuration cannot be had; only it counts now.
        protocol->startConnection(QStringLiteral("u"), QStringLiteral("p"),
                                  service->baseUrl() + QLatin1String("/v1/configs/missing.ovpn"));
    } else {
        delete protocol;
        // Set to null, so the final delete does nothing for this row.
        protocol = nullptr;
    }
    // Well past the moment the delayed reply is sent.
    QTest::qWait(3000);
    QCOMPARE(downloadedSpy.count(), 0);
    QCOMPARE(connectedSpy.count(), 0);
    QVERIFY2(!QFile::exists(recordPath), "OpenVPN was started for a released session");
    QCOMPARE(TestSupport::sessionFilesOnDisk(), filesBefore);
    // Only the missing configuration of the second server is reported.
    if (release == QLatin1String("another server")) {
        QCOMPARE(errorSpy.count(), 1);
        QCOMPARE(errorSpy.at(0).at(0).toString(), QStringLiteral("The VPN configuration could not be downloaded."));
    } else {
        QCOMPARE(errorSpy.count(), 0);
    }
    // The driver is deleted here in the rows that kept it.
    delete protocol;
}

// A configuration that never comes is given up like a server that never
// answers, counted from startConnection.
void tst_Protocol::downloadNeverArrives()
{
    // The reply is delayed by 8 s and the limit is 1.5 s. The attempt must end at about 1.5 s
    // after startConnection, long before the reply, and inside the 7 s wait.
    service->setDelayMs(QStringLiteral("ovpn"), 8000);
    const auto undelay = qScopeGuard([this] { service->setDelayMs(QStringLiteral("ovpn"), 0); });

    Protocol protocol;
    protocol.setTunnelUpTimeout(1500);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy downloadedSpy(&protocol, &Protocol::filesDownloaded);
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"),
                             service->baseUrl() + QLatin1String("/v1/configs/127.0.0.11.ovpn"));
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 7000);
    QCOMPARE(errorSpy.count(), 1);
    QCOMPARE(errorSpy.at(0).at(0).toString(), QStringLiteral("The VPN configuration could not be downloaded."));
    QCOMPARE(downloadedSpy.count(), 0);
    QCOMPARE(TestSupport::sessionFilesOnDisk(), filesBefore);
}

// The client listens itself, on a port the system picks, so another
// program listening where OpenVPN's management port used to be (60505),
// on loopback or every address, is never met and stops nothing.
void tst_Protocol::otherListenerIgnored_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("localSocket");
    QTest::newRow("tcp, loopback") << "127.0.0.1" << false;
    QTest::newRow("tcp, every address") << "0.0.0.0" << false;
    QTest::newRow("local socket") << "127.0.0.1" << true;
}

void tst_Protocol::otherListenerIgnored()
{
    QFETCH(QString, address);
    QFETCH(bool, localSocket);
    SKIP_LOCAL_SOCKET_ROAD_ON_WINDOWS(localSocket);
    QTcpServer other;
    // The other program takes 60505, the port named in every served configuration, at the row's
    // address.
    QVERIFY(other.listen(QHostAddress(address), 60505));

    Protocol protocol;
    // True chooses the local socket road; false chooses loopback TCP with a password.
    protocol.useLocalManagementSocket(localSocket);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    startAndWaitConnected(protocol, upSteps);
    // The driver never connected to the other listener.
    QVERIFY(!other.hasPendingConnections());
    QCOMPARE(errorSpy.count(), 0);
    const Record rec = record();
    protocol.tryToDisconect();
    verifyReleased(rec);
}

// The endpoint OpenVPN is given on its command line overrides the served
// one and is the session's own: a socket in the owner-only session folder,
// or loopback TCP with a password kept in an owner-only file there.
void tst_Protocol::managementEndpoint_data()
{
    QTest::addColumn<bool>("localSocket");
    QTest::newRow("local socket") << true;
    QTest::newRow("tcp with password") << false;
}

void tst_Protocol::managementEndpoint()
{
    QFETCH(bool, localSocket);
    SKIP_LOCAL_SOCKET_ROAD_ON_WINDOWS(localSocket);
    Protocol protocol;
    protocol.useLocalManagementSocket(localSocket);
    startAndWaitConnected(protocol, upSteps + QStringList {"mgmt >BYTECOUNT:1,2\\r\\n"});
    const Record rec = record();
    // The session folder is where the auth file lies. Its name, its mode and its removal after
    // release are checked.
    const QString folder = QFileInfo(rec.authPath).absolutePath();
    QVERIFY(QFileInfo(folder).fileName().startsWith(QLatin1String("velmora-session-")));
#ifndef Q_OS_WIN
    // The session folder is accessible by its owner only.
    QCOMPARE(fileMode(folder), 0700);
#endif
    QCOMPARE(QFileInfo(rec.configPath).absolutePath(), folder);
    // No served script-security can outrank the level set last.
    QVERIFY2(rec.afterConfig.endsWith(QLatin1String(" --script-security 1")), qPrintable(rec.afterConfig));
    if (localSocket) {
        // OpenVPN connects to the client, so it quits once the client's
        // end closes; the socket file goes once it is connected.
        QCOMPARE(rec.management, folder + QLatin1String("/management unix --management-client"));
        // No password is used on the local socket road.
        QCOMPARE(rec.password, QStringLiteral("no"));
        QVERIFY(!QFileInfo::exists(folder + QLatin1String("/management")));
    } else {
        // A port the system picked for the client's own listener.
        const QString passwordFile = folder + QLatin1String("/management.pw");
        // The recorded management argument is the address, the port and the password file,
        // separated by spaces.
        const QStringList parts = rec.management.split(QLatin1Char(' '));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts.at(0), QStringLiteral("127.0.0.1"));
        // The port must be a real TCP port, from 1 to 65535.
        QVERIFY2(parts.at(1).toUInt() > 0 && parts.at(1).toUInt() < 65536, qPrintable(parts.at(1)));
        QCOMPARE(parts.at(2), passwordFile);
        QCOMPARE(rec.password, QStringLiteral("yes"));
#ifndef Q_OS_WIN
        // (Windows keeps no mode bits: the folder lies in the user's own
        // temporary folder inside the profile.)
        QCOMPARE(fileMode(passwordFile), 0600);
#endif
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString secret = QString::fromLatin1(file.readAll().trimmed());
        file.close(); // so the release can remove it on Windows
        // The password is at least 32 characters long and never appears in any captured log
        // message.
        QVERIFY(secret.size() >= 32);
        for (const LogEntry &entry : qAsConst(capturedLog))
            QVERIFY2(!entry.text.contains(secret), "the management password reached the log");
    }
    // Our commands reached the fake (so the password, where there is one,
    // was right), and nothing secret was written.
    QCOMPARE(record().commands.mid(0, 3), (QStringList {"bytecount 1", "state on", "state"}));
    protocol.tryToDisconect();
    verifyReleased(rec);
    // Release removes the whole session folder.
    QVERIFY(!QFileInfo::exists(folder));
}

// Something that is not the OpenVPN we started never makes the session
// connected and is told nothing, however convincing it sounds: another
// process that connects to the client's port or socket before OpenVPN
// does. On the TCP road (any account can reach a loopback port) it is
// dropped and the session goes on with the genuine OpenVPN; on the local
// socket, which only this account can reach, the session ends.
void tst_Protocol::impostorOnManagementPort_data()
{
    QTest::addColumn<bool>("localSocket");
    QTest::addColumn<QString>("reason"); // empty: the session goes on
    QTest::newRow("tcp, connected first") << false << QString();
    QTest::newRow("local socket, connected first") << true << "Another program connected to the management socket.";
}

void tst_Protocol::impostorOnManagementPort()
{
    QFETCH(bool, localSocket);
    QFETCH(QString, reason);
    SKIP_LOCAL_SOCKET_ROAD_ON_WINDOWS(localSocket);
    Protocol protocol;
    protocol.useLocalManagementSocket(localSocket);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    // The genuine program connects right after the impostor.
    const QStringList steps = QStringList {"impostor"} + upSteps;
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), serve(steps));
    if (reason.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 30000);
        QCOMPARE(errorSpy.count(), 0);
        // On the TCP road the impostor is only refused, with one warning, and the session connects
        // through the genuine program.
        QCOMPARE(countLog(QtWarningMsg, QStringLiteral("not from our OpenVPN was refused")), 1);
        // Our commands went to the genuine one.
        QTRY_COMPARE_WITH_TIMEOUT(record().commands.mid(0, 3), (QStringList {"bytecount 1", "state on", "state"}),
                                  10000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 30000);
        QCOMPARE(connectedSpy.count(), 0);
        QCOMPARE(errorSpy.count(), 1);
        QCOMPARE(errorSpy.at(0).at(0).toString(), reason);
        // On the local socket the impostor is critical and ends the session with the reason shown.
        QCOMPARE(countLog(QtCriticalMsg, QStringLiteral("not from our OpenVPN")), 1);
    }
    const Record rec = record();
    QCOMPARE(rec.pids.size(), 1);
    protocol.tryToDisconect();
    verifyReleased(rec);
    // It was told nothing: no password, no commands.
    QFile file(recordPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The fake writes an "impostor=" line only when the client sends its connection something.
    QVERIFY2(!file.readAll().contains("impostor="), "the client talked to the impostor");
}

// Notifications that need an answer, before and after the tunnel is up.
void tst_Protocol::notifications_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("connects");
    QTest::addColumn<QString>("reason"); // empty: the session stays

    // Open management, then wait until the driver asks for the state.
    const QStringList listen = {"listen", "wait-command state"};
    const QString up = QStringLiteral("state CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,,");
    // The fake announces a hold and waits for the "hold release" command before reporting the
    // tunnel up.
    QTest::newRow("hold released") << listen
            + QStringList {"mgmt >HOLD:Waiting for hold release:0\\r\\n", "wait-command hold release", up}
                                   << 1 << QString();
    // A request for credentials is not answered. It ends the session, naming the asked type in the
    // message.
    QTest::newRow("password asked for") << listen + QStringList {"mgmt >PASSWORD:Need 'Auth' username/password\\r\\n"}
                                        << 0 << "OpenVPN asked for a secret (Auth) that the client does not give.";
    QTest::newRow("password refused") << listen + QStringList {"mgmt >PASSWORD:Verification Failed: 'Auth'\\r\\n"} << 0
                                      << "AUTH_FAILED";
    // A reason in brackets is added after a colon. For example, "['account expired']" gives
    // "AUTH_FAILED: account expired".
    QTest::newRow("password refused with reason")
        << listen + QStringList {"mgmt >PASSWORD:Verification Failed: 'Auth' ['account expired']\\r\\n"} << 0
        << "AUTH_FAILED: account expired";
    QTest::newRow("fatal before up") << listen + QStringList {"mgmt >FATAL:Cannot open TUN/TAP dev tun0\\r\\n"} << 0
                                     << "Cannot open TUN/TAP dev tun0";
    // A fatal message after the tunnel was up still ends the session, after one connected.
    QTest::newRow("fatal when up") << listen
            + QStringList {up, "delay 300", "mgmt >FATAL:Cannot allocate TUN/TAP dev dynamically\\r\\n"}
                                   << 1 << "Cannot allocate TUN/TAP dev dynamically";
    // Windows adapter problems end the session at once, in words, however
    // OpenVPN reports them: on the channel, or in its log as it exits.
    const QString noAdapter = QStringLiteral(
        "No network adapter for the VPN is installed on this computer. Install the TAP-Windows, Wintun or ovpn-dco "
        "adapter driver (OpenVPN's installer from openvpn.net brings them), then connect again.");
    QTest::newRow("no adapter, on the channel") << listen
            + QStringList {"mgmt >FATAL:There are no TAP-Windows, Wintun or ovpn-dco adapters on this system.  You "
                           "should be able to create an adapter by using tapctl.exe utility.\\r\\n"}
                                                << 0 << noAdapter;
    // The same adapter problem is recognised when it appears only in the log before exit 1.
    QTest::newRow("adapter in use, in the log")
        << listen
            + QStringList {"log 2026-12-13 04:41:56 All wintun adapters on this system are currently in use or "
                           "disabled.\\n2026-12-13 04:41:56 Exiting due to fatal error\\n",
                           "exit 1"}
        << 0
        << "The VPN network adapter is in use by another program or switched off. Close the other VPN program or "
           "switch the adapter on in the network settings, then connect again.";
#ifdef Q_OS_WIN
    // What Windows reports when a DLL beside openvpn.exe is missing.
    QTest::newRow("a library missing")
        << QStringList {"exit 3221225781"} << 0
        << QStringLiteral("The OpenVPN program %1 or a library beside it is missing or damaged. Reinstall velmora.")
               .arg(QDir::toNativeSeparators(fakeProgram()));
#endif
}

void tst_Protocol::notifications()
{
    QFETCH(QStringList, steps);
    QFETCH(int, connects);
    QFETCH(QString, reason);

    Protocol protocol;
    // The 10 s limit lets each row end by its own notification and not by the tunnel-up limit.
    protocol.setTunnelUpTimeout(10000);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), serve(steps));

    if (reason.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), connects, 15000);
        QCOMPARE(errorSpy.count(), 0);
        // In the hold row the driver must have sent "hold release".
        QVERIFY(record().commands.contains(QStringLiteral("hold release")));
        const Record rec = record();
        protocol.tryToDisconect();
        verifyReleased(rec);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 15000);
    QCOMPARE(connectedSpy.count(), connects);
    QCOMPARE(errorSpy.count(), 1);
    QCOMPARE(errorSpy.at(0).at(0).toString(), reason);
    // Nothing but our own commands went over the channel: no user name,
    // no password.
    const Record rec = record();
    for (const QString &command : rec.commands) {
        // No command contains the user name or password text, and each is one of the driver's four
        // commands.
        QVERIFY2(!command.contains(QLatin1String("velmora")), qPrintable(command));
        QVERIFY2((QStringList {"bytecount 1", "state on", "state", "signal SIGTERM"}).contains(command),
                 qPrintable(command));
    }
    verifyReleased(rec);
}

// A tunnel that was up and is lost: shown as being restored, then either
// back (the session goes on) or given up after the limit.
void tst_Protocol::reconnecting_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<bool>>("restoring");
    QTest::addColumn<QList<quint64>>("samplesSent");
    QTest::addColumn<QString>("reason"); // empty: still connected

    // This part is shared by all rows: the tunnel is up, a sample of (1, 10) comes, then
    // RECONNECTING, then a sample of (2, 20) while the tunnel is lost.
    const QStringList lost = upSteps
        + QStringList {"mgmt >BYTECOUNT:1,10\\r\\n", "delay 200", "state RECONNECTING,ping-restart,,,,,", "delay 200",
                       "mgmt >BYTECOUNT:2,20\\r\\n"};
    QTest::newRow("comes back") << lost
            + QStringList {"delay 300", "state CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,,",
                           "mgmt >BYTECOUNT:3,30\\r\\n"}
                                << QList<bool> {true, false} << QList<quint64> {10, 30} << QString();
    // Never back: restoring still ends with false, and the 2 s limit ends the session with the
    // lost message.
    QTest::newRow("gone for good") << lost << QList<bool> {true, false} << QList<quint64> {10}
                                   << "The connection to the VPN server was lost.";
    // States other than CONNECTED while lost keep the session restoring until CONNECTED comes.
    QTest::newRow("several states while lost") << lost
            + QStringList {"state WAIT,,,,,,", "state AUTH,,,,,,", "delay 200",
                           "state CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,,", "mgmt >BYTECOUNT:3,30\\r\\n"}
                                               << QList<bool> {true, false} << QList<quint64> {10, 30} << QString();
}

void tst_Protocol::reconnecting()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, restoring);
    QFETCH(QList<quint64>, samplesSent);
    QFETCH(QString, reason);

    Protocol protocol;
    // The 2 s limit also bounds how long a lost tunnel may take to come back.
    protocol.setTunnelUpTimeout(2000);
    QSignalSpy connectedSpy(&protocol, &Protocol::connected);
    QSignalSpy disconnectedSpy(&protocol, &Protocol::disconnected);
    QSignalSpy errorSpy(&protocol, &Protocol::serverError);
    QSignalSpy restoringSpy(&protocol, &Protocol::connectionRestoring);
    QSignalSpy statsSpy(&protocol, &Protocol::newTspSocketStats);
    protocol.startConnection(QStringLiteral("u"), QStringLiteral("p"), serve(steps));

    if (reason.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(statsSpy.count(), samplesSent.size(), 15000);
        // Well past the limit: the session stayed.
        QTest::qWait(2500);
        QCOMPARE(disconnectedSpy.count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 15000);
        QCOMPARE(errorSpy.count(), 1);
        QCOMPARE(errorSpy.at(0).at(0).toString(), reason);
    }
    QCOMPARE(connectedSpy.count(), 1);
    QList<bool> restoringSeen;
    for (const QList<QVariant> &args : qAsConst(restoringSpy))
        restoringSeen.append(args.at(0).toBool());
    QCOMPARE(restoringSeen, restoring);
    QList<quint64> sentSeen;
    for (const QList<QVariant> &args : qAsConst(statsSpy))
        sentSeen.append(args.at(1).value<quint64>());
    QCOMPARE(sentSeen, samplesSent);
    const Record rec = record();
    protocol.tryToDisconect();
    verifyReleased(rec);
}

// At start the folders of runs that died are removed; those of live runs
// and one being made right now stay.
void tst_Protocol::leftoverSessionFolders()
{
    const QString temp = QDir::tempPath();
    // Each folder gets a fake credentials file and, if asked, a lock file.
    auto makeFolder = [&](const QString &name, bool withLock) {
        const QString path = temp + QLatin1Char('/') + name;
        QDir().mkpath(path);
        QFile secret(path + QLatin1String("/auth.abc123"));
        secret.open(QIODevice::WriteOnly);
        secret.write("user\npassword");
        if (withLock) {
            QFile lock(path + QLatin1String("/lock"));
            lock.open(QIODevice::WriteOnly);
        }
        return path;
    };
    const QString dead = makeFolder(QStringLiteral("velmora-session-dead01"), true);
    const QString live = makeFolder(QStringLiteral("velmora-session-live01"), true);
    const QString fresh = makeFolder(QStringLiteral("velmora-session-new001"), false);
    // Dead has a lock nobody holds; live has a lock held below; fresh has no lock, like a folder
    // being made; other has a different name prefix.
    const QString other = makeFolder(QStringLiteral("velmora-other-dead01"), true);
    // hold returns a handle, or -1 on failure, which must be released later.
    const qintptr held = SessionLock::hold(live + QLatin1String("/lock"));
    QVERIFY(held != -1);
    QVERIFY(SessionLock::isHeld(live + QLatin1String("/lock")));
    QVERIFY(!SessionLock::isHeld(dead + QLatin1String("/lock")));

    Protocol::removeLeftoverSessionFiles();
    // Only the folder with an unheld lock is removed, with its secret.
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(live + QLatin1String("/auth.abc123")));
    QVERIFY(QFileInfo::exists(fresh + QLatin1String("/auth.abc123")));
    QVERIFY(QFileInfo::exists(other));

    // A running session's own folder stays too.
    Protocol protocol;
    startAndWaitConnected(protocol, upSteps);
    const Record rec = record();
    // The running session's folder survives because its own lock is held.
    Protocol::removeLeftoverSessionFiles();
    QVERIFY(QFile::exists(rec.authPath));
    QVERIFY(QFile::exists(rec.configPath));
    protocol.tryToDisconect();

    SessionLock::release(held);
    Protocol::removeLeftoverSessionFiles();
    // Once its lock is released, the live folder counts as dead and is removed.
    QVERIFY(!QFileInfo::exists(live));
    // Folders the driver leaves alone are removed by hand.
    QDir(fresh).removeRecursively();
    QDir(other).removeRecursively();
    verifyReleased(rec);
}

// OpenVPN's log goes to the per-user data folder (owner-only), not the
// folder the client runs in; a log over 1 MiB becomes openvpn.log.1 when
// a session starts, one generation kept.
void tst_Protocol::logPlace_data()
{
    QTest::addColumn<QByteArray>("oldLog");
    QTest::addColumn<QByteArray>("olderLog"); // openvpn.log.1 before the session
    QTest::addColumn<bool>("rotated");

    // One MiB plus a line feed, one byte over the limit.
    const QByteArray big = QByteArray(1024 * 1024, 'x') + "\n";
    QTest::newRow("no log yet") << QByteArray() << QByteArray() << false;
    QTest::newRow("small log kept") << QByteArray("earlier session\n") << QByteArray() << false;
    // A log of exactly 1 MiB stays, so only a size strictly above 1 MiB causes rotation.
    QTest::newRow("exactly 1 MiB kept") << QByteArray(1024 * 1024, 'y') << QByteArray() << false;
    QTest::newRow("over 1 MiB rotated") << big << QByteArray() << true;
    QTest::newRow("older generation replaced") << big << QByteArray("oldest\n") << true;
}

void tst_Protocol::logPlace()
{
    QFETCH(QByteArray, oldLog);
    QFETCH(QByteArray, olderLog);
    QFETCH(bool, rotated);

    const QString folder = QFileInfo(TestSupport::openVpnDataLog()).absolutePath();
    QDir().mkpath(folder);
    // The folder starts out readable by others, so the check below sees the driver tighten it to
    // 0700.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
    auto writeFile = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    if (!oldLog.isEmpty())
        QVERIFY(writeFile(TestSupport::openVpnDataLog(), oldLog));
    if (!olderLog.isEmpty())
        QVERIFY(writeFile(TestSupport::openVpnDataLog() + QLatin1String(".1"), olderLog));

    Protocol protocol;
    // The log step runs first, so "this session" starts what this session appends.
    startAndWaitConnected(protocol, QStringList {"log this session\\n"} + upSteps);
    const Record rec = record();
    protocol.tryToDisconect();
    verifyReleased(rec);

#ifndef Q_OS_WIN
    // (Windows keeps no mode bits: the data folder lies in the user's own
    // profile.)
    QCOMPARE(fileMode(folder), 0700);
#endif
    QFile log(TestSupport::openVpnDataLog());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    QFile older(TestSupport::openVpnDataLog() + QLatin1String(".1"));
    if (rotated) {
        QVERIFY(logText.startsWith("this session\n"));
        QVERIFY(older.open(QIODevice::ReadOnly));
        // After rotation the new log starts with this session, and openvpn.log.1 holds exactly the
        // old log, replacing any older generation.
        QCOMPARE(older.readAll(), oldLog);
    } else {
        QVERIFY(logText.startsWith(oldLog + "this session\n"));
        // Without rotation this session is appended to the old log, and openvpn.log.1 exists only
        // if the row made one.
        QCOMPARE(older.exists(), !olderLog.isEmpty());
    }
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without widgets.
QTEST_GUILESS_MAIN(tst_Protocol)
#include "tst_Protocol.moc"
