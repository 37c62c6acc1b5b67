#include "PingProcessor.h"
#include "ProbePool.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <thread>

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

struct Report
{
    int count = 0;
    QString hostName;
    QString hostPing;
};

// Runs one probe on the global pool, as the coordinator does, and collects
// what it reports on this thread. No deadline here: CTest's timeout guards
// against a probe that never reports.
Report probe(const QString &hostName)
{
    Report report;
    QObject receiver;
    auto *processor = new PingProcessor(hostName);
    QObject::connect(processor, &PingProcessor::finished, &receiver, [&report](QString host, QString ping) {
        ++report.count;
        report.hostName = host;
        report.hostPing = ping;
    });
    QThreadPool::globalInstance()->start(processor, 0);
    while (report.count == 0)
        QTest::qWait(5);
    // Anything a second emission would have queued arrives now.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return report;
}

// Puts a folder first on PATH for one test and restores PATH afterwards.
class PathOverride
{
public:
    explicit PathOverride(const QString &dir)
        : saved(qgetenv("PATH"))
    {
        qputenv("PATH", dir.toLocal8Bit() + ':' + saved);
    }
    ~PathOverride() { qputenv("PATH", saved); }

private:
    QByteArray saved;
};

} // namespace

class tst_PingProcessor : public QObject
{
    Q_OBJECT

private slots:
    void realPingToLoopback_data()
    {
        QTest::addColumn<QString>("hostName");
        QTest::newRow("127.0.0.1") << "127.0.0.1";
        QTest::newRow("127.0.0.42") << "127.0.0.42";
        QTest::newRow("::1") << "::1";
        QTest::newRow("localhost") << "localhost";
    }

    void realPingToLoopback()
    {
        QFETCH(QString, hostName);
        if (TestSupport::underWine() && hostName.contains(QLatin1Char(':')))
            QSKIP("Wine's ping.exe knows no IPv6 (\"could not find host ::1\")");
        const Report report = probe(hostName);
        QCOMPARE(report.count, 1);
        QCOMPARE(report.hostName, hostName);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ms$")).match(report.hostPing).hasMatch(),
                 qPrintable(report.hostPing));
        QVERIFY(report.hostPing != QStringLiteral("999ms"));
    }

    void refusedNameReportsAtOnce_data()
    {
        QTest::addColumn<QString>("hostName");
        QTest::newRow("command after the host") << "127.0.0.1&&calc";
        QTest::newRow("option") << "-f";
        QTest::newRow("empty") << QString();
    }

    void refusedNameReportsAtOnce()
    {
        QFETCH(QString, hostName);
        const Report report = probe(hostName);
        QCOMPARE(report.count, 1);
        QCOMPARE(report.hostName, hostName);
        QCOMPARE(report.hostPing, QStringLiteral("999ms"));
    }

    // A recording "ping" first on PATH shows what the probe starts: the
    // arguments as separate entries, the C locale, and nothing at all for a
    // refused name.
    void commandLineAndRefusal_data()
    {
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("expectedPing");

        QTest::newRow("address") << "127.0.0.1" << true << "24ms";
        QTest::newRow("IPv6") << "::1" << true << "24ms";
        QTest::newRow("shell operator") << "127.0.0.1;touch x" << false << "999ms";
        QTest::newRow("substitution") << "$(id)" << false << "999ms";
        QTest::newRow("leading hyphen") << "-c" << false << "999ms";
    }

    void commandLineAndRefusal()
    {
#ifdef Q_OS_WIN
        QSKIP("records its arguments with a shell script; the Windows command line is checked by tst_PingOutput and "
              "plantedProgramsNeverRun");
#endif
        QFETCH(QString, hostName);
        QFETCH(bool, started);
        QFETCH(QString, expectedPing);

        QTemporaryDir binDir;
        QVERIFY(binDir.isValid());
        const QString record = binDir.filePath(QStringLiteral("record"));
        QFile fake(binDir.filePath(QStringLiteral("ping")));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\n"
                   "{ echo \"LC_ALL=$LC_ALL\"; for a in \"$@\"; do echo \"arg=$a\"; done; } >> '"
                   + record.toLocal8Bit()
                   + "'\n"
                     "echo 'rtt min/avg/max/mdev = 20.000/23.500/27.000/3.500 ms'\n");
        fake.close();
        QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("LC_ALL", "de_DE.UTF-8");

        Report report;
        {
            PathOverride path(binDir.path());
            report = probe(hostName);
        }
        qunsetenv("LC_ALL");

        QCOMPARE(report.count, 1);
        QCOMPARE(report.hostPing, expectedPing);
        QFile recorded(record);
        QCOMPARE(recorded.exists(), started);
        if (started) {
            QVERIFY(recorded.open(QIODevice::ReadOnly));
            const QString expected
                = QStringLiteral(
                      "LC_ALL=C\narg=-n\narg=-c\narg=2\narg=-i\narg=0.2\narg=-W\narg=1\narg=-w\narg=1\narg=--\narg=")
                + hostName + QLatin1Char('\n');
            QCOMPARE(QString::fromLocal8Bit(recorded.readAll()), expected);
        }
    }

