// The server table with many servers: the time from a keystroke in the
// search field to the filtered table painted, and from a click on the
// round-trip header to the sorted table painted. Prints figures only.
//   QT_QPA_PLATFORM=offscreen build/bench/server_table [--servers N ...]
#include "MainDialogWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Fourteen cities, several with non-ASCII letters, so filtering and sorting also meet non-ASCII
// names; each city pairs by index with the country on the same position below.
const char *const cities[] = {"Frankfurt", "Zürich",  "Amsterdam", "São Paulo", "Berlin", "Tokyo",  "Madrid",
                              "Singapore", "Toronto", "Reykjavík", "Warszawa",  "Kraków", "Lisboa", "Wien"};
const char *const countries[] = {"Germany",   "Switzerland", "Netherlands", "Brazil", "Germany", "Japan",    "Spain",
                                 "Singapore", "Canada",      "Iceland",     "Poland", "Poland",  "Portugal", "Austria"};

// Builds a shown main window with count servers. Server i uses city i mod 14 plus its number and a
// host named after i, so i = 15 gives "Zürich #15".
std::unique_ptr<MainDialogWindow> windowWith(int count)
{
    auto window = std::make_unique<MainDialogWindow>();
    window->setupWindow({{"app_title", "Velmora VPN"}}, {{"account", "bench@velmora.test"}},
                        {{"login", true}, {"connection", true}}, false, false, false, {});
    ServerList list;
    QMap<QString, QString> pings;
    // A fixed seed gives the same pings for the same index in every run and for every count, so
    // the figures can be compared across runs.
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
        const int c = i % int(std::size(cities));
        const QString host = QStringLiteral("s%1.velmora.test").arg(i);
        list.append({{"name", QStringLiteral("%1 #%2").arg(QString::fromUtf8(cities[c])).arg(i)},
                     {"hostname", host},
                     {"country", QString::fromUtf8(countries[c])},
                     {"ovpn", "x"}});
        // One in ten unanswered.
        pings.insert(host,
                     random.bounded(10) == 0 ? QStringLiteral("999ms")
                                             : QStringLiteral("%1ms").arg(random.bounded(5, 400)));
    }
    window->setServerList(list);
    window->setServerPings(pings);
    window->setServerFlags({});
    window->processServerList();
    // Switched before show, so the first paint already lays out the tab at index 1.
    window->findChild<QTabWidget *>(QStringLiteral("tabWidgetServers"))->setCurrentIndex(1);
    window->resize(900, 640);
    window->show();
    // The 100 ms wait lets the window be shown and laid out before any timer starts, so the first
    // measured keystroke does not pay for it.
    QTest::qWait(100);
    return window;
}

// Lets the queued work run and paints the table's visible part now.
void paint(QTableWidget *table)
{
    // Posted events run first, so any work that a keystroke or click queued counts in the measured
    // time before the synchronous repaint.
    QCoreApplication::sendPostedEvents();
    table->viewport()->repaint();
}

void report(const char *what, int servers, std::vector<double> ms)
{
    // Sorting lets ms.size()/2 pick the median, which is the upper of the two middle values for
    // even counts: element 50 of the 100 keystrokes.
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s servers %6d: median %8.2f ms   slowest %8.2f ms   (%zu runs)\n", what, servers,
                ms.at(ms.size() / 2), ms.back(), ms.size());
}

void measure(int servers)
{
    auto window = windowWith(servers);
    auto *table = window->findChild<QTableWidget *>(QStringLiteral("tableWidgetAllServers"));
    auto *search = window->findChild<QLineEdit *>(QStringLiteral("lineEditServerSearch"));
    search->setFocus();

    // Typing "zur", then deleting it again, over and over: each keystroke
    // narrows or widens the rows.
    const Qt::Key keys[] = {Qt::Key_Z, Qt::Key_U, Qt::Key_R, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace};
    std::vector<double> keystrokes;
    QElapsedTimer timer;
    // The 100 keystrokes cycle through the six keys, so the field is empty again after every sixth
    // key and the same z, u, r, backspace run repeats.
    for (int i = 0; i < 100; ++i) {
        timer.start();
        QTest::keyClick(search, keys[i % std::size(keys)]);
        paint(table);
        keystrokes.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("keystroke to painted table", servers, keystrokes);

    // Clearing first makes the sort work on every row rather than on a few filtered ones.
    search->clear();
    paint(table);
    QHeaderView *header = table->horizontalHeader();
    std::vector<double> sorts;
    for (int i = 0; i < 10; ++i) {
        timer.start();
        // Emits the same signal that a click on header section 2 sends, without any mouse event.
        emit header->sectionClicked(2);
        paint(table);
        sorts.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("sort by round-trip time, painted", servers, sorts);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Default-constructed QSettings in this process take their location from these names.
    QCoreApplication::setOrganizationName(QStringLiteral("velmora-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("server-table"));
    std::vector<int> counts;
    // The i + 1 < argc bound ignores a trailing --servers that has no value. A zero, negative or
    // non-numeric count becomes 1 through std::max over atoi.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--servers") == 0)
            counts.push_back(std::max(1, atoi(argv[++i])));
    }
    // Without any --servers, the table is measured at 1000 and then at 10000 servers.
    if (counts.empty())
        counts = {1000, 10000};
    for (int count : counts)
        measure(count);
    return 0;
}
