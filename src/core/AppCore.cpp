/*
 * Creates the application's windows, network manager, pinger and tunnel controller, wires their
 * signals together, and moves a session along through its slots. The startup reply sets the
 * organisation, may offer an update, then opens the login form; a login reply opens the main
 * window; a server-list reply starts pinging, and the ping results fill the list; a connect
 * request goes to the tunnel controller with the chosen protection settings. startupData,
 * loginData and the setting flags are state these slots share; they are read from settings and
 * written back in saveMainWindowSettings. The quitAction signal asks for a disconnect before the
 * queued quit.
 */
#include "AppCore.h"

#include "BuildConfig.h"
#include "LoginDialogWindow.h"
#include "MainDialogWindow.h"
#include "NetworkManager.h"
#include "NewUpdateDialogWindow.h"
#include "Ping.h"
#include "Platform.h"
#include "Protocol.h"
#include "SettingsStore.h"
#include "StartupWindow.h"
#include "UpdateCheck.h"

#include <QAction>
#include <QCheckBox>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

// Debug and warning lines of this file go to this category, so they can be switched on or off on
// their own.
Q_LOGGING_CATEGORY(lcCore, "velmora.core")

namespace {

// Used both as the application name and as the application key of every setting read or written
// here.
const char productName[] = "velmora";

// The development build trusts its own CA in addition to the system's; the
// production build adds nothing. Certificate checks stay on either way.
void addBuildCaCertificates()
{
    const QByteArray pem = BuildConfig::extraCaCertificates();
    if (pem.trimmed().isEmpty())
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
    // It affects only connections set up after the call, and it runs before the network manager is
    // created below.
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace

AppCore::AppCore(int &argc, char **argv)
    : QApplication(argc, argv)
{
    addBuildCaCertificates();

    // These objects get no Qt parent, so the destructor deletes each one itself.
    loginWindow = new LoginDialogWindow();
    mainWindow = new MainDialogWindow();
    updateWindow = new NewUpdateDialogWindow();
    startupWindow = new StartupWindow();
    networkManager = new NetworkManager();
    ping = new Ping();
    protocol = new Protocol();
    // What a client that crashed or was killed left in the temporary folder.
    Protocol::removeLeftoverSessionFiles();
    // What a client that was killed left in the system's network settings.
    leftoverBlock = Protocol::restoreLeftoverProtection();

    showAction = new QAction(tr("Show"), this);
    startAction = new QAction(tr("Start"), this);
    stopAction = new QAction(tr("Stop"), this);
    exitAction = new QAction(tr("Exit"), this);

    trayMenu = new QMenu();
    trayIcon = new QSystemTrayIcon(this);

    // When pinging finishes, serverDataComplited hands the servers, pings and flags to the main
    // window.
    connect(ping, &Ping::pingComplited, this, &AppCore::serverDataComplited);
    // Requests reach the network manager only through signals; its replies come back through the
    // slots connected below.
    connect(this, &AppCore::makeStartupRequest, networkManager, &NetworkManager::makeStartupRequest);
    connect(this, &AppCore::makeLoginRequest, networkManager, &NetworkManager::makeLoginRequest);
    connect(this, &AppCore::makeServerListRequest, networkManager, &NetworkManager::makeServerListRequest);
    connect(loginWindow, &LoginDialogWindow::quitAction, this, &AppCore::tryToCloseLoginWindow);
    connect(loginWindow, &LoginDialogWindow::makeLoginRequest, this, &AppCore::requestLogin);
    connect(mainWindow, &MainDialogWindow::quitAction, this, &AppCore::tryToCloseMainWindow);
    connect(mainWindow, &MainDialogWindow::serverListRequest, this, &AppCore::requestServerList);
    connect(mainWindow, &MainDialogWindow::tryToConnect, this, &AppCore::tryToStartOvpn);
    connect(mainWindow, &MainDialogWindow::tryToDisconect, protocol, &Protocol::tryToDisconect);
    connect(mainWindow, &MainDialogWindow::saveSettingsAction, this, &AppCore::saveMainWindowSettings);
    connect(mainWindow, &MainDialogWindow::currentServerChoosed, this, &AppCore::currentServerChoosed);
    connect(updateWindow, &NewUpdateDialogWindow::quitAction, this, &AppCore::tryToCloseUpdateWindow);
    connect(protocol, &Protocol::newTspSocketStats, mainWindow, &MainDialogWindow::newStats);
    connect(protocol, &Protocol::connected, mainWindow, &MainDialogWindow::connected);
    connect(protocol, &Protocol::disconnected, mainWindow, &MainDialogWindow::disconnected);
    connect(protocol, &Protocol::connected, this, &AppCore::vpnStarted);
    connect(protocol, &Protocol::disconnected, this, &AppCore::vpnStoped);
    connect(protocol, &Protocol::connectionRestoring, mainWindow, &MainDialogWindow::connectionRestoring);
    connect(protocol, &Protocol::connectionRestoring, this, &AppCore::vpnRestoring);
    connect(protocol, &Protocol::internetBlocked, mainWindow, &MainDialogWindow::internetBlocked);
    connect(protocol, &Protocol::internetBlocked, this, &AppCore::internetBlocked);
    connect(mainWindow, &MainDialogWindow::liftBlockRequested, protocol, &Protocol::liftProtection);
    connect(this, &AppCore::serverDataReady, mainWindow, &MainDialogWindow::processServerList);
    connect(this, &AppCore::serverListError, mainWindow, &MainDialogWindow::serverListErrorOcured);
    connect(networkManager, &NetworkManager::startUpResponceFinished, this, &AppCore::processStartupReply);
    connect(networkManager, &NetworkManager::loginResponceFinished, this, &AppCore::processLoginReply);
    connect(networkManager, &NetworkManager::serverListResponceFinished, this, &AppCore::processServerListReply);
    connect(networkManager, &NetworkManager::startupErrorOccurred, this, &AppCore::startupErrorOcurred);
    connect(networkManager, &NetworkManager::loginErrorOccurred, this, &AppCore::loginErrorOccurred);
    connect(networkManager, &NetworkManager::serverListErrorOccured, this, &AppCore::serverListErrorOccured);
    // Slots run in connection order: the disconnect request is made first, and quit is queued, so
    // it runs only after control returns to the event loop.
    connect(this, &AppCore::quitAction, protocol, &Protocol::tryToDisconect);
    connect(this, &AppCore::quitAction, this, &QCoreApplication::quit, Qt::QueuedConnection);

    // The splash is the only window while the service is asked; closing it
    // (or Escape) must end the application, not leave it running unseen.
    connect(startupWindow, &StartupWindow::quitAction, this, &AppCore::tryToCloseStartupWindow);

    // Why a session ended reaches the user, and the service gets one report
    // of it. The tunnel driver only reports endings that OpenVPN caused.
    connect(protocol, &Protocol::serverError, mainWindow, &MainDialogWindow::serverErrorOcured);
    connect(mainWindow, &MainDialogWindow::reportRequest, networkManager, &NetworkManager::makeReportRequest);

    // A request to end the process (log-out of the desktop, kill) takes the
    // same road as Exit, so the tunnel is released and the files removed.
    Platform::onTerminationRequest(this, [this] {
        // systemEnding makes confirmLeaving answer yes without a dialog, since the session is
        // ending anyway.
        systemEnding = true;
        tryToCloseApplication();
    });
    // Example: with the tray icon on, closing the window returns true at once and only hides it;
    // logging out ignores the tray setting and asks through confirmLeaving.
    mainWindow->setLeavingCheck([this](bool loggingOut) {
        // Closing the window with the tray icon on only hides it.
        return (!loggingOut && trayIconEnabled) || confirmLeaving(loggingOut);
    });

    // The request goes out before the splash is shown; processStartupReply or startupErrorOcurred
    // takes it from there.
    emit makeStartupRequest();
    startupWindow->show();
    // A zero-time single shot puts the modal question after the constructor, once the event loop
    // runs, instead of inside it.
    if (leftoverBlock)
        QTimer::singleShot(0, this, &AppCore::offerToLiftBlock);
}

void AppCore::offerToLiftBlock()
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("Internet blocked"));
    box.setText(tr("The internet is still blocked outside the VPN, because the client ended without disconnecting. "
                   "Unblock it now?"));
    QPushButton *unblock = box.addButton(tr("Unblock"), QMessageBox::AcceptRole);
    box.addButton(tr("Keep blocked"), QMessageBox::RejectRole);
    box.exec();
    // Any answer but Unblock, including Escape or closing the box, keeps the block and tells the
    // main window, so it can show the state.
    if (box.clickedButton() == unblock)
        protocol->liftProtection();
    else
        mainWindow->internetBlocked(true);
}

