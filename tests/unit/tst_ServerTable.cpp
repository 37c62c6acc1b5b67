// The server table: search, sorting by the headers, favourites, keys and
// screen-reader names, and hostile search texts.
#include "CaretTicks.h"
#include "MainDialogWindow.h"
#include "ServerTableRules.h"
#include "SettingsStore.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

// One sample server held as plain C strings; openWindow turns each one into a service record and a
// ping entry, so the ping reaches the window as display text such as "48ms" and never as a number.
struct Server
{
    const char *name;
    const char *host;
    const char *country;
    const char *ping;
};

// Service order on purpose unsorted by every key.
const Server sample[] = {
    {"Zürich", "ch1.velmora.test", "Switzerland", "48ms"}, {"Amsterdam", "nl1.velmora.test", "Netherlands", "131ms"},
    {"Frankfurt", "de1.velmora.test", "Germany", "23ms"},  {"São Paulo", "br1.velmora.test", "Brazil", "999ms"},
    {"Berlin", "de2.velmora.test", "Germany", "61ms"},     {"Tokyo", "jp1.velmora.test", "Japan", ""},
};

// Holds what each test works with. The unique_ptr owns the dialog and destroys it when the Window
// leaves scope. The table and search pointers are child widgets found by object name, so they are
// valid only while that dialog lives.
struct Window
{
    std::unique_ptr<MainDialogWindow> window;
    QTableWidget *table;
    QLineEdit *search;
};

// Opens the dialog the way a start does: setupWindow with the given account, then the server list,
// the pings and an empty flag map, and only after all three, processServerList. Unless another
// list is passed, the table shows the six sample servers in their unsorted order. A second window
// opened later shows what the first one stored, which is how the tests check saved state.
Window openWindow(const QString &account,
                  const QVector<Server> &servers = QVector<Server>(std::begin(sample), std::end(sample)))
{
    Window w;
    w.window = std::make_unique<MainDialogWindow>();
    // Both access flags are true. The last argument names the current server's host, the Frankfurt
    // entry that hostileSearchKeepsSelection expects to stay current.
    w.window->setupWindow({{"app_title", "Velmora VPN"}}, {{"account", account}},
                          {{"login", true}, {"connection", true}}, false, false, false,
                          QStringLiteral("de1.velmora.test"));
    ServerList list;
    QMap<QString, QString> pings;
    for (const Server &s : servers) {
        list.append({{"name", s.name}, {"hostname", s.host}, {"country", s.country}, {"ovpn", "x"}});
        // Pings are keyed by hostname, so a server's ping is found through its host, not its name.
        pings.insert(s.host, s.ping);
    }
    w.window->setServerList(list);
    w.window->setServerPings(pings);
    w.window->setServerFlags({});
    w.window->processServerList();
    // The server table sits on the tab with index 1. That tab must be the visible one before
    // showing, so that the tests' header and cell clicks land on the table.
    w.window->findChild<QTabWidget *>(QStringLiteral("tabWidgetServers"))->setCurrentIndex(1);
    w.window->show();
    // Shortcuts need the window active, as a user's is.
    QApplication::setActiveWindow(w.window.get());
    // A failed activation only warns, so the test still runs and any failure shows up in the key
    // checks.
    if (!QTest::qWaitForWindowActive(w.window.get()))
        qWarning("the server table window did not become active");
    // findChild gives null if no child has the name, and the helpers below use these pointers
    // without a check.
    w.table = w.window->findChild<QTableWidget *>(QStringLiteral("tableWidgetAllServers"));
    w.search = w.window->findChild<QLineEdit *>(QStringLiteral("lineEditServerSearch"));
    return w;
}

// Returns the server names from column 1, top to bottom, in the current visual order. Rows a
// search rejects are not counted by rowCount, as the search test shows, so the list holds only
// what the user sees.
QStringList shownNames(QTableWidget *table)
{
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->item(row, 1)->text();
    return names;
}

