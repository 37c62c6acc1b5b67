#include "MainWindowRules.h"

#include <QCoreApplication>

#include <algorithm>

namespace MainWindowRules {

int pingValue(const QString &ping)
{
    // Anything that is not a measured time must never look like the fastest
    // server, so it counts as unmeasured.
    bool ok = false;
    const int value = ping.split(QStringLiteral("ms"), Qt::KeepEmptyParts, Qt::CaseSensitive).value(0).toInt(&ok);
    return ok && value >= 0 ? value : unmeasuredPing;
}

QColor tablePingColour(int value)
{
    if (value >= 250)
        return QColor(176, 31, 31);
    if (value >= 100)
        return QColor(227, 124, 41);
    return QColor(11, 161, 35);
}

QString panelPingStyleSheet(int value)
{
    QString colour;
    if (value > 249)
        colour = QStringLiteral("#b01f1f");
    else if (value >= 100)
        colour = QStringLiteral("#e37c29");
    else
        colour = QStringLiteral("#0ba123");
    const QString gap(50, QLatin1Char(' '));
    return QStringLiteral("QLabel {color: ") + colour + QLatin1Char(';') + gap + QStringLiteral("background: none;")
        + gap + QStringLiteral("border-image: none;}");
}

int bestServerIndex(const QStringList &pings)
{
    int best = -1;
    int bestPing = 999;
    for (int i = 0; i < pings.size(); ++i) {
        const int value = pingValue(pings.at(i));
        if (value < bestPing) {
            best = i;
            bestPing = value;
        }
    }
    return best;
}

QString sessionTimeText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds - 3600 * hours) / 60;
    const qint64 rest = seconds - 3600 * hours - 60 * minutes;
    const QLatin1Char zero('0');
    return QCoreApplication::translate("MainDialogWindow", "Session time: %1:%2:%3")
        .arg(hours, 2, 10, zero)
        .arg(minutes, 2, 10, zero)
        .arg(rest, 2, 10, zero);
}

double mebibits(quint64 bytes)
{
    return static_cast<double>(bytes) * 8.0 / 1048576.0;
}

quint64 wholeMebibytes(quint64 bytes)
{
    return bytes / 1048576;
}

qint64 wholeSecondMs(const QDateTime &timestamp)
{
    return timestamp.toMSecsSinceEpoch() / 1000 * 1000;
}

qint64 timeAxisMaxMs(qint64 firstMs, qint64 lastMs)
{
    return std::max(firstMs + 600 * 1000, lastMs);
}

bool timeAxisMustMove(qint64 shownMinMs, qint64 shownMaxMs, qint64 minMs, qint64 maxMs, qint64 lastDrawnMs,
                      double plotWidth)
{
    if (shownMinMs == minMs && shownMaxMs == maxMs)
        return false;
    if (shownMinMs != minMs || maxMs < shownMaxMs || maxMs <= minMs || shownMaxMs <= shownMinMs)
        return true;
    // Time zones differ from UTC by whole minutes, so an "hh:mm" label
    // changes exactly when its time passes into another minute.
    const auto minute = [](qint64 ms) { return ms >= 0 ? ms / 60000 : (ms - 59999) / 60000; };
    if (minute(shownMaxMs) != minute(maxMs)
        || minute(shownMinMs + (shownMaxMs - shownMinMs) / 2) != minute(minMs + (maxMs - minMs) / 2))
        return true;
    // Without a laid-out plot there are no pixels to measure.
    if (plotWidth <= 0)
        return lastDrawnMs > shownMaxMs;
    // A point at x moves by plotWidth * (x - min) * (1 / (shownMax - min) -
    // 1 / (max - min)), most at the right end; a drawn point beyond the
    // shown end is cut off where the plot ends.
    const double shift = plotWidth * double(maxMs - shownMaxMs) / double(maxMs - minMs);
    const double cut
        = lastDrawnMs > shownMaxMs ? plotWidth * double(lastDrawnMs - shownMaxMs) / double(shownMaxMs - minMs) : 0.0;
    return std::max(shift, cut) >= 0.5;
}

qint64 chartColumnSeconds(qint64 spanSeconds)
{
    if (spanSeconds <= chartFullDetailSeconds)
        return 1;
    qint64 seconds = 1;
    while (spanSeconds / seconds + 1 > chartMaxColumns)
        seconds *= 2;
    return seconds;
}

void ChartHistory::clear()
{
    *this = ChartHistory();
}

qint64 ChartHistory::columnOf(qint64 x) const
{
    const qint64 column = std::max<qint64>(0, (x - xs.first()) / (columnWidth * 1000));
    // A clock that went back keeps its sample in the latest column, so the
    // columns stay in time order.
    return columnIndexes.isEmpty() ? column : std::max(column, columnIndexes.last());
}