void AppCore::internetBlocked(bool blocked)
{
    if (blocked && trayIcon->isVisible())
        trayIcon->showMessage(tr("Internet blocked"), tr("The internet is blocked until you connect again."),
                              QSystemTrayIcon::Warning);
}

AppCore::~AppCore()
{
    delete loginWindow;
    delete startupWindow;
    delete updateWindow;
    delete networkManager;
    delete ping;
    delete protocol;
    delete startAction;
    delete stopAction;
    delete exitAction;
    delete trayMenu;
    delete trayIcon;
    delete mainWindow;
}

QString AppCore::clientVersion()
{
    return QLatin1String(UpdateCheck::clientVersion);
}

QString AppCore::organisation()
{
    // The name follows corp_title from the startup reply, and startupData is empty until that
    // reply has been processed.
    return settingsFolderName(startupData[QStringLiteral("corp_title")]);
}

void AppCore::showNetworkError(const QString &text)
{
    QMessageBox box;
    box.setWindowTitle(tr("Network error"));
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

bool AppCore::confirmLeaving(bool loggingOut)
{
    // No question when the system is ending the session or no tunnel is up.
    if (systemEnding || !vpnConnected)
        return true;
    const QString org = organisation();
    const QString app = QLatin1String(productName);
    // A user who ticked the box earlier is never asked again.
    if (readLeaveWithoutAsking(org, app))
        return true;

    const QString server = mainWindow->getCurrentServerTitle();
    // The main window is the parent only while visible, so a question raised from the tray does
    // not attach to a hidden window.
    QMessageBox box(mainWindow->isVisible() ? mainWindow : nullptr);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(startupData.value(QStringLiteral("app_title")));
    // Plain text keeps a server title from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(loggingOut ? tr("You are connected to %1. Disconnect and log out?").arg(server)
                           : tr("You are connected to %1. Disconnect and quit?").arg(server));
    QPushButton *leave
        = box.addButton(loggingOut ? tr("Disconnect and log out") : tr("Disconnect and quit"), QMessageBox::AcceptRole);
    QPushButton *stay = box.addButton(QMessageBox::Cancel);
    // Enter leaves and Escape stays.
    box.setDefaultButton(leave);
    box.setEscapeButton(stay);
    auto *dontAsk = new QCheckBox(tr("Don't ask again"), &box);
    box.setCheckBox(dontAsk);
    box.exec();
    // Only the Cancel button keeps the client running; closing the box counts as Cancel because it
    // is the escape button.
    if (box.clickedButton() == stay) {
        qCDebug(lcCore) << "Leaving cancelled";
        return false;
    }
    // The preference is saved only when the user actually leaves.
    if (dontAsk->isChecked())
        writeLeaveWithoutAsking(true, org, app);
    return true;
}

