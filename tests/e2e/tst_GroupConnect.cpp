// The whole client run by an unprivileged account, against the private
// OpenVPN copy that only one group may run (as the Linux package installs
// it): a member connects and OpenVPN ends with the client; anyone else is
// told why not, and no OpenVPN starts. as-vpn-user.sh prepares the account,
// the copy and the development service: tst_GroupConnect member|outsider.
#include "AppCore.h"
#include "ClientDriver.h"
#include "ModalBoxCloser.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>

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
        QTimer::singleShot(0, main, [this] { main->close(); });
        QCOMPARE(runUntilQuit(20000), 0);
        QVERIFY(openVpnChildren().isEmpty());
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

int main(int argc, char *argv[])
{
    const QByteArray scenario = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (scenario != "member" && scenario != "outsider") {
        std::fprintf(stderr, "usage: %s member|outsider\n", argv[0]);
        return 2;
    }
    AppCore app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    tst_GroupConnect test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GroupConnect.moc"
