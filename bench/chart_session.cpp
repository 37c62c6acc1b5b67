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

#include <cstdio>

namespace {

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
    window.show();
    window.connected();

    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000);
    const double hours = argc > 1 ? QByteArray(argv[1]).toDouble() : 24.0;
    const qint64 checkpoints[] = {60, 600, 3600, 2 * 3600, 8 * 3600, 24 * 3600};
    const QtCharts::QChart *chart = window.findChild<QtCharts::QChartView *>()->chart();
    QElapsedTimer total;
    total.start();
    const int measured = 50; // calls averaged at each checkpoint
    quint64 sent = 0;
    quint64 received = 0;
    qint64 second = 0;

    std::printf("%-10s %14s %14s %14s\n", "session", "us per call", "points/series", "VmRSS");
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
        QElapsedTimer timer;
        timer.start();
        for (; second < checkpoint; ++second) {
            sent += 150000;
            received += 900000;
            window.newStats(start.addSecs(second), sent, received);
        }
        const double perCall = double(timer.nsecsElapsed()) / 1000.0 / measured;
        app.processEvents();
        const QString label = checkpoint < 3600 ? QStringLiteral("%1 min").arg(checkpoint / 60)
                                                : QStringLiteral("%1 h").arg(checkpoint / 3600);
        const int points = static_cast<const QtCharts::QXYSeries *>(chart->series().first())->count();
        std::printf("%-10s %14.1f %14d %14s\n", qPrintable(label), perCall, points, residentMemory().constData());
        std::fflush(stdout);
    }
    std::printf("whole run: %.1f s\n", total.elapsed() / 1000.0);
    return 0;
}