void AppCore::startupErrorOcurred()
{
    // Without the startup data nothing can go on, so the message is followed by quitting.
    showNetworkError(networkManager->errorMessage());
    emit quitAction();
}

void AppCore::tryToCloseStartupWindow()
{
    qCDebug(lcCore) << "Startup window closed; leaving";
    // A reply that still arrives must not bring up another window.
    disconnect(networkManager, &NetworkManager::startUpResponceFinished, this, &AppCore::processStartupReply);
    disconnect(networkManager, &NetworkManager::startupErrorOccurred, this, &AppCore::startupErrorOcurred);
    emit quitAction();
}

void AppCore::loginErrorOccurred()
{
    // The form is closed, the error shown modally, then the form reopened through showLoginWindow,
    // which rereads the saved settings.
    loginWindow->close();
    showNetworkError(networkManager->errorMessage());
    showLoginWindow();
}

void AppCore::serverListErrorOccured()
{
    // The message is set before the signal, so the main window already has it when it reacts to
    // serverListError.
    mainWindow->setBlockerMessage(networkManager->errorMessage());
    emit serverListError();
}

void AppCore::processStartupReply()
{
    // Kept for the rest of the session: organisation(), the login form and the main window all
    // read from it.
    startupData = networkManager->startupData();
    const QString domain = startupData[QStringLiteral("domain")];
    // It names folders (settings, data), so only a plain name will do.
    QCoreApplication::setOrganizationName(organisation());
    QCoreApplication::setOrganizationDomain(domain);
    QCoreApplication::setApplicationName(QLatin1String(productName));

    // The controller's own close is no request to quit.
    disconnect(startupWindow, &StartupWindow::quitAction, this, &AppCore::tryToCloseStartupWindow);
    startupWindow->close();

    // Only a newer version whose installer lies at a plain host's path is
    // offered; anything else from the service is ignored.
    const QString offeredVersion = startupData[QStringLiteral("version")];
    // An empty address means the service's offer is not acceptable, which turns off the download
    // branch below.
    const QString address = UpdateCheck::installerAddress(BuildConfig::installerBaseUrl(), domain);
    const bool newer = UpdateCheck::isNewerVersion(offeredVersion, clientVersion());
    // The package-manager branch is tested first, so such builds never see a download address,
    // even for a newer version.
    if (newer && BuildConfig::updatesThroughPackageManager()) {
        // Nothing is downloaded: the offer only says where to update.
        updateWindow->setModal(true);
        updateWindow->setVersion(offeredVersion);
        updateWindow->offerThroughPackageManager(startupData[QStringLiteral("download")]);
        // exec blocks until the update window closes; the login form follows whatever the user
        // chose.
        updateWindow->exec();
    } else if (newer && !address.isEmpty()) {
        updateWindow->setModal(true);
        updateWindow->setVersion(offeredVersion);
        updateWindow->setDownloadUrl(address);
        updateWindow->exec();
    }
    showLoginWindow();
}

