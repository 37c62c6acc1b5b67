#include "RunGuard.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>

namespace {

// What Windows does at log-off: asks every top-level window of the program
// whether the session may end.
struct SessionEndRequest
{
    DWORD processId;
    int windows = 0;
};

BOOL CALLBACK askWindow(HWND window, LPARAM data)
{
    auto *request = reinterpret_cast<SessionEndRequest *>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == request->processId) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer);
        ++request->windows;
    }
    return TRUE;
}

BOOL CALLBACK countWindow(HWND window, LPARAM data)
{
    auto *request = reinterpret_cast<SessionEndRequest *>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == request->processId && IsWindowVisible(window))
        ++request->windows;
    return TRUE;
}

int countWindows(DWORD processId)
{
    SessionEndRequest count {processId};
    EnumWindows(countWindow, reinterpret_cast<LPARAM>(&count));
    return count.windows;
}

} // namespace
#endif

// Starts the real client binary to check the one-instance rule across
// processes. The client is the development build, which only ever talks to
// loopback.
class tst_RunGuard : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QProcess> startClient(const QString &platform = QString())
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(VELMORA_CLIENT_PATH));
        if (!platform.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
            process->setProcessEnvironment(environment);
        }
        // With a platform of its own the log is kept, to show which road the
        // client took.
        process->setProcessChannelMode(platform.isEmpty() ? QProcess::ForwardedErrorChannel
                                                          : QProcess::SeparateChannels);
        process->start();
        process->waitForStarted();
        return process;
    }

    // A client that holds the instance stays up; wait long enough that a
    // refused one would have exited.
    bool staysRunning(QProcess &process, int ms = 1500)
    {
        return !process.waitForFinished(ms) && process.state() == QProcess::Running;
    }

    void stop(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private slots:
    void hashedKeyIsLowerHexSha1()
    {
        const QString a = RunGuard::hashedKey(QStringLiteral("velmora"), QStringLiteral("_suffixLock"));
        const QString b = RunGuard::hashedKey(QStringLiteral("velmora"), QStringLiteral("_suffixMemory"));
        const QRegularExpression hex(QStringLiteral("^[0-9a-f]{40}$"));
        QVERIFY(hex.match(a).hasMatch());
        QVERIFY(hex.match(b).hasMatch());
        QVERIFY(a != b);
        // SHA-1 of "abc" with an empty suffix: the key and suffix are simply joined.
        QCOMPARE(RunGuard::hashedKey(QStringLiteral("ab"), QStringLiteral("c")),
                 QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    }

    void inProcessGuard()
    {
        const QString key = QStringLiteral("velmora-test-%1").arg(QCoreApplication::applicationPid());
        RunGuard first(key);
        QVERIFY(!first.anotherInstanceRunning());
        QVERIFY(first.tryToRun());
        // The holder itself is not "another" instance.
        QVERIFY(!first.anotherInstanceRunning());
        {
            RunGuard second(key);
            QVERIFY(second.anotherInstanceRunning());
            QVERIFY(!second.tryToRun());
        }
        first.release();
        RunGuard third(key);
        QVERIFY(third.tryToRun());
    }

    void secondStartExitsAtOnce()
    {
        auto first = startClient();
        QVERIFY(staysRunning(*first));

        auto second = startClient();
        QVERIFY2(second->waitForFinished(5000), "second instance did not exit");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);

        stop(*first);
    }

    void nextStartRunsAfterNormalQuit()
    {
        auto first = startClient();
        QVERIFY(staysRunning(*first));
        // SIGTERM (a posted WM_CLOSE on Windows) asks the client to quit
        // through its normal path.
        first->terminate();
        QVERIFY(first->waitForFinished(5000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);

        auto next = startClient();
        QVERIFY(staysRunning(*next));
        stop(*next);
    }

#ifdef Q_OS_WIN
    // The session's end reaches programs through their windows, so this
    // client has real ones (an X display under Wine).
    void sessionEndQuitsNormally()
    {
        auto first = startClient(QStringLiteral("windows"));
        QVERIFY(staysRunning(*first));
        SessionEndRequest request {DWORD(first->processId())};
        // Its first window may take a moment to appear on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(countWindows(request.processId) > 0, 30000);
        EnumWindows(askWindow, reinterpret_cast<LPARAM>(&request));
        QVERIFY(request.windows > 0);
        QVERIFY2(first->waitForFinished(5000), "the client did not end with the session");
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        // The road of Exit, which releases the tunnel, not just the windows
        // closing.
        QVERIFY(first->readAllStandardError().contains("Exit requested"));

        auto next = startClient();
        QVERIFY(staysRunning(*next));
        stop(*next);
    }
#endif

    void nextStartRunsAfterSigkill()
    {
        auto first = startClient();
        QVERIFY(staysRunning(*first));
        // SIGKILL on Unix, TerminateProcess on Windows: no chance to clean up.
        first->kill();
        QVERIFY(first->waitForFinished(5000));
        QCOMPARE(first->exitStatus(), QProcess::CrashExit);

        auto next = startClient();
        QVERIFY2(staysRunning(*next), "the segment of a killed instance blocked the next start");
        stop(*next);
    }

    void simultaneousStartsLeaveOne()
    {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < 10; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProgram(QStringLiteral(VELMORA_CLIENT_PATH));
            processes.push_back(std::move(process));
        }
        for (auto &process : processes)
            process->start();
        for (auto &process : processes)
            QVERIFY(process->waitForStarted());

        QTest::qWait(3000);
        int running = 0;
        for (auto &process : processes) {
            if (process->state() == QProcess::Running) {
                ++running;
            } else {
                QCOMPARE(process->exitStatus(), QProcess::NormalExit);
                QCOMPARE(process->exitCode(), 0);
            }
        }
        QCOMPARE(running, 1);
        for (auto &process : processes)
            stop(*process);
    }
};

QTEST_GUILESS_MAIN(tst_RunGuard)
#include "tst_RunGuard.moc"
