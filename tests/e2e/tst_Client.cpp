// The whole client in one process: AppCore from the development build,
// the development service on the namespace's own loopback (the address the
// build points at), and for the connection scenarios the real OpenVPN
// client and server of the VPN testbed. Each scenario runs in a process of
// its own (one AppCore per process): tst_Client <scenario>.
#include "AppCore.h"
#include "ClientDriver.h"
#include "DevService.h"
#include "ModalBoxCloser.h"
#include "SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtCharts/QChartView>
#include <QtCharts/QXYSeries>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace ClientDriver;

namespace {

// Credentials that the sign-in scenarios expect the development service to accept;
// closeWhileSigningIn and rememberOnThenOff also check that they end up stored in the settings.
const char demoUser[] = "demo@velmora.test";
const char demoPassword[] = "velmora-demo";
// Checked against QCoreApplication by startupEqualVersion, and passed to every settings helper so
// the stored login is read and written under the same names the client uses.
const QString organisation = QStringLiteral("Velmora Networks");
const QString application = QStringLiteral("velmora");

// Set by main just before QTest::qExec and cleared after it returns, so every scenario can inspect
// recorded requests and replace handlers; it is null outside that span.
DevService *service = nullptr;
// Points at main's QTemporaryDir, which also becomes TMPDIR and lives for the whole run;
// sessionFiles dereferences it without a check.
QTemporaryDir *sessionTmp = nullptr;

bool vpnAvailable()
{
    // Only whether the variable is set matters here; the scenarios that stop the VPN server also
    // pass its value to the testbed script.
    return qEnvironmentVariableIsSet("VELMORA_TESTBED");
}

// openvpn processes started by this test process.
int openVpnChildren()
{
    // Counts by scanning /proc rather than tracking QProcess objects, because the openvpn
    // processes are started by the client, not by the test code.
    int count = 0;
    const QString self = QString::number(::getpid());
    // Every entry under /proc is tried; entries without a stat file, and processes that end
    // between listing and opening, fail the open and are skipped.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name sits between the first '(' and the last ')', so a name containing ')'
        // or spaces stays whole: for "1234 (openvpn) S 987 ..." comm is "openvpn".
        const QByteArray comm = text.mid(text.indexOf('(') + 1, text.lastIndexOf(')') - text.indexOf('(') - 1);
        // Skipping ") " leaves the state at index 0 and the parent pid at index 1; in the example
        // rest is ["S", "987", ...].
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Only direct children of this process count. value() returns an empty array on a short
        // line, and that never equals the pid.
        if (comm == "openvpn" && rest.value(1) == self.toLatin1())
            ++count;
    }
    return count;
}

// Files the tunnel driver left in the temporary folder.
QStringList sessionFiles()
{
    // Hidden and system entries are included and "." and ".." are left out, so any leftover
    // socket, fifo or dot file makes the list non-empty.
    return QDir(sessionTmp->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Looks an action up by its position instead of its current text, because the Start and Stop texts
// change with the connection state (for example "Connected to ..."). initialText only picks the
// index. The result is null for an unknown name or when there are fewer actions.
QAction *trayAction(const QString &initialText)
{
    // The actions are created in the order Show, Start, Stop, Exit.
    const QList<QAction *> actions = qApp->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
    const QStringList names
        = {QStringLiteral("Show"), QStringLiteral("Start"), QStringLiteral("Stop"), QStringLiteral("Exit")};
    const int index = names.indexOf(initialText);
    // Only direct QAction children of the application object are searched. Any other direct
    // QAction child created before these would shift every index.
    return index >= 0 && index < actions.size() ? actions.at(index) : nullptr;
}

QSystemTrayIcon *trayIcon()
{
    // Returns the first tray icon under the application object; the scenarios use it without a
    // null check.
    return qApp->findChild<QSystemTrayIcon *>();
}

// Runs the application's own event loop until it quits; -1 if it doesn't.
int runUntilQuit(int timeoutMs)
{
    // Only the watchdog sets this, so an exit code of 99 from the application itself still counts
    // as a normal return.
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // When the timer fires, the loop ends with 99 and the flag turns the result into -1, which
    // fails every comparison with 0. Because the timer is local, it cannot fire after this
    // function returns.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(99);
    });
    watchdog.start(timeoutMs);
    // Runs the application's real event loop, so only the client's own quit path, or the watchdog,
    // ends it. Any action that should make the client quit must be queued before this call, or the
    // quit would have no loop to end.
    const int rc = QCoreApplication::exec();
    return timedOut ? -1 : rc;
}

} // namespace

// Each private slot is one scenario. main passes the command line to QTest::qExec, so the scenario
// name given there selects the slot to run, and main uses the same name to shape the development
// service first. login and main hold the windows found by the latest helper call.
class tst_Client : public QObject
{
    Q_OBJECT

    QWidget *login = nullptr;
    // Set by signInAs and may keep a stale value after a failed wait, so each slot checks the
    // helper's result before using it.
    QWidget *main = nullptr;

    // Waits for the login window, submits the form, then waits for the main window. It returns
    // false if either window is missing; on a missing login window, main keeps its previous value.
    bool signInAs(const QString &user, const QString &password, bool remember = false)
    {
        login = waitForWindow("LoginDialogWindow");
        if (!login)
            return false;
        signIn(login, user, password, remember);
        main = waitForWindow("MainDialogWindow");
        return main != nullptr;
    }

