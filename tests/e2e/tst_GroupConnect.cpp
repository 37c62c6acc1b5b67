// The whole client run by an unprivileged account, against the private
// OpenVPN copy that only one group may run (as the Linux package installs
// it): a member connects and OpenVPN ends with the client; anyone else is
// told why not, and no OpenVPN starts; a member's client killed while
// connected takes its OpenVPN down with it, although the parent-death
// signal does not survive the copy's file capability. as-vpn-user.sh
// prepares the account, the copy and the development service:
// tst_GroupConnect member|outsider|killed.
#include "AppCore.h"
#include "ClientDriver.h"
#include "ModalBoxCloser.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>
#include <unistd.h>

using namespace ClientDriver;

namespace {

const char demoUser[] = "demo@velmora.test";
const char demoPassword[] = "velmora-demo";

struct Child
{
    int pid;
    QByteArray status; // /proc/<pid>/status
};

// openvpn processes started by this test process.
QList<Child> openVpnChildren()
{
    QList<Child> children;
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = status.readAll();
        if (text.contains("Name:\topenvpn\n") && text.contains("\nPPid:\t" + self + "\n"))
            children.append({pid.toInt(), text});
    }
    return children;
}

QByteArray statusField(const QByteArray &status, const QByteArray &name)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

int runUntilQuit(int timeoutMs)
{
    bool timedOut = false;
    QTimer::singleShot(timeoutMs, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(99);
    });
    const int rc = QCoreApplication::exec();
    return timedOut ? -1 : rc;
}

bool processEnded(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return !status.open(QIODevice::ReadOnly) || statusField(status.readAll(), "State").startsWith('Z');
}

// The part of OpenVPN's log written since its management connection.
QByteArray lastSessionLog()
{
    QDirIterator it(qEnvironmentVariable("XDG_DATA_HOME"), {QStringLiteral("openvpn.log")}, QDir::Files,
                    QDirIterator::Subdirectories);
    if (!it.hasNext())
        return {};
    QFile log(it.next());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = log.readAll();
    const int from = text.lastIndexOf("MANAGEMENT: Connected to management server");
    return from < 0 ? QByteArray() : text.mid(from);
}

} // namespace

class tst_GroupConnect : public QObject
{
    Q_OBJECT

    QWidget *main = nullptr;

    bool signInAndLoadServers()
    {
        QWidget *login = waitForWindow("LoginDialogWindow", 30000);
        if (!login)
            return false;
        signIn(login, QLatin1String(demoUser), QLatin1String(demoPassword), false);
        main = waitForWindow("MainDialogWindow");
        return main && waitForPage(main, "stackedWidgetMainWindow", 2, 30000);
    }

private slots:
    void initTestCase()
    {
        // The point of the test: nothing here runs as root.
        QVERIFY(::getuid() != 0);
        QVERIFY(::geteuid() != 0);
        QFile status(QStringLiteral("/proc/self/status"));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray text = status.readAll();
        QCOMPARE(statusField(text, "CapEff").toULongLong(nullptr, 16), 0ull);
        QCOMPARE(statusField(text, "CapAmb").toULongLong(nullptr, 16), 0ull);
    }

