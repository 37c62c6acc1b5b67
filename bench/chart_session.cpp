// Feeds the traffic chart one sample per simulated second for a session of
// up to 24 hours (the first argument: hours, default 24) and prints what one
// newStats call costs along the way, the points each series holds and the
// resident memory.
#include "MainDialogWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QtCharts/QChartView>
#include <QtCharts/QXYSeries>

#include <algorithm>
#include <cstdio>
#include <time.h>
#include <vector>

namespace {

qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QByteArray residentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return "?";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed();
    }
    return "?";
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    MainDialogWindow window;
    window.setupWindow({{"app_title", "Velmora"}}, {}, {{"login", true}, {"connection", true}}, false, false, false,
                       {});
    // A server list brings the main page, and with it the chart, into view:
    // out of view the chart only keeps its history.
    window.setServerList(
        {{{"name", "Frankfurt"}, {"hostname", "de1.velmora.test"}, {"country", "Germany"}, {"ovpn", "x"}}});
    window.setServerPings({{"de1.velmora.test", "23ms"}});
    window.setServerFlags({});
    window.processServerList();
    window.show();
    window.connected();

    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000);
    const double hours = argc > 1 ? QByteArray(argv[1]).toDouble() : 24.0;
    const qint64 checkpoints[] = {60, 600, 3600, 2 * 3600, 8 * 3600, 24 * 3600};
    const QtCharts::QChart *chart = window.findChild<QtCharts::QChartView *>()->chart();
    QElapsedTimer total;
    total.start();
    // Calls averaged at each checkpoint: one minute of samples, so the
    // minute labels of the time axis change once in each window.
    const int measured = 60;
    quint64 sent = 0;
    quint64 received = 0;
    qint64 second = 0;

    // Processor time of this thread besides the wall clock: on a busy machine
    // a call that was merely preempted shows in the one, not in the other.
    std::printf("%-10s %12s %12s %12s %12s %14s %12s\n", "session", "us per call", "cpu us/call", "median cpu",
                "slowest cpu", "points/series", "VmRSS");
    for (qint64 checkpoint : checkpoints) {
        if (checkpoint > hours * 3600)
            break;
        for (; second < checkpoint - measured; ++second) {
            sent += 150000 + (second % 7) * 10000;
            received += 900000 + (second % 11) * 50000;
            window.newStats(start.addSecs(second), sent, received);
            if (second % 600 == 0)
                app.processEvents(); // let the view paint now and then, as the event loop would
        }
        qint64 totalNs = 0;
        qint64 totalCpuNs = 0;
        qint64 slowestCpuNs = 0;
        std::vector<qint64> cpuTimes;
        for (; second < checkpoint; ++second) {
            sent += 150000;
            received += 900000;
            QElapsedTimer timer;
            timer.start();
            const qint64 cpuBefore = threadCpuNs();
            window.newStats(start.addSecs(second), sent, received);
            const qint64 cpuNs = threadCpuNs() - cpuBefore;
            totalNs += timer.nsecsElapsed();
            totalCpuNs += cpuNs;
            slowestCpuNs = std::max(slowestCpuNs, cpuNs);
            cpuTimes.push_back(cpuNs);
        }
        const double perCall = double(totalNs) / 1000.0 / measured;
        std::sort(cpuTimes.begin(), cpuTimes.end());
        app.processEvents();
        const QString label = checkpoint < 3600 ? QStringLiteral("%1 min").arg(checkpoint / 60)
                                                : QStringLiteral("%1 h").arg(checkpoint / 3600);
        const int points = static_cast<const QtCharts::QXYSeries *>(chart->series().first())->count();
        std::printf("%-10s %12.1f %12.1f %12.1f %12.1f %14d %12s\n", qPrintable(label), perCall,
                    totalCpuNs / 1000.0 / measured, cpuTimes.at(cpuTimes.size() / 2) / 1000.0, slowestCpuNs / 1000.0,
                    points, residentMemory().constData());
        std::fflush(stdout);
    }
    std::printf("whole run: %.1f s\n", total.elapsed() / 1000.0);
    return 0;
}