void ChartHistory::scanColumn(Column &column, int end) const
{
    column.minSent = column.maxSent = column.minReceived = column.maxReceived = column.first;
    for (int i = column.first + 1; i < end; ++i) {
        // Strict comparisons: the earliest of equal values stands for them all.
        if (sentValues.at(i) < sentValues.at(column.minSent))
            column.minSent = i;
        if (sentValues.at(i) > sentValues.at(column.maxSent))
            column.maxSent = i;
        if (receivedValues.at(i) < receivedValues.at(column.minReceived))
            column.minReceived = i;
        if (receivedValues.at(i) > receivedValues.at(column.maxReceived))
            column.maxReceived = i;
    }
}

namespace {

// A column's smallest and largest value in the order they came; one point
// when they are the same sample.
void appendColumnPoints(QVector<QPointF> &line, const QVector<qint64> &xs, const QVector<double> &values, int low,
                        int high)
{
    const int first = std::min(low, high);
    const int second = std::max(low, high);
    line.append(QPointF(double(xs.at(first)), values.at(first)));
    if (second != first)
        line.append(QPointF(double(xs.at(second)), values.at(second)));
}

} // namespace

void ChartHistory::drawLastColumn()
{
    Column &column = columns.last();
    sentLine.resize(column.drawnSent);
    receivedLine.resize(column.drawnReceived);
    appendColumnPoints(sentLine, xs, sentValues, column.minSent, column.maxSent);
    appendColumnPoints(receivedLine, xs, receivedValues, column.minReceived, column.maxReceived);
}

void ChartHistory::regroup()
{
    columns.clear();
    columnIndexes.clear();
    sentLine.clear();
    receivedLine.clear();
    int first = 0;
    while (first < xs.size()) {
        // The columns are rebuilt from the start, so columnOf sees the ones so far.
        const qint64 index = columnOf(xs.at(first));
        int end = first + 1;
        while (end < xs.size() && columnOf(xs.at(end)) == index)
            ++end;
        Column column;
        column.first = first;
        column.drawnSent = sentLine.size();
        column.drawnReceived = receivedLine.size();
        scanColumn(column, end);
        columns.append(column);
        columnIndexes.append(index);
        appendColumnPoints(sentLine, xs, sentValues, column.minSent, column.maxSent);
        appendColumnPoints(receivedLine, xs, receivedValues, column.minReceived, column.maxReceived);
        first = end;
    }
}

int ChartHistory::add(qint64 x, double dSent, double dReceived)
{
    totalSent += dSent;
    totalReceived += dReceived;
    if (!xs.isEmpty() && xs.last() == x) {
        // A second sample within the same second adds to the last point.
        const int last = xs.size() - 1;
        const double oldSent = sentValues.at(last);
        const double oldReceived = receivedValues.at(last);
        sentValues[last] += dSent;
        receivedValues[last] += dReceived;
        // A point that shrank may have been the largest one.
        if (sentValues.at(last) < oldSent && oldSent >= largestSent)
            largestSent = *std::max_element(sentValues.cbegin(), sentValues.cend());
        if (receivedValues.at(last) < oldReceived && oldReceived >= largestReceived)
            largestReceived = *std::max_element(receivedValues.cbegin(), receivedValues.cend());
        largestSent = std::max(largestSent, sentValues.at(last));
        largestReceived = std::max(largestReceived, receivedValues.at(last));
        Column &column = columns.last();
        const int changedFrom = std::min(column.drawnSent, column.drawnReceived);
        scanColumn(column, xs.size());
        drawLastColumn();
        return changedFrom;
    }

    xs.append(x);
    sentValues.append(dSent);
    receivedValues.append(dReceived);
    largestSent = std::max(largestSent, dSent);
    largestReceived = std::max(largestReceived, dReceived);
    latestX = xs.size() == 1 ? x : std::max(latestX, x);

    const qint64 width = chartColumnSeconds((latestX - xs.first()) / 1000);
    if (width != columnWidth) {
        columnWidth = width;
        regroup();
        return 0;
    }

    const int index = xs.size() - 1;
    const qint64 columnIndex = columnOf(x);
    if (columns.isEmpty() || columnIndex != columnIndexes.last()) {
        Column column;
        column.first = index;
        column.minSent = column.maxSent = column.minReceived = column.maxReceived = index;
        column.drawnSent = sentLine.size();
        column.drawnReceived = receivedLine.size();
        columns.append(column);
        columnIndexes.append(columnIndex);
    } else {
        Column &column = columns.last();
        if (dSent < sentValues.at(column.minSent))
            column.minSent = index;
        if (dSent > sentValues.at(column.maxSent))
            column.maxSent = index;
        if (dReceived < receivedValues.at(column.minReceived))
            column.minReceived = index;
        if (dReceived > receivedValues.at(column.maxReceived))
            column.maxReceived = index;
    }
    const Column &column = columns.last();
    const int changedFrom = std::min(column.drawnSent, column.drawnReceived);
    drawLastColumn();
    return changedFrom;
}

} // namespace MainWindowRules