    void member()
    {
        QVERIFY(signInAndLoadServers());
        QVERIFY(click(main, "pushButtonConnect"));
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 2, 45000));

        // OpenVPN runs as this account, with only the capability its copy holds.
        const QList<Child> children = openVpnChildren();
        QCOMPARE(children.size(), 1);
        const QByteArray uids = statusField(children.first().status, "Uid");
        QCOMPARE(uids.split('\t').first().toUInt(), ::getuid());
        const quint64 effective = statusField(children.first().status, "CapEff").toULongLong(nullptr, 16);
        QCOMPARE(effective, quint64(1) << 12); // cap_net_admin, nothing else

        QProcess traffic;
        startTunnelTraffic(traffic, 3);
        QVERIFY(traffic.waitForFinished(10000));
        QCOMPARE(traffic.exitCode(), 0); // the tunnel answered

        QVERIFY(click(main, "pushButtonDisconect"));
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 0));
        QTRY_VERIFY(openVpnChildren().isEmpty());

        // Connected again: closing the window (no tray icon) ends the client, and OpenVPN with it.
        QVERIFY(click(main, "pushButtonConnect"));
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 2, 45000));
        QCOMPARE(openVpnChildren().size(), 1);
        ModalBoxCloser closer;
        closer.answerWith(QStringLiteral("Disconnect and quit"));
        QTimer::singleShot(0, main, [this] { main->close(); });
        QCOMPARE(runUntilQuit(20000), 0);
        QCOMPARE(closer.boxes().size(), 1);
        QVERIFY(openVpnChildren().isEmpty());
    }

    // The client side of killed(): connects, says OpenVPN's pid and waits
    // to be killed.
    void hold()
    {
        QVERIFY(signInAndLoadServers());
        QVERIFY(click(main, "pushButtonConnect"));
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 2, 45000));
        const QList<Child> children = openVpnChildren();
        QCOMPARE(children.size(), 1);
        std::printf("openvpn=%d\n", children.first().pid);
        std::fflush(stdout);
        runUntilQuit(120000);
        QFAIL("the client was not killed");
    }

    void outsider()
    {
        QVERIFY(signInAndLoadServers());
        ModalBoxCloser closer;
        QVERIFY(click(main, "pushButtonConnect"));
        QVERIFY(closer.waitForBoxes(1));
        const ModalBoxCloser::Box box = closer.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Connection error"));
        const QString group = qEnvironmentVariable("VELMORA_TEST_VPN_GROUP");
        QVERIFY(!group.isEmpty());
        QVERIFY2(box.text.startsWith(QStringLiteral("Only members of the group \"%1\" may connect").arg(group)),
                 qPrintable(box.text));
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 0));
        QTest::qWait(1000);
        QVERIFY(openVpnChildren().isEmpty());
        QCOMPARE(closer.boxes().size(), 1);
    }
};

// A member's client is killed while connected. Its OpenVPN copy holds a
// file capability, so the kernel dropped the parent-death signal when it
// started: only the closed management connection can end it. This process
// adopts the orphan (child subreaper), so it is reaped here.
class tst_GroupKilled : public QObject
{
    Q_OBJECT

private slots:
    void killed()
    {
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("hold")});
        // Its test log goes to the same output, around the line we want.
        const QRegularExpression pidLine(QStringLiteral("^openvpn=(\\d+)$"), QRegularExpression::MultilineOption);
        QString said;
        QRegularExpressionMatch match;
        QTRY_VERIFY_WITH_TIMEOUT(
            (match = pidLine.match(said += QString::fromLocal8Bit(client.readAllStandardOutput()))).hasMatch()
                || client.state() == QProcess::NotRunning,
            90000);
        QVERIFY2(match.hasMatch(), qPrintable(said));
        const pid_t openVpn = pid_t(match.captured(1).toInt());
        QVERIFY(openVpn > 0);
        QFile status(QStringLiteral("/proc/%1/status").arg(openVpn));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray text = status.readAll();
        QCOMPARE(statusField(text, "CapEff").toULongLong(nullptr, 16), quint64(1) << 12); // the package's copy

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(::kill(pid_t(client.processId()), SIGKILL), 0);
        QVERIFY(client.waitForFinished(10000));
        QCOMPARE(client.exitStatus(), QProcess::CrashExit);

        // It must end by itself. As our child now it cannot linger as a
        // zombie of someone else; a zombie not yet reaped counts as ended.
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(openVpn), 20000);
        // A figure, not a limit.
        qInfo("OpenVPN ended %lld ms after its client was killed", clock.elapsed());

        const QByteArray ending = lastSessionLog();
        qInfo().noquote() << "OpenVPN's log from the management connection on:\n" << ending;
        // Ended in order on the closed connection (tun closed, address
        // removed), not on a signal from outside.
        QVERIFY2(ending.contains("MANAGEMENT: Client disconnected"), ending.constData());
        QVERIFY2(ending.contains("Closing TUN/TAP interface"), ending.constData());
        QVERIFY2(ending.contains("SIGTERM[soft,management-exit] received, process exiting"), ending.constData());
        QVERIFY2(!ending.contains("SIGTERM[hard,"), ending.constData());
    }
};

int main(int argc, char *argv[])
{
    const QByteArray scenario = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (scenario == "killed") {
        QCoreApplication app(argc, argv);
        tst_GroupKilled test;
        return QTest::qExec(&test, argc, argv);
    }
    if (scenario != "member" && scenario != "outsider" && scenario != "hold") {
        std::fprintf(stderr, "usage: %s member|outsider|killed\n", argv[0]);
        return 2;
    }
    AppCore app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    tst_GroupConnect test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GroupConnect.moc"
