#include "RunGuard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One account on this machine as the instance tests use it: a numeric id
// and folders of its own, so its client finds a private runtime folder.
struct Account
{
    uid_t uid = 0;
    QString runtimeDir;
    QString homeDir;
};

// A started program whose standard output is read line by line.
class Started
{
public:
    explicit Started(std::unique_ptr<QProcess> p)
        : process(std::move(p))
    {
    }
    ~Started()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // Waits for a line that contains text; false if none came in time.
    bool waitForLine(const QString &text, int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (process->canReadLine()) {
                const QString line = QString::fromUtf8(process->readLine()).trimmed();
                seen << line;
                if (line.contains(text))
                    return true;
            }
            if (timer.elapsed() > ms || process->state() == QProcess::NotRunning) {
                const QByteArray rest = process->readAll();
                for (const QByteArray &line : rest.split('\n')) {
                    if (!line.trimmed().isEmpty())
                        seen << QString::fromUtf8(line).trimmed();
                }
                return seen.filter(text).size() > 0;
            }
            process->waitForReadyRead(100);
        }
    }
    QStringList lines()
    {
        while (process->canReadLine())
            seen << QString::fromUtf8(process->readLine()).trimmed();
        return seen;
    }
    std::unique_ptr<QProcess> process;
    QStringList seen;
};

} // namespace

