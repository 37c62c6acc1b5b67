/*
 * Checks the main window's pure rules without any window: reading ping texts and colouring them,
 * picking the best server, the session-time text, byte arithmetic, the time axis's range and when
 * it must be redrawn, chart column widths, and the ChartHistory store behind the traffic chart.
 * Most checks come in pairs: a _data slot adds named rows and the slot of the same name fetches
 * each row with QFETCH and compares. chartHistory feeds a synthetic session into ChartHistory
 * while keeping its own per-second map as the reference. It then checks the sums, the maxima, the
 * drawn points and clear() against that map.
 */
#include "MainWindowRules.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace MainWindowRules;

class tst_MainWindowRules : public QObject
{
    Q_OBJECT

private slots:
    void pingColours_data()
    {
        QTest::addColumn<QString>("ping");
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("tableColour");
        QTest::addColumn<QString>("panelColour");

        // Each colour appears twice: as a QColor for the table and as the same RGB in lower-case
        // hex for the panel style sheet. The rows place the boundaries at 100 and 250. Below 100
        // is green, 100 to 249 is orange, and 250 and above is red.
        const QColor green(11, 161, 35), orange(227, 124, 41), red(176, 31, 31);
        QTest::newRow("35ms") << "35ms" << 35 << green << "#0ba123";
        QTest::newRow("99ms edge") << "99ms" << 99 << green << "#0ba123";
        QTest::newRow("100ms edge") << "100ms" << 100 << orange << "#e37c29";
        QTest::newRow("120ms") << "120ms" << 120 << orange << "#e37c29";
        QTest::newRow("249ms edge") << "249ms" << 249 << orange << "#e37c29";
        QTest::newRow("250ms edge") << "250ms" << 250 << red << "#b01f1f";
        QTest::newRow("480ms") << "480ms" << 480 << red << "#b01f1f";
        QTest::newRow("999ms no answer") << "999ms" << 999 << red << "#b01f1f";
        // Text that pingValue cannot read as a leading non-negative number gives 999, the same as
        // no answer. That is why these rows are red.
        QTest::newRow("empty is unmeasured") << "" << 999 << red << "#b01f1f";
        QTest::newRow("not a number is unmeasured") << "timeout" << 999 << red << "#b01f1f";
        QTest::newRow("number after text is unmeasured") << "x12ms" << 999 << red << "#b01f1f";
        QTest::newRow("negative is unmeasured") << "-5ms" << 999 << red << "#b01f1f";
        // Zero is a real measurement and must not be mistaken for "unmeasured". It is read as 0
        // and shown green.
        QTest::newRow("0ms is a measured time") << "0ms" << 0 << green << "#0ba123";
        QTest::newRow("number without unit") << "42" << 42 << green << "#0ba123";
    }

    void pingColours()
    {
        QFETCH(QString, ping);
        QFETCH(int, value);
        QFETCH(QColor, tableColour);
        QFETCH(QString, panelColour);

        QCOMPARE(pingValue(ping), value);
        QCOMPARE(tablePingColour(value), tableColour);
        // The expected style sheet puts exactly 50 spaces between its declarations. Any change of
        // whitespace in panelPingStyleSheet fails here.
        const QString gap(50, QLatin1Char(' '));
        QCOMPARE(panelPingStyleSheet(value),
                 QStringLiteral("QLabel {color: %1;%2background: none;%2border-image: none;}").arg(panelColour, gap));
    }

    void bestServer_data()
    {
        QTest::addColumn<QStringList>("pings");
        QTest::addColumn<int>("best");

        // The lowest readable time wins, and a tie keeps the earlier index. Unreadable texts and
        // 999 or more never win, and -1 means no candidate. In the 1200/998 row, only index 1
        // qualifies.
        QTest::newRow("lowest wins") << QStringList {"80ms", "40ms", "60ms"} << 1;
        QTest::newRow("tie goes to the earlier") << QStringList {"80ms", "40ms", "40ms"} << 1;
        QTest::newRow("texts that are no time never win") << QStringList {"20ms", "", "timeout", "5ms"} << 3;
        QTest::newRow("only texts that are no time") << QStringList {"", "n/a"} << -1;
        QTest::newRow("999 is never chosen") << QStringList {"999ms", "999ms"} << -1;
        QTest::newRow("above 999 is never chosen") << QStringList {"1200ms", "998ms"} << 1;
        QTest::newRow("empty list") << QStringList {} << -1;
    }

    void bestServer()
    {
        QFETCH(QStringList, pings);
        QFETCH(int, best);
        QCOMPARE(bestServerIndex(pings), best);
    }

