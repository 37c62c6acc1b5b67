// The main window in its main states.
#include "MainDialogWindow.h"
#include "Shots.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <cmath>

namespace {

// One row of demo data. The ping is display text, not a number.
struct Server
{
    const char *name;
    const char *host;
    const char *countryCode;
    const char *ping;
};

// Ten demo servers. Each host doubles as the key for its ping and flag in prepare.
const Server demoServers[] = {
    {"Frankfurt #1", "10.8.0.1", "de", "23ms"}, {"Amsterdam", "10.8.0.2", "nl", "31ms"},
    {"London", "10.8.0.3", "gb", "44ms"},       {"Paris", "10.8.0.4", "fr", "38ms"},
    {"Stockholm", "10.8.0.5", "se", "67ms"},    {"Zurich", "10.8.0.6", "ch", "52ms"},
    {"New York", "10.8.0.7", "us", "118ms"},    {"Toronto", "10.8.0.8", "ca", "131ms"},
    {"Tokyo", "10.8.0.9", "jp", "262ms"},       {"Singapore", "10.8.0.10", "sg", "999ms"},
};

// Title and link values passed to setupWindow as start-up data.
StartupData demoMetadata()
{
    return {{"app_title", "Velmora VPN"},
            {"corp_title", "Velmora Networks Ltd."},
            {"domain", "https://localhost:18443/"},
            {"support", "https://localhost:18443/support"},
            {"account", "https://localhost:18443/account"}};
}

// A window set up as after a sign-in, optionally with the server data in.
void prepare(MainDialogWindow &window, bool withServers, bool access = true)
{
    // Sign-in is always granted. access = false withholds only the connection flag, as the blocker
    // shot uses.
    const AccessFlags flags {{"login", true}, {"connection", access}};
    // Every shot passes the same metadata, message and trailing arguments. Only the connection
    // flag differs between shots.
    window.setupWindow(demoMetadata(), {{"message", "Your subscription has expired. Renew it and sign in again."}},
                       flags, true, true, false, {});
    // Without server data the window stays as setupWindow left it, which the loading and blocker
    // shots capture.
    if (!withServers)
        return;
    ServerList list;
    QMap<QString, QString> pings;
    FlagImages flags32;
    // Each server adds a list entry, a ping and a flag, with the ping and flag keyed by its host.
    for (const Server &server : demoServers) {
        list.append({{"name", server.name},
                     {"hostname", server.host},
                     {"country_code", server.countryCode},
                     {"ovpn", QStringLiteral("https://localhost:18443/v1/configs/%1.ovpn").arg(server.host)}});
        pings.insert(server.host, server.ping);
        const QString file = QStringLiteral("/usr/share/iso-flags-png-320x240/%1.png").arg(server.countryCode);
        // Flags come from a system folder of 320×240 images and are squeezed to 32×24 regardless
        // of aspect.
        flags32.insert(server.host, QPixmap(file).scaled(32, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    window.setServerList(list);
    window.setServerPings(pings);
    window.setServerFlags(flags32);
    // Runs once the list, pings and flags are all set.
    window.processServerList();
}

} // namespace

// Each shot builds its own window, so nothing carries over between shots except what the window
// writes to the settings.
VELMORA_SHOT("mainwindow-servers-current", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    Shots::save(&window, dir, "mainwindow-servers-current");
});

VELMORA_SHOT("mainwindow-servers-all", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    // Selects the second tab of the server tabs.
    window.findChild<QTabWidget *>("tabWidgetServers")->setCurrentIndex(1);
    Shots::save(&window, dir, "mainwindow-servers-all");
});

// Searching, sorted by round-trip time, one favourite. Stores the sort and
// the favourite in the settings (run with a scratch XDG_CONFIG_HOME).
VELMORA_SHOT("mainwindow-servers-search", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    window.findChild<QTabWidget *>("tabWidgetServers")->setCurrentIndex(1);
    window.show();
    auto *table = window.findChild<QTableWidget *>("tableWidgetAllServers");
    // Emitting the header's signal acts as a click on column 2 without needing mouse coordinates.
    emit table->horizontalHeader()->sectionClicked(2);
    for (int row = 0; row < table->rowCount(); ++row) {
        // Column 1 holds the server name, so the favourite is found by text after the sort has
        // reordered the rows.
        if (table->item(row, 1)->text() == QLatin1String("Tokyo")) {
            emit table->cellClicked(row, 3);
            break;
        }
    }
    // keyClicks sends real key events, so the field reacts as it would to a typed letter.
    QTest::keyClicks(window.findChild<QLineEdit *>("lineEditServerSearch"), QStringLiteral("o"));
    Shots::save(&window, dir, "mainwindow-servers-search");
});

VELMORA_SHOT("mainwindow-loading", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, false);
    Shots::save(&window, dir, "mainwindow-loading");
});

VELMORA_SHOT("mainwindow-internet-blocked", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    // The window gets the full server list, then is told the internet is blocked.
    window.internetBlocked(true);
    Shots::save(&window, dir, "mainwindow-internet-blocked");
});