void AppCore::showLoginWindow()
{
    windowMode = LoginWindow;
    const QString org = organisation();
    const QString app = QLatin1String(productName);
    // Settings are read here rather than in the constructor because their folder depends on the
    // organisation from the startup reply.
    setDnsEnabled = readMainWindowSetting(SetDns, org, app).toBool();
    killSwitchEnabled = readMainWindowSetting(KillSwitch, org, app).toBool();
    lastServer = readMainWindowSetting(LastServer, org, app).toString();
    trayIconEnabled = readMainWindowSetting(TrayIcon, org, app).toBool();
    remember = readLoginSetting(Remember, org, app).toBool();
    userName = readLoginSetting(UserName, org, app).toString();
    password = readLoginSetting(Password, org, app).toString();

    setupTrayIcon(trayIconEnabled);
    loginWindow->prepareLoginForm(startupData, userName, password, remember);
    loginWindow->show();
}

void AppCore::requestLogin()
{
    const QMap<QString, QString> credentials = loginWindow->getLoginData();
    // The form's fields are copied to the network manager before the request signal, which carries
    // no arguments.
    networkManager->setCredentials(credentials.value(QStringLiteral("username")),
                                   credentials.value(QStringLiteral("password")));
    emit makeLoginRequest();
}

void AppCore::processLoginReply()
{
    loginData = networkManager->loginData();
    accessFlags = networkManager->accessFlags();
    const QString org = organisation();
    const QString app = QLatin1String(productName);

    // The checkbox is read when the reply arrives, not when the request was sent.
    remember = loginWindow->isRememberMeChecked();
    // The credentials the request was sent with: the form may have been
    // closed (and emptied) while the reply was on its way.
    userName = loginData.value(QStringLiteral("account"));
    password = loginData.value(QStringLiteral("password"));
    // Unticked, empty credentials are written, which clears any saved earlier.
    if (remember)
        writeLoginSettings(userName, password, true, org, app);
    else
        writeLoginSettings(QString(), QString(), false, org, app);

    loginWindow->close();
    autorunEnabled = readMainWindowSetting(Autorun, org, app).toBool();
    showMainWindow();
}

