/*
 * Builds named window states of the client from canned data so tests can show and inspect them:
 * all() pairs each name with a factory that makes a window, puts it into that state and shows it,
 * and build() looks a name up. The main window is filled with three sample servers, plain flag
 * pixmaps and fixed pings before its list is processed; the states differ in which buttons are
 * clicked, which tab or menu row is chosen, and which window methods are called directly.
 */
#include "WindowStates.h"

#include "LoginDialogWindow.h"
#include "MainDialogWindow.h"
#include "NewUpdateDialogWindow.h"
#include "StartupWindow.h"

#include <QDateTime>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

namespace WindowStates {

namespace {

StartupData metadata()
{
    return {{"app_title", "Velmora VPN"},
            {"corp_title", "Velmora Networks Ltd."},
            {"domain", "https://www2.velmora.test/"},
            {"support", "https://localhost/support"},
            {"account", "https://localhost/account"},
            {"signup", "https://localhost/signup"},
            {"forgot_password", "https://localhost/reset"},
            {"download", "https://localhost/download"}};
}

// Shows the window and waits 50 ms so layout and painting settle, then hands it back owned as a
// plain QWidget.
template<typename W> std::unique_ptr<QWidget> shown(std::unique_ptr<W> window)
{
    window->show();
    QTest::qWait(50);
    return window;
}

std::unique_ptr<LoginDialogWindow> loginWindow()
{
    auto window = std::make_unique<LoginDialogWindow>();
    // Prefills an account and password with the remember flag set, so every login state starts
    // from a filled form.
    window->prepareLoginForm(metadata(), QStringLiteral("alice@example.test"), QStringLiteral("secret"), true);
    return window;
}

std::unique_ptr<MainDialogWindow> mainWindow(bool access, bool withServers)
{
    auto window = std::make_unique<MainDialogWindow>();
    // The "main/blocker" and "main/loading" states differ only in this connection flag, both
    // without servers.
    const AccessFlags flags {{"login", true}, {"connection", access}};
    window->setupWindow(metadata(), {{"message", "Your subscription has ended."}}, flags, true, false, false, {});
    if (!withServers)
        return window;
    ServerList list;
    QMap<QString, QString> pings;
    FlagImages flags32;
    // Each sample server gets a configuration URL built from its host, its fixed ping keyed by
    // host and a solid 32x24 flag, so the list holds no data that has to be fetched.
    for (const SampleServer &server : sampleServers()) {
        list.append({{"name", server.name},
                     {"hostname", server.host},
                     {"country", server.country},
                     {"ovpn", QStringLiteral("https://velmora.test/v1/configs/%1.ovpn").arg(server.host)}});
        pings.insert(server.host, server.ping);
        QPixmap flag(32, 24);
        flag.fill(Qt::darkBlue);
        flags32.insert(server.host, flag);
    }
    window->setServerList(list);
    window->setServerPings(pings);
    window->setServerFlags(flags32);
    // Processing runs last, once the list, pings and flags are all in place.
    window->processServerList();
    return window;
}

void showMenuPage(QWidget *window, int row)
{
    // Rows 1 and 2 give the settings and about pages.
    window->findChild<QListWidget *>(QStringLiteral("listWidgetMenuItems"))->setCurrentRow(row);
}

} // namespace

std::vector<SampleServer> sampleServers()
{
    // The pings span a low, a middle and a high value.
    return {{"Frankfurt #1", "de1.velmora.test", "Germany", "23ms"},
            {"Amsterdam", "nl1.velmora.test", "Netherlands", "131ms"},
            {"Singapore", "sg1.velmora.test", "Singapore", "999ms"}};
}

std::vector<State> all()
{
    return {
        {"startup", [] { return shown(std::make_unique<StartupWindow>()); }},
        {"login/form", [] { return shown(loginWindow()); }},
        {"login/signing-in",
         [] {
             auto window = loginWindow();
             // The window is shown before the click so the click acts on a visible form; shown()
             // then shows it again and waits.
             window->show();
             window->findChild<QPushButton *>(QStringLiteral("pushButtonSingIn"))->click();
             return shown(std::move(window));
         }},
        {"main/blocker", [] { return shown(mainWindow(false, false)); }},
        {"main/loading", [] { return shown(mainWindow(true, false)); }},
        {"main/current-server", [] { return shown(mainWindow(true, true)); }},
        {"main/all-servers",
         [] {
             auto window = mainWindow(true, true);
             window->findChild<QTabWidget *>(QStringLiteral("tabWidgetServers"))->setCurrentIndex(1);
             return shown(std::move(window));
         }},
        {"main/connecting",
         [] {
             auto window = mainWindow(true, true);
             // Clicking connect here only starts the connecting state; nothing reports the
             // connection as made.
             window->findChild<QPushButton *>(QStringLiteral("pushButtonConnect"))->click();
             return shown(std::move(window));
         }},
        {"main/connected",
         [] {
             auto window = mainWindow(true, true);
             // connected() is called directly, so the state needs no tunnel.
             window->connected();
             const QDateTime now = QDateTime::currentDateTime();
             // Two samples one second apart move the counters from 1 to 2 MiB and from 3 to 7 MiB,
             // a change of 1 MiB and 4 MiB over that second.
             window->newStats(now.addSecs(-1), 1048576, 3 * 1048576);
             window->newStats(now, 2 * 1048576, 7 * 1048576);
             return shown(std::move(window));
         }},
        {"main/restoring-blocked",
         [] {
             auto window = mainWindow(true, true);
             // Kill switch on, then connect clicked, connected and connectionRestoring(true) in
             // that order, to reach the restoring state with the kill switch set.
             window->setKillSwitch(true);
             window->findChild<QPushButton *>(QStringLiteral("pushButtonConnect"))->click();
             window->connected();
             window->connectionRestoring(true);
             return shown(std::move(window));
         }},
        {"main/settings",
         [] {
             auto window = mainWindow(true, true);
             showMenuPage(window.get(), 1);
             return shown(std::move(window));
         }},
        {"main/about",
         [] {
             auto window = mainWindow(true, true);
             showMenuPage(window.get(), 2);
             return shown(std::move(window));
         }},
        {"update/offer",
         [] {
             auto dialog = std::make_unique<NewUpdateDialogWindow>();
             dialog->setVersion(QStringLiteral("1.1.0"));
             return shown(std::move(dialog));
         }},
        {"update/download",
         [] {
             auto dialog = std::make_unique<NewUpdateDialogWindow>();
             dialog->setVersion(QStringLiteral("1.1.0"));
             // The download page is reached by hand: the OK button hidden, the stack set to page
             // 1, then 4,200,000 of 10,000,000 bytes reported, which is 42%.
             dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->hide();
             dialog->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetUpdateWindow"))->setCurrentIndex(1);
             dialog->downloadProgress(4200000, 10000000);
             return shown(std::move(dialog));
         }},
    };
}

std::unique_ptr<QWidget> build(const QString &name)
{
    // all() is rebuilt on each call, but its lambdas make nothing until one is invoked, so only
    // the matching window is built.
    for (const State &state : all()) {
        if (state.name == name)
            return state.build();
    }
    // An unknown name gives null.
    return nullptr;
}

} // namespace WindowStates
