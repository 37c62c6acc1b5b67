// Time from pressing "Sign in" to the server table filled, against the
// development service (in this process) with N servers on loopback
// addresses. The service listens on the demo client's fixed port, so run it
// in a network namespace of its own:
//   sh tests/support/in-netns.sh build/bench/signin_table --servers 1000
// With --exit-during-round it runs the client as a child process, closes
// its main window while the latency round is under way and prints how long
// the process took to end. Prints figures only.
#include "AppCore.h"
#include "ClientDriver.h"
#include "DevService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Whether one of this process's children is a ping program.
bool pingRunning()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().simplified().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
            if (!pid.isEmpty() && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "ping")
                return true;
        }
    }
    return false;
}

// Closes the main window with its title-bar button: with the tray option
// off, as after a fresh sign-in, that ends the application.
bool closeMainWindow()
{
    QWidget *main = ClientDriver::visibleWindow("MainDialogWindow");
    if (!main)
        return false;
    // The window hides itself and asks the controller to quit, so the close
    // event is not accepted; that is not a failure.
    main->close();
    return true;
}

// Signs in, waits until the round has started its probes and closes the
// main window; says "exit" on standard output just before.
int exitDuringRound()
{
    using namespace ClientDriver;
    QWidget *login = waitForWindow("LoginDialogWindow", 60000);
    if (!login)
        return 1;
    signIn(login, QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), false);
    if (!QTest::qWaitFor(pingRunning, 600000))
        return 1;
    QTest::qWait(300);
    std::printf("exit\n");
    std::fflush(stdout);
    // Figures are in; a client that does not end after Exit must not hold
    // up a series of runs.
    QTimer::singleShot(60000, [] {
        std::fprintf(stderr, "signin_table: Exit did not end the client within a minute\n");
        std::_Exit(3);
    });
    return closeMainWindow() ? 0 : 1;
}

// Runs this program again as the client that exits during the round and
// times the end of that process from the moment it chose Exit.
int timeExitDuringRound(const char *self, int servers)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self),
                {QStringLiteral("--servers"), QString::number(servers), QStringLiteral("--exit-child")});
    if (!child.waitForStarted())
        return 1;
    QElapsedTimer timer;
    bool exitChosen = false;
    while (!exitChosen && child.waitForReadyRead(600000)) {
        while (child.canReadLine()) {
            if (child.readLine().trimmed() == "exit") {
                timer.start();
                exitChosen = true;
            }
        }
    }
    if (!exitChosen) {
        std::fprintf(stderr, "signin_table: the client never closed its window\n");
        return 1;
    }
    child.waitForFinished(600000);
    std::printf("servers %d: main window closed during the latency round, process ended after %lld ms (exit code %d)\n",
                servers, static_cast<long long>(timer.elapsed()), child.exitCode());
    return 0;
}

int run(int servers)
{
    using namespace ClientDriver;
    QWidget *login = waitForWindow("LoginDialogWindow", 60000);
    if (!login) {
        std::fprintf(stderr, "signin_table: the login window did not appear\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    signIn(login, QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"), false);

    qint64 mainShownMs = -1;
    const bool filled = QTest::qWaitFor(
        [&] {
            QWidget *main = visibleWindow("MainDialogWindow");
            if (main && mainShownMs < 0)
                mainShownMs = timer.elapsed();
            QTableWidget *table = main ? serverTable(main) : nullptr;
            return table && table->rowCount() == servers && page(main, "stackedWidgetMainWindow") == 2;
        },
        600000);
    const qint64 tableMs = timer.elapsed();
    if (!filled) {
        std::fprintf(stderr, "signin_table: the table did not fill\n");
        return 1;
    }
    std::printf("servers %d: main window after %lld ms, table filled after %lld ms\n", servers,
                static_cast<long long>(mainShownMs), static_cast<long long>(tableMs));
    std::fflush(stdout);
    // Figures are in; a client that does not end must not hold up a series
    // of runs.
    QTimer::singleShot(60000, [] {
        std::fprintf(stderr, "signin_table: closing did not end the client within a minute\n");
        std::_Exit(3);
    });
    return closeMainWindow() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    int servers = 100;
    bool exitMode = false;
    bool exitChild = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--servers") == 0 && i + 1 < argc)
            servers = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--exit-during-round") == 0)
            exitMode = true;
        else if (qstrcmp(argv[i], "--exit-child") == 0)
            exitChild = true;
        else
            servers = 0;
    }
    if (servers < 1) {
        std::fprintf(stderr, "usage: signin_table [--servers N] [--exit-during-round]\n");
        return 2;
    }
    if (exitMode)
        return timeExitDuringRound(argv[0], servers);

    DevService::Options options = DevService::defaultOptions();
    options.serverCount = servers;
    DevService service(options);
    if (!service.loadError().isEmpty() || !service.start({QStringLiteral("127.0.0.1")}, 18443)) {
        std::fprintf(stderr, "signin_table: the development service did not start: %s%s\n",
                     qPrintable(service.loadError()), qPrintable(service.lastError()));
        return 1;
    }

    int result = 1;
    {
        AppCore app(argc, argv);
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QTimer::singleShot(0, &app, [&] {
            result = exitChild ? exitDuringRound() : run(servers);
            if (result != 0)
                QCoreApplication::exit(result);
        });
        const int exitCode = app.exec();
        if (result == 0)
            result = exitCode;
    }
    service.stop();
    return result;
}
