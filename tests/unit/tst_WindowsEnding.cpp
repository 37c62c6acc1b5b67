// How the client ends on Windows when asked from outside: the WM_CLOSE that
// QProcess::terminate() posts, the end of the session and a hard kill. Each
// time the next start must run, and the polite ways must take the road of
// Exit. The client is the development build, which only ever talks to
// loopback.
#include <QProcess>
#include <QTest>

#include <memory>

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

class tst_WindowsEnding : public QObject
{
    Q_OBJECT

private:
    // With a platform of its own the client's log is kept, to show which
    // road it took.
    std::unique_ptr<QProcess> startClient(const QString &platform = QString())
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(VELMORA_CLIENT_PATH));
        if (!platform.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
            process->setProcessEnvironment(environment);
        }
        process->setProcessChannelMode(QProcess::SeparateChannels);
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
        process.kill();
        process.waitForFinished(5000);
    }

private slots:
    void terminateQuitsLikeExit()
    {
        auto first = startClient();
        QVERIFY(staysRunning(*first));
        first->terminate();
        QVERIFY2(first->waitForFinished(5000), "the client did not end on WM_CLOSE");
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        QVERIFY(first->readAllStandardError().contains("Exit requested"));

        auto next = startClient();
        QVERIFY(staysRunning(*next));
        stop(*next);
    }

    // The session's end reaches programs through their windows, so this
    // client has real ones (an X display under Wine).
    void sessionEndQuitsLikeExit()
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

    // A later start asks the running client, over this user's own pipe, to
    // come to the front, and ends at once.
    void secondStartShowsTheFirst()
    {
        auto first = startClient();
        QVERIFY(staysRunning(*first));
        auto second = startClient();
        QVERIFY2(second->waitForFinished(10000), "the second start did not end");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += first->readAllStandardError()).contains("Another start: brought to the front"),
                                 15000);
        QCOMPARE(first->state(), QProcess::Running);
        // Asked again, it answers again: the pipe listens after each call.
        auto third = startClient();
        QVERIFY(third->waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += first->readAllStandardError()).count("Another start: brought to the front") == 2, 15000);
        stop(*first);
    }

    void nextStartRunsAfterKill()
    {
        auto first = startClient();
        QVERIFY(staysRunning(*first));
        // TerminateProcess: no chance to clean up.
        first->kill();
        QVERIFY(first->waitForFinished(5000));
        QCOMPARE(first->exitStatus(), QProcess::CrashExit);

        auto next = startClient();
        QVERIFY2(staysRunning(*next), "what a killed instance left blocked the next start");
        stop(*next);
    }
};

QTEST_GUILESS_MAIN(tst_WindowsEnding)
#include "tst_WindowsEnding.moc"
