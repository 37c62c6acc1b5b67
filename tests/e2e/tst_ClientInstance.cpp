// The running client and a later start of it by the same user. This process
// is the running client (AppCore of the development build holding the
// instance guard, with the development service on the namespace's own
// loopback); the later start is the real velmora-demo program.
#include "AppCore.h"
#include "ClientDriver.h"
#include "ClientFront.h"
#include "DevService.h"
#include "RunGuard.h"

#include <QProcess>
#include <QTest>

#include <cstdio>

using namespace ClientDriver;

namespace {
const char demoUser[] = "demo@velmora.test";
const char demoPassword[] = "velmora-demo";
} // namespace

class tst_ClientInstance : public QObject
{
    Q_OBJECT

private:
    // Starts the client program again and waits for it to end.
    bool startAgain(int &exitCode)
    {
        QProcess later;
        later.setProgram(QStringLiteral(VELMORA_CLIENT_PATH));
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        later.start();
        if (!later.waitForFinished(10000))
            return false;
        exitCode = later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
        return true;
    }

private slots:
    void laterStartBringsTheClientBackFromTheTray()
    {
        QWidget *login = waitForWindow("LoginDialogWindow");
        QVERIFY(login);
        signIn(login, QLatin1String(demoUser), QLatin1String(demoPassword), false);
        QWidget *main = waitForWindow("MainDialogWindow");
        QVERIFY(main);

        // With the tray option on, closing the window leaves the client in the tray.
        QVERIFY(click(main, "pushButtonEnableTrayIcon"));
        main->close();
        QTRY_VERIFY(!main->isVisible());
        QVERIFY(!visibleWindow("LoginDialogWindow"));

        int exitCode = -1;
        QVERIFY2(startAgain(exitCode), "the later start did not end");
        QCOMPARE(exitCode, 0);
        QTRY_VERIFY(main->isVisible());
        QVERIFY(!(main->windowState() & Qt::WindowMinimized));
        QVERIFY(!visibleWindow("LoginDialogWindow"));
    }

    void laterStartRaisesWhatTheClientShows()
    {
        QWidget *main = visibleWindow("MainDialogWindow");
        QVERIFY(main);
        main->showMinimized();
        int exitCode = -1;
        QVERIFY2(startAgain(exitCode), "the later start did not end");
        QCOMPARE(exitCode, 0);
        QTRY_VERIFY(!(main->windowState() & Qt::WindowMinimized));
        QVERIFY(main->isVisible());
    }
};

int main(int argc, char *argv[])
{
    DevService devService(DevService::defaultOptions());
    if (!devService.loadError().isEmpty()) {
        std::fprintf(stderr, "development service: %s\n", qPrintable(devService.loadError()));
        return 1;
    }
    // The development build talks to https://localhost:18443; the test runs
    // in a network namespace of its own, so the port is free.
    if (!devService.start({QStringLiteral("127.0.0.1"), QStringLiteral("::1")}, 18443)) {
        std::fprintf(stderr, "development service: %s\n", qPrintable(devService.lastError()));
        return 1;
    }

    RunGuard guard(QStringLiteral("velmora"));
    if (!guard.tryToRun()) {
        std::fprintf(stderr, "another client of this user holds the instance guard\n");
        return 1;
    }
    AppCore app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    guard.listenForAnotherStart([&app] { bringClientToFront(app); });
    tst_ClientInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ClientInstance.moc"