    void sessionTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");

        QTest::newRow("start") << qint64(0) << "Session time: 00:00:00";
        // 3 * 3600 + 5 * 60 + 7 = 11107 seconds prints as 03:05:07. The 100-hours row shows that
        // hours neither wrap at 24 nor stop at two digits.
        QTest::newRow("3:05:07") << qint64(3 * 3600 + 5 * 60 + 7) << "Session time: 03:05:07";
        QTest::newRow("59:59") << qint64(3599) << "Session time: 00:59:59";
        QTest::newRow("100 hours") << qint64(100 * 3600) << "Session time: 100:00:00";
    }

    void sessionTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(sessionTimeText(seconds), text);
    }

    void byteArithmetic_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<double>("mebibits");
        QTest::addColumn<quint64>("mebibytes");

        QTest::newRow("nothing") << quint64(0) << 0.0 << quint64(0);
        // mebibits is bytes * 8 / 1048576, and wholeMebibytes rounds bytes / 1048576 down. For
        // example, 1572864 bytes is 1.5 MiB, which gives 12.0 and 1.
        QTest::newRow("1 MiB") << quint64(1048576) << 8.0 << quint64(1);
        QTest::newRow("1.5 MiB") << quint64(1572864) << 12.0 << quint64(1);
        QTest::newRow("just under 1 MiB") << quint64(1048575) << 1048575 * 8.0 / 1048576 << quint64(0);
        QTest::newRow("600 000 000") << quint64(600000000) << 600000000 * 8.0 / 1048576 << quint64(572);
        // 2^32 + 1048576 bytes is 4097 MiB, or 32776 mebibits. Sizes past 32 bits must not wrap.
        QTest::newRow("past 4 GiB") << (quint64(1) << 32) + 1048576 << 32776.0 << quint64(4097);
        QTest::newRow("5 GiB") << quint64(5) * 1024 * 1024 * 1024 << 40960.0 << quint64(5120);
    }

    void byteArithmetic()
    {
        QFETCH(quint64, bytes);
        QFETCH(double, mebibits);
        QFETCH(quint64, mebibytes);
        QCOMPARE(MainWindowRules::mebibits(bytes), mebibits);
        QCOMPARE(wholeMebibytes(bytes), mebibytes);
    }

    void timeAxis()
    {
        // wholeSecondMs drops the milliseconds, so ...123 becomes ...000.
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(1700000000123);
        QCOMPARE(wholeSecondMs(t), qint64(1700000000000));
        // Ten minutes at least, the whole session once it is longer.
        QCOMPARE(timeAxisMaxMs(1000, 61000), qint64(601000));
        // A start of 1000 with an end of 61000 still gets 1000 + 600000 = 601000. An end of 901000
        // is 900 s in, past ten minutes, so the end itself is the maximum.
        QCOMPARE(timeAxisMaxMs(1000, 901000), qint64(901000));
    }

    // A session of about an hour on a 220 pixel plot: a second moves a point
    // by 0.06 pixels, so the axis waits for a label or half a pixel.
    void timeAxisMove_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("shownMax");
        QTest::addColumn<qint64>("wantedMax");
        QTest::addColumn<qint64>("lastDrawn");
        QTest::addColumn<double>("plotWidth");
        QTest::addColumn<bool>("moves");
        // The start lies on a whole minute. Because of that, the "end label" and "middle label"
        // rows cross a minute exactly where they intend to.
        const qint64 s = 1700000040000; // a whole minute
        const qint64 hour = 3600 * 1000;
        const qint64 h = s + hour;
        // Over one hour on 220 pixels, each second is 220 / 3600 = 0.061 pixels. So 7 s is 0.43 px
        // and stays, while 8.3 s is 0.507 px and moves.
        QTest::newRow("shown as wanted") << s << h << h << h << 220.0 << false;
        QTest::newRow("a second later") << s << h << h + 1000 << h - 5000 << 220.0 << false;
        QTest::newRow("seven seconds later") << s << h << h + 7000 << h << 220.0 << false;
        QTest::newRow("half a pixel later") << s << h << h + 8300 << h << 220.0 << true;
        // The end moves from h + 59 s to h + 60 s and crosses a whole minute, so the end label's
        // text changes even though the move is under a pixel.
        QTest::newRow("end label changes") << s << h + 59000 << h + 60000 << h << 220.0 << true;
        // Starting half a minute in, the middle passes a minute while the end does not.
        const qint64 m = s + 30000 + 61 * 60000;
        // The start is s + 30 s and the end is near s + 61 min 30 s, so the middle goes from s +
        // 30:59.5 to s + 31:00.5 and passes minute 31. Meanwhile, the end stays inside minute 61
        // (s + 61:29 to 61:31).
        QTest::newRow("middle label changes") << s + 30000 << m - 1000 << m + 1000 << m - 1000 << 220.0 << true;
        // A drawn point one second past the end would lose only 0.06 pixels, so the axis does not
        // move.
        QTest::newRow("drawn point a second beyond the end") << s << h << h + 1000 << h + 1000 << 220.0 << false;
        // 0.49997 pixels of movement, but the newest point would lose 0.5011.
        QTest::newRow("drawn point half a pixel beyond the end") << s << h << h + 8200 << h + 8200 << 220.0 << true;
        // A wanted end before the shown end always moves the axis.
        QTest::newRow("clock went back") << s << h + 1000 << h << h << 220.0 << true;
        // On 600 pixels, 7 s is 600 / 3600 * 7 = 1.17 px, which is enough to move.
        QTest::newRow("wider plot") << s << h << h + 7000 << h << 600.0 << true;
        // With a width of 0 there is no pixel measure, so movement alone never triggers a move. A
        // drawn point past the end still does, as the next row shows.
        QTest::newRow("plot not laid out") << s << h << h + 7000 << h << 0.0 << false;
        QTest::newRow("drawn point beyond the end of a plot not laid out")
            << s << h << h + 1000 << h + 1000 << 0.0 << true;
    }

    void timeAxisMove()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, shownMax);
        QFETCH(qint64, wantedMax);
        QFETCH(qint64, lastDrawn);
        QFETCH(double, plotWidth);
        QFETCH(bool, moves);
        QCOMPARE(timeAxisMustMove(start, shownMax, start, wantedMax, lastDrawn, plotWidth), moves);
        // Another start always moves it.
        QVERIFY(timeAxisMustMove(start - 1000, shownMax, start, wantedMax, lastDrawn, plotWidth));
    }

    void chartColumns_data()
    {
        QTest::addColumn<qint64>("spanSeconds");
        QTest::addColumn<qint64>("columnSeconds");
        // In every row, span divided by column stays below 256, while the next smaller power of
        // two would reach 256. For example, 1020 / 4 = 255 but 1024 / 4 = 256, so 1024 needs 8.
        QTest::newRow("first sample") << qint64(0) << qint64(1);
        QTest::newRow("ten minutes") << qint64(600) << qint64(1);
        QTest::newRow("just past ten minutes") << qint64(601) << qint64(4);
        QTest::newRow("last span with 4 s columns") << qint64(1020) << qint64(4);
        QTest::newRow("first span with 8 s columns") << qint64(1024) << qint64(8);
        QTest::newRow("one hour") << qint64(3600) << qint64(16);
        QTest::newRow("one day") << qint64(86400) << qint64(512);
        QTest::newRow("one week") << qint64(604800) << qint64(4096);
    }

    void chartColumns()
    {
        QFETCH(qint64, spanSeconds);
        QFETCH(qint64, columnSeconds);
        QCOMPARE(chartColumnSeconds(spanSeconds), columnSeconds);
    }

    // A session of varying traffic, fed one sample a second, with now and
    // then a second sample within the same second (sometimes a smaller
    // one), single-second bursts and a silent stretch. The history must keep
    // the exact sums and maxima of every value, draw every point for the
    // first ten minutes, and later keep each column's smallest and largest
    // value where they were while the lines stay bounded.
    void chartHistory_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::newRow("five minutes") << 300;
        QTest::newRow("ten minutes") << 601;
        QTest::newRow("just past ten minutes") << 602;
        QTest::newRow("one hour") << 3600;
        QTest::newRow("one day") << 86400;
    }

    void chartHistory()
    {
        QFETCH(int, seconds);
        const qint64 start = 1700000000000;
        ChartHistory history;
        // Samples with the same x are summed here, which is exactly what the history is expected
        // to do with a second sample inside the same second.
        QMap<qint64, QPair<double, double>> values; // x -> (sent, received), merged per second
        double sumSent = 0;
        double sumReceived = 0;
        auto feed = [&](qint64 x, double dSent, double dReceived) {
            history.add(x, dSent, dReceived);
            values[x].first += dSent;
            values[x].second += dReceived;
            sumSent += dSent;
            sumReceived += dReceived;
        };
        for (int s = 0; s < seconds; ++s) {
            const qint64 x = start + 1000 * qint64(s);
            // The sine, the cosine and the modulo terms give jitter that is the same on every run,
            // so a failing column repeats.
            double sent = 2 + std::sin(s / 50.0) + (s * 7919 % 13) / 10.0;
            double received = 20 + 10 * std::cos(s / 300.0) + (s * 104729 % 17) / 3.0;
            // Bursts fall at s = 500, 1477, 2454 and so on, so only the runs longer than 500 s
            // contain one.
            if (s % 977 == 500)
                sent = 400; // a burst of one second
            // The silence lasts 119 seconds after the middle; for the hour run, that is s = 1801
            // to 1919.
            if (s > seconds / 2 && s < seconds / 2 + 120)
                sent = received = 0; // a silent stretch
            feed(x, sent, received);
            // Every 97 seconds from s = 3, a second sample with the same x is fed. For odd s, it
            // adds 1.5 sent and takes half the received away. For even s, it takes three quarters
            // of sent away and adds 3 received. The merged value can therefore be below the first
            // sample, so the history must not keep the first sample's maximum.
            if (s % 97 == 3)
                feed(x, s % 2 ? 1.5 : -0.75 * values[x].first, s % 2 ? -0.5 * values[x].second : 3.0);
        }

        // The reference adds the same values in the same order. QCOMPARE on doubles is also fuzzy.
        QCOMPARE(history.sumSent(), sumSent);
        QCOMPARE(history.sumReceived(), sumReceived);
        double maxSent = 0;
        double maxReceived = 0;
        // The maxima run over the merged per-second values and start at 0, the value a cleared
        // history reports.
        for (const auto &value : values) {
            maxSent = std::max(maxSent, value.first);
            maxReceived = std::max(maxReceived, value.second);
        }
        QCOMPARE(history.maxSent(), maxSent);
        QCOMPARE(history.maxReceived(), maxReceived);
        // sampleCount counts distinct seconds, not add() calls.
        QCOMPARE(history.sampleCount(), values.size());

        const QVector<QPointF> lines[] = {history.drawnSent(), history.drawnReceived()};
        for (int line = 0; line < 2; ++line) {
            const QVector<QPointF> &drawn = lines[line];
            auto valueAt = [&](qint64 x) { return line == 0 ? values.value(x).first : values.value(x).second; };
            // The 601 run spans 600 s, so it still has one-second columns. The 602 run spans 601
            // s, which gives 4 s columns as in chartColumns.
            if (seconds <= 601) {
                // The first ten minutes: every point, exactly.
                QCOMPARE(drawn.size(), values.size());
                int i = 0;
                for (auto it = values.cbegin(); it != values.cend(); ++it, ++i)
                    QCOMPARE(drawn.at(i), QPointF(double(it.key()), valueAt(it.key())));
                continue;
            }
            // There is at most one smallest and one largest point per column.
            QVERIFY2(drawn.size() <= 2 * chartMaxColumns, qPrintable(QString::number(drawn.size())));
            // Every drawn point is a real sample, in time order.
            for (int i = 0; i < drawn.size(); ++i) {
                // The x values are epoch milliseconds near 1.7e12, which a double holds exactly,
                // so the cast gets the key back.
                const qint64 x = qint64(drawn.at(i).x());
                QVERIFY(values.contains(x));
                QCOMPARE(drawn.at(i).y(), valueAt(x));
                if (i > 0)
                    QVERIFY(drawn.at(i).x() > drawn.at(i - 1).x());
            }
            // Each column's smallest and largest value are drawn.
            const qint64 width = 1000 * history.columnSeconds();
            for (qint64 from = start; from <= values.lastKey(); from += width) {
                double low = INFINITY, high = -INFINITY;
                for (auto it = values.lowerBound(from); it != values.cend() && it.key() < from + width; ++it) {
                    low = std::min(low, valueAt(it.key()));
                    high = std::max(high, valueAt(it.key()));
                }
                bool lowDrawn = false, highDrawn = false;
                for (const QPointF &point : drawn) {
                    if (point.x() >= from && point.x() < from + width) {
                        // Exact equality holds because every drawn point must be a real sample
                        // value.
                        lowDrawn = lowDrawn || point.y() == low;
                        highDrawn = highDrawn || point.y() == high;
                    }
                }
                QVERIFY2(lowDrawn && highDrawn,
                         qPrintable(QStringLiteral("column at %1 s").arg((from - start) / 1000)));
            }
        }

        // clear() must reset the sums, the maxima and the drawn lines together.
        history.clear();
        QVERIFY(history.isEmpty());
        QCOMPARE(history.sumSent(), 0.0);
        QCOMPARE(history.maxReceived(), 0.0);
        QVERIFY(history.drawnSent().isEmpty());
    }
};

// The rules need no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_MainWindowRules)
#include "tst_MainWindowRules.moc"
