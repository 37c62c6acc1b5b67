/*
 * Drives MainDialogWindow through its public calls, its signals and simulated mouse and keyboard
 * input, then checks the pages, labels, chart and emitted signals that result. SignalLog connects
 * to the window's signals and records their names in order, together with the last server read at
 * each save and each report. UrlCatcher takes over http and https so that opened links are
 * recorded instead of launched. The helpers in the anonymous namespace build start-up data and
 * server lists, and they find child widgets by object name, failing the run when a name is absent.
 * Most tests start from Ready, which sets up the window with access and five servers and shows it,
 * then call connected(), disconnected(), newStats() and the error calls in the order a controller
 * would.
 */
#include "MainDialogWindow.h"
#include "ModalBoxCloser.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <tuple>

using namespace QtCharts;

using Samples = QList<QList<qint64>>; // offset ms, bytes sent, bytes received
using Values = QList<double>;

// Records what the window announces, in order.
class SignalLog : public QObject
{
public:
    // Connects to every signal the tests look at. SignalLog is the context object of each
    // connection, so the connections end when it is destroyed and a log that dies before its
    // window stops recording.
    explicit SignalLog(MainDialogWindow *window)
        : window(window)
    {
        // Event names are the signal names as spelled, tryToDisconect included, so tests compare
        // against those exact strings.
        connect(window, &MainDialogWindow::tryToConnect, this, [this] { events << "tryToConnect"; });
        connect(window, &MainDialogWindow::tryToDisconect, this, [this] { events << "tryToDisconect"; });
        connect(window, &MainDialogWindow::currentServerChoosed, this, [this] { events << "currentServerChoosed"; });
        connect(window, &MainDialogWindow::serverListRequest, this, [this] { events << "serverListRequest"; });
        // Reads getLastServer() at the moment of the save, because the tests check what would be
        // stored then, before quitAction follows.
        connect(window, &MainDialogWindow::saveSettingsAction, this, [this] {
            events << "saveSettingsAction";
            // What the controller would store at this moment.
            savedLastServer << this->window->getLastServer();
        });
        // The argument is recorded: the tests expect true when close or Escape ends the
        // application, and false when log out or the blocker page leads back to sign-in.
        connect(window, &MainDialogWindow::quitAction, this,
                [this](bool needExit) { events << (needExit ? "quitAction(true)" : "quitAction(false)"); });
        connect(window, &MainDialogWindow::reportRequest, this,
                [this](const QString &host, const QString &message) { reports << host + "|" + message; });
    }

    // Counts exact matches only, so "quitAction(true)" and "quitAction(false)" are counted apart.
    int count(const QString &event) const { return events.count(event); }

    // Not owned by the log; the saveSettingsAction handler uses it to read the window's last
    // server.
    MainDialogWindow *window;
    QStringList events;
    QStringList savedLastServer;
    QStringList reports;
};

// Catches links the window opens instead of starting a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // QDesktopServices::openUrl hands any http or https link to the slot named "open", looked up
    // through the meta-object. This is why the class needs Q_OBJECT and why open must stay a slot
    // with this signature.
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    // Returns both schemes to the system handler, so one catcher belongs to one test and two
    // catchers must not overlap.
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    // Links in the order they were opened; the tests compare the whole list, so opening the same
    // link twice fails them.
    QList<QUrl> opened;

public slots:
    // Only records the link; nothing is launched.
    void open(const QUrl &url) { opened << url; }
};

namespace {

// Start-up data shared by most tests: the titles shown in the window and on the About page, plus
// domain, support and account links on localhost. aboutPage and serviceTextsAreNeverMarkup change
// single entries of a copy.
StartupData metadata()
{
    return {{"app_title", "Velmora VPN"},
            {"corp_title", "Velmora Networks"},
            {"domain", "https://localhost:18443/"},
            {"support", "https://localhost:18443/support"},
            {"account", "https://localhost:18443/account"}};
}

// Both flags present and true, the only combination for which accessCheck expects a server list
// request.
const AccessFlags granted {{"login", true}, {"connection", true}};

// One entry per host, named "Server i" after its position and given an ovpn link with the same
// index, so a row's name and link follow from its index. For example, index 3 gives "Server 3" and
// ".../ovpn/3".
ServerList serverList(const QStringList &hosts)
{
    ServerList list;
    for (int i = 0; i < hosts.size(); ++i) {
        list.append({{"name", QStringLiteral("Server %1").arg(i)},
                     {"hostname", hosts.at(i)},
                     {"country_code", "de"},
                     {"ovpn", QStringLiteral("https://localhost:18443/ovpn/%1").arg(i)}});
    }
    return list;
}

// Host numbers run one ahead of the server index, so "Server 1" has host 10.0.0.2.
QStringList hostNames(int count)
{
    QStringList hosts;
    for (int i = 0; i < count; ++i)
        hosts << QStringLiteral("10.0.0.%1").arg(i + 1);
    return hosts;
}

// Hands the window a server list with these ping texts as the controller does.
void giveServers(MainDialogWindow &window, const QStringList &hosts, const QStringList &pings)
{
    // Same order as the controller: list first, then pings and flags keyed by hostname, and
    // processServerList last, which is where the tests expect the table and the preselection to
    // appear.
    window.setServerList(serverList(hosts));
    QMap<QString, QString> pingMap;
    FlagImages flags;
    for (int i = 0; i < hosts.size(); ++i) {
        // QList::value gives an empty string past the end, so when there are fewer pings than
        // hosts, the remaining hosts are unmeasured.
        pingMap.insert(hosts.at(i), pings.value(i));
        // Every host gets a plain 32x24 flag; pingColours expects the table to show it at 48x36.
        QPixmap flag(32, 24);
        flag.fill(Qt::blue);
        flags.insert(hosts.at(i), flag);
    }
    window.setServerPings(pingMap);
    window.setServerFlags(flags);
    window.processServerList();
}

// Searches all descendants by object name. qFatal stops the whole run, so a renamed widget gives a
// message naming it instead of a null pointer dereference later.
template<typename T> T *child(MainDialogWindow &window, const char *name)
{
    T *widget = window.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// The current index of the named QStackedWidget is how the tests tell which page is shown.
int page(MainDialogWindow &window, const char *stack)
{
    return child<QStackedWidget>(window, stack)->currentIndex();
}

// QIcon has no equality operator, so icons are compared by rendering each at 32x32 and comparing
// the images.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage();
}

} // namespace

// QTest runs each private slot as a test, in order; a slot ending in _data supplies rows to the
// slot of the same name, which then runs once per row.
class tst_MainDialogWindow : public QObject
{
    Q_OBJECT

    // A window that has been set up with access and a list of five servers.
    struct Ready
    {
        // Declared before log so the log's constructor gets a built window; members are destroyed
        // in reverse, so the log and its connections go first.
        MainDialogWindow window;
        SignalLog log {&window};
        Ready(const QString &lastServer = QString())
        {
            window.setupWindow(metadata(), {}, granted, false, false, false, lastServer);
            giveServers(window, hostNames(5), {"80ms", "40ms", "120ms", "300ms", "60ms"});
            // Tests send real clicks and keys next, which need the window exposed.
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
    };

private slots:
    // Rows cover the combinations of the login and connection flags; only both present and true
    // counts as granted.
    void accessCheck_data()
    {
        QTest::addColumn<AccessFlags>("flags");
        QTest::addColumn<bool>("granted");

        QTest::newRow("both true") << granted << true;
        QTest::newRow("connection false") << AccessFlags {{"login", true}, {"connection", false}} << false;
        QTest::newRow("connection missing") << AccessFlags {{"login", true}} << false;
        QTest::newRow("login false") << AccessFlags {{"login", false}, {"connection", true}} << false;
        QTest::newRow("nothing") << AccessFlags {} << false;
    }

    void accessCheck()
    {
        QFETCH(AccessFlags, flags);
        QFETCH(bool, granted);

        MainDialogWindow window;
        SignalLog log(&window);
        // A blocker message is always passed; the test checks it on the label only on the blocker
        // page.
        window.setupWindow(metadata(), {{"message", "Your subscription has ended"}}, flags, false, false, false, {});

        // With access, the window asks for the server list once and moves the main stack to page
        // 1; without access, it stays on page 0, the blocker.
        QCOMPARE(log.count("serverListRequest"), granted ? 1 : 0);
        QCOMPARE(page(window, "stackedWidgetMainWindow"), granted ? 1 : 0);
        if (!granted)
            QCOMPARE(child<QLabel>(window, "labelBlockerMessage")->text(),
                     QStringLiteral("Your subscription has ended"));
        // The window title comes from app_title in either case.
        QCOMPARE(window.windowTitle(), QStringLiteral("Velmora VPN"));
    }

