#include "Ping.h"
#include "ProbePool.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// Keeps every thread of the probes' pool busy until released, so probes the
// coordinator dispatches wait in the pool's queue and the test decides when
// results arrive.
class BusyPool
{
public:
    BusyPool()
        : threads(ProbePool::instance()->maxThreadCount())
    {
        for (int i = 0; i < threads; ++i) {
            ProbePool::instance()->start([this] {
                running.release();
                gate.acquire();
                left.release();
            });
        }
        running.acquire(threads);
    }
    ~BusyPool() { release(); }

    void release()
    {
        if (released)
            return;
        released = true;
        gate.release(threads);
        // The semaphores must outlive every task still returning from them.
        left.acquire(threads);
    }

private:
    const int threads;
    bool released = false;
    QSemaphore running;
    QSemaphore gate;
    QSemaphore left;
};

// Lets every probe still in the pool finish and delivers its report.
void drainProbes()
{
    ProbePool::instance()->waitForDone();
    QCoreApplication::processEvents();
}

void waitForCompletion(const QSignalSpy &spy)
{
    // No deadline of our own: CTest's timeout catches a round that never ends.
    while (spy.isEmpty())
        QTest::qWait(5);
}

QMap<QString, QString> toMap(const QStringList &pairs)
{
    QMap<QString, QString> map;
    for (const QString &pair : pairs)
        map.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    return map;
}

bool isMeasured(const QString &ping)
{
    return QRegularExpression(QStringLiteral("^\\d+ms$")).match(ping).hasMatch() && ping != QStringLiteral("999ms");
}

// A "ping" of our own first on PATH for one test: it appends its process id
// to a record file, then runs the given shell commands. PATH is restored
// afterwards.
class FakePing
{
public:
    explicit FakePing(const QByteArray &body)
        : savedPath(qgetenv("PATH"))
    {
        QFile script(dir.filePath(QStringLiteral("ping")));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\necho $$ >> '" + record().toLocal8Bit() + "'\n" + body + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.path().toLocal8Bit() + ':' + savedPath);
    }
    ~FakePing() { qputenv("PATH", savedPath); }

    QString record() const { return dir.filePath(QStringLiteral("record")); }

    // Process ids of the fakes started so far.
    QStringList started() const
    {
        QFile file(record());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Fakes still running (zombies count as ended).
    int stillRunning() const
    {
        int running = 0;
        for (const QString &pid : started()) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (stat.open(QIODevice::ReadOnly) && stat.readAll().split(' ').value(2) != "Z")
                ++running;
        }
        return running;
    }

private:
    QTemporaryDir dir;
    QByteArray savedPath;
};

QStringList loopbackHosts(int count)
{
    QStringList hosts;
    for (int i = 0; i < count; ++i)
        hosts << QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
    return hosts;
}

} // namespace