// Starts the real client binary to check the one-instance rule across
// processes. The client is the development build, which only ever talks to
// loopback.
class tst_RunGuard : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QProcess> startClient()
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(VELMORA_CLIENT_PATH));
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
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

    // Starts program as account (through setpriv for another user), with
    // the account's own folders.
    std::unique_ptr<Started> startAs(const Account &account, const QString &program,
                                     QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel,
                                     const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), account.runtimeDir);
        env.insert(QStringLiteral("HOME"), account.homeDir);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), account.homeDir + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), account.homeDir + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Every account shares one temporary folder, as they share /tmp,
        // but this one is the test's own and goes away with it.
        if (!sharedTmpDir.isEmpty())
            env.insert(QStringLiteral("TMPDIR"), sharedTmpDir);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.core.info=true"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(channels);
        if (account.uid == ::geteuid()) {
            process->setProgram(program);
            process->setArguments(arguments);
        } else {
            const QString id = QString::number(account.uid);
            process->setProgram(setprivPath);
            const QStringList setprivArguments
                = {QStringLiteral("--reuid"),        id,     QStringLiteral("--regid"), id,
                   QStringLiteral("--clear-groups"), program};
            process->setArguments(setprivArguments + arguments);
        }
        process->start();
        process->waitForStarted();
        return std::make_unique<Started>(std::move(process));
    }

    // A private runtime folder and a home for uid under the test's folder.
    bool makeAccount(uid_t uid, Account &account)
    {
        account.uid = uid;
        account.runtimeDir = accountsDir->filePath(QStringLiteral("run-%1").arg(uid));
        account.homeDir = accountsDir->filePath(QStringLiteral("home-%1").arg(uid));
        for (const QString &dir : {account.runtimeDir, account.homeDir}) {
            const QByteArray path = QFile::encodeName(dir);
            if (::mkdir(path.constData(), 0700) != 0 || ::chown(path.constData(), uid, uid) != 0)
                return false;
        }
        return true;
    }

    QString setprivPath;
    std::unique_ptr<QTemporaryDir> accountsDir;
    QString sharedTmpDir;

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
        // SIGTERM asks the client to quit through its normal path.
        first->terminate();
        QVERIFY(first->waitForFinished(5000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);

        auto next = startClient();
        QVERIFY(staysRunning(*next));
        stop(*next);
    }

    void nextStartRunsAfterSigkill()
    {
        auto first = startClient();
        QVERIFY(staysRunning(*first));
        ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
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

    // Two users each run their client; neither blocks the other, and a
    // second start of one user shows that user's window only.
    void eachUserHasAnInstanceOfTheirOwn()
    {
        if (::geteuid() != 0)
            QSKIP("starting programs as other users needs root");
        setprivPath = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setprivPath.isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
        accountsDir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/velmora-accounts-XXXXXX"));
        QVERIFY(accountsDir->isValid());
        // Other users may pass through, not look in.
        QVERIFY(::chmod(QFile::encodeName(accountsDir->path()).constData(), 0711) == 0);
        sharedTmpDir = accountsDir->filePath(QStringLiteral("tmp"));
        QVERIFY(::mkdir(QFile::encodeName(sharedTmpDir).constData(), 0700) == 0);
        QVERIFY(::chmod(QFile::encodeName(sharedTmpDir).constData(), 01777) == 0);

        Account alice;
        Account bob;
        QVERIFY(makeAccount(61001, alice));
        QVERIFY(makeAccount(61002, bob));
        const QString probe = QStringLiteral(VELMORA_PROBE_PATH);

        // Bob first takes every shared name a guard might use for Alice,
        // and holds the semaphores.
        auto squatter = startAs(bob, probe, QProcess::ForwardedErrorChannel,
                                {QStringLiteral("--squat-for"), QString::number(alice.uid)});
        QVERIFY2(squatter->waitForLine(QStringLiteral("squatting")), qPrintable(squatter->lines().join('|')));

        auto alice1 = startAs(alice, probe);
        QVERIFY2(alice1->waitForLine(QStringLiteral("running")), qPrintable(alice1->lines().join('|')));
        // Another account's running client does not keep this one from starting.
        auto bob1 = startAs(bob, probe);
        QVERIFY2(bob1->waitForLine(QStringLiteral("running")), qPrintable(bob1->lines().join('|')));

        // A second start of the same user ends at once and shows the first's window.
        auto alice2 = startAs(alice, probe);
        QVERIFY(alice2->process->waitForFinished(10000));
        QCOMPARE(alice2->process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(alice2->process->exitCode(), 0);
        QVERIFY2(alice2->waitForLine(QStringLiteral("refused, asked the running one")),
                 qPrintable(alice2->lines().join('|')));
        QVERIFY(alice1->waitForLine(QStringLiteral("shown")));
        QCOMPARE(alice1->process->state(), QProcess::Running);

        auto bob2 = startAs(bob, probe);
        QVERIFY(bob2->process->waitForFinished(10000));
        QCOMPARE(bob2->process->exitCode(), 0);
        QVERIFY(bob1->waitForLine(QStringLiteral("shown")));
        // Bob's second start went to Bob's client only.
        QCOMPARE(alice1->lines().filter(QStringLiteral("shown")).size(), 1);

        // An instance that was killed leaves nothing behind that blocks its user.
        ::kill(static_cast<pid_t>(alice1->process->processId()), SIGKILL);
        QVERIFY(alice1->process->waitForFinished(5000));
        auto alice3 = startAs(alice, probe);
        QVERIFY2(alice3->waitForLine(QStringLiteral("running")), qPrintable(alice3->lines().join('|')));

        // The guard's files are in the user's own runtime folder, which no
        // other account can enter.
        struct stat info = {};
        QVERIFY(::stat(QFile::encodeName(alice.runtimeDir).constData(), &info) == 0);
        QCOMPARE(info.st_uid, uid_t(61001));
        QCOMPARE(info.st_mode & 077, mode_t(0));
        QVERIFY(!QDir(alice.runtimeDir).entryList(QDir::Files | QDir::System).isEmpty());
    }

    // A copy of the client made setuid to another account ends at once:
    // it must never run with rights its user does not have. The same copy
    // without the bit runs, so the test can tell.
    void neverRunsSetuid()
    {
        if (::geteuid() != 0)
            QSKIP("making a setuid copy for another account needs root");
        QTemporaryDir dir(QStringLiteral("/tmp/velmora-setuid-XXXXXX"));
        QVERIFY(dir.isValid());
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString copy = dir.filePath(QStringLiteral("velmora-demo"));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_CLIENT_PATH), copy));
        const QByteArray path = QFile::encodeName(copy);
        const uid_t other = 61003;
        QVERIFY(::chown(path.constData(), other, other) == 0);
        Account self;
        self.uid = ::geteuid();
        self.runtimeDir = dir.filePath(QStringLiteral("run"));
        self.homeDir = dir.filePath(QStringLiteral("home"));
        // The guard's folders belong to the account the copy runs as, so
        // only the setuid check can end it.
        for (const QString &folder : {self.runtimeDir, self.homeDir}) {
            QVERIFY(::mkdir(QFile::encodeName(folder).constData(), 0700) == 0);
            QVERIFY(::chown(QFile::encodeName(folder).constData(), other, other) == 0);
        }
        sharedTmpDir.clear();

        QVERIFY(::chmod(path.constData(), 04755) == 0);
        struct stat info;
        QVERIFY(::stat(path.constData(), &info) == 0 && (info.st_mode & S_ISUID));
        {
            auto setuid = startAs(self, copy, QProcess::MergedChannels);
            QVERIFY2(setuid->process->waitForFinished(10000), "the setuid copy kept running");
            QVERIFY(setuid->process->exitStatus() == QProcess::CrashExit || setuid->process->exitCode() != 0);
            QVERIFY2(setuid->waitForLine(QStringLiteral("setuid"), 1000), qPrintable(setuid->lines().join('|')));
        }

        QVERIFY(::chmod(path.constData(), 0755) == 0);
        auto plain = startAs(self, copy, QProcess::MergedChannels);
        QVERIFY(staysRunning(*plain->process));
        stop(*plain->process);
    }

    // The client itself: a second start asks the running one to come to the
    // front, and the running one answers such a start.
    void secondStartOfTheClientShowsTheFirst()
    {
        Account self;
        self.uid = ::geteuid();
        QTemporaryDir dirs;
        QVERIFY(dirs.isValid());
        self.runtimeDir = dirs.filePath(QStringLiteral("run"));
        self.homeDir = dirs.filePath(QStringLiteral("home"));
        QVERIFY(::mkdir(QFile::encodeName(self.runtimeDir).constData(), 0700) == 0);
        QVERIFY(QDir().mkpath(self.homeDir));
        sharedTmpDir = dirs.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(sharedTmpDir));
        const QString client = QStringLiteral(VELMORA_CLIENT_PATH);
        const QString probe = QStringLiteral(VELMORA_PROBE_PATH);

        // A hidden window holds the instance; the client's start shows it.
        {
            auto holder = startAs(self, probe);
            QVERIFY(holder->waitForLine(QStringLiteral("running")));
            auto second = startAs(self, client);
            QVERIFY2(second->process->waitForFinished(10000), "the second client did not end");
            QCOMPARE(second->process->exitCode(), 0);
            QVERIFY(holder->waitForLine(QStringLiteral("shown")));
        }

        // The running client brings its window to the front for a later start.
        auto first = startAs(self, client, QProcess::MergedChannels);
        QVERIFY(staysRunning(*first->process));
        auto later = startAs(self, probe);
        QVERIFY(later->process->waitForFinished(10000));
        QVERIFY2(later->waitForLine(QStringLiteral("refused, asked the running one")),
                 qPrintable(later->lines().join('|')));
        QVERIFY2(first->waitForLine(QStringLiteral("Another start: brought to the front")),
                 qPrintable(first->lines().join('|')));
        QCOMPARE(first->process->state(), QProcess::Running);
        stop(*first->process);
    }
};

QTEST_GUILESS_MAIN(tst_RunGuard)
#include "tst_RunGuard.moc"