#ifdef Q_OS_WIN
    // cmd looks for a command in its current folder and on PATH; programs of
    // those names planted in both must never run in place of the system's.
    void plantedProgramsNeverRun()
    {
        QTemporaryDir plantDir;
        QVERIFY(plantDir.isValid());
        const QString marker = QDir::toNativeSeparators(plantDir.filePath(QStringLiteral("ran")));
        for (const char *name : {"ping.bat", "ping.cmd", "ping.com", "chcp.bat", "chcp.cmd", "cmd.bat"}) {
            QFile plant(plantDir.filePath(QLatin1String(name)));
            QVERIFY(plant.open(QIODevice::WriteOnly));
            plant.write("@echo " + QByteArray(name) + ">> \"" + marker.toLocal8Bit()
                        + "\"\r\n@echo Minimum = 1ms, Maximum = 1ms, Average = 777ms\r\n");
        }
        const QString savedCurrent = QDir::currentPath();
        const QByteArray savedPath = qgetenv("PATH");
        QVERIFY(QDir::setCurrent(plantDir.path()));
        qputenv("PATH", QDir::toNativeSeparators(plantDir.path()).toLocal8Bit() + ';' + savedPath);
        const Report report = probe(QStringLiteral("127.0.0.1"));
        qputenv("PATH", savedPath);
        QDir::setCurrent(savedCurrent);

        QCOMPARE(report.count, 1);
        QVERIFY2(!QFile::exists(marker), "a planted program ran");
        QVERIFY2(report.hostPing != QStringLiteral("777ms") && report.hostPing != QStringLiteral("999ms"),
                 qPrintable(report.hostPing));
    }
#endif