class tst_Ping : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        drainProbes();
        ProbePool::instance()->setMaxThreadCount(ProbePool::maxProbesAtOnce);
    }

    // Real probes to loopback addresses; duplicates are probed twice but
    // stored once.
    void realRound_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<int>("entries");

        QTest::newRow("three hosts") << QStringList {"127.0.0.1", "127.0.0.2", "127.0.0.3"} << 3;
        QTest::newRow("duplicated host") << QStringList {"127.0.0.1", "127.0.0.2", "127.0.0.1"} << 2;
        QTest::newRow("IPv4 and IPv6") << QStringList {"127.0.0.7", "::1"} << 2;
    }

    void realRound()
    {
        QFETCH(QStringList, hosts);
        QFETCH(int, entries);
        if (TestSupport::underWine() && hosts.join(QString()).contains(QLatin1Char(':')))
            QSKIP("Wine's ping.exe knows no IPv6 (\"could not find host ::1\")");

        Ping ping;
        QSignalSpy spy(&ping, &Ping::pingComplited);
        ping.clearResults();
        ping.startPinging(hosts);
        waitForCompletion(spy);
        const QMap<QString, QString> results = ping.pingResults();
        ping.stopPinging();
        drainProbes();

        QCOMPARE(spy.count(), 1);
        QCOMPARE(results.size(), entries);
        for (const QString &host : hosts)
            QVERIFY2(isMeasured(results.value(host)), qPrintable(host + QLatin1Char('=') + results.value(host)));
    }

    // Reports delivered to pingGot in a chosen order while the real probes
    // wait behind a busy pool.
    void completionCounting_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<int>("completesAfter"); // 0: never
        QTest::addColumn<QStringList>("expected");

        const QStringList three {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
        QTest::newRow("list order") << three << QStringList {"127.0.0.1=1ms", "127.0.0.2=2ms", "127.0.0.3=3ms"} << 3
                                    << QStringList {"127.0.0.1=1ms", "127.0.0.2=2ms", "127.0.0.3=3ms"};
        QTest::newRow("reversed") << three << QStringList {"127.0.0.3=3ms", "127.0.0.2=2ms", "127.0.0.1=1ms"} << 3
                                  << QStringList {"127.0.0.1=1ms", "127.0.0.2=2ms", "127.0.0.3=3ms"};
        QTest::newRow("middle first") << three << QStringList {"127.0.0.2=2ms", "127.0.0.3=999ms", "127.0.0.1=1ms"} << 3
                                      << QStringList {"127.0.0.1=1ms", "127.0.0.2=2ms", "127.0.0.3=999ms"};
        QTest::newRow("one missing") << three << QStringList {"127.0.0.1=1ms", "127.0.0.3=3ms"} << 0
                                     << QStringList {"127.0.0.1=1ms", "127.0.0.3=3ms"};
        QTest::newRow("duplicate keeps the later report")
            << QStringList {"127.0.0.1", "127.0.0.1"} << QStringList {"127.0.0.1=5ms", "127.0.0.1=7ms"} << 2
            << QStringList {"127.0.0.1=7ms"};
        QTest::newRow("duplicate among others") << QStringList {"127.0.0.1", "127.0.0.2", "127.0.0.1"}
                                                << QStringList {"127.0.0.1=1ms", "127.0.0.2=2ms", "127.0.0.1=3ms"} << 3
                                                << QStringList {"127.0.0.1=3ms", "127.0.0.2=2ms"};
    }

    void completionCounting()
    {
        QFETCH(QStringList, hosts);
        QFETCH(QStringList, reports);
        QFETCH(int, completesAfter);
        QFETCH(QStringList, expected);

        BusyPool pool;
        Ping ping;
        QSignalSpy spy(&ping, &Ping::pingComplited);
        ping.startPinging(hosts);
        ping.wait(); // dispatched, nothing can report yet

        for (int i = 0; i < reports.size(); ++i) {
            const QString &report = reports.at(i);
            ping.pingGot(report.section(QLatin1Char('='), 0, 0), report.section(QLatin1Char('='), 1));
            QCOMPARE(spy.count(), completesAfter != 0 && i + 1 >= completesAfter ? 1 : 0);
        }
        QCOMPARE(ping.pingResults(), toMap(expected));

        // The waiting probes belong to a round that is over once cleared.
        ping.clearResults();
        pool.release();
        drainProbes();
        QVERIFY(ping.pingResults().isEmpty());
        QCOMPARE(spy.count(), completesAfter != 0 ? 1 : 0);
    }

    void startResetsAnUnfinishedRound()
    {
        BusyPool pool;
        Ping ping;
        QSignalSpy spy(&ping, &Ping::pingComplited);
        ping.startPinging({"127.0.0.1", "127.0.0.2", "127.0.0.3"});
        ping.pingGot("127.0.0.1", "1ms");
        ping.pingGot("127.0.0.2", "2ms");

        ping.startPinging({"127.0.0.4", "127.0.0.5"});
        QVERIFY(ping.pingResults().isEmpty());
        ping.pingGot("127.0.0.4", "4ms");
        QCOMPARE(spy.count(), 0);
        ping.pingGot("127.0.0.5", "5ms");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(ping.pingResults(), toMap({"127.0.0.4=4ms", "127.0.0.5=5ms"}));
        ping.clearResults();
    }

    // With one pool thread the probes run in dispatch order, so the first
    // round's probe reports while the second round is being collected.
    void lateResultOfAnEarlierRound()
    {
        ProbePool::instance()->setMaxThreadCount(1);
        Ping ping;
        QSignalSpy spy(&ping, &Ping::pingComplited);
        ping.startPinging({"127.0.0.1"});
        ping.startPinging({"127.0.0.2", "127.0.0.3"});
        waitForCompletion(spy);
        const QMap<QString, QString> results = ping.pingResults();
        drainProbes();

        QCOMPARE(spy.count(), 1);
        QCOMPARE(results.keys(), QStringList({"127.0.0.2", "127.0.0.3"}));
        QVERIFY(isMeasured(results.value("127.0.0.2")));
        QVERIFY(isMeasured(results.value("127.0.0.3")));
    }

    void emptyListCompletesAtOnce()
    {
        Ping ping;
        QSignalSpy spy(&ping, &Ping::pingComplited);
        ping.startPinging({});
        waitForCompletion(spy);
        QCOMPARE(spy.count(), 1);
        QVERIFY(ping.pingResults().isEmpty());
        ping.stopPinging();
    }

    void emptyRoundReplacedBeforeItsCompletion()
    {
        // The empty round's completion is still queued when the next round
        // begins; only the real round completes.
        Ping ping;
        QSignalSpy spy(&ping, &Ping::pingComplited);
        ping.startPinging({});
        ping.startPinging({"127.0.0.1"});
        waitForCompletion(spy);
        QCOMPARE(ping.pingResults().keys(), QStringList {"127.0.0.1"});
        drainProbes();
        QCOMPARE(spy.count(), 1);
    }

    // A stop while run() is still dispatching leaves the rest of the list
    // undispatched with "999ms", and the round never completes. The list is
    // long (names the probe refuses, which report at once) and the stop comes
    // as soon as the first report shows that dispatching has begun; where it
    // landed is read from the results.
    void stopDuringDispatch()
    {
        QStringList hosts;
        for (int i = 0; i < 20000; ++i)
            hosts << QStringLiteral("refused name %1").arg(i, 5, 10, QLatin1Char('0'));

        for (int attempt = 0; attempt < 5; ++attempt) {
            Ping ping;
            QSignalSpy spy(&ping, &Ping::pingComplited);
            ping.startPinging(hosts);
            while (ping.pingResults().isEmpty())
                QTest::qWait(5);
            const QMap<QString, QString> reported = ping.pingResults();
            ping.stopPinging();

            // Reports are delivered on this thread, which was blocked in
            // stopPinging, so every new entry is one the stop left undispatched.
            QStringList stored = ping.pingResults().keys();
            for (const QString &host : reported.keys())
                stored.removeOne(host);
            if (stored.isEmpty())
                continue; // the whole list went out before the stop; try again
            const QStringList tail = hosts.mid(hosts.size() - stored.size()); // already sorted
            QCOMPARE(stored, tail);
            qInfo("stopped after %d of %d hosts were dispatched", int(hosts.size() - stored.size()), int(hosts.size()));
            for (const QString &host : stored)
                QCOMPARE(ping.pingResults().value(host), QStringLiteral("999ms"));

            drainProbes();
            QCOMPARE(ping.pingResults().size(), hosts.size());
            QCOMPARE(spy.count(), 0);

            // The next round is not affected by the stop.
            ping.startPinging({"127.0.0.1"});
            waitForCompletion(spy);
            QVERIFY(isMeasured(ping.pingResults().value("127.0.0.1")));
            return;
        }
        QSKIP("Every stop came after the whole list had been dispatched");
    }

    // Every fake records its start and then waits on a lock the test holds,
    // so the number of fakes started before the test lets go is the number
    // of probes running at once: it must reach the pool's bound and stay
    // there. Then the rest of the round runs through.
    void probesRunUpToTheBoundAtOnce()
    {
#ifdef Q_OS_WIN
        QSKIP("The Windows probe runs ping.exe from the system folder by absolute path, so no fake on PATH can "
              "stand in for it");
#else
        QTemporaryDir gateDir;
        const QByteArray gate = gateDir.filePath(QStringLiteral("gate")).toLocal8Bit();
        const int gateFd = ::open(gate.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        QVERIFY(gateFd >= 0);
        QCOMPARE(::flock(gateFd, LOCK_EX), 0);
        FakePing fake("flock -s '" + gate
                      + "' true\n"
                        "echo 'rtt min/avg/max/mdev = 1.000/2.000/3.000/0.500 ms'");
        const int bound = ProbePool::maxProbesAtOnce;
        const QStringList hosts = loopbackHosts(2 * bound);
        Ping ping;
        QSignalSpy spy(&ping, &Ping::pingComplited);
        ping.startPinging(hosts);
        // Well within the probe deadline, which would end the waiting fakes
        // and let more start.
        QTRY_COMPARE_WITH_TIMEOUT(fake.started().size(), bound, ProbePool::probeDeadlineMs / 2);
        QTest::qWait(200);
        QCOMPARE(fake.started().size(), bound);
        ::close(gateFd);

        waitForCompletion(spy);
        const QMap<QString, QString> results = ping.pingResults();
        QCOMPARE(results.size(), hosts.size());
        for (const QString &host : hosts)
            QCOMPARE(results.value(host), QStringLiteral("2ms"));
        QCOMPARE(fake.started().size(), hosts.size());
#endif
    }

    // A command that never ends is ended at the probe deadline and its host
    // reads "999ms"; the round still completes.
    void hangingCommandMeetsTheDeadline()
    {
#ifdef Q_OS_WIN
        QSKIP("The Windows probe runs ping.exe from the system folder by absolute path, so no fake on PATH can "
              "stand in for it");
#endif
        FakePing fake("exec sleep 600");
        Ping ping;
        QSignalSpy spy(&ping, &Ping::pingComplited);
        ping.startPinging({"127.0.0.1", "127.0.0.2"});
        waitForCompletion(spy);
        QCOMPARE(ping.pingResults(), toMap({"127.0.0.1=999ms", "127.0.0.2=999ms"}));
        ProbePool::instance()->waitForDone();
        QCOMPARE(fake.started().size(), 2);
        QCOMPARE(fake.stillRunning(), 0);
    }

    // Leaving during a long round of hanging commands (stopPinging, as every
    // quit road does, or destroying the coordinator): the probes still in the
    // queue never start a command, the running ones end theirs, and the round
    // does not complete.
    void stopEndsEveryProbe_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stopPinging") << false;
        QTest::newRow("destroyed") << true;
    }

    void stopEndsEveryProbe()
    {
        QFETCH(bool, destroy);
#ifdef Q_OS_WIN
        QSKIP("The Windows probe runs ping.exe from the system folder by absolute path, so no fake on PATH can "
              "stand in for it");
#endif
        FakePing fake("exec sleep 600");
        const QStringList hosts = loopbackHosts(3 * ProbePool::maxProbesAtOnce);
        auto ping = std::make_unique<Ping>();
        QSignalSpy spy(ping.get(), &Ping::pingComplited);
        ping->startPinging(hosts);
        while (fake.started().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

        if (destroy) {
            ping.reset();
        } else {
            ping->stopPinging();
        }
        ProbePool::instance()->waitForDone();
        QCoreApplication::processEvents();

        const int started = fake.started().size();
        QVERIFY2(started <= ProbePool::maxProbesAtOnce, qPrintable(QString::number(started)));
        QCOMPARE(fake.stillRunning(), 0);
        if (!destroy) {
            QCOMPARE(spy.count(), 0);
            const QMap<QString, QString> results = ping->pingResults();
            QCOMPARE(results.size(), hosts.size());
            for (const QString &value : results)
                QCOMPARE(value, QStringLiteral("999ms"));
        }
    }

    void destroyedWhileDispatching()
    {
        // Deleting the coordinator mid-dispatch must neither crash nor let a
        // later report reach the deleted object.
        BusyPool pool;
        QStringList hosts;
        for (int i = 0; i < 2000; ++i)
            hosts << QStringLiteral("refused name %1").arg(i);
        {
            Ping ping;
            ping.startPinging(hosts);
        }
        pool.release();
        drainProbes();
    }
};

QTEST_GUILESS_MAIN(tst_Ping)
#include "tst_Ping.moc"