VELMORA_SHOT("mainwindow-blocker", [](const QString &dir) {
    MainDialogWindow window;
    // No servers and no connection access.
    prepare(window, false, false);
    Shots::save(&window, dir, "mainwindow-blocker");
});

VELMORA_SHOT("mainwindow-connecting", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    // A real button click, so the connect handler runs.
    window.findChild<QPushButton *>("pushButtonConnect")->click();
    Shots::save(&window, dir, "mainwindow-connecting");
});

// A minute of traffic: a download with some bursts, a light upload.
void addTraffic(MainDialogWindow &window)
{
    // Sixty-one samples, one per second over the last minute. newStats receives running totals,
    // not per-second amounts.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
    quint64 sent = 0;
    quint64 received = 0;
    for (int second = 0; second <= 60; ++second) {
        // Second 0 adds 600000 + 0 + 900000 = 1500000 received and 120000 + 60000 = 180000 sent.
        // The burst recurs at seconds 0, 13, 26, 39 and 52.
        received += quint64(600000 + 400000 * std::sin(second / 6.0) + (second % 13 == 0 ? 900000 : 0));
        sent += quint64(120000 + 60000 * std::cos(second / 4.0));
        window.newStats(start.addSecs(second), sent, received);
    }
}

VELMORA_SHOT("mainwindow-restoring", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    // Marked connected before the traffic and the restoring state, the same order as in a live
    // session.
    window.connected();
    addTraffic(window);
    window.connectionRestoring(true);
    Shots::save(&window, dir, "mainwindow-restoring");
});

// Restoring behind the kill switch: the window says the internet is blocked.
VELMORA_SHOT("mainwindow-restoring-blocked", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    window.setKillSwitch(true);
    // Calls the connect slot by name, after the kill switch is set.
    QMetaObject::invokeMethod(&window, "on_pushButtonConnect_clicked");
    window.connected();
    addTraffic(window);
    window.connectionRestoring(true);
    Shots::save(&window, dir, "mainwindow-restoring-blocked");
});

// The message when a session ends, with its buttons.
void sessionEndShot(const QString &dir, const QString &name, const QString &reason)
{
    MainDialogWindow window;
    prepare(window, true);
    window.show();
    window.connected();
    // The error is raised while connected. The message box is then looked up as a child of the
    // window, and nothing is saved if none exists.
    window.serverErrorOcured(reason);
    auto *box = window.findChild<QMessageBox *>();
    if (box)
        Shots::save(box, dir, name);
}

VELMORA_SHOT("message-connection-lost", [](const QString &dir) {
    sessionEndShot(dir, "message-connection-lost", QStringLiteral("The connection to the VPN server was lost."));
});

VELMORA_SHOT("message-settings-not-loaded", [](const QString &dir) {
    sessionEndShot(dir, "message-settings-not-loaded",
                   QStringLiteral("The server configuration contains a directive that is not allowed: plugin"));
});

VELMORA_SHOT("mainwindow-connected-chart", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    window.connected();
    // A minute of traffic: a download with some bursts, a light upload.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
    quint64 sent = 0;
    quint64 received = 0;
    // Same numbers as addTraffic: totals accumulate over 61 seconds with bursts every 13 seconds.
    for (int second = 0; second <= 60; ++second) {
        received += quint64(600000 + 400000 * std::sin(second / 6.0) + (second % 13 == 0 ? 900000 : 0));
        sent += quint64(120000 + 60000 * std::cos(second / 4.0));
        window.newStats(start.addSecs(second), sent, received);
    }
    QTest::qWait(600); // one tick of the session clock
    Shots::save(&window, dir, "mainwindow-connected-chart");
});

VELMORA_SHOT("mainwindow-settings", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    // Row 1 of the side menu. The about shot uses row 2.
    window.findChild<QListWidget *>("listWidgetMenuItems")->setCurrentRow(1);
    Shots::save(&window, dir, "mainwindow-settings");
});

VELMORA_SHOT("mainwindow-about", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    window.findChild<QListWidget *>("listWidgetMenuItems")->setCurrentRow(2);
    Shots::save(&window, dir, "mainwindow-about");
});

VELMORA_SHOT("mainwindow-focus-connect", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    window.show();
    window.activateWindow();
    // Offscreen windows may never report active; the focus ring shows either way.
    (void)QTest::qWaitForWindowActive(&window);
    // The Tab reason gives the button keyboard focus, as after pressing Tab.
    window.findChild<QPushButton *>("pushButtonConnect")->setFocus(Qt::TabFocusReason);
    Shots::save(&window, dir, "mainwindow-focus-connect");
});

VELMORA_SHOT("mainwindow-focus-switch", [](const QString &dir) {
    MainDialogWindow window;
    prepare(window, true);
    window.findChild<QListWidget *>("listWidgetMenuItems")->setCurrentRow(1);
    window.show();
    window.activateWindow();
    // Offscreen windows may never report active; the focus ring shows either way.
    (void)QTest::qWaitForWindowActive(&window);
    // Same as the connect focus shot, but on the settings page (menu row 1), with focus on the
    // autorun button.
    window.findChild<QPushButton *>("pushButtonDisableAutorun")->setFocus(Qt::TabFocusReason);
    Shots::save(&window, dir, "mainwindow-focus-switch");
});