    // A server list error sends the window from the server page back to the blocker page, showing
    // the message set just before it.
    void blockerAfterServerListError()
    {
        Ready ready;
        ready.window.setBlockerMessage(QStringLiteral("Server list unavailable"));
        ready.window.serverListErrorOcured();
        QCOMPARE(page(ready.window, "stackedWidgetMainWindow"), 0);
        QCOMPARE(child<QLabel>(ready.window, "labelBlockerMessage")->text(), QStringLiteral("Server list unavailable"));
    }

    // Repeated setup must not add rows again: five in the menu and one in the log-out list, six
    // items in all, in a fixed order.
    void menuKeepsSixItemsOverRepeatedSetup()
    {
        MainDialogWindow window;
        for (int i = 0; i < 3; ++i)
            window.setupWindow(metadata(), {}, granted, false, false, false, {});
        auto *menu = child<QListWidget>(window, "listWidgetMenuItems");
        QCOMPARE(menu->count(), 5);
        QCOMPARE(child<QListWidget>(window, "listWidgetLogOut")->count(), 1);
        const QStringList texts {"Servers", "Settings", "About", "My profile", "Help"};
        for (int row = 0; row < texts.size(); ++row)
            QCOMPARE(menu->item(row)->text(), texts.at(row));
        // Checks only that a style sheet is applied; serversRowSelectedAfterSetup checks the
        // colours it draws.
        QVERIFY(!window.styleSheet().isEmpty());
    }

    // Rows 3 and 4 only open a link, so expectedPage stays 2, the About page the test starts from;
    // openedUrl is empty for rows that open nothing.
    void menuNavigation_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("expectedPage");
        QTest::addColumn<QString>("activeIcon");
        QTest::addColumn<QString>("openedUrl");

        QTest::newRow("Servers") << 0 << 0 << ":/resources/common/images/ic_menu_main_active@2x.png"
                                 << "";
        QTest::newRow("Settings") << 1 << 1 << ":/resources/common/images/ic_menu_settings_active@2x.png"
                                  << "";
        QTest::newRow("About") << 2 << 2 << ":/resources/common/images/ic_menu_about_active@2x.png"
                               << "";
        QTest::newRow("My profile") << 3 << 2 << ":/resources/common/images/ic_menu_profile_active@2x.png"
                                    << "https://localhost:18443/account";
        QTest::newRow("Help") << 4 << 2 << ":/resources/common/images/ic_menu copy 11@2x.png"
                              << "https://localhost:18443/support";
    }

    void menuNavigation()
    {
        QFETCH(int, row);
        QFETCH(int, expectedPage);
        QFETCH(QString, activeIcon);
        QFETCH(QString, openedUrl);

        UrlCatcher urls;
        Ready ready;
        auto *menu = child<QListWidget>(ready.window, "listWidgetMenuItems");
        // Start from the About page so rows that only open a link show they leave the page alone.
        menu->setCurrentRow(2);
        // Selecting row 2 by code already switches the frame to the About page.
        QCOMPARE(page(ready.window, "stackedWidgetMainFrame"), 2);

        QListWidgetItem *item = menu->item(row);
        // Clicked at the centre of the row, as a user would, so selection and click handling both
        // run.
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(item).center());

