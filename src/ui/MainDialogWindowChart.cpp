// Connection details: session clock, totals and the traffic chart.
#include "MainDialogWindow.h"
#include "MainWindowRules.h"
#include "ui_MainDialogWindow.h"

#include <QEvent>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace QtCharts;

namespace {

// Brings the series to the drawn copy of its line, which may differ from
// index from on. Every change makes the chart lay the whole series out
// again, so a single changed point is changed alone and anything more is
// handed over in one piece.
void showLine(QSplineSeries *series, const QVector<QPointF> &line, int from)
{
    int changes = std::abs(series->count() - line.size());
    int changed = -1;
    for (int i = from; i < std::min(series->count(), line.size()); ++i) {
        if (series->at(i) != line.at(i)) {
            ++changes;
            changed = i;
        }
    }
    if (changes == 0)
        return;
    if (changes > 1)
        series->replace(line);
    else if (changed >= 0)
        series->replace(changed, line.at(changed));
    else if (series->count() < line.size())
        series->append(line.last());
    else
        series->remove(series->count() - 1);
}

// Tells when a widget comes into view (it or an ancestor is shown) and
// when it goes out of it.
class ViewWatcher : public QObject
{
public:
    ViewWatcher(QWidget *watched, std::function<void(bool)> changed)
        : QObject(watched)
        , changed(std::move(changed))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            changed(true);
        else if (event->type() == QEvent::Hide)
            changed(false);
        return false;
    }

private:
    std::function<void(bool)> changed;
};

} // namespace

void MainDialogWindow::initChart()
{
    sentSeries->setColor(QColor(241, 75, 0, 255));
    receivedSeries->setColor(QColor(80, 144, 5, 255));

    chart->legend()->hide();
    chart->setTitle(tr("Connection Details"));
    chart->addSeries(sentSeries);
    chart->addSeries(receivedSeries);

    timeAxis = new QDateTimeAxis();
    timeAxis->setFormat(QStringLiteral("hh:mm"));
    // Five "hh:mm" labels do not fit under a 300 pixel chart.
    timeAxis->setTickCount(3);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    sentSeries->attachAxis(timeAxis);
    receivedSeries->attachAxis(timeAxis);

    valueAxis = new QValueAxis();
    valueAxis->setLabelFormat(QStringLiteral("%.1f"));
    valueAxis->setTitleText(tr("Mbps"));
    chart->addAxis(valueAxis, Qt::AlignLeft);
    sentSeries->attachAxis(valueAxis);
    receivedSeries->attachAxis(valueAxis);

    ui->graphicsViewChart->setChart(chart);
    ui->graphicsViewChart->setRenderHint(QPainter::Antialiasing);

    detailsWatcher = new ViewWatcher(ui->pageConected, [this](bool inView) { detailsViewChanged(inView); });
}

bool MainDialogWindow::detailsInView() const
{
    return ui->pageConected->isVisible();
}

void MainDialogWindow::detailsViewChanged(bool inView)
{
    if (!inView) {
        sessionTimer->stop();
        return;
    }
    if (sessionTimerRunning)
        updateSessionTime();
    if (detailsStale)
        drawDetails();
}

void MainDialogWindow::connected()
{
    sessionTimerRunning = true;
    sessionStart = QDateTime::currentDateTime();
    ui->labelHostNameCountry->setText(currentServer.name + QLatin1Char('/') + currentServer.hostname);
    showConnecting(false);
    showRestoring(false);
    ui->stackedWidgetConnectProccess->setCurrentIndex(2);
    ui->stackedWidgetConnectedState->setCurrentIndex(1);
    // Out of sight the clock waits for the details to be shown.
    if (detailsInView())
        updateSessionTime();
}

void MainDialogWindow::disconnected()
{
    clearChart();
    showConnecting(false);
    showRestoring(false);
    ui->stackedWidgetConnectProccess->setCurrentIndex(0);
    ui->stackedWidgetConnectedState->setCurrentIndex(0);
    if (sessionTimerRunning)
        sessionTimer->stop();
    sessionTimerRunning = false;
}