// Clicks the middle of a header section through the header viewport, as a user would, so sorting
// goes through the header's own click handling. The x value is the section's left edge in viewport
// coordinates plus half its width: a section starting at 120 that is 80 wide is clicked at 160.
void clickHeader(QTableWidget *table, int column)
{
    QHeaderView *header = table->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Clicks the centre of the star cell, column 3, in the given row. visualItemRect is in viewport
// coordinates, which is why the click goes to the viewport.
void clickStar(QTableWidget *table, int row)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 3)).center());
    // Clicks closer together than a double click count once.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
}

// Finds a name's current visual row by a linear scan, or returns -1 if it is not shown. Rows move
// on every sort, star or search, so tests call this right before the row is used.
int rowOf(QTableWidget *table, const QString &name)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 1)->text() == name)
            return row;
    }
    return -1;
}

} // namespace

class tst_ServerTable : public QObject
{
    Q_OBJECT

private slots:
    // These two names match the store that init() clears and the names passed to the favourite
    // helpers, so every test addresses one settings store.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("velmora-test"));
        QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    }

    // QtTest runs this before each test function; wiping the store keeps the saved sort order and
    // favourites of one test out of the next.
    void init()
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("velmora-test"),
                  QStringLiteral("velmora"))
            .clear();
    }

    // Folding lowers case, drops accents, and turns the sharp s and the ligature into two plain
    // letters each. Text in scripts with neither case nor accents, as in the right-to-left and
    // emoji rows, must come back unchanged.
    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("case") << "FRANKFURT"
                              << "frankfurt";
        QTest::newRow("umlaut") << "Zürich"
                                << "zurich";
        QTest::newRow("tilde and case") << "SÃO PAULO"
                                        << "sao paulo";
        QTest::newRow("sharp s") << "Straße"
                                 << "strasse";
        QTest::newRow("ligature") << "ﬁnland"
                                  << "finland";
        QTest::newRow("right to left kept") << "\u05e9\u05dc\u05d5\u05dd"
                                            << "\u05e9\u05dc\u05d5\u05dd";
        QTest::newRow("emoji kept") << "\U0001F1E9\U0001F1EA x"
                                    << "\U0001F1E9\U0001F1EA x";
    }

    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        // foldForSearch is tested on its own, with no window, as a pure function of the text.
        QCOMPARE(ServerTableRules::foldForSearch(text), folded);
    }

    // Expected names are listed in visible order. With no header clicked, the table keeps the
    // service's order, as the empty row shows, and matches keep that order, e.g. Frankfurt before
    // Berlin in the country row. A hit is a substring of one field (name, host or country) after
    // both sides are folded.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        const QStringList all = {"Frankfurt", "Zürich", "Amsterdam", "São Paulo", "Berlin", "Tokyo"};
        QTest::newRow("empty shows all") << "" << QStringList {"Zürich",    "Amsterdam", "Frankfurt",
                                                               "São Paulo", "Berlin",    "Tokyo"};
        QTest::newRow("name without accent") << "zurich" << QStringList {"Zürich"};
        QTest::newRow("name with accent, typed plain") << "sao" << QStringList {"São Paulo"};
        // ZÜR folds to zur, which Zürich also folds to, so both accent and case in the typed text
        // are ignored.
        QTest::newRow("accent typed, case differs") << "ZÜR" << QStringList {"Zürich"};
        QTest::newRow("country") << "germany" << QStringList {"Frankfurt", "Berlin"};
        QTest::newRow("host") << "nl1.velmora" << QStringList {"Amsterdam"};
        QTest::newRow("part of a word") << "furt" << QStringList {"Frankfurt"};
        QTest::newRow("nothing") << "atlantis" << QStringList {};
        // Name and country joined together would contain this text, yet nothing is found, so each
        // field is matched on its own.
        QTest::newRow("not across fields") << "zurichswitzerland" << QStringList {};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        Window w = openWindow(QStringLiteral("a@x.test"));
        // keyClicks sends one event per character, so the filter runs after each one; only the
        // final state is checked.
        QTest::keyClicks(w.search, text);
        QCOMPARE(shownNames(w.table), names);
    }

    // The search field keeps the focus while the window is closed to the
    // tray, but not its blinking caret, however the window was shown (a
    // tool tip is the one window Qt's offscreen platform never activates).
    void hiddenSearchBlinksNoCaret_data()
    {
        QTest::addColumn<bool>("activated");
        QTest::newRow("window activated") << true;
        QTest::newRow("window never activated") << false;
    }

    // Shows the window with focus in the field and waits until the caret has ticked at least once.
    // It then hides the window and waits one and a half flash periods, e.g. 1500 ms for a 1000 ms
    // flash time, which spans more than one on-off cycle. No tick may arrive in that time, yet the
    // field must still be the window's focus widget.
    void hiddenSearchBlinksNoCaret()
    {
        QFETCH(bool, activated);
        Window w = openWindow(QStringLiteral("a@x.test"));
        auto *caret = new CaretTicks(w.search);
        w.window->hide();
        if (!activated)
            w.window->setWindowFlags(Qt::ToolTip);
        // No window is active before show(), so any activation comes from showing this window.
        QApplication::setActiveWindow(nullptr);
        w.search->setFocus();
        w.window->show();
        // A caret that ticks while the window is shown proves the later zero count comes from
        // hiding, not from a caret that never ran.
        QTRY_VERIFY(caret->count() > 0);

        w.window->hide();
        // Delivers the hide events before the reset, so ticks from before the hide are not
        // counted.
        QCoreApplication::processEvents();
        caret->reset();
        QTest::qWait(3 * QApplication::cursorFlashTime() / 2);
        QCOMPARE(caret->count(), 0);
        QCOMPARE(w.window->focusWidget(), w.search);
    }

    void keysReachAndClearTheSearch()
    {
        Window w = openWindow(QStringLiteral("a@x.test"));
        w.table->setFocus();
        // Ctrl+F in the table moves focus to the field; QTRY_VERIFY polls because the focus change
        // may arrive after the key event returns.
        QTest::keyClick(w.table, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(w.search->hasFocus());
        QTest::keyClicks(w.search, QStringLiteral("berlin"));
        QCOMPARE(shownNames(w.table), QStringList {"Berlin"});
        // '/' types itself in the field.
        QTest::keyClick(w.search, Qt::Key_Slash);
        QCOMPARE(w.search->text(), QStringLiteral("berlin/"));
        // Escape in the field clears the text and brings back all six rows, and the dialog must
        // stay open.
        QTest::keyClick(w.search, Qt::Key_Escape);
        QCOMPARE(w.search->text(), QString());
        QCOMPARE(shownNames(w.table).size(), 6);
        QVERIFY(w.window->isVisible());

        // From the rows, '/' goes to the field.
        w.table->setFocus();
        // In the table, '/' is not typed: the field gets focus and stays empty.
        QTest::keyClick(w.table, Qt::Key_Slash);
        QTRY_VERIFY(w.search->hasFocus());
        QCOMPARE(w.search->text(), QString());
        // Down goes on into the rows.
        QTest::keyClick(w.search, Qt::Key_Down);
        // Down in the field moved focus into the table, with row 0 current.
        QVERIFY(w.table->hasFocus());
        QCOMPARE(w.table->currentRow(), 0);
    }

    // Column 0 shows flags but sorts by country name. Both Germany rows keep the service order,
    // Frankfurt then Berlin, in either direction, so the sort is stable. Ping sorts by number, not
    // text: 23 < 48 < 61 < 131, whereas as text "131ms" would come before "23ms". The 999 ms and
    // empty entries stay at the end, in the same order both ways.
    void headersSortAndReverse_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        QTest::addColumn<QStringList>("descending");
        QTest::newRow("name") << 1 << QStringList {"Amsterdam", "Berlin", "Frankfurt", "São Paulo", "Tokyo", "Zürich"}
                              << QStringList {"Zürich", "Tokyo", "São Paulo", "Frankfurt", "Berlin", "Amsterdam"};
        // Equal countries keep the service's order.
        QTest::newRow("country (flag column)")
            << 0 << QStringList {"São Paulo", "Frankfurt", "Berlin", "Tokyo", "Amsterdam", "Zürich"}
            << QStringList {"Zürich", "Amsterdam", "Tokyo", "Frankfurt", "Berlin", "São Paulo"};
        // No answer (999ms) and no measurement stay last both ways.
        QTest::newRow("round-trip time") << 2 << QStringList {"Frankfurt", "Zürich",    "Berlin",
                                                              "Amsterdam", "São Paulo", "Tokyo"}
                                         << QStringList {"Amsterdam", "Berlin",    "Zürich",
                                                         "Frankfurt", "São Paulo", "Tokyo"};
    }

    void headersSortAndReverse()
    {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        QFETCH(QStringList, descending);
        {
            // This block destroys the window before the second one opens.
            Window w = openWindow(QStringLiteral("a@x.test"));
            // The headers say what they sort by.
            QVERIFY(w.table->horizontalHeader()->isVisible());
            QCOMPARE(w.table->horizontalHeaderItem(0)->text(), QStringLiteral("Country"));
            QCOMPARE(w.table->horizontalHeaderItem(1)->text(), QStringLiteral("Server"));
            QCOMPARE(w.table->horizontalHeaderItem(2)->text(), QStringLiteral("Ping"));
            // The first click sorts ascending and puts the indicator on that column; the second
            // click reverses the order.
            clickHeader(w.table, column);
            QCOMPARE(shownNames(w.table), ascending);
            QCOMPARE(w.table->horizontalHeader()->sortIndicatorSection(), column);
            clickHeader(w.table, column);
            QCOMPARE(shownNames(w.table), descending);
            // The star column does not sort.
            clickHeader(w.table, 3);
            QCOMPARE(shownNames(w.table), descending);
        }
        // The next start shows the same order.
        Window again = openWindow(QStringLiteral("someone-else@x.test"));
        // Another account sees the stored descending order, so the sort is kept for the machine
        // rather than per account, and the star column click did not replace it.
        QCOMPARE(shownNames(again.table), descending);
        QCOMPARE(again.table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    // Favourites stay ahead of the rest under every sort and, among themselves, follow that sort.
    // By name ascending it is Berlin then Tokyo; descending it is Tokyo then Berlin; by ping it is
    // Berlin (61 ms) then Tokyo, which has no ping.
    void favouritesComeFirstPerAccount()
    {
        {
            Window w = openWindow(QStringLiteral("alice@x.test"));
            clickHeader(w.table, 1); // by name
            // rowOf is called again for Berlin after the Tokyo click, because starring moves Tokyo
            // to the top.
            clickStar(w.table, rowOf(w.table, QStringLiteral("Tokyo")));
            clickStar(w.table, rowOf(w.table, QStringLiteral("Berlin")));
            QCOMPARE(shownNames(w.table).mid(0, 2), (QStringList {"Berlin", "Tokyo"}));
            // Row 0 is a favourite and shows 0x2605; row 2 is the first non-favourite and shows
            // 0x2606.
            QCOMPARE(w.table->item(0, 3)->text(), QString(QChar(0x2605)));
            QCOMPARE(w.table->item(2, 3)->text(), QString(QChar(0x2606)));
            // Whatever the order, favourites lead.
            clickHeader(w.table, 1);
            QCOMPARE(shownNames(w.table).mid(0, 2), (QStringList {"Tokyo", "Berlin"}));
            clickHeader(w.table, 2);
            QCOMPARE(shownNames(w.table).mid(0, 2), (QStringList {"Berlin", "Tokyo"}));
            // A search keeps them first among what it finds.
            QTest::keyClicks(w.search, QStringLiteral("germany"));
            // By ping, Frankfurt (23 ms) would lead the two Germany rows, so Berlin coming first
            // shows the favourite rule still holds inside a search.
            QCOMPARE(shownNames(w.table), (QStringList {"Berlin", "Frankfurt"}));
        }
        {
            // Another account on the same machine has none.
            Window bob = openWindow(QStringLiteral("bob@x.test"));
            // Every star cell of the second account shows the non-favourite mark.
            for (int row = 0; row < bob.table->rowCount(); ++row)
                QCOMPARE(bob.table->item(row, 3)->text(), QString(QChar(0x2606)));
        }
        {
            // A list without Tokyo: Berlin still leads, Tokyo is kept.
            QVector<Server> fewer;
            // Copies every sample server except Tokyo, so the stored favourites name a host that
            // this list does not have.
            for (const Server &s : sample) {
                if (qstrcmp(s.name, "Tokyo") != 0)
                    fewer << s;
            }
            Window w = openWindow(QStringLiteral("alice@x.test"), fewer);
            // Berlin is row 0 here as the only listed favourite. The star click after this check
            // unmarks it, and the stored set must still keep Tokyo's host.
            QCOMPARE(shownNames(w.table).first(), QStringLiteral("Berlin"));
            // Unmarking Berlin while Tokyo is away must not forget Tokyo.
            clickStar(w.table, 0);
        }
        // With the full list back, Tokyo is first as the one remaining favourite, and Berlin shows
        // the non-favourite mark.
        Window back = openWindow(QStringLiteral("alice@x.test"));
        QCOMPARE(shownNames(back.table).first(), QStringLiteral("Tokyo"));
        QCOMPARE(back.table->item(rowOf(back.table, QStringLiteral("Berlin")), 3)->text(), QString(QChar(0x2606)));
    }

    // Account names that QSettings would read as groups or drop keep their
    // own favourites.
    void favouritesStoredPerAccountName()
    {
        // Uses the names set in initTestCase, so the helpers write to the store that init()
        // clears.
        const QString org = QCoreApplication::organizationName();
        const QString app = QCoreApplication::applicationName();
        // Account i is written the single host h<i>, so if two names shared a key, one would read
        // the other's host. The names include a slash, a backslash, the prefix "a" of "a/b", an
        // empty name and a non-ASCII one.
        const QStringList accounts = {"a/b", "a", "a\\b", "", "\u00fcser@x.test", "none"};
        for (int i = 0; i < accounts.size(); ++i)
            writeFavouriteServers(accounts.at(i), {QStringLiteral("h%1").arg(i)}, org, app);
        for (int i = 0; i < accounts.size(); ++i)
            QCOMPARE(readFavouriteServers(accounts.at(i), org, app), QStringList {QStringLiteral("h%1").arg(i)});
        // Clearing "a/b" must leave "a" with h1, so storing under one name does not touch the
        // other's entry.
        writeFavouriteServers(QStringLiteral("a/b"), {}, org, app);
        QVERIFY(readFavouriteServers(QStringLiteral("a/b"), org, app).isEmpty());
        QCOMPARE(readFavouriteServers(QStringLiteral("a"), org, app), QStringList {QStringLiteral("h1")});
    }

    void spaceTogglesAndStarSaysItsState()
    {
        Window w = openWindow(QStringLiteral("a@x.test"));
        w.table->setFocus();
        w.table->setCurrentCell(rowOf(w.table, QStringLiteral("Amsterdam")), 1);
        // Space toggles the star of the current row. Amsterdam becomes a favourite and moves to
        // row 0, and the current row follows it.
        QTest::keyClick(w.table, Qt::Key_Space);
        QCOMPARE(shownNames(w.table).first(), QStringLiteral("Amsterdam"));
        // The cursor moved with the row.
        QCOMPARE(w.table->currentRow(), 0);
        // Checks what a screen reader gets from the table: a star cell reads as the name, a colon
        // and the state, and the name cell ends with the state. Row 1 is Zürich, the first
        // non-favourite in service order.
        QAccessibleTableInterface *cells = QAccessible::queryAccessibleInterface(w.table)->tableInterface();
        QVERIFY(cells);
        QCOMPARE(cells->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("Amsterdam: favourite"));
        QVERIFY(cells->cellAt(0, 1)->text(QAccessible::Name).endsWith(QLatin1String(", favourite")));
        QCOMPARE(cells->cellAt(1, 3)->text(QAccessible::Name), QStringLiteral("Zürich: not a favourite"));
        // The second Space acts on the row the cursor followed, Amsterdam, and unmarks it.
        // Amsterdam drops back, leaving Zürich first.
        QTest::keyClick(w.table, Qt::Key_Space);
        QCOMPARE(cells->cellAt(w.table->currentRow(), 3)->text(QAccessible::Name),
                 QStringLiteral("Amsterdam: not a favourite"));
        QCOMPARE(shownNames(w.table).first(), QStringLiteral("Zürich"));
        // The search field also has a name for screen readers.
        QVERIFY(!w.search->accessibleName().isEmpty());
    }

    void chooseAfterSortingAndFiltering()
    {
        Window w = openWindow(QStringLiteral("a@x.test"));
        // Counts currentServerChoosed emissions to check that a server is chosen exactly once.
        QSignalSpy chosen(w.window.get(), &MainDialogWindow::currentServerChoosed);
        clickHeader(w.table, 1);
        QTest::keyClicks(w.search, QStringLiteral("tok"));
        QCOMPARE(shownNames(w.table), QStringList {"Tokyo"});
        // Waits until the row's cell lies inside the viewport, so the click point below is on
        // screen.
        QTRY_VERIFY(w.table->viewport()->rect().contains(w.table->visualItemRect(w.table->item(0, 1))));
        const QPoint cell = w.table->visualItemRect(w.table->item(0, 1)).center();
        QTest::mouseClick(w.table->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(w.table->viewport(), Qt::LeftButton, {}, cell);
        // The single click and the double click together must yield exactly one choice.
        QCOMPARE(chosen.count(), 1);
        // The current server title is the name and host joined by a slash.
        QCOMPARE(w.window->getCurrentServerTitle(), QStringLiteral("Tokyo/jp1.velmora.test"));

        // Return on a row chooses it too.
        w.window->findChild<QTabWidget *>(QStringLiteral("tabWidgetServers"))->setCurrentIndex(1);
        // With the table's tab selected again, the search is cleared so that Berlin is among the
        // rows for the keyboard part.
        w.search->clear();
        w.table->setFocus();
        w.table->setCurrentCell(rowOf(w.table, QStringLiteral("Berlin")), 1);
        // Return on the current row chooses it, just as the double click did.
        QTest::keyClick(w.table, Qt::Key_Return);
        QCOMPARE(w.window->getCurrentServerTitle(), QStringLiteral("Berlin/de2.velmora.test"));
    }

    // The texts are very long, mix directions, join emoji, hold an unpaired surrogate, or consist
    // of combining marks alone; each is pasted in one go.
    void hostileSearchKeepsSelection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('x'));
        QTest::newRow("right to left") << QStringLiteral(
            "\u202e\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627");
        QTest::newRow("emoji") << QStringLiteral("\U0001F1E9\U0001F1EA\U0001F600\u200d\U0001F4BB");
        QTest::newRow("lone surrogate") << QString(QChar(0xd800));
        QTest::newRow("combining marks only") << QString(50, QChar(0x0301));
    }

    void hostileSearchKeepsSelection()
    {
        QFETCH(QString, text);
        Window w = openWindow(QStringLiteral("a@x.test"));
        w.table->setFocus();
        w.table->setCurrentCell(rowOf(w.table, QStringLiteral("Berlin")), 1);
        // Pasted at once, as a user would.
        w.search->setText(text);
        // Any filter result is allowed, as long as it adds no rows beyond the six.
        QVERIFY(w.table->rowCount() <= 6);
        w.search->clear();
        // After clearing, all six rows return, and the current row is still Berlin and still
        // selected, so the filter kept the cursor on its server through an empty or odd result.
        QCOMPARE(w.table->rowCount(), 6);
        QCOMPARE(w.table->item(w.table->currentRow(), 1)->text(), QStringLiteral("Berlin"));
        QVERIFY(w.table->selectionModel()->isRowSelected(w.table->currentRow(), {}));
        // The current server is untouched by searching.
        QCOMPARE(w.window->getCurrentServerTitle(), QStringLiteral("Frankfurt/de1.velmora.test"));
    }
};

// QTEST_MAIN supplies main() and runs every private slot as a test.
QTEST_MAIN(tst_ServerTable)
#include "tst_ServerTable.moc"