#ifndef Q_OS_WIN
    // The command gets its output pipe and nothing else of the client's: no
    // descriptor, not even one opened without close-on-exec, stdin and
    // stderr on /dev/null, and no blocked or ignored signals. The fake holds
    // still on a lock the test owns while the test looks at it.
    void commandGetsNothingElseOfTheClient()
    {
        QTemporaryDir binDir;
        QVERIFY(binDir.isValid());
        const QByteArray gate = binDir.filePath(QStringLiteral("gate")).toLocal8Bit();
        const QString record = binDir.filePath(QStringLiteral("record"));
        const QString script = binDir.filePath(QStringLiteral("ping"));
        const int gateFd = ::open(gate.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        QVERIFY(gateFd >= 0);
        QCOMPARE(::flock(gateFd, LOCK_EX), 0);
        const QByteArray strayPath = binDir.filePath(QStringLiteral("stray")).toLocal8Bit();
        const int stray = ::open(strayPath.constData(), O_CREAT | O_RDWR, 0600);
        QVERIFY(stray >= 0);
        QFile fake(script);
        QVERIFY(fake.open(QIODevice::WriteOnly));
        const QByteArray recordPath = record.toLocal8Bit();
        const QByteArray signalsPath = binDir.filePath(QStringLiteral("signals")).toLocal8Bit();
        // The shell reads its own signal lines first, with builtins only: a
        // shell blocks every signal for a moment around each fork, so a look
        // from outside could catch that instead of what it was given.
        fake.write("#!/bin/sh\nwhile read -r key value; do case $key in SigBlk:|SigIgn:) echo \"$key $value\";; esac; "
                   "done < /proc/$$/status > '"
                   + signalsPath + "'\necho $$ > '" + recordPath + ".new' && mv '" + recordPath + ".new' '" + recordPath
                   + "'\nflock -s '" + gate + "' true\necho 'rtt min/avg/max/mdev = 1.000/2.000/3.000/0.500 ms'\n");
        fake.close();
        QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The probe's thread starts with a signal blocked, and the process
        // ignores another.
        sigset_t blocked;
        sigset_t savedMask;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &blocked, &savedMask);
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        struct sigaction savedPipe
        {
        };
        sigaction(SIGPIPE, &ignore, &savedPipe);
        QString result;
        PathOverride path(binDir.path());
        std::thread prober([&result] {
            PingProcessor processor(QStringLiteral("127.0.0.1"));
            processor.setAutoDelete(false);
            QObject::connect(&processor, &PingProcessor::finished,
                             [&result](const QString &, const QString &ping) { result = ping; });
            processor.run();
        });
        pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);

        QMap<int, QString> targets;
        QStringList signalLines;
        // Well within the probe deadline, which would end the fake.
        const bool seen = QTest::qWaitFor([&] { return QFile::exists(record); }, ProbePool::probeDeadlineMs / 2);
        if (seen) {
            QFile pidFile(record);
            pidFile.open(QIODevice::ReadOnly);
            const QString pid = QString::fromLatin1(pidFile.readAll().trimmed());
            const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
            for (const QString &fd : QDir(fdDir).entryList(QDir::System | QDir::NoDotAndDotDot)) {
                char target[4096];
                const ssize_t length = ::readlink(QString(fdDir + QLatin1Char('/') + fd).toLocal8Bit().constData(),
                                                  target, sizeof target);
                targets.insert(fd.toInt(), QString::fromLocal8Bit(target, int(std::max<ssize_t>(length, 0))));
            }
            QFile status(QString::fromLocal8Bit(signalsPath));
            status.open(QIODevice::ReadOnly);
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("SigBlk:") || line.startsWith("SigIgn:"))
                    signalLines << QString::fromLatin1(line.simplified());
            }
        }
        ::close(gateFd);
        prober.join();
        sigaction(SIGPIPE, &savedPipe, nullptr);
        ::close(stray);

        QVERIFY2(seen, "the fake did not start");
        QCOMPARE(result, QStringLiteral("2ms"));
        QCOMPARE(targets.value(0), QStringLiteral("/dev/null"));
        QVERIFY2(targets.value(1).startsWith(QStringLiteral("pipe:")), qPrintable(targets.value(1)));
        QCOMPARE(targets.value(2), QStringLiteral("/dev/null"));
        // Beyond those, only the shell's own hold on its script.
        for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
            if (it.key() > 2)
                QCOMPARE(it.value(), script);
        }
        QCOMPARE(signalLines.size(), 2);
        QCOMPARE(signalLines.at(0), QStringLiteral("SigBlk: 0000000000000000"));
        // Signals 32 and 33 belong to the C library's threads, which leaves
        // them ignored across posix_spawn; no program may use them.
        const quint64 ignored = signalLines.at(1).section(QLatin1Char(' '), 1).toULongLong(nullptr, 16);
        QCOMPARE(ignored & ~(quint64(3) << 31), quint64(0));
    }
#endif

    void programMissing()
    {
#ifdef Q_OS_WIN
        QSKIP("the Windows probe runs its programs by absolute path from the system folder, so PATH plays no part");
#endif
        // With no ping program to be found the probe still reports once.
        QTemporaryDir emptyDir;
        const QByteArray saved = qgetenv("PATH");
        qputenv("PATH", emptyDir.path().toLocal8Bit());
        const Report report = probe(QStringLiteral("127.0.0.1"));
        qputenv("PATH", saved);
        QCOMPARE(report.count, 1);
        QCOMPARE(report.hostPing, QStringLiteral("999ms"));
    }
};

QTEST_GUILESS_MAIN(tst_PingProcessor)
#include "tst_PingProcessor.moc"
