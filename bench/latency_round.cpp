// Time of one latency round over N loopback hosts, from startPinging to
// pingComplited, beside the time of one probe alone, and the time a stop
// during a round of 1,000 hosts takes until the coordinator is gone and no
// probe runs any more. Each figure is the median of several runs (the
// first argument, default 3); the second argument is the largest host count
// (default 1000), a third one replaces the probes' pool size for a
// comparison. Prints figures only.
#include "Ping.h"
#include "PingProcessor.h"
#include "ProbePool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

QStringList loopbackHosts(int count)
{
    // 127.0.0.0/8 is loopback: every address answers without leaving the machine.
    QStringList hosts;
    for (int i = 0; i < count; ++i)
        hosts << QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
    return hosts;
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

qint64 oneProbeMs()
{
    PingProcessor probe(QStringLiteral("127.0.0.1"));
    probe.setAutoDelete(false);
    QElapsedTimer timer;
    timer.start();
    probe.run();
    return timer.elapsed();
}

qint64 roundMs(int hostCount, int *measured)
{
    const QStringList hosts = loopbackHosts(hostCount);
    Ping ping;
    QEventLoop loop;
    QObject::connect(&ping, &Ping::pingComplited, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    ping.clearResults();
    ping.startPinging(hosts);
    loop.exec();
    const qint64 elapsed = timer.elapsed();

    const QMap<QString, QString> results = ping.pingResults();
    ping.stopPinging();
    *measured = 0;
    for (const QString &value : results)
        *measured += value != QLatin1String("999ms");
    return elapsed;
}

// The quit road: a stop half a second into a round, then the coordinator is
// destroyed and every pool the probes may use is waited for.
qint64 stopDuringRoundMs(int hostCount)
{
    auto *ping = new Ping;
    ping->startPinging(loopbackHosts(hostCount));
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    QElapsedTimer timer;
    timer.start();
    ping->stopPinging();
    delete ping;
    QThreadPool::globalInstance()->waitForDone();
    ProbePool::instance()->waitForDone();
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;
    const int largest = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    if (argc > 3)
        ProbePool::instance()->setMaxThreadCount(QByteArray(argv[3]).toInt());

    std::vector<qint64> floors;
    for (int i = 0; i < 5; ++i)
        floors.push_back(oneProbeMs());
    const qint64 floor = median(floors);
    out << "runs per figure (median): " << runs << '\n';
    out << "probes at once: " << ProbePool::instance()->maxThreadCount() << '\n';
    out << "one probe alone (floor): " << floor << " ms\n\n";
    out << qSetFieldWidth(10) << "hosts"
        << "round ms"
        << "measured" << qSetFieldWidth(0) << "   round/floor\n";
    for (const int count : {1, 10, 100, 1000}) {
        if (count > largest)
            break;
        std::vector<qint64> times;
        int measured = 0;
        for (int run = 0; run < runs; ++run)
            times.push_back(roundMs(count, &measured));
        const qint64 elapsed = median(times);
        out << qSetFieldWidth(10) << count << elapsed << measured << qSetFieldWidth(0) << "   "
            << QString::number(double(elapsed) / double(qMax<qint64>(floor, 1)), 'f', 1) << '\n';
        out.flush();
    }

    if (largest < 1000)
        return 0;
    std::vector<qint64> stops;
    for (int run = 0; run < runs; ++run)
        stops.push_back(stopDuringRoundMs(1000));
    out << "\nstop 0.5 s into a round of 1000 until no probe runs: " << median(stops) << " ms\n";
    return 0;
}