    bool signInAndLoadServers()
    {
        // The scenarios treat page 2 of stackedWidgetMainWindow as the server list;
        // accessWithoutConnection instead expects page 0 with the blocker message. 30 s is the
        // allowance for the list to arrive.
        return signInAs(QLatin1String(demoUser), QLatin1String(demoPassword))
            && waitForPage(main, "stackedWidgetMainWindow", 2, 30000);
    }

    bool connectCurrent()
    {
        // Page 2 of stackedWidgetConnectProccess is the connected state in these scenarios, with
        // page 1 for connecting and page 0 for idle, as the later checks show. 45 s leaves room
        // for the tunnel to come up.
        return click(main, "pushButtonConnect") && waitForPage(main, "stackedWidgetConnectProccess", 2, 45000);
    }

    QVector<QPointF> chartPoints()
    {
        // The view, the series list and the cast are each checked, so callers get an empty vector
        // instead of a crash and can test its size directly.
        auto *view = main->findChild<QtCharts::QChartView *>(QStringLiteral("graphicsViewChart"));
        if (!view || view->chart()->series().isEmpty())
            return {};
        auto *series = qobject_cast<QtCharts::QXYSeries *>(view->chart()->series().constFirst());
        return series ? series->pointsVector() : QVector<QPointF>();
    }

    // Clicks one of two separate buttons instead of toggling, so two calls with the same value
    // repeat the same choice. The click result is ignored.
    void setTrayOption(bool on) { click(main, on ? "pushButtonEnableTrayIcon" : "pushButtonDisableTrayIcon"); }

private slots:
    void startupEqualVersion()
    {
        // Runs with the default service options, so no update is offered and startup succeeds; the
        // login window must appear with neither the splash nor the offer still showing.
        QVERIFY(waitForWindow("LoginDialogWindow"));
        QVERIFY(!visibleWindow("NewUpdateDialogWindow"));
        QVERIFY(!visibleWindow("StartupWindow"));
        QCOMPARE(QCoreApplication::organizationName(), organisation);
        QCOMPARE(QCoreApplication::applicationName(), application);
    }

    void startupUpdateOffered()
    {
        // The offer runs its own modal loop, so it is answered from a timer.
        QString offerTitle;
        // Recorded inside the timer, because the offer's modal loop keeps control until the offer
        // is answered; a check made afterwards could not see what was on screen at that moment.
        bool loginShownDuringOffer = false;
        QTimer answer;
        // Polls every 50 ms. The timer keeps firing inside the dialog's nested loop and stops
        // itself once the dialog is seen, so the offer is answered once.
        answer.setInterval(50);
        connect(&answer, &QTimer::timeout, [&] {
            QWidget *update = visibleWindow("NewUpdateDialogWindow");
            if (!update)
                return;
            answer.stop();
            offerTitle = update->windowTitle();
            loginShownDuringOffer = visibleWindow("LoginDialogWindow") != nullptr;
            click(update, "pushButtonCancel");
        });
        answer.start();
        QVERIFY(waitForWindow("LoginDialogWindow"));
        // main sets offerVersion to 1.0.1 only for this scenario, which is why the expected title
        // names that version.
        QCOMPARE(offerTitle, QStringLiteral("Version 1.0.1 aviable!"));
        QVERIFY(!loginShownDuringOffer);
        QVERIFY(!visibleWindow("NewUpdateDialogWindow"));
    }

    void startupFailure()
    {
        // Created before the loop so the error box shown during runUntilQuit is recorded. The
        // client is expected to quit with 0 after exactly one box, because main makes the startup
        // endpoint answer with status 500.
        ModalBoxCloser closer;
        QCOMPARE(runUntilQuit(20000), 0);
        QCOMPARE(closer.boxes().size(), 1);
        QCOMPARE(closer.boxes().first().title, QStringLiteral("Network error"));
        QVERIFY(closer.boxes().first().text.contains(QStringLiteral("Code: 500")));
        QVERIFY(!visibleWindow("LoginDialogWindow"));
    }

    // The client starts before the service is up (as before the machine's
    // network at log-on): the startup request gets no reply, the splash
    // stays while it is sent again, and the late service is used.
    void startupServiceLate()
    {
        // main starts the service only 3 s after AppCore is built. At 1.5 s the splash must still
        // be up, and no startup request can have reached the service yet.
        QTest::qWait(1500);
        QVERIFY(visibleWindow("StartupWindow"));
        QVERIFY(!visibleWindow("LoginDialogWindow"));
        QVERIFY(service->requests(QStringLiteral("/v1/startup")).isEmpty());
        ModalBoxCloser closer;
        // The 40 s allowance covers the requests that are sent again after the service starts
        // late.
        login = waitForWindow("LoginDialogWindow", 40000);
        QVERIFY(login);
        QVERIFY(!visibleWindow("StartupWindow"));
        // Exactly one startup request is recorded, because the ones sent before the service
        // listened never reached it.
        QCOMPARE(service->requests(QStringLiteral("/v1/startup")).size(), 1);
        QVERIFY(closer.boxes().isEmpty());
    }