        QCOMPARE(menu->currentRow(), row);
        QCOMPARE(page(ready.window, "stackedWidgetMainFrame"), expectedPage);
        // Two null images would compare equal and pass the icon check, so the resource must load
        // first.
        QVERIFY(!QImage(activeIcon).isNull());
        QCOMPARE(iconImage(item->icon()), iconImage(QIcon(activeIcon)));
        // For every row other than About itself, About's icon must have gone back to its inactive
        // look.
        if (row != 2)
            QVERIFY(iconImage(menu->item(2)->icon())
                    != iconImage(QIcon(":/resources/common/images/ic_menu_about_active@2x.png")));
        if (openedUrl.isEmpty())
            QVERIFY(urls.opened.isEmpty());
        else
            QCOMPARE(urls.opened, QList<QUrl> {QUrl(openedUrl)});
    }

    // The six texts cover green (35ms), orange (120ms) and red (480ms), plus three texts treated
    // as unmeasured, which also get red.
    void pingColours()
    {
        const QStringList pings {"35ms", "120ms", "480ms", "999ms", "", "n/a"};
        const QList<QColor> table {QColor(11, 161, 35), QColor(227, 124, 41), QColor(176, 31, 31),
                                   QColor(176, 31, 31), QColor(176, 31, 31),  QColor(176, 31, 31)};
        // Texts that are no time are unmeasured, like "999ms".
        const QStringList panel {"#0ba123", "#e37c29", "#b01f1f", "#b01f1f", "#b01f1f", "#b01f1f"};

        MainDialogWindow window;
        window.setupWindow(metadata(), {}, granted, false, false, false, {});
        giveServers(window, hostNames(pings.size()), pings);
        auto *tableWidget = child<QTableWidget>(window, "tableWidgetAllServers");
        // One row per ping, including the empty and non-time ones.
        QCOMPARE(tableWidget->rowCount(), pings.size());
        // Flag, name, round-trip time and the favourite star.
        QCOMPARE(tableWidget->columnCount(), 4);

        for (int row = 0; row < pings.size(); ++row) {
            QTableWidgetItem *pingItem = tableWidget->item(row, 2);
            QCOMPARE(pingItem->text(), pings.at(row));
            QCOMPARE(pingItem->foreground().color(), table.at(row));
            QCOMPARE(tableWidget->item(row, 1)->text(), QStringLiteral("Server %1").arg(row));
            // The flag given at 32x24 must appear one and a half times as large.
            QCOMPARE(tableWidget->item(row, 0)->data(Qt::DecorationRole).value<QPixmap>().size(), QSize(48, 36));

            // Choosing the row colours the panel label the same way.
            emit tableWidget->cellDoubleClicked(row, 0);
            auto *label = child<QLabel>(window, "labelCurrentServerPing");
            QCOMPARE(label->text(), pings.at(row));
            // Only the start of the style sheet is compared, so further rules may follow the
            // colour.
            QVERIFY2(label->styleSheet().startsWith("QLabel {color: " + panel.at(row) + ";"),
                     qPrintable(label->styleSheet()));
        }
    }

    // title is "name/host" of the chosen server, or just "/" when none is chosen; choices counts
    // currentServerChoosed signals; lastServerAfter is what getLastServer returns afterwards.
    void preselection_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QStringList>("pings");
        QTest::addColumn<QString>("lastServer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("choices");
        QTest::addColumn<QString>("lastServerAfter");

        // b and c both have 40 ms; the earlier one, b, is chosen.
        QTest::newRow("lowest ping, ties to the earlier")
            << QStringList {"a", "b", "c"} << QStringList {"80ms", "40ms", "40ms"} << ""
            << "Server 1/b" << 1 << "b";
        // The remembered c is chosen at 300 ms although d answers in 5 ms.
        QTest::newRow("last server wins over a lower ping")
            << QStringList {"a", "b", "c", "d", "e"} << QStringList {"10ms", "20ms", "300ms", "5ms", "30ms"} << "c"
            << "Server 2/c" << 1 << "c";
        // Both entries with host c are chosen in turn, so two signals are emitted and the later
        // entry, Server 3, ends up current.
        QTest::newRow("two entries with the last server's host")
            << QStringList {"a", "c", "b", "c"} << QStringList {"10ms", "20ms", "30ms", "40ms"} << "c"
            << "Server 3/c" << 2 << "c";
        // 999 ms counts as unanswered and 1500 ms is above it, so nothing is chosen and the title
        // is only the slash.
        QTest::newRow("no entry below 999") << QStringList {"a", "b"} << QStringList {"999ms", "1500ms"} << ""
                                            << "/" << 0 << "";
        QTest::newRow("no measured entry") << QStringList {"a", "b"} << QStringList {"", "timeout"} << ""
                                           << "/" << 0 << "";
        // An empty ping loses even to a slow 300 ms.
        QTest::newRow("unmeasured entry never wins") << QStringList {"a", "b"} << QStringList {"", "300ms"} << ""
                                                     << "Server 1/b" << 1 << "b";
        QTest::newRow("empty list") << QStringList {} << QStringList {} << ""
                                    << "/" << 0 << "";
        // A remembered server that is gone is no dead end: the best one is chosen.
        QTest::newRow("last server no longer listed")
            << QStringList {"a", "b"} << QStringList {"30ms", "20ms"} << "gone"
            << "Server 1/b" << 1 << "b";
        // With nothing to choose, the remembered host is kept, so getLastServer still returns
        // "gone".
        QTest::newRow("last server gone and nothing answers")
            << QStringList {"a", "b"} << QStringList {"999ms", ""} << "gone"
            << "/" << 0 << "gone";
    }

    void preselection()
    {
        QFETCH(QStringList, hosts);
        QFETCH(QStringList, pings);
        QFETCH(QString, lastServer);
        QFETCH(QString, title);
        QFETCH(int, choices);
        QFETCH(QString, lastServerAfter);

        MainDialogWindow window;
        SignalLog log(&window);
        window.setupWindow(metadata(), {}, granted, false, false, false, lastServer);
        giveServers(window, hosts, pings);

        QCOMPARE(window.getCurrentServerTitle(), title);
        QCOMPARE(log.count("currentServerChoosed"), choices);
        QCOMPARE(window.getLastServer(), lastServerAfter);
        // Page 2 of the main stack follows processing whether or not a server was chosen.
        QCOMPARE(page(window, "stackedWidgetMainWindow"), 2);
        auto *connect = child<QPushButton>(window, "pushButtonConnect");
        auto *name = child<QLabel>(window, "labelCurrentServerName");
        // Without a choice, the connect button is disabled and the name label asks for one.
        if (choices == 0) {
            QVERIFY(!connect->isEnabled());
            QCOMPARE(name->text(), QStringLiteral("Please chose\nserver first"));
            // Without a chosen server the button starts nothing, even when pressed.
            log.events.clear();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The button is enabled by force to show that the click handler itself refuses to
            // connect without a server, and that it disables the button again.
            connect->setEnabled(true);
            QTest::mouseClick(connect, Qt::LeftButton);
            QVERIFY2(!log.events.contains("tryToConnect"), qPrintable(log.events.join(',')));
            QCOMPARE(page(window, "stackedWidgetConnectProccess"), 0);
            QCOMPARE(name->text(), QStringLiteral("Please chose\nserver first"));
            QVERIFY(!connect->isEnabled());
        } else {
            QVERIFY(connect->isEnabled());
            // The label splits the title at the slash into two lines, so "Server 1/b" becomes
            // "Server 1\nb".
            const int slash = title.indexOf('/');
            QCOMPARE(name->text(), title.left(slash) + '\n' + title.mid(slash + 1));
        }
    }

    // Choosing row 3 on the all-servers tab must emit currentServerChoosed and then
    // tryToDisconect, in that order, and return to the first tab.
    void doubleClickChoosesTheRow()
    {
        Ready ready;
        auto *tabs = child<QTabWidget>(ready.window, "tabWidgetServers");
        // Index 1 holds tableWidgetAllServers; its rows get real geometry only once this tab
        // shows.
        tabs->setCurrentIndex(1);
        auto *table = child<QTableWidget>(ready.window, "tableWidgetAllServers");
        ready.log.events.clear();
        // Let the table lay out now that its tab shows.
        QTRY_VERIFY(table->isVisible() && table->viewport()->rect().contains(table->visualItemRect(table->item(3, 1))));

        const QPoint cell = table->visualItemRect(table->item(3, 1)).center();
        // A real double click: the first click, then the second as a double click.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);

        // Order matters: the choice is announced before the disconnect request.
        QCOMPARE(ready.log.events, (QStringList {"currentServerChoosed", "tryToDisconect"}));
        QCOMPARE(ready.window.getCurrentServerTitle(), QStringLiteral("Server 3/10.0.0.4"));
        // Row 3's link is the one serverList built for index 3.
        QCOMPARE(ready.window.getCurrentServerOvpn(), QStringLiteral("https://localhost:18443/ovpn/3"));
        QCOMPARE(tabs->currentIndex(), 0);
    }

    void connectShowsBusyUntilTheDriverAnswers_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("connected") << true;
        QTest::newRow("failed start") << false;
    }

    // A click emits tryToConnect and shows page 1, the busy animation, until the driver answers.
    // connected() moves to page 2 and the connected state, and disconnected() returns both stacks
    // to page 0, whether or not the session ever connected.
    void connectShowsBusyUntilTheDriverAnswers()
    {
        QFETCH(bool, succeeds);
        Ready ready;
        ready.log.events.clear();

        QTest::mouseClick(child<QPushButton>(ready.window, "pushButtonConnect"), Qt::LeftButton);
        QCOMPARE(ready.log.events, QStringList {"tryToConnect"});
        QCOMPARE(page(ready.window, "stackedWidgetConnectProccess"), 1);
        // The preselected server from Ready.
        QCOMPARE(child<QLabel>(ready.window, "labelHostNameCountry")->text(), QStringLiteral("Server 1/10.0.0.2"));

        if (succeeds) {
            ready.window.connected();
            QCOMPARE(page(ready.window, "stackedWidgetConnectProccess"), 2);
            QCOMPARE(page(ready.window, "stackedWidgetConnectedState"), 1);
            // QTRY allows for the first tick, so only the text up to the tens of seconds is
            // compared.
            QTRY_VERIFY(child<QLabel>(ready.window, "labelSessionTime")->text().startsWith("Session time: 00:00:0"));

            // Pressing disconnect shows the busy page again until disconnected() arrives.
            QTest::mouseClick(child<QPushButton>(ready.window, "pushButtonDisconect"), Qt::LeftButton);
            QCOMPARE(ready.log.events.last(), QStringLiteral("tryToDisconect"));
            QCOMPARE(page(ready.window, "stackedWidgetConnectProccess"), 1);
        }
        ready.window.disconnected();
        QCOMPARE(page(ready.window, "stackedWidgetConnectProccess"), 0);
        QCOMPARE(page(ready.window, "stackedWidgetConnectedState"), 0);
    }

    // Log out while connected must disconnect first, then save, then emit quitAction(false); the
    // saved server is the preselected one, and the log-out row takes its active icon.
    void logOutWhileConnected()
    {
        Ready ready;
        ready.window.connected();
        ready.log.events.clear();

        auto *logOut = child<QListWidget>(ready.window, "listWidgetLogOut");
        QListWidgetItem *item = logOut->item(0);
        QCOMPARE(item->text(), QStringLiteral("Log out"));
        QTest::mouseClick(logOut->viewport(), Qt::LeftButton, {}, logOut->visualItemRect(item).center());

        QCOMPARE(ready.log.events, (QStringList {"tryToDisconect", "saveSettingsAction", "quitAction(false)"}));
        QCOMPARE(ready.log.savedLastServer, QStringList {"10.0.0.2"});
        QVERIFY(ready.window.isHidden());
        QCOMPARE(iconImage(item->icon()), iconImage(QIcon(":/resources/common/images/ic_menu_logout_active@2x.png")));
    }

    void closingBeforeAnyChoiceStoresNoServer()
    {
        MainDialogWindow window;
        SignalLog log(&window);
        window.setupWindow(metadata(), {}, AccessFlags {{"login", true}}, false, false, false, "10.0.0.9");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(!window.close()); // the event is ignored: the window object stays
        // Closing emits quitAction(true), unlike logging out.
        QCOMPARE(log.events, (QStringList {"saveSettingsAction", "quitAction(true)"}));
        // Empty because no server was ever chosen in this window.
        QCOMPARE(log.savedLastServer, QStringList {""});
        QVERIFY(window.isHidden());
    }

    // After a log out, a second setup without the connection flag shows the blocker; from there,
    // both closing and the "Login again" button lead back to sign-in instead of quitting.
    void loginAgainAfterLogOutWithAccessDenied()
    {
        Ready ready;
        auto *logOut = child<QListWidget>(ready.window, "listWidgetLogOut");
        QTest::mouseClick(logOut->viewport(), Qt::LeftButton, {}, logOut->visualItemRect(logOut->item(0)).center());

        // Signed in again, but the account may not connect.
        ready.window.setupWindow(metadata(), {{"message", "Blocked"}}, AccessFlags {{"login", true}}, false, false,
                                 false, {});
        ready.window.show();
        QCOMPARE(page(ready.window, "stackedWidgetMainWindow"), 0);
        ready.log.events.clear();
        // On the blocker page, closing counts as going back to sign-in, so quitAction carries
        // false.
        ready.window.close();
        QCOMPARE(ready.log.events, (QStringList {"saveSettingsAction", "quitAction(false)"}));

        // "Login again" on the blocker page goes back to the login window too.
        ready.window.setupWindow(metadata(), {{"message", "Blocked"}}, AccessFlags {}, false, false, false, {});
        ready.window.show();
        ready.log.events.clear();
        QTest::mouseClick(child<QPushButton>(ready.window, "pushButtonLogOut"), Qt::LeftButton);
        QCOMPARE(ready.log.events, (QStringList {"saveSettingsAction", "quitAction(false)"}));
    }

    // Two errors in a row must give one message box and one report; the window also leaves
    // settings for the servers page, drops from connected to idle and empties the chart.
    void serverErrorIsShownOnceAndReturnsToIdle()
    {
        // Created before the window so it is in place when the first box opens; the test reads
        // each box's title, text and buttons from it.
        ModalBoxCloser closer;
        Ready ready;
        ready.window.connected();
        child<QListWidget>(ready.window, "listWidgetMenuItems")->setCurrentRow(1);
        // A sample gives the chart a point, so an empty series after the error shows the chart was
        // cleared.
        ready.window.newStats(QDateTime::currentDateTime(), 1048576, 1048576);

        const QString refused = QStringLiteral("AUTH: Received control message: AUTH_FAILED");
        ready.window.serverErrorOcured(refused);
        // The release of the session that follows reports once more.
        ready.window.serverErrorOcured(QStringLiteral("Something goes wrong..."));

        // After the first box, 200 ms more gives a second box the time to appear, so a count of
        // one is meaningful.
        QVERIFY(closer.waitForBoxes(1));
        QTest::qWait(200);
        QCOMPARE(closer.boxes().size(), 1);
        // The user reads what to do; the raw line goes to the report only.
        QCOMPARE(closer.boxes().first().text,
                 QStringLiteral("The VPN server did not accept your account. Sign in again, or contact support if it "
                                "keeps happening."));
        QCOMPARE(closer.boxes().first().buttons, QStringList {"OK"});
        // Only the first error is reported, raw and with the chosen host in front.
        QCOMPARE(ready.log.reports, QStringList {"10.0.0.2|" + refused});
        QCOMPARE(page(ready.window, "stackedWidgetMainFrame"), 0);
        QCOMPARE(page(ready.window, "stackedWidgetConnectProccess"), 0);
        QCOMPARE(page(ready.window, "stackedWidgetConnectedState"), 0);
        auto *chartView = child<QChartView>(ready.window, "graphicsViewChart");
        // The sent series, first on the chart, has no points left.
        QCOMPARE(qobject_cast<QSplineSeries *>(chartView->chart()->series().first())->count(), 0);

        // A later failure is a new one and is shown again.
        ready.window.serverErrorOcured(QStringLiteral("Something goes wrong..."));
        QVERIFY(closer.waitForBoxes(2));
        // The third error is reported too, so two reports in all; the second error of the first
        // pair was not.
        QCOMPARE(ready.log.reports.size(), 2);
    }

    // What a given-up tunnel says, and the road back to the same server.
    void sessionEndOffersConnectAgain_data()
    {
        // A lost connection keeps its own text and offers "Connect again"; both configuration
        // failures share one text for the user and offer no such button.
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offered");

        QTest::newRow("lost") << "The connection to the VPN server was lost."
                              << "The connection to the VPN server was lost." << true;
        QTest::newRow("configuration refused")
            << "The server configuration contains a directive that is not allowed: up"
            << "The settings of this server could not be loaded. Try again or choose another server." << false;
        QTest::newRow("configuration not downloaded")
            << "The VPN configuration could not be downloaded."
            << "The settings of this server could not be loaded. Try again or choose another server." << false;
    }

    void sessionEndOffersConnectAgain()
    {
        QFETCH(QString, reason);
        QFETCH(QString, text);
        QFETCH(bool, offered);

        ModalBoxCloser closer;
        // The closer answers with "Connect again" where a box offers it; in the other rows no box
        // has that button.
        closer.answerWith(QStringLiteral("Connect again"));
        Ready ready;
        QTest::mouseClick(child<QPushButton>(ready.window, "pushButtonConnect"), Qt::LeftButton);
        ready.window.connected();
        ready.log.events.clear();
        // The error comes before disconnected(), the order these tests use for a tunnel that gives
        // up.
        ready.window.serverErrorOcured(reason);
        ready.window.disconnected();

        QVERIFY(closer.waitForBoxes(1));
        const ModalBoxCloser::Box box = closer.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Connection error"));
        QCOMPARE(box.text, text);
        QCOMPARE(box.buttons.contains("Connect again"), offered);
        // The report holds the raw reason, not the text shown to the user.
        QCOMPARE(ready.log.reports, QStringList {"10.0.0.2|" + reason});
        if (offered) {
            // The same server again, with the busy animation and its line.
            QTRY_COMPARE(ready.log.events, QStringList {"tryToConnect"});
            QCOMPARE(page(ready.window, "stackedWidgetConnectProccess"), 1);
            QCOMPARE(child<QLabel>(ready.window, "labelConnecting")->text(),
                     QStringLiteral("Connecting to Server 1..."));
        } else {
            // A short wait shows that nothing starts on its own when no retry was offered.
            QTest::qWait(100);
            QCOMPARE(ready.log.events, QStringList {});
            QCOMPARE(page(ready.window, "stackedWidgetConnectProccess"), 0);
        }
    }

    void connectCanBeCancelledOnTheAnimation_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("Space") << "space";
        QTest::newRow("Return") << "return";
    }

    // After connect, keyboard focus moves to the animation, and a click, Space or Return on it
    // cancels with tryToDisconect and clears the connecting line; once connected, the animation
    // cancels nothing.
    void connectCanBeCancelledOnTheAnimation()
    {
        QFETCH(QString, how);
        Ready ready;
        auto *animation = child<QWidget>(ready.window, "widgetConnectionProcessAnimation");
        auto *line = child<QLabel>(ready.window, "labelConnecting");
        QCOMPARE(line->text(), QString());
        // The accessible name tells screen readers what activating the animation does.
        QCOMPARE(animation->accessibleName(), QStringLiteral("Cancel connecting"));

        auto *connect = child<QPushButton>(ready.window, "pushButtonConnect");
        connect->setFocus();
        // Space on the focused button presses it like a click.
        QTest::keyClick(connect, Qt::Key_Space);
        QCOMPARE(ready.log.events.last(), QStringLiteral("tryToConnect"));
        QCOMPARE(line->text(), QStringLiteral("Connecting to Server 1..."));
        // The keyboard is where the cancel is.
        QTRY_VERIFY(animation->hasFocus());

        ready.log.events.clear();
        if (how == "click")
            QTest::mouseClick(animation, Qt::LeftButton);
        else
            QTest::keyClick(animation, how == "space" ? Qt::Key_Space : Qt::Key_Return);
        // Only the request is sent; the pages stay until disconnected() arrives.
        QCOMPARE(ready.log.events, QStringList {"tryToDisconect"});
        QCOMPARE(line->text(), QString());
        // The driver answers a released session with disconnected().
        ready.window.disconnected();
        QCOMPARE(page(ready.window, "stackedWidgetConnectProccess"), 0);
        QCOMPARE(page(ready.window, "stackedWidgetConnectedState"), 0);

        // Once connected, the animation is gone and cancels nothing.
        QTest::mouseClick(connect, Qt::LeftButton);
        ready.window.connected();
        // The connecting line is empty once connected.
        QCOMPARE(line->text(), QString());
        ready.log.events.clear();
        QTest::mouseClick(animation, Qt::LeftButton);
        QCOMPARE(ready.log.events, QStringList {});
    }

    void restoringLooksDifferentFromConnected()
    {
        Ready ready;
        QTest::mouseClick(child<QPushButton>(ready.window, "pushButtonConnect"), Qt::LeftButton);
        ready.window.connected();
        auto *button = child<QPushButton>(ready.window, "pushButtonDisconect");
        auto *clock = child<QLabel>(ready.window, "labelSessionTime");
        // If both resources failed to load, the images would match and the icon checks would pass
        // for nothing.
        const QImage green = iconImage(QIcon(":/resources/common/images/btn_connect.png"));
        const QImage restoring = iconImage(QIcon(":/resources/common/images/btn_restoring.png"));
        QVERIFY(green != restoring);
        QCOMPARE(iconImage(button->icon()), green);
        QTRY_VERIFY(clock->text().startsWith("Session time: "));

        // Restoring swaps the button icon and replaces the session clock with a notice.
        ready.window.connectionRestoring(true);
        QCOMPARE(iconImage(button->icon()), restoring);
        QCOMPARE(clock->text(), QStringLiteral("Restoring the connection..."));
        // The session clock's ticks do not overwrite it.
        QTest::qWait(1200);
        QCOMPARE(clock->text(), QStringLiteral("Restoring the connection..."));
        QCOMPARE(child<QLabel>(ready.window, "labelHostNameCountry")->text(), QStringLiteral("Server 1/10.0.0.2"));
        // The connected page stays while restoring.
        QCOMPARE(page(ready.window, "stackedWidgetConnectProccess"), 2);
        // It still disconnects.
        ready.log.events.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(ready.log.events, QStringList {"tryToDisconect"});
        // The session comes back; the restore look is cleared only by connectionRestoring(false).
        ready.window.connected();

        ready.window.connectionRestoring(false);
        QCOMPARE(iconImage(button->icon()), green);
        QVERIFY(clock->text().startsWith("Session time: "));

        // An ending while restoring leaves nothing of it for the next session.
        ready.window.connectionRestoring(true);
        // An end during restore must reset the restore look, so the next connected() shows the
        // green icon and a running clock.
        ready.window.disconnected();
        ready.window.connected();
        QCOMPARE(iconImage(button->icon()), green);
        QTRY_VERIFY(clock->text().startsWith("Session time: "));
    }

    // Behind the kill switch nothing gets out while the tunnel is restored,
    // and the window says so; without it nothing is said. What counts is the
    // switch as it was when the session started.
    void restoringBehindTheKillSwitch_data()
    {
        QTest::addColumn<bool>("atConnect");
        QTest::addColumn<bool>("afterwards");
        QTest::addColumn<bool>("blockedShown");

        QTest::newRow("on") << true << true << true;
        QTest::newRow("off") << false << false << false;
        QTest::newRow("switched on during the session") << false << true << false;
        QTest::newRow("switched off during the session") << true << false << true;
    }

    // The switch state at connect decides: the notice stays hidden in the row switched on during
    // the session and still shows in the row switched off.
    void restoringBehindTheKillSwitch()
    {
        QFETCH(bool, atConnect);
        QFETCH(bool, afterwards);
        QFETCH(bool, blockedShown);

        Ready ready;
        ready.window.setKillSwitch(atConnect);
        QTest::mouseClick(child<QPushButton>(ready.window, "pushButtonConnect"), Qt::LeftButton);
        ready.window.connected();
        ready.window.setKillSwitch(afterwards);
        auto *blocked = child<QLabel>(ready.window, "labelBlockedWhileRestoring");
        // Hidden before restoring in every row.
        QVERIFY(blocked->isHidden());

        ready.window.connectionRestoring(true);
        QCOMPARE(!blocked->isHidden(), blockedShown);
        if (blockedShown)
            QCOMPARE(blocked->text(), QStringLiteral("The internet is blocked until the connection is back."));
        ready.window.connectionRestoring(false);
        QVERIFY(blocked->isHidden());
    }

    // Every ping cell's tooltip repeats the table's accessible description, which names the 999ms
    // value and the colour green.
    void pingColumnExplainsItself()
    {
        Ready ready;
        auto *table = child<QTableWidget>(ready.window, "tableWidgetAllServers");
        const QString description = table->accessibleDescription();
        QVERIFY(description.contains("999ms"));
        QVERIFY(description.contains("green"));
        for (int row = 0; row < table->rowCount(); ++row)
            QCOMPARE(table->item(row, 2)->toolTip(), description);
    }

    // Leaving roads ask the controller first; a "no" keeps everything as it is.
    void leavingAsksFirst_data()
    {
        // Three ways to leave, each tried once refused and once allowed; only log out asks with
        // true, and only an allowed way emits anything.
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("loggingOut");
        QTest::addColumn<QStringList>("events");

        for (const bool allowed : {false, true}) {
            const QString suffix = allowed ? " allowed" : " refused";
            QTest::newRow(qPrintable("log out" + suffix))
                << "logout" << allowed << true
                << (allowed ? QStringList {"tryToDisconect", "saveSettingsAction", "quitAction(false)"}
                            : QStringList {});
            QTest::newRow(qPrintable("close" + suffix))
                << "close" << allowed << false
                << (allowed ? QStringList {"saveSettingsAction", "quitAction(true)"} : QStringList {});
            QTest::newRow(qPrintable("Escape" + suffix))
                << "escape" << allowed << false
                << (allowed ? QStringList {"saveSettingsAction", "quitAction(true)"} : QStringList {});
        }
    }

    void leavingAsksFirst()
    {
        QFETCH(QString, road);
        QFETCH(bool, allowed);
        QFETCH(bool, loggingOut);
        QFETCH(QStringList, events);

        Ready ready;
        ready.window.connected();
        QList<bool> asked;
        // Records each question's argument and answers with the row's value; the test expects
        // exactly one question per attempt.
        ready.window.setLeavingCheck([&](bool out) {
            asked << out;
            return allowed;
        });
        ready.log.events.clear();
        if (road == "logout") {
            auto *logOut = child<QListWidget>(ready.window, "listWidgetLogOut");
            QTest::mouseClick(logOut->viewport(), Qt::LeftButton, {}, logOut->visualItemRect(logOut->item(0)).center());
        } else if (road == "close") {
            ready.window.close();
        } else {
            QTest::keyClick(&ready.window, Qt::Key_Escape);
        }
        QCOMPARE(asked, QList<bool> {loggingOut});
        QCOMPARE(ready.log.events, events);
        // A refusal keeps the window shown; an allowed way hides it.
        QCOMPARE(ready.window.isVisible(), !allowed);
        // Even an allowed log out leaves the connected page, because only a disconnect request was
        // sent and no disconnected() follows.
        QCOMPARE(page(ready.window, "stackedWidgetConnectedState"), 1);
    }

    // Every case twice: drawn sample by sample while the details are in
    // view, and drawn at once from the history when the window that was
    // hidden while the samples came is shown again.
    void chartArithmetic_data()
    {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<Values>("sent");
        QTest::addColumn<Values>("received");
        QTest::addColumn<double>("axisMax");
        QTest::addColumn<bool>("live");

        // Each case is added twice with the same expectations: drawn live, and drawn on show from
        // history.
        const auto row
            = [](const char *name, const Samples &samples, const Values &sent, const Values &received, double axisMax) {
                  QTest::addRow("%s, live", name) << samples << sent << received << axisMax << true;
                  QTest::addRow("%s, on show", name) << samples << sent << received << axisMax << false;
              };
        // 2097152 bytes is 2 MiB; times 8 over 1048576, that gives 16 Mbit sent and 8 received.
        // The axis top stays at 10, its lowest value, because the rows below show the top
        // following drawn points one sample late.
        row("first sample", {{0, 2097152, 1048576}}, {16}, {8}, 10.0);
        // One second later, sent grows by 1 MiB, a point of 8; the axis now reaches 16, the
        // earlier point.
        row("next second adds the increment", {{0, 2097152, 1048576}, {1000, 3145728, 1048576}}, {16, 8}, {8, 0}, 16.0);
        // 900 ms falls in the same second, so the point becomes that second's total of 3 MiB sent
        // and 2 MiB received, 24 and 16; the axis shows 16, the point as it stood before this
        // sample.
        row("same second merges into the last point", {{0, 2097152, 1048576}, {900, 3145728, 2097152}}, {24}, {16},
            16.0);
        // 600000000 * 8 / 1048576 is about 4577.6, computed in double so the fraction is kept.
        row("600 000 000 bytes", {{0, 600000000, 0}}, {600000000 * 8.0 / 1048576}, {0}, 10.0);
        // A second with no new bytes adds a zero point, and only now does the axis top reach the
        // large first point.
        row("large point counts on the next call", {{0, 600000000, 0}, {1000, 600000000, 0}},
            {600000000 * 8.0 / 1048576, 0}, {0, 0}, 600000000 * 8.0 / 1048576);
        // 5 GiB is 5120 MiB, times 8 gives 40960 in each direction; totals beyond 32 bits must
        // come through whole.
        row("5 GiB", {{0, 5LL << 30, 5LL << 30}}, {40960}, {40960}, 10.0);
        // The first total is 4095 MiB, times 8 gives 32760; the next is 2 MiB more, a point of 16,
        // so the increment across the 32-bit boundary comes out right.
        row("across 4 GiB", {{0, (4LL << 30) - (1 << 20), 0}, {1000, (4LL << 30) + (1 << 20), 0}}, {32760, 16}, {0, 0},
            32760.0);
    }

    void chartArithmetic()
    {
        QFETCH(Samples, samples);
        QFETCH(Values, sent);
        QFETCH(Values, received);
        QFETCH(double, axisMax);
        QFETCH(bool, live);

        Ready ready;
        MainDialogWindow &window = ready.window;
        window.connected();
        if (!live)
            window.hide();
        // A fixed start keeps the expected x values exact.
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000);
        for (const auto &sample : samples)
            window.newStats(start.addMSecs(sample.at(0)), quint64(sample.at(1)), quint64(sample.at(2)));
        if (!live) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }

        QChart *chart = child<QChartView>(window, "graphicsViewChart")->chart();
        auto *sentSeries = qobject_cast<QSplineSeries *>(chart->series().at(0));
        auto *receivedSeries = qobject_cast<QSplineSeries *>(chart->series().at(1));
        // One point per distinct second, so merged samples do not add points.
        QCOMPARE(sentSeries->count(), sent.size());
        QCOMPARE(receivedSeries->count(), received.size());
        for (int i = 0; i < sent.size(); ++i) {
            // Points sit on whole seconds from start, 1000 ms apart, even when a sample came 900
            // ms in.
            QCOMPARE(sentSeries->at(i).x(), double(1700000000000 + 1000 * i));
            QCOMPARE(receivedSeries->at(i).x(), sentSeries->at(i).x());
            QCOMPARE(sentSeries->at(i).y(), sent.at(i));
            QCOMPARE(receivedSeries->at(i).y(), received.at(i));
        }
        auto *valueAxis = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
        // The value axis always starts at zero.
        QCOMPARE(valueAxis->min(), 0.0);
        QCOMPARE(valueAxis->max(), axisMax);
        auto *timeAxis = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).first());
        // While the samples are shorter than ten minutes, the time axis spans 600 s from the
        // session start.
        QCOMPARE(timeAxis->min(), start);
        QCOMPARE(timeAxis->max(), start.addSecs(600));

        const auto last = samples.last();
        // Labels show whole MiB, cut off by the shift by 20; for example, 600000000 >> 20 is 572.
        QCOMPARE(child<QLabel>(window, "labelSent")->text(), QStringLiteral("Sent: %1 MB").arg(last.at(1) >> 20));
        QCOMPARE(child<QLabel>(window, "labelReceived")->text(),
                 QStringLiteral("Received: %1 MB").arg(last.at(2) >> 20));
    }

    // Out of view (window hidden to the tray, or another page) a sample
    // touches neither the chart nor the labels; back in view the window
    // shows exactly what one that stayed in view shows.
    void detailsOutOfViewAreDrawnOnShow_data()
    {
        QTest::addColumn<bool>("hideWindow");
        QTest::addColumn<int>("seconds");
        // Two minutes stays inside the first ten-minute span; an hour runs well past it.
        QTest::newRow("hidden, 2 minutes") << true << 120;
        QTest::newRow("settings page, 2 minutes") << false << 120;
        QTest::newRow("hidden, an hour") << true << 3600;
    }

    void detailsOutOfViewAreDrawnOnShow()
    {
        QFETCH(bool, hideWindow);
        QFETCH(int, seconds);

        // Both windows get the same samples: shown stays in view as the reference, and away leaves
        // the view after five seconds.
        Ready shown, away;
        shown.window.connected();
        away.window.connected();
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000);
        quint64 sent = 0, received = 0;
        const auto sample = [&](int s) {
            // Uneven traffic, so the drawn lines have peaks to keep.
            sent += 300000 + quint64(s * 7919 % 200000);
            received += 900000 + quint64(s * 104729 % 3000000);
            for (MainDialogWindow *window : {&shown.window, &away.window})
                window->newStats(start.addSecs(s), sent, received);
        };
        for (int s = 0; s < 5; ++s)
            sample(s);

        auto *menu = child<QListWidget>(away.window, "listWidgetMenuItems");
        if (hideWindow)
            away.window.hide();
        else
            menu->setCurrentRow(1);
        QChart *chart = child<QChartView>(away.window, "graphicsViewChart")->chart();
        QList<QSignalSpy *> spies;
        for (QAbstractSeries *series : chart->series()) {
            auto *line = qobject_cast<QSplineSeries *>(series);
            // Every way a series point can change is spied, together with both axis ranges, so any
            // drawing while out of view is counted.
            spies << new QSignalSpy(line, &QXYSeries::pointAdded) << new QSignalSpy(line, &QXYSeries::pointReplaced)
                  << new QSignalSpy(line, &QXYSeries::pointsReplaced) << new QSignalSpy(line, &QXYSeries::pointRemoved);
        }
        spies << new QSignalSpy(qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).first()),
                                &QDateTimeAxis::rangeChanged)
              << new QSignalSpy(qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first()),
                                &QValueAxis::rangeChanged);
        for (QSignalSpy *spy : spies)
            QVERIFY(spy->isValid());
        // Read before the samples out of view, to show the label does not move either.
        const QString sentText = child<QLabel>(away.window, "labelSent")->text();

        // From second 5 to seconds - 1, so 115 or 3595 samples arrive out of view.
        for (int s = 5; s < seconds; ++s)
            sample(s);
        for (QSignalSpy *spy : spies)
            QCOMPARE(spy->count(), 0);
        QCOMPARE(child<QLabel>(away.window, "labelSent")->text(), sentText);
        // Removed before the view returns, since drawing is expected then.
        qDeleteAll(spies);

        if (hideWindow) {
            away.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&away.window));
        } else {
            menu->setCurrentRow(0);
        }
        QChart *shownChart = child<QChartView>(shown.window, "graphicsViewChart")->chart();
        for (int i = 0; i < 2; ++i) {
            const auto *drawn = qobject_cast<QSplineSeries *>(chart->series().at(i));
            const auto *live = qobject_cast<QSplineSeries *>(shownChart->series().at(i));
            QVERIFY(drawn->count() > 0);
            // The points must match exactly, so history drawn at once follows the same merging and
            // column rules as live drawing.
            QCOMPARE(drawn->pointsVector(), live->pointsVector());
        }
        const auto axes = [](QChart *c) {
            auto *time = qobject_cast<QDateTimeAxis *>(c->axes(Qt::Horizontal).first());
            auto *value = qobject_cast<QValueAxis *>(c->axes(Qt::Vertical).first());
            return std::make_tuple(time->min(), time->max(), value->min(), value->max());
        };
        const auto [timeMin, timeMax, valueMin, valueMax] = axes(chart);
        const auto [liveTimeMin, liveTimeMax, liveValueMin, liveValueMax] = axes(shownChart);
        QCOMPARE(timeMin, liveTimeMin);
        QCOMPARE(valueMin, liveValueMin);
        QCOMPARE(valueMax, liveValueMax);
        // Drawn at once the time axis ends at the last sample; drawn live it
        // may lag behind by less than half a pixel.
        QCOMPARE(timeMax, std::max(start.addSecs(600), start.addSecs(seconds - 1)));
        // The away axis ends at the last sample, 3599 s for an hour, or keeps its 600 s span for
        // two minutes; the live one may lag by fewer than seconds / 300 + 1 seconds, 13 for an
        // hour and 1 for two minutes.
        QVERIFY(liveTimeMax <= timeMax && liveTimeMax.secsTo(timeMax) < seconds / 300 + 1);
        for (const char *label : {"labelSent", "labelReceived"})
            QCOMPARE(child<QLabel>(away.window, label)->text(), child<QLabel>(shown.window, label)->text());
    }

    // The session clock does not tick out of view and is right at once when
    // shown again.
    void sessionClockWaitsForTheView()
    {
        // Hidden for 1.3 s, the clock stays at zero; shown again, it must read at least one second
        // at once, without waiting for the next tick.
        Ready ready;
        ready.window.connected();
        auto *clock = child<QLabel>(ready.window, "labelSessionTime");
        QCOMPARE(clock->text(), QStringLiteral("Session time: 00:00:00"));
        ready.window.hide();
        QTest::qWait(1300);
        QCOMPARE(clock->text(), QStringLiteral("Session time: 00:00:00"));
        ready.window.show();
        QVERIFY(clock->text().startsWith(QStringLiteral("Session time: 00:00:0")));
        QVERIFY(clock->text() != QStringLiteral("Session time: 00:00:00"));
    }

    void totalsAreWholeMebibytes_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("under one") << quint64(1048575) << "Received: 0 MB";
        QTest::newRow("one and a half") << quint64(1572864) << "Received: 1 MB";
        QTest::newRow("5 GiB") << (quint64(5) << 30) << "Received: 5120 MB";
    }

    // 1048575 is one byte under a MiB and shows 0, 1572864 is 1.5 MiB and shows 1, and 5 GiB shows
    // 5120: totals are cut down to whole MiB.
    void totalsAreWholeMebibytes()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        Ready ready;
        ready.window.connected();
        ready.window.newStats(QDateTime::currentDateTime(), 0, bytes);
        QCOMPARE(child<QLabel>(ready.window, "labelReceived")->text(), text);
    }

    // An hour of bursty traffic drawn from the chart's bounded lines and,
    // as before they were bounded, from every point with the time axis
    // ending at the last one: the two pictures must look the same.
    void longSessionLooksTheSame()
    {
        // Builds the same hour twice: once through newStats into the bounded series, and once by
        // hand with one point per second; then it compares grabs of the two.
        Ready ready;
        MainDialogWindow &window = ready.window;
        window.connected();

        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000);
        QVector<QPointF> allSent, allReceived;
        quint64 sent = 0, received = 0;
        double sumSent = 0, sumReceived = 0;
        for (int s = 0; s < 3600; ++s) {
            // A slow wave with noise, a few downloads and quiet minutes.
            quint64 sentStep = 60000 + quint64(40000 * (1 + std::sin(s / 40.0))) + quint64(s * 7919 % 50000);
            quint64 receivedStep = 400000 + quint64(300000 * (1 + std::cos(s / 170.0))) + quint64(s * 104729 % 400000);
            // s % 600 from 541 to 599: the last 59 seconds of every ten minutes are quiet.
            if (s % 600 > 540)
                sentStep = receivedStep = 0;
            // Every 431 seconds, starting at second 17, a burst of 3000000 bytes arrives.
            if (s % 431 == 17)
                receivedStep += 3000000;
            sent += sentStep;
            received += receivedStep;
            window.newStats(start.addSecs(s), sent, received);
            const double x = double(start.addSecs(s).toMSecsSinceEpoch());
            // Subtracting the sum of the earlier points leaves this second's traffic in Mbit, the
            // value each point has when every sample is kept.
            allSent << QPointF(x, sent * 8.0 / 1048576 - sumSent);
            allReceived << QPointF(x, received * 8.0 / 1048576 - sumReceived);
            sumSent += allSent.last().y();
            sumReceived += allReceived.last().y();
        }

        auto *view = child<QChartView>(window, "graphicsViewChart");
        auto *sentSeries = qobject_cast<QSplineSeries *>(view->chart()->series().at(0));
        auto *receivedSeries = qobject_cast<QSplineSeries *>(view->chart()->series().at(1));
        // The bounded series keep at most two points per column, its smallest and largest value.
        QVERIFY(sentSeries->count() <= 2 * MainWindowRules::chartMaxColumns);
        QVERIFY(receivedSeries->count() <= 2 * MainWindowRules::chartMaxColumns);
        // Lets the chart lay out before the grab.
        QCoreApplication::processEvents();
        const QImage bounded = view->grab().toImage().convertToFormat(QImage::Format_RGB32);

        // The full picture has the time axis exactly at the last sample; the
        // bounded one may lag behind it by less than a label or half a pixel.
        auto *timeAxis = qobject_cast<QDateTimeAxis *>(view->chart()->axes(Qt::Horizontal).first());
        sentSeries->replace(allSent);
        receivedSeries->replace(allReceived);
        // The full picture's axis ends exactly at the last sample, 3599 s.
        timeAxis->setRange(start, start.addSecs(3599));
        QCoreApplication::processEvents();
        const QImage full = view->grab().toImage().convertToFormat(QImage::Format_RGB32);

        // Tolerance: at most 1.5% of the chart's pixels may differ by more
        // than 96 of 255 in a colour channel. Drawn from every point, a line
        // crosses each pixel column a dozen times and fills its band solidly;
        // drawn from a column's smallest and largest value it crosses once
        // or twice, so the antialiased band is a little lighter here and
        // there (about 0.8% of the pixels). Losing the peaks, or columns
        // wider than a pixel, changes several percent.
        QCOMPARE(bounded.size(), full.size());
        int differing = 0;
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x) {
                const QRgb a = bounded.pixel(x, y);
                const QRgb b = full.pixel(x, y);
                const int d = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                // A pixel counts as differing when any channel differs by more than 96.
                differing += d > 96;
            }
        }
        const double share = double(differing) / (full.width() * full.height());
        // On failure, the message gives the share as a percentage with two decimals.
        QVERIFY2(share <= 0.015, qPrintable(QStringLiteral("%1% of the pixels differ").arg(100 * share, 0, 'f', 2)));
    }

    void timeAxisFollowsTheSession()
    {
        Ready ready;
        MainDialogWindow &window = ready.window;
        QChart *chart = child<QChartView>(window, "graphicsViewChart")->chart();
        auto *timeAxis = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).first());
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000);

        window.connected();
        // 61 samples, one per second, each 1 MiB more; after 60 s, the axis still spans the first
        // ten minutes.
        for (int second = 0; second <= 60; ++second)
            window.newStats(start.addSecs(second), quint64(second) << 20, 0);
        QCOMPARE(timeAxis->min(), start);
        QCOMPARE(timeAxis->max(), start.addSecs(600));

        // Later it ends at the latest sample, or short of it by less than
        // half a pixel: moving it for less lays both lines out for nothing.
        for (int second = 61; second <= 900; ++second)
            window.newStats(start.addSecs(second), quint64(second) << 20, 0);
        QCOMPARE(timeAxis->min(), start);
        QVERIFY(chart->plotArea().width() > 100);
        // The gap from the axis end to the 900 s sample, in ms over the 900000 ms span, times the
        // plot width, gives the gap in pixels; it must be under half a pixel.
        const double shortBy = chart->plotArea().width() * double(timeAxis->max().msecsTo(start.addSecs(900))) / 900000;
        QVERIFY2(shortBy >= 0 && shortBy < 0.5, qPrintable(QString::number(shortBy)));

        // A new session starts an empty chart from its own first sample.
        window.disconnected();
        // Reads the point count through the series' count property, without a cast.
        QCOMPARE(chart->series().first()->property("count").toInt(), 0);
        window.connected();
        const QDateTime later = start.addSecs(3600);
        // 1 MiB at 250 ms past the hour: the first point is 8, and the axis starts at the whole
        // second, later.
        window.newStats(later.addMSecs(250), 1 << 20, 0);
        auto *sentSeries = qobject_cast<QSplineSeries *>(chart->series().first());
        QCOMPARE(sentSeries->count(), 1);
        QCOMPARE(sentSeries->at(0).y(), 8.0);
        QCOMPARE(timeAxis->min(), later);
        QCOMPARE(timeAxis->max(), later.addSecs(600));
    }

    // autorun and tray set the starting state; button is the one clicked, stack the page it
    // switches, key the setting that changes and after its new value, with page 0 meaning on.
    void switches_data()
    {
        QTest::addColumn<bool>("autorun");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("after");

        QTest::newRow("autorun off") << true << false << "pushButtonDisableAutorun"
                                     << "stackedWidgetAutorun"
                                     << "autorun" << false;
        QTest::newRow("autorun on") << false << true << "pushButtonEnableAutorun"
                                    << "stackedWidgetAutorun"
                                    << "autorun" << true;
        QTest::newRow("tray icon off") << false << true << "pushButtonDisableTrayIcon"
                                       << "stackedWidgetTrayIcon"
                                       << "trayicon" << false;
        QTest::newRow("tray icon on") << true << false << "pushButtonEnableTrayIcon"
                                      << "stackedWidgetTrayIcon"
                                      << "trayicon" << true;
        QTest::newRow("dns off") << false << false << "pushButtonDisableSetDNS"
                                 << "stackedWidgetSetDNS"
                                 << "dns" << false;
        QTest::newRow("kill switch on") << false << false << "pushButtonEnableKillSwitch"
                                        << "stackedWidgetKillSwitch"
                                        << "killswitch" << true;
    }

    void switches()
    {
        QFETCH(bool, autorun);
        QFETCH(bool, tray);
        QFETCH(QString, button);
        QFETCH(QString, stack);
        QFETCH(QString, key);
        QFETCH(bool, after);

        MainDialogWindow window;
        SignalLog log(&window);
        // DNS starts on in every row, so "dns off" has a visible disable button.
        window.setupWindow(metadata(), {}, granted, autorun, tray, true, {});
        giveServers(window, hostNames(1), {"20ms"});
        child<QListWidget>(window, "listWidgetMenuItems")->setCurrentRow(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(page(window, "stackedWidgetMainFrame"), 1);
        QCOMPARE(page(window, "stackedWidgetAutorun"), autorun ? 0 : 1);
        QCOMPARE(page(window, "stackedWidgetTrayIcon"), tray ? 0 : 1);
        const QMap<QString, bool> before = window.getSettings();
        log.events.clear();

        auto *pushButton = window.findChild<QPushButton *>(button);
        // Only the button on the shown page of its stack is visible, and that is the one for the
        // opposite state.
        QVERIFY(pushButton->isVisible());
        QTest::mouseClick(pushButton, Qt::LeftButton);

        // Each switch saves at once, and nothing else is emitted.
        QCOMPARE(log.events, QStringList {"saveSettingsAction"});
        QCOMPARE(page(window, stack.toLatin1()), after ? 0 : 1);
        QMap<QString, bool> expected = before;
        expected[key] = after;
        QCOMPARE(window.getSettings(), expected);
        // Exactly these four keys, in the sorted order QMap keeps.
        QCOMPARE(window.getSettings().keys(), (QStringList {"autorun", "dns", "killswitch", "trayicon"}));
    }

    void dnsAndKillSwitchRows_data()
    {
        QTest::addColumn<bool>("setDns");
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("dns on, kill switch off") << true << false;
        QTest::newRow("dns off, kill switch on") << false << true;
    }

    void dnsAndKillSwitchRows()
    {
        QFETCH(bool, setDns);
        QFETCH(bool, killSwitch);
        MainDialogWindow window;
        // DNS comes from setup; the kill switch is set by its own call.
        window.setupWindow(metadata(), {}, granted, false, false, setDns, {});
        window.setKillSwitch(killSwitch);
        giveServers(window, hostNames(1), {"20ms"});
        child<QListWidget>(window, "listWidgetMenuItems")->setCurrentRow(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(child<QLabel>(window, "labelSetDNS")->text(), QStringLiteral("Set DNS server adresses"));
        QCOMPARE(child<QLabel>(window, "labelKillSwitch")->text(),
                 QStringLiteral("Block the internet when the VPN is down"));
        QVERIFY(child<QLabel>(window, "labelSetDNS")->isVisible());
        QVERIFY(child<QLabel>(window, "labelKillSwitch")->isVisible());
        // The kill switch's row sits under the DNS row.
        QVERIFY(child<QLabel>(window, "labelKillSwitch")->mapToGlobal(QPoint()).y()
                > child<QLabel>(window, "labelSetDNS")->mapToGlobal(QPoint()).y());
        // In both stacks, page 0 means on.
        QCOMPARE(page(window, "stackedWidgetSetDNS"), setDns ? 0 : 1);
        QCOMPARE(page(window, "stackedWidgetKillSwitch"), killSwitch ? 0 : 1);
        QCOMPARE(window.getSettings().value("dns"), setDns);
        QCOMPARE(window.getSettings().value("killswitch"), killSwitch);
    }

    void internetBlockedShownAndLifted()
    {
        MainDialogWindow window;
        window.setupWindow(metadata(), {}, granted, false, false, true, {});
        giveServers(window, hostNames(1), {"20ms"});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *label = child<QLabel>(window, "labelInternetBlocked");
        QVERIFY(!label->isVisible());
        QVERIFY(!window.isInternetBlockedShown());

        // Showing the block adds a notice whose link asks the controller to lift it.
        window.internetBlocked(true);
        QVERIFY(window.isInternetBlockedShown());
        QVERIFY(label->text().contains("The internet is blocked until you connect again."));
        // Created before the link fires; emitting linkActivated stands in for a click on the link.
        QSignalSpy lift(&window, &MainDialogWindow::liftBlockRequested);
        emit label->linkActivated(QStringLiteral("lift"));
        QCOMPARE(lift.count(), 1);

        window.internetBlocked(false);
        // internetBlocked(false) takes the notice away again.
        QVERIFY(!window.isInternetBlockedShown());
    }

    void aboutPage_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::newRow("address") << "https://localhost:18443/";
        // Markup in the domain must stay text and must not add a second link.
        QTest::newRow("markup in the service text") << "https://localhost/<b>x</b>&<a href=\"http://localhost/\">";
        QTest::newRow("missing") << "";
    }

    void aboutPage()
    {
        QFETCH(QString, domain);
        UrlCatcher urls;
        StartupData data = metadata();
        // The empty row removes the key instead of storing an empty value.
        if (domain.isEmpty())
            data.remove("domain");
        else
            data["domain"] = domain;
        MainDialogWindow window;
        window.setupWindow(data, {}, granted, false, false, false, {});

        QCOMPARE(child<QLabel>(window, "labelAppLogoName")->text(), QStringLiteral("Velmora VPN"));
        QCOMPARE(child<QLabel>(window, "labelAboutAppName")->text(), QStringLiteral("Velmora VPN"));
        QCOMPARE(child<QLabel>(window, "labelAboutCorpTitle")->text(), QStringLiteral("Velmora Networks"));
        // The version is not part of the start-up data.
        QCOMPARE(child<QLabel>(window, "labelAboutAppVersion")->text(), QStringLiteral("Application version: 1.0.0"));

        auto *link = child<QLabel>(window, "labelAboutDomain");
        const QString text = link->text();
        // The domain appears escaped inside the label's span, so "<b>" is shown as text and the
        // label keeps a single anchor.
        QVERIFY2(text.contains(">" + domain.toHtmlEscaped() + "</span>"), qPrintable(text));
        // Only the label's own link, whatever the service sent.
        QCOMPARE(text.count("<a "), 1);
        QVERIFY(!text.contains("<b>"));

        // The label's link target is "#domain_link"; activating it opens the domain, parsed in
        // tolerant mode, and opens nothing when there is no domain.
        emit link->linkActivated(QStringLiteral("#domain_link"));
        if (domain.isEmpty())
            QVERIFY(urls.opened.isEmpty());
        else
            QCOMPARE(urls.opened, QList<QUrl> {QUrl(domain, QUrl::TolerantMode)});
    }

    // Escape must not hide the window behind the controller's back.
    void escapeClosesLikeTheCloseButton_data()
    {
        QTest::addColumn<bool>("useEscape");
        QTest::newRow("close button") << false;
        QTest::newRow("Escape") << true;
    }

    void escapeClosesLikeTheCloseButton()
    {
        QFETCH(bool, useEscape);
        Ready ready;
        ready.log.events.clear();
        // Key events go to the active window, so it is activated first.
        QApplication::setActiveWindow(&ready.window);
        QVERIFY(QTest::qWaitForWindowActive(&ready.window));
        if (useEscape)
            QTest::keyClick(&ready.window, Qt::Key_Escape);
        else
            QVERIFY(!ready.window.close());
        // Both ways hide the window without destroying it.
        QVERIFY(ready.window.isHidden());
        QCOMPARE(ready.log.events, (QStringList {"saveSettingsAction", "quitAction(true)"}));
        // Escape and the close button save the same last server.
        QCOMPARE(ready.log.savedLastServer, QStringList {"10.0.0.2"});
    }

    // After every sign-in exactly the "Servers" row is selected, with its active icon.
    void serversRowSelectedAfterSetup()
    {
        MainDialogWindow window;
        auto *menu = child<QListWidget>(window, "listWidgetMenuItems");
        auto *logOut = child<QListWidget>(window, "listWidgetLogOut");
        const QImage serversActive = iconImage(QIcon(":/resources/common/images/ic_menu_main_active@2x.png"));
        // Two sign-ins with a log out between them, to show the selection is reset each time.
        for (int signIn = 0; signIn < 2; ++signIn) {
            window.setupWindow(metadata(), {}, granted, false, false, false, {});
            giveServers(window, hostNames(3), {"80ms", "40ms", "120ms"});
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));

            QCOMPARE(menu->selectedItems().size(), 1);
            QCOMPARE(menu->selectedItems().first()->text(), QStringLiteral("Servers"));
            QCOMPARE(menu->currentRow(), 0);
            // The log-out row, used in the first round, must not stay selected into the second.
            QVERIFY(logOut->selectedItems().isEmpty());
            QCOMPARE(iconImage(menu->item(0)->icon()), serversActive);
            QVERIFY(iconImage(logOut->item(0)->icon())
                    != iconImage(QIcon(":/resources/common/images/ic_menu_logout_active@2x.png")));
            QCOMPARE(page(window, "stackedWidgetMainFrame"), 0);
            // Drawn as selected: the row has the selected background of the style sheet.
            const QImage shot = menu->viewport()->grab().toImage();
            // (#1f2035 selected, #252847 not; the offscreen painter may be off by one.)
            const auto near = [](QRgb pixel, const char *colour) {
                const QColor a(pixel), b(colour);
                return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2
                    && qAbs(a.blue() - b.blue()) <= 2;
            };
            const QRect rect = menu->visualItemRect(menu->item(0));
            // Sampled 4 pixels inside the right edge at the row's middle, away from the icon and
            // text.
            QVERIFY(near(shot.pixel(rect.right() - 4, rect.center().y()), "#1f2035"));
            const QRect other = menu->visualItemRect(menu->item(1));
            QVERIFY(near(shot.pixel(other.right() - 4, other.center().y()), "#252847"));

            // Log out through the menu, as a user would before the next sign-in.
            QTest::mouseClick(logOut->viewport(), Qt::LeftButton, {}, logOut->visualItemRect(logOut->item(0)).center());
            QVERIFY(window.isHidden());
        }
    }

    // Whatever the service sends is shown as the text it is.
    void serviceTextsAreNeverMarkup()
    {
        // Markup of three kinds: a tag, an entity and an image.
        const QString markup = QStringLiteral("<b>Bold</b> &amp; <img src=\"x\">");
        StartupData data = metadata();
        data["app_title"] = markup;
        data["corp_title"] = markup;
        MainDialogWindow window;
        window.setupWindow(data, {{"message", markup}}, granted, false, false, false, {});
        // The host is markup too; the ping map uses it as key, so the server is measured and
        // preselected and the connect click works.
        ServerList list = serverList({"<i>host</i>"});
        list[0]["name"] = markup;
        window.setServerList(list);
        window.setServerPings({{"<i>host</i>", "12ms"}});
        window.setServerFlags({});
        window.processServerList();
        // Set after the list is processed; it must still show as plain text.
        window.setBlockerMessage(markup);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Connecting fills the host label checked below.
        QTest::mouseClick(child<QPushButton>(window, "pushButtonConnect"), Qt::LeftButton);

        QCOMPARE(page(window, "stackedWidgetConnectProccess"), 1);
        for (const char *name : {"labelAppLogoName", "labelAboutAppName", "labelAboutCorpTitle", "labelBlockerMessage",
                                 "labelCurrentServerName", "labelHostNameCountry"}) {
            auto *label = child<QLabel>(window, name);
            // The label text must hold the markup itself, not an escaped form of it.
            QVERIFY2(label->text().contains(markup), name);
            // What QLabel does with the text: rich text when told or when it looks like markup.
            const bool rich = label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            QVERIFY2(!rich, name);
        }
        auto *table = child<QTableWidget>(window, "tableWidgetAllServers");
        // The table cell holds the name as given.
        QCOMPARE(table->item(0, 1)->text(), markup);
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot; the moc include is needed
// because Q_OBJECT classes are declared in this file.
QTEST_MAIN(tst_MainDialogWindow)
#include "tst_MainDialogWindow.moc"
