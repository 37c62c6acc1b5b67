#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// The main window's arithmetic and colour rules, kept apart from the widgets
// so they can be checked from tables.
namespace MainWindowRules {

// The value of "999ms", the ping text of a host without a measured time.
const int unmeasuredPing = 999;

// The number in front of "ms"; anything that does not read as a
// non-negative number counts as unmeasured.
int pingValue(const QString &ping);

// Table cell colour for a round-trip time: green, orange or red.
QColor tablePingColour(int value);

// Style sheet of the current server's ping label for a round-trip time.
QString panelPingStyleSheet(int value);

// Index of the entry with the lowest round-trip time below 999 (ties go to
// the earlier entry), or -1 when no entry qualifies.
int bestServerIndex(const QStringList &pings);

// "Session time: HH:MM:SS" for a session of the given length; hours keep
// growing past 99.
QString sessionTimeText(qint64 seconds);

// Byte counter as mebibits, in double precision so large counts stay exact.
double mebibits(quint64 bytes);

// Whole mebibytes, truncated.
quint64 wholeMebibytes(quint64 bytes);

// The sample time truncated to its whole second, in ms since the epoch.
qint64 wholeSecondMs(const QDateTime &timestamp);

// The time axis spans at least ten minutes from the first point.
qint64 timeAxisMaxMs(qint64 firstMs, qint64 lastMs);

// Whether the time axis shown as [shownMinMs, shownMaxMs] has to be moved to
// [minMs, maxMs] for the chart to look as it should: a start that differs, a
// label ("hh:mm" at both ends and the middle) that would read differently,
// points that would move by half a pixel or more on a plot plotWidth pixels
// wide, or a drawn point (the latest at lastDrawnMs) cut off by half a pixel
// or more beyond the shown end (any part of it while the plot has no width).
// Moving the axis lays both lines out again, which costs more the longer the
// session, while a second more on an axis of hours moves nothing visibly.
bool timeAxisMustMove(qint64 shownMinMs, qint64 shownMaxMs, qint64 minMs, qint64 maxMs, qint64 lastDrawnMs,
                      double plotWidth);

// Samples drawn one by one at the start of a session: the first ten minutes,
// the span the time axis shows at least.
constexpr qint64 chartFullDetailSeconds = 600;
// Most columns the chart's lines are merged into after that. The plot is
// about 220 pixels wide, so a column is at most about one pixel and the
// merged lines look like the full ones.
constexpr int chartMaxColumns = 256;

// Seconds per merged column for a session spanning spanSeconds: 1 (every
// sample its own point) for the first ten minutes, later the smallest power
// of two that keeps the columns within chartMaxColumns.
qint64 chartColumnSeconds(qint64 spanSeconds);

// The traffic chart's data: every per-second value of both lines, with their
// running sums and maxima, and the copy of each line the chart draws. The
// drawn copy holds every point for the first ten minutes; after that the
// values are merged into columns and each column is drawn as its smallest
// and its largest value, in time order, so a line never has more than
// 2 * chartMaxColumns points and every peak stays where it was.
class ChartHistory
{
public:
    void clear();

    // Adds one sample's increments at x (ms since the epoch, a whole
    // second); a sample within the second of the last one adds to that
    // point instead. Returns the index of the first drawn point of either
    // line that may have changed (0 when the columns were regrouped).
    int add(qint64 x, double dSent, double dReceived);

    bool isEmpty() const { return xs.isEmpty(); }
    qint64 firstX() const { return xs.first(); }
    qint64 lastX() const { return xs.last(); }
    int sampleCount() const { return xs.size(); }
    qint64 columnSeconds() const { return columnWidth; }

    double sumSent() const { return totalSent; }
    double sumReceived() const { return totalReceived; }
    double maxSent() const { return largestSent; }
    double maxReceived() const { return largestReceived; }

    const QVector<QPointF> &drawnSent() const { return sentLine; }
    const QVector<QPointF> &drawnReceived() const { return receivedLine; }

private:
    struct Column
    {
        int first = 0; // index of its first sample
        int minSent = 0, maxSent = 0, minReceived = 0, maxReceived = 0; // sample indexes
        int drawnSent = 0, drawnReceived = 0; // index of its first drawn point
    };

    qint64 columnOf(qint64 x) const;
    void regroup();
    void scanColumn(Column &column, int end) const;
    void drawLastColumn();

    QVector<qint64> xs;
    QVector<double> sentValues;
    QVector<double> receivedValues;
    double totalSent = 0;
    double totalReceived = 0;
    double largestSent = 0;
    double largestReceived = 0;
    qint64 columnWidth = 1;
    qint64 latestX = 0;
    QVector<Column> columns;
    QVector<qint64> columnIndexes; // the column number of each entry of columns
    QVector<QPointF> sentLine;
    QVector<QPointF> receivedLine;
};

} // namespace MainWindowRules