    // Closing the splash while the service is silent ends the application.
    void startupWindowEscapeEnds()
    {
        // main delays the startup reply by 600 s for this scenario, so the splash stays up while
        // the escape key is sent.
        QWidget *splash = waitForWindow("StartupWindow");
        QVERIFY(splash);
        // Queued so the key press happens inside runUntilQuit's loop. The window is made active
        // first so the key goes to the splash.
        QTimer::singleShot(0, splash, [splash] {
            QApplication::setActiveWindow(splash);
            QTest::keyClick(splash, Qt::Key_Escape);
        });
        QCOMPARE(runUntilQuit(20000), 0);
        QVERIFY(!visibleWindow("StartupWindow"));
        QVERIFY(!visibleWindow("LoginDialogWindow"));
    }

    // A service that never answers: the start-up request gives up on its
    // own and takes the failure road.
    void startupNeverAnswers()
    {
        // Same 600 s delay as the escape scenario, longer than the client waits, so the box must
        // come from the client's own timeout. The 90 s watchdog bounds that wait.
        ModalBoxCloser closer;
        QCOMPARE(runUntilQuit(90000), 0);
        QCOMPARE(closer.boxes().size(), 1);
        QCOMPARE(closer.boxes().first().title, QStringLiteral("Network error"));
        QVERIFY(closer.boxes().first().text.startsWith(QStringLiteral("Network error. Try again later.")));
        QVERIFY(!visibleWindow("LoginDialogWindow"));
    }

    // The form is emptied by the close; what is remembered is what was sent.
    void closeWhileSigningIn()
    {
        // main delays the login reply by 1.5 s for this scenario, which leaves time to close the
        // form while the request is still in flight.
        login = waitForWindow("LoginDialogWindow");
        QVERIFY(login);
        signIn(login, QLatin1String(demoUser), QLatin1String(demoPassword), true);
        // Waits until the login request has reached the service, so the close below happens after
        // sending and while the animation frame is still showing.
        QTRY_COMPARE(service->requests(QStringLiteral("/v1/login")).size(), 1);
        QVERIFY(login->findChild<QWidget *>(QStringLiteral("frameLoginAnimation"))->isVisible());
        login->close();
        main = waitForWindow("MainDialogWindow");
        QVERIFY(main);
        // The stored values must equal what was submitted, even though closing emptied the form;
        // remember-me was ticked in the signIn call above.
        QCOMPARE(readLoginSetting(UserName, organisation, application).toString(), QLatin1String(demoUser));
        QCOMPARE(readLoginSetting(Password, organisation, application).toString(), QLatin1String(demoPassword));
        QCOMPARE(readLoginSetting(Remember, organisation, application).toBool(), true);
    }

    // Escape on the main window, tray option off: the application ends.
    void mainWindowEscapeEnds()
    {
        // The tray option is left at its default here, and the scenario expects the Escape key to
        // end the run with exit code 0.
        QVERIFY(signInAndLoadServers());
        // Queued into runUntilQuit's loop, as in the splash scenario, so the quit that follows has
        // a loop to end.
        QTimer::singleShot(0, main, [this] {
            QApplication::setActiveWindow(main);
            QTest::keyClick(main, Qt::Key_Escape);
        });
        QCOMPARE(runUntilQuit(20000), 0);
        QVERIFY(!visibleWindow("MainDialogWindow"));
    }

    // A second sign-in finds no servers: the panel asks for a choice and
    // neither the button nor the tray's Start starts a session.
    void noServerNothingStarts()
    {
        QVERIFY(signInAndLoadServers());
        setTrayOption(true);
        auto *logOut = main->findChild<QListWidget *>(QStringLiteral("listWidgetLogOut"));
        // Emitting itemClicked on the first entry logs out; rememberOnThenOff shows this by
        // waiting for the login window afterwards.
        emit logOut->itemClicked(logOut->item(0));
        // From here on the servers endpoint returns an empty list, so the second sign-in finds no
        // server to preselect.
        service->setHandler(QStringLiteral("/v1/servers"),
                            [](const DevRequest &, DevResponse &response) { response.body = R"({"servers": []})"; });
        QVERIFY(signInAndLoadServers());
        QCOMPARE(labelText(main, "labelCurrentServerName"), QStringLiteral("Please chose\nserver first"));
        // The connect button is expected to refuse the click once there is no server.
        QVERIFY(!click(main, "pushButtonConnect"));

        // The tray still offers Start from the first session's choice.
        QVERIFY(trayAction(QStringLiteral("Start"))->isEnabled());
        // Clearing the requests means anything recorded after Start came from that trigger; the
        // one-second wait gives a request or an openvpn child time to appear.
        service->clearRequests();
        trayAction(QStringLiteral("Start"))->trigger();
        QTest::qWait(1000);
        QVERIFY(service->requests().isEmpty());
        QCOMPARE(openVpnChildren(), 0);
        // Page 0 shows that the connection panel stayed idle.
        QCOMPARE(page(main, "stackedWidgetConnectProccess"), 0);
    }