void AppCore::showMainWindow()
{
    windowMode = MainWindow;
    setupTrayIcon(trayIconEnabled);
    mainWindow->setupWindow(startupData, loginData, accessFlags, autorunEnabled, trayIconEnabled, setDnsEnabled,
                            lastServer);
    mainWindow->setKillSwitch(killSwitchEnabled);
    mainWindow->show();
}

void AppCore::requestServerList()
{
    emit makeServerListRequest();
}

void AppCore::processServerListReply()
{
    // Servers and flags are kept until the ping results arrive, then passed on together in
    // serverDataComplited.
    servers = networkManager->serverList();
    flagImages = networkManager->flagImages();
    pingServers();
}

void AppCore::pingServers()
{
    QStringList hosts;
    hosts.reserve(servers.size());
    // Hosts keep the order of servers; a record with no hostname adds an empty entry rather than
    // shifting the rest.
    for (const ServerRecord &record : qAsConst(servers))
        hosts.append(record.value(QStringLiteral("hostname")));
    // Old results are cleared first, so a repeated request does not mix two lists.
    ping->clearResults();
    ping->startPinging(hosts);
}

void AppCore::serverDataComplited()
{
    pingResults = ping->pingResults();
    ping->stopPinging();
    mainWindow->setServerList(servers);
    mainWindow->setServerPings(pingResults);
    mainWindow->setServerFlags(flagImages);
    // Emitted only after the list, pings and flags are set, so processServerList sees all three.
    emit serverDataReady();
}

void AppCore::saveMainWindowSettings()
{
    const QString org = organisation();
    const QMap<QString, bool> options = mainWindow->getSettings();
    autorunEnabled = options.value(QStringLiteral("autorun"), false);
    trayIconEnabled = options.value(QStringLiteral("trayicon"), false);
    setDnsEnabled = options.value(QStringLiteral("dns"), false);
    killSwitchEnabled = options.value(QStringLiteral("killswitch"), false);
    writeKillSwitchSetting(killSwitchEnabled, org, QLatin1String(productName));
    lastServer = mainWindow->getLastServer();
    setupTrayIcon(trayIconEnabled);
    // The switch shows what is registered, not what was asked for.
    autorunEnabled = writeMainWindowSettings(autorunEnabled, trayIconEnabled, setDnsEnabled, lastServer, org,
                                             QLatin1String(productName));
    mainWindow->showAutorun(autorunEnabled);
}

void AppCore::tryToStartOvpn()
{
    const QString ovpn = mainWindow->getCurrentServerOvpn();
    // An empty configuration means no server is chosen; nothing else changes.
    if (ovpn.isEmpty()) {
        qCWarning(lcCore) << "No server chosen; nothing to connect to";
        return;
    }
    // An account that may not run OpenVPN hears why, instead of a failed start.
    const QString problem = Platform::openVpnStartProblem();
    if (!problem.isEmpty()) {
        qCWarning(lcCore) << "OpenVPN cannot be started by this account:" << problem;
        mainWindow->disconnected();
        QMessageBox box;
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("Connection error"));
        box.setText(problem);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return;
    }
    // The tray's Start and Stop stay disabled while connecting; vpnConnecting feeds showTrayState.
    startAction->setEnabled(false);
    stopAction->setEnabled(false);
    vpnConnecting = true;
    showTrayState();
    // Protection settings reach the controller before startConnection is called.
    protocol->setProtection(setDnsEnabled, killSwitchEnabled);
    // The title ends in the server's host name.
    const QString serverHost = mainWindow->getCurrentServerTitle().section(QLatin1Char('/'), -1);
    protocol->startConnection(userName, password, ovpn, serverHost);
}