void MainDialogWindow::clearChart()
{
    sentSeries->clear();
    receivedSeries->clear();
    chartHistory.clear();
    valueAxisMax = 10;
}

void MainDialogWindow::updateSessionTime()
{
    const qint64 ms = sessionStart.msecsTo(QDateTime::currentDateTime());
    // The clock says "restoring" until the tunnel is back.
    if (!restoringShown)
        ui->labelSessionTime->setText(MainWindowRules::sessionTimeText(ms / 1000));
    // The text changes once a session second, so the clock wakes just after
    // each one (a precise timer: a coarse one may fire a little early).
    if (sessionTimerRunning && detailsInView()) {
        sessionTimer->setSingleShot(true);
        sessionTimer->setTimerType(Qt::PreciseTimer);
        sessionTimer->start(int(1000 - ms % 1000) + 5);
    }
}

void MainDialogWindow::newStats(QDateTime timestamp, quint64 bytesSent, quint64 bytesReceived)
{
    // The maxima before this sample decide the vertical range; the new point
    // counts from the next call on.
    valueAxisMax = std::max({10.0, chartHistory.maxSent(), chartHistory.maxReceived()});

    const qint64 x = MainWindowRules::wholeSecondMs(timestamp);
    const double dSent = MainWindowRules::mebibits(bytesSent) - chartHistory.sumSent();
    const double dReceived = MainWindowRules::mebibits(bytesReceived) - chartHistory.sumReceived();

    // The history keeps every value; the series get its drawn copy, which
    // stays within a few hundred points however long the session runs.
    const int changedFrom = chartHistory.add(x, dSent, dReceived);
    lastBytesSent = bytesSent;
    lastBytesReceived = bytesReceived;

    if (!detailsInView()) {
        detailsStale = true;
        return;
    }
    if (detailsStale)
        drawDetails();
    else
        drawChart(changedFrom, false);
}

// Lays the lines out again from point changedFrom on. A new sample moves
// the time axis only when its point would not fit; a whole redraw (the
// details shown again) puts the axis exactly on the history.
void MainDialogWindow::drawChart(int changedFrom, bool whole)
{
    const qint64 firstMs = chartHistory.firstX();
    const qint64 axisMaxMs = MainWindowRules::timeAxisMaxMs(firstMs, chartHistory.lastX());
    const qint64 shownMinMs = timeAxis->min().toMSecsSinceEpoch();
    const qint64 shownMaxMs = timeAxis->max().toMSecsSinceEpoch();
    bool axisMoves;
    if (whole) {
        axisMoves = shownMinMs != firstMs || shownMaxMs != axisMaxMs;
    } else {
        const qint64 lastDrawnMs
            = qint64(std::max(chartHistory.drawnSent().last().x(), chartHistory.drawnReceived().last().x()));
        axisMoves = MainWindowRules::timeAxisMustMove(shownMinMs, shownMaxMs, firstMs, axisMaxMs, lastDrawnMs,
                                                      chart->plotArea().width());
    }
    {
        // Each change lays a whole line out again. A moving time axis lays
        // both lines out from their current points anyway, so the points
        // then change quietly and the axis draws them once.
        const QSignalBlocker quietSent(axisMoves ? sentSeries : nullptr);
        const QSignalBlocker quietReceived(axisMoves ? receivedSeries : nullptr);
        showLine(sentSeries, chartHistory.drawnSent(), changedFrom);
        showLine(receivedSeries, chartHistory.drawnReceived(), changedFrom);
    }
    if (axisMoves)
        timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(firstMs), QDateTime::fromMSecsSinceEpoch(axisMaxMs));
    if (valueAxis->min() != 0.0 || valueAxis->max() != valueAxisMax)
        valueAxis->setRange(0, valueAxisMax);

    ui->labelReceived->setText(tr("Received: %1 MB").arg(MainWindowRules::wholeMebibytes(lastBytesReceived)));
    ui->labelSent->setText(tr("Sent: %1 MB").arg(MainWindowRules::wholeMebibytes(lastBytesSent)));
}

void MainDialogWindow::drawDetails()
{
    detailsStale = false;
    if (!chartHistory.isEmpty())
        drawChart(0, true);
}