    void wrongPasswordRefillsFromSettings()
    {
        // Written before the login window is read, so the window comes up filled from these
        // settings.
        writeLoginSettings(QLatin1String(demoUser), QLatin1String(demoPassword), true, organisation, application);
        login = waitForWindow("LoginDialogWindow");
        QVERIFY(login);
        auto *user = login->findChild<QLineEdit *>(QStringLiteral("lineEditUsername"));
        auto *password = login->findChild<QLineEdit *>(QStringLiteral("lineEditPassword"));
        QCOMPARE(user->text(), QLatin1String(demoUser));

        ModalBoxCloser closer;
        // A different account with remember-me unticked: after the error, the form must show the
        // stored values, not what was typed.
        signIn(login, QStringLiteral("someone@velmora.test"), QStringLiteral("not-the-password"), false);
        QVERIFY(closer.waitForBoxes(1));
        QCOMPARE(closer.boxes().first().title, QStringLiteral("Network error"));
        QCOMPARE(closer.boxes().first().text, QStringLiteral("Invalid email or password."));
        QVERIFY(waitForWindow("LoginDialogWindow"));
        // QTRY because the form is filled again only after the error box has been answered.
        QTRY_COMPARE(user->text(), QLatin1String(demoUser));
        QCOMPARE(password->text(), QLatin1String(demoPassword));
        QVERIFY(!visibleWindow("MainDialogWindow"));
    }

    void rememberOnThenOff()
    {
        // Signing in with remember-me ticked must store the name, the password and true.
        QVERIFY(signInAs(QLatin1String(demoUser), QLatin1String(demoPassword), true));
        QCOMPARE(readLoginSetting(UserName, organisation, application).toString(), QLatin1String(demoUser));
        QCOMPARE(readLoginSetting(Password, organisation, application).toString(), QLatin1String(demoPassword));
        QCOMPARE(readLoginSetting(Remember, organisation, application).toBool(), true);

        // Log out through the menu, then sign in again without remember-me.
        auto *logOut = main->findChild<QListWidget *>(QStringLiteral("listWidgetLogOut"));
        QVERIFY(logOut && logOut->count() > 0);
        // Logging out through the menu brings back the login window, filled from the remembered
        // values with the box still ticked.
        emit logOut->itemClicked(logOut->item(0));
        login = waitForWindow("LoginDialogWindow");
        QVERIFY(login);
        QCOMPARE(login->findChild<QLineEdit *>(QStringLiteral("lineEditUsername"))->text(), QLatin1String(demoUser));
        QVERIFY(login->findChild<QCheckBox *>(QStringLiteral("checkBoxRemeberMe"))->isChecked());

        QVERIFY(signInAs(QLatin1String(demoUser), QLatin1String(demoPassword), false));
        // Signing in again with remember-me unticked clears the stored name and password and
        // stores false.
        QCOMPARE(readLoginSetting(UserName, organisation, application).toString(), QString());
        QCOMPARE(readLoginSetting(Password, organisation, application).toString(), QString());
        QCOMPARE(readLoginSetting(Remember, organisation, application).toBool(), false);
    }

    void accessWithoutConnection()
    {
        // This account's subscription has ended, so the main window is expected on page 0 with the
        // blocker message and no server list.
        QVERIFY(signInAs(QStringLiteral("limited@velmora.test"), QStringLiteral("velmora-limited")));
        QVERIFY(waitForPage(main, "stackedWidgetMainWindow", 0));
        QCOMPARE(labelText(main, "labelBlockerMessage"),
                 QStringLiteral("Your subscription has ended. Renew it on your account page to connect."));
        // Half a second gives a servers request time to arrive if the client sent one.
        QTest::qWait(500);
        QVERIFY(service->requests(QStringLiteral("/v1/servers")).isEmpty());

        QVERIFY(click(main, "pushButtonLogOut")); // "Login again"
        QVERIFY(waitForWindow("LoginDialogWindow"));
        QVERIFY(!visibleWindow("MainDialogWindow"));
    }

    void serversLoaded()
    {
        QVERIFY(signInAndLoadServers());
        QTableWidget *table = serverTable(main);
        // At least ten rows are expected from the service's data. Each row needs a latency ending
        // in "ms" in column 2 and a flag pixmap in column 0.
        QVERIFY(table->rowCount() >= 10);
        for (int row = 0; row < table->rowCount(); ++row) {
            QVERIFY(table->item(row, 2)->text().endsWith(QStringLiteral("ms")));
            QVERIFY2(!table->item(row, 0)->data(Qt::DecorationRole).value<QPixmap>().isNull(),
                     qPrintable(QStringLiteral("row %1 has no flag").arg(row)));
        }
        // Every flag was asked for after the list, and the list after the login.
        const QList<DevRequest> requests = service->requests();
        // Positions in the recorded request order: login and servers keep their last position,
        // firstFlag keeps the first PNG GET.
        int login = -1, servers = -1, firstFlag = -1;
        for (int i = 0; i < requests.size(); ++i) {
            if (requests[i].path == QLatin1String("/v1/login"))
                login = i;
            else if (requests[i].path == QLatin1String("/v1/servers"))
                servers = i;
            else if (firstFlag < 0 && requests[i].method == QLatin1String("GET")
                     && requests[i].path.endsWith(QLatin1String(".png")))
                firstFlag = i;
        }
        // A request that never came leaves -1, which fails the check. With login at 0, servers at
        // 1 and the first flag at 2, it passes.
        QVERIFY(login >= 0 && login < servers && servers < firstFlag);

        // The best server is preselected and the tray offers it.
        const QString name = labelText(main, "labelCurrentServerName");
        // The label holds two lines, and the Stop action shows them joined by '/': for "A\nB" its
        // text must be "A/B".
        QVERIFY(name.contains(QLatin1Char('\n')));
        const QString title
            = name.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('/') + name.section(QLatin1Char('\n'), 1, 1);
        QVERIFY(trayAction(QStringLiteral("Start"))->isEnabled());
        // While disconnected, Start keeps its plain text and Stop is disabled but already names
        // the preselected server.
        QCOMPARE(trayAction(QStringLiteral("Start"))->text(), QStringLiteral("Start"));
        QCOMPARE(trayAction(QStringLiteral("Stop"))->text(), title);
        QVERIFY(!trayAction(QStringLiteral("Stop"))->isEnabled());
    }

    void connectTrafficDisconnect()
    {
        if (!vpnAvailable())
            QSKIP("needs the VPN testbed");
        QVERIFY(signInAndLoadServers());
        // Read before connecting, while Stop names the chosen server; once connected, Start must
        // read "Connected to " followed by that name.
        const QString title = trayAction(QStringLiteral("Stop"))->text(); // the chosen server
        QVERIFY(connectCurrent());
        QCOMPARE(trayAction(QStringLiteral("Start"))->text(), QStringLiteral("Connected to ") + title);
        QVERIFY(trayAction(QStringLiteral("Stop"))->isEnabled());
        // Exactly one openvpn child of this process.
        QCOMPARE(openVpnChildren(), 1);

        QProcess traffic;
        // Traffic is sent through the tunnel with 6 as the argument; the 7 s wait below covers it
        // before the exit code is read.
        startTunnelTraffic(traffic, 6);
        const QString clockBefore = labelText(main, "labelSessionTime");
        // The wait lets the chart collect at least three points and the session clock move; the
        // "00:00:" prefix also shows the session is still under a minute.
        QTest::qWait(7000);
        traffic.waitForFinished(3000);
        QCOMPARE(traffic.exitCode(), 0); // the tunnel answered
        QVERIFY(chartPoints().size() >= 3);
        QVERIFY(labelText(main, "labelSessionTime") != clockBefore);
        QVERIFY(labelText(main, "labelSessionTime").startsWith(QStringLiteral("Session time: 00:00:")));
        QVERIFY(labelText(main, "labelSent").startsWith(QStringLiteral("Sent: ")));

        // Disconnecting returns the panel to page 0, ends the child, leaves no files in TMPDIR,
        // and sends no report for a disconnect the user asked for.
        QVERIFY(click(main, "pushButtonDisconect"));
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 0));
        QCOMPARE(trayAction(QStringLiteral("Start"))->text(), QStringLiteral("Start"));
        QTRY_COMPARE(openVpnChildren(), 0);
        QTRY_VERIFY(sessionFiles().isEmpty());
        QVERIFY(service->requests(QStringLiteral("/v1/report")).isEmpty());
    }

    void connectRefusedByVpnServer()
    {
        if (!vpnAvailable())
            QSKIP("needs the VPN testbed");
        QVERIFY(signInAndLoadServers());
        ModalBoxCloser closer;
        QVERIFY(click(main, "pushButtonConnect"));
        // The testbed server is expected to refuse the account, so the panel falls back to page 0
        // and one box is shown.
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 0, 45000));
        QVERIFY(closer.waitForBoxes(1));
        // Words to act on; OpenVPN's own line goes to the log and the report.
        QCOMPARE(closer.boxes().first().text,
                 QStringLiteral("The VPN server did not accept your account. Sign in again, or contact support if it "
                                "keeps happening."));
        // A further second confirms that no second box follows the first.
        QTest::qWait(1000);
        QCOMPARE(closer.boxes().size(), 1);
        // Exactly one report reaches the service for the refusal.
        QTRY_COMPARE(service->requests(QStringLiteral("/v1/report")).size(), 1);
        QVERIFY(!trayAction(QStringLiteral("Start"))->text().startsWith(QStringLiteral("Connected to ")));
        QTRY_COMPARE(openVpnChildren(), 0);
        QTRY_VERIFY(sessionFiles().isEmpty());
    }

    // The service hands out a configuration that names a plugin: the
    // connect button shows why nothing happens, and nothing happens.
    void connectRefusedConfiguration()
    {
        QVERIFY(signInAndLoadServers());
        // A configuration naming a plugin and a management port. The marker check below passes
        // only if nothing wrote to the path passed in VELMORA_MARKER_FILE.
        const QByteArray hostile = "client\ndev tun\nremote 10.200.0.1 1194\nplugin "
            + QFile::encodeName(QStringLiteral(VELMORA_MARKER_PLUGIN)) + "\nmanagement localhost 60505\n";
        // Every hostname in the service's server data gets the same configuration, so whichever
        // server is preselected receives it.
        QFile servers(QStringLiteral(VELMORA_SOURCE_DIR "/devservice/data/servers.json"));
        QVERIFY(servers.open(QIODevice::ReadOnly));
        for (const QJsonValue &server : QJsonDocument::fromJson(servers.readAll()).array()) {
            const QString host = server.toObject().value(QStringLiteral("hostname")).toString();
            service->setHandler(QStringLiteral("/v1/configs/%1.ovpn").arg(host),
                                [hostile](const DevRequest &, DevResponse &res) {
                                    res.contentType = "application/octet-stream";
                                    res.body = hostile;
                                });
        }
        // Created under TMPDIR, which main set, so sessionFiles later lists exactly this folder's
        // name and nothing the client left.
        QTemporaryDir markerDir;
        const QString marker = markerDir.filePath(QStringLiteral("marker"));
        // Set in this process's environment, so the client's child processes inherit it.
        qputenv("VELMORA_MARKER_FILE", QFile::encodeName(marker));

        ModalBoxCloser closer;
        QVERIFY(click(main, "pushButtonConnect"));
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 0, 30000));
        QVERIFY(closer.waitForBoxes(1));
        QCOMPARE(
            closer.boxes().first().text,
            QStringLiteral("The settings of this server could not be loaded. Try again or choose another server."));
        QTest::qWait(500);
        // No openvpn child may start, and the marker must not exist after the extra half second.
        QCOMPARE(openVpnChildren(), 0);
        QVERIFY(!QFile::exists(marker));
        // The marker's own folder is the only thing in the temporary folder.
        QCOMPARE(sessionFiles(), QStringList {QFileInfo(markerDir.path()).fileName()});
        QVERIFY(!trayAction(QStringLiteral("Start"))->text().startsWith(QStringLiteral("Connected to ")));
        qunsetenv("VELMORA_MARKER_FILE");
    }

    void connectToStoppedServer()
    {
        if (!vpnAvailable())
            QSKIP("needs the VPN testbed");
        // The testbed script stops the VPN server before signing in; its exit code must be 0.
        QProcess stop;
        stop.start(QStringLiteral("sh"),
                   {qEnvironmentVariable("VELMORA_TESTBED_SCRIPT"), QStringLiteral("server-stop"),
                    qEnvironmentVariable("VELMORA_TESTBED")});
        QVERIFY(stop.waitForFinished(20000));
        QCOMPARE(stop.exitCode(), 0);

        QVERIFY(signInAndLoadServers());
        ModalBoxCloser closer;
        QVERIFY(click(main, "pushButtonConnect"));
        // Right after the click the panel is on page 1, connecting; the 60 s allows the client to
        // give up on the unreachable server.
        QCOMPARE(page(main, "stackedWidgetConnectProccess"), 1);
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 0, 60000));
        QVERIFY(closer.waitForBoxes(1));
        QVERIFY(closer.boxes().first().text.contains(QStringLiteral("could not be reached")));
        QVERIFY(!trayAction(QStringLiteral("Start"))->text().startsWith(QStringLiteral("Connected to ")));
        QTRY_COMPARE(openVpnChildren(), 0);
    }

    void trayOnCloseKeepsRunning()
    {
        QVERIFY(signInAndLoadServers());
        setTrayOption(true);
        // Without a system tray the icon cannot be visible, so in that case only the effect of
        // closing is checked.
        QVERIFY(trayIcon()->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable());
        // quitAction is a signal of the application object; a count of 0 shows that closing did
        // not start quitting.
        QSignalSpy quit(qApp, SIGNAL(quitAction()));
        // Minimised first, so the restore below must also clear the minimised state.
        main->showMinimized();
        main->close();
        QTest::qWait(500);
        QVERIFY(!main->isVisible());
        QCOMPARE(quit.count(), 0);

        // A single Trigger must leave the window hidden; only DoubleClick brings it back.
        emit trayIcon()->activated(QSystemTrayIcon::Trigger);
        QTest::qWait(200);
        QVERIFY(!main->isVisible());
        emit trayIcon()->activated(QSystemTrayIcon::DoubleClick);
        QTRY_VERIFY(main->isVisible());
        QVERIFY(!(main->windowState() & Qt::WindowMinimized));
    }

    void trayOffCloseEndsAndReleases()
    {
        if (!vpnAvailable())
            QSKIP("needs the VPN testbed");
        QVERIFY(signInAndLoadServers());
        QVERIFY(connectCurrent());
        QCOMPARE(openVpnChildren(), 1);
        ModalBoxCloser closer;
        // The closer answers with that button. The box must name the server and offer "Don't ask
        // again", left unticked.
        closer.answerWith(QStringLiteral("Disconnect and quit"));
        // Queued so the close happens inside runUntilQuit's loop and the quit it causes ends that
        // loop.
        QTimer::singleShot(0, main, [this] { main->close(); });
        QCOMPARE(runUntilQuit(20000), 0);
        QCOMPARE(closer.boxes().size(), 1);
        QVERIFY2(closer.boxes().first().text.startsWith(QStringLiteral("You are connected to "))
                     && closer.boxes().first().text.endsWith(QStringLiteral(". Disconnect and quit?")),
                 qPrintable(closer.boxes().first().text));
        QCOMPARE(closer.boxes().first().checkBox, QStringLiteral("Don't ask again"));
        QCOMPARE(openVpnChildren(), 0);
        QVERIFY(sessionFiles().isEmpty());
        // Not ticked: the next time asks again.
        QVERIFY(!readLeaveWithoutAsking(organisation, application));
    }

    void exitWhileConnected()
    {
        if (!vpnAvailable())
            QSKIP("needs the VPN testbed");
        QVERIFY(signInAndLoadServers());
        setTrayOption(true);
        QVERIFY(connectCurrent());
        // The server name is the Start text without its "Connected to " prefix.
        const QString title = trayAction(QStringLiteral("Start"))->text().mid(QStringLiteral("Connected to ").size());

        // Cancel keeps the tunnel and the client.
        ModalBoxCloser closer;
        closer.answerWith(QStringLiteral("Cancel"));
        // The question runs inside trigger(), so the answered box is already recorded when
        // trigger() returns.
        trayAction(QStringLiteral("Exit"))->trigger();
        QCOMPARE(closer.boxes().size(), 1);
        QCOMPARE(closer.boxes().first().text,
                 QStringLiteral("You are connected to %1. Disconnect and quit?").arg(title));
        QCOMPARE(closer.boxes().first().buttons, (QStringList {"Disconnect and quit", "Cancel"}));
        // After Cancel the panel stays on page 2 and the child keeps running.
        QCOMPARE(page(main, "stackedWidgetConnectProccess"), 2);
        QCOMPARE(openVpnChildren(), 1);

        // Logging out asks in its own words; Cancel keeps the session.
        auto *logOut = main->findChild<QListWidget *>(QStringLiteral("listWidgetLogOut"));
        // The log-out question is the second recorded box and uses its own wording.
        emit logOut->itemClicked(logOut->item(0));
        QCOMPARE(closer.boxes().size(), 2);
        QCOMPARE(closer.boxes().at(1).text,
                 QStringLiteral("You are connected to %1. Disconnect and log out?").arg(title));
        QVERIFY(main->isVisible());
        QCOMPARE(openVpnChildren(), 1);

        // "Don't ask again" is kept in the settings.
        closer.answerWith(QStringLiteral("Disconnect and quit"), true);
        // Queued into runUntilQuit's loop because the answer leads to quitting.
        QTimer::singleShot(0, qApp, [] { trayAction(QStringLiteral("Exit"))->trigger(); });
        QCOMPARE(runUntilQuit(20000), 0);
        QCOMPARE(closer.boxes().size(), 3);
        QCOMPARE(openVpnChildren(), 0);
        QVERIFY(sessionFiles().isEmpty());
        QVERIFY(readLeaveWithoutAsking(organisation, application));
    }

    // The VPN server goes away while connected: the window and the tray say
    // "restoring" (not "connected"), then the lost message offers to connect
    // again, and that connect (to a server still down) can be cancelled.
    void serverStoppedWhileConnected()
    {
        if (!vpnAvailable())
            QSKIP("needs the VPN testbed");
        QVERIFY(signInAndLoadServers());
        setTrayOption(true);
        QVERIFY(connectCurrent());
        QVERIFY(trayIcon()->toolTip().contains(QStringLiteral("Connected to ")));
        auto *button = main->findChild<QPushButton *>(QStringLiteral("pushButtonDisconect"));
        const auto image = [](const QIcon &icon) { return icon.pixmap(32, 32).toImage(); };
        // Icons are compared as 32x32 images rendered from the resource files, so the check is on
        // what is drawn, not on the QIcon objects.
        QCOMPARE(image(button->icon()), image(QIcon(QStringLiteral(":/resources/common/images/btn_connect.png"))));
        QCOMPARE(image(trayIcon()->icon()),
                 image(QIcon(QStringLiteral(":/resources/common/images/tray_connected.png"))));

        ModalBoxCloser closer;
        // Set before the server stops, so the lost-connection box is answered with "Connect
        // again".
        closer.answerWith(QStringLiteral("Connect again"));
        QProcess stop;
        stop.start(QStringLiteral("sh"),
                   {qEnvironmentVariable("VELMORA_TESTBED_SCRIPT"), QStringLiteral("server-stop"),
                    qEnvironmentVariable("VELMORA_TESTBED")});
        QVERIFY(stop.waitForFinished(20000));
        QCOMPARE(stop.exitCode(), 0);

        // OpenVPN notices within its ping-restart time.
        QTRY_COMPARE_WITH_TIMEOUT(labelText(main, "labelSessionTime"), QStringLiteral("Restoring the connection..."),
                                  30000);
        QCOMPARE(image(button->icon()), image(QIcon(QStringLiteral(":/resources/common/images/btn_restoring.png"))));
        QCOMPARE(image(trayIcon()->icon()),
                 image(QIcon(QStringLiteral(":/resources/common/images/tray_restoring.png"))));
        QVERIFY(trayIcon()->toolTip().endsWith(QStringLiteral("\nRestoring the VPN connection...")));
        QCOMPARE(page(main, "stackedWidgetConnectProccess"), 2);
        // After 1.5 s more the label must still say restoring, not switch back to a session clock.
        QTest::qWait(1500);
        QCOMPARE(labelText(main, "labelSessionTime"), QStringLiteral("Restoring the connection..."));

        // Given up: the message, and its road back to the same server.
        QVERIFY(closer.waitForBoxes(1, 60000));
        QCOMPARE(closer.boxes().first().text, QStringLiteral("The connection to the VPN server was lost."));
        QVERIFY(closer.boxes().first().buttons.contains(QStringLiteral("Connect again")));
        // Answering "Connect again" moves the panel to page 1 and starts one new child for the
        // same server.
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 1, 10000));
        QVERIFY(labelText(main, "labelConnecting").startsWith(QStringLiteral("Connecting to ")));
        QCOMPARE(image(trayIcon()->icon()),
                 image(QIcon(QStringLiteral(":/resources/common/images/tray_connecting.png"))));
        QTRY_COMPARE(openVpnChildren(), 1);

        // The server is still down: the user stops waiting.
        auto *animation = main->findChild<QWidget *>(QStringLiteral("widgetConnectionProcessAnimation"));
        // The accessible name identifies the animation as the control that cancels connecting.
        QCOMPARE(animation->accessibleName(), QStringLiteral("Cancel connecting"));
        QTest::mouseClick(animation, Qt::LeftButton);
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 0, 5000));
        // Cancelling returns both stacks to page 0, ends the child, and leaves no session files.
        QCOMPARE(page(main, "stackedWidgetConnectedState"), 0);
        QTRY_COMPARE(openVpnChildren(), 0);
        QTRY_VERIFY(sessionFiles().isEmpty());
        QVERIFY(trayIcon()->toolTip().endsWith(QStringLiteral("\nNot connected")));
        QCOMPARE(image(trayIcon()->icon()),
                 image(QIcon(QStringLiteral(":/resources/common/images/tray_disconnected.png"))));
        // A further second confirms that cancelling shows no second box.
        QTest::qWait(1000);
        QCOMPARE(closer.boxes().size(), 1);
    }

    void trayActionsConnectedOnce()
    {
        QVERIFY(signInAndLoadServers());
        // Repeated switching of the tray option must not multiply the Start action's effect: one
        // trigger below must still produce exactly one configuration request.
        for (int i = 0; i < 5; ++i) {
            setTrayOption(true);
            setTrayOption(false);
        }
        setTrayOption(true);

        // One Start click asks for one configuration.
        service->clearRequests();
        trayAction(QStringLiteral("Start"))->trigger();
        // 1.5 s for the configuration request to arrive; only paths ending in .ovpn are counted.
        QTest::qWait(1500);
        int configRequests = 0;
        for (const DevRequest &request : service->requests()) {
            if (request.path.endsWith(QLatin1String(".ovpn")))
                ++configRequests;
        }
        QCOMPARE(configRequests, 1);
        trayAction(QStringLiteral("Stop"))->trigger();
        QTRY_COMPARE(openVpnChildren(), 0);

        // Exit from the tray must emit quitAction exactly once and end runUntilQuit's loop with 0.
        QSignalSpy quit(qApp, SIGNAL(quitAction()));
        QTimer::singleShot(0, qApp, [] { trayAction(QStringLiteral("Exit"))->trigger(); });
        QCOMPARE(runUntilQuit(20000), 0);
        QCOMPARE(quit.count(), 1);
    }
};

int main(int argc, char *argv[])
{
    // Empty when no argument is given; then no scenario-specific service setup happens and QTest
    // runs every slot.
    const QString scenario = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    // OpenVPN writes its log into the working folder; keep it out of the tree.
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    // The tunnel driver's files go to a folder this test can look into.
    QTemporaryDir tmp;
    // TMPDIR is set before AppCore is built, so the client's temporary files, and QTemporaryDir
    // objects created later, land in this folder.
    sessionTmp = &tmp;
    qputenv("TMPDIR", tmp.path().toLocal8Bit());

    // Only startupUpdateOffered changes the options; the other scenarios are shaped below through
    // status codes, delays and handlers.
    DevService::Options options = DevService::defaultOptions();
    if (scenario == QLatin1String("startupUpdateOffered"))
        options.offerVersion = QStringLiteral("1.0.1");
    DevService devService(options);
    // A load error ends the run with 1 before the client is built.
    if (!devService.loadError().isEmpty()) {
        std::fprintf(stderr, "development service: %s\n", qPrintable(devService.loadError()));
        return 1;
    }
    // The startup endpoint answers with 500, which startupFailure expects as a single "Network
    // error" box.
    if (scenario == QLatin1String("startupFailure"))
        devService.setStatus(QStringLiteral("startup"), 500);
    // Longer than the client ever waits.
    if (scenario == QLatin1String("startupWindowEscapeEnds") || scenario == QLatin1String("startupNeverAnswers"))
        devService.setDelayMs(QStringLiteral("startup"), 600000);
    if (scenario == QLatin1String("closeWhileSigningIn"))
        devService.setDelayMs(QStringLiteral("login"), 1500);
    // The development build talks to https://localhost:18443; each scenario
    // runs in a network namespace of its own, so the port is free.
    const bool late = scenario == QLatin1String("startupServiceLate");
    // Listens on both IPv4 and IPv6 loopback at the port the build uses. For startupServiceLate,
    // starting is left to the timer below.
    if (!late && !devService.start({QStringLiteral("127.0.0.1"), QStringLiteral("::1")}, 18443)) {
        std::fprintf(stderr, "development service: %s\n", qPrintable(devService.lastError()));
        return 1;
    }
    service = &devService;

    AppCore app(argc, argv);
    if (late) {
        // The service starts 3 s after AppCore is built. A failure here is only printed, and the
        // scenario's own checks then fail.
        QTimer::singleShot(3000, &app, [&devService] {
            if (!devService.start({QStringLiteral("127.0.0.1"), QStringLiteral("::1")}, 18443))
                std::fprintf(stderr, "development service: %s\n", qPrintable(devService.lastError()));
        });
    }
    // Scenarios close and hide windows. With quitting on the last closed window turned off, only
    // the client's own quit path ends the loop that runUntilQuit waits on.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    tst_Client test;
    const int rc = QTest::qExec(&test, argc, argv);
    // Cleared before devService goes out of scope, so nothing is left pointing at it.
    service = nullptr;
    return rc;
}

#include "tst_Client.moc"
