// The tray icon, its menu and balloons, and every way the application ends.
#include "AppCore.h"

#include "LoginDialogWindow.h"
#include "MainDialogWindow.h"
#include "Ping.h"
#include "Platform.h"
#include "Protocol.h"
#include "TrayText.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenu>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

namespace {
const char balloonTitle[] = "velmora";
// The balloon is asked to stay for 10000 ms, ten seconds.
const int balloonMs = 10000;
} // namespace

void AppCore::showBalloon(const QString &text)
{
    trayIcon->showMessage(QLatin1String(balloonTitle), TrayText::shown(text), QSystemTrayIcon::Information, balloonMs);
}

// With visible false, only the menu and icon are hidden and nothing is connected. Otherwise the
// signals are connected once, guarded by trayConnected, so repeated calls never make one click
// fire a slot twice.
void AppCore::setupTrayIcon(bool visible)
{
    trayMenu->hide();
    if (!visible) {
        trayIcon->hide();
        return;
    }

    if (!trayConnected) {
        trayConnected = true;
        connect(exitAction, &QAction::triggered, this, &AppCore::tryToCloseApplication);
        connect(startAction, &QAction::triggered, this, &AppCore::tryToStartOvpn);
        connect(stopAction, &QAction::triggered, protocol, &Protocol::tryToDisconect);
        // The lambda runs directly on the trigger, with showAction as its context object.
        connect(
            showAction, &QAction::triggered, showAction, [this] { bringWindowBack(); }, Qt::DirectConnection);
        connect(trayIcon, &QSystemTrayIcon::activated, this, &AppCore::trayIconDoubleClicked);
    }

    // Rebuilding the menu on every call keeps a switch between the two modes from leaving the
    // other mode's entries behind.
    trayMenu->clear();
    if (windowMode == MainWindow) {
        qCDebug(lcCore) << "MainWindow";
        trayMenu->addAction(showAction);
        trayMenu->addAction(startAction);
        trayMenu->addAction(stopAction);
        trayMenu->addSeparator();
        trayMenu->addAction(exitAction);

        // Both entries stay disabled until a server is chosen; after that, vpnStarted or vpnStoped
        // puts back their texts, and vpnStarted also shows its balloon again.
        startAction->setEnabled(false);
        stopAction->setEnabled(false);
        if (serverChosen) {
            if (vpnConnected)
                vpnStarted();
            else
                vpnStoped();
        }
    } else {
        qCDebug(lcCore) << "LoginWindow";
        trayMenu->addAction(showAction);
        trayMenu->addSeparator();
        trayMenu->addAction(exitAction);
    }

    showTrayState();
    trayIcon->setContextMenu(trayMenu);
    trayIcon->show();
}

// The Start entry becomes a disabled label naming the server, and only Stop stays usable.
void AppCore::vpnStarted()
{
    vpnConnected = true;
    vpnConnecting = false;
    showTrayState();
    const QString title = mainWindow->getCurrentServerTitle();
    startAction->setText(TrayText::menuEntry(tr("Connected to %1").arg(title)));
    startAction->setEnabled(false);
    stopAction->setText(tr("Stop"));
    stopAction->setEnabled(true);
    showBalloon(tr("Connected to %1").arg(title));
    // What signing in and connecting used is done with.
    Platform::releaseFreeMemory();
}

// The app_title value is the first line. The second line checks the states in order: restoring,
// connected, connecting, then not connected. For example, connected to a server titled X gives the
// title, a newline, then "Connected to X".
QString AppCore::trayToolTip()
{
    const QString title = startupData[QStringLiteral("app_title")];
    QString state;
    if (vpnBeingRestored && killSwitchEnabled)
        state = tr("Restoring the VPN connection...") + QLatin1Char('\n')
            + tr("The internet is blocked until the connection is back.");
    else if (vpnBeingRestored)
        state = tr("Restoring the VPN connection...");
    else if (vpnConnected)
        state = tr("Connected to %1").arg(mainWindow->getCurrentServerTitle());
    else if (vpnConnecting)
        state = tr("Connecting to %1...").arg(mainWindow->getCurrentServerTitle());
    else
        state = tr("Not connected");
    return QStringLiteral("%1\n%2").arg(title, state);
}

// Same order as the tooltip, so the icon and the tooltip agree.
QString AppCore::trayIconPath() const
{
    // The state shows without hovering: each one has its own icon.
    if (vpnBeingRestored)
        return QStringLiteral(":/resources/common/images/tray_restoring.png");
    if (vpnConnected)
        return QStringLiteral(":/resources/common/images/tray_connected.png");
    if (vpnConnecting)
        return QStringLiteral(":/resources/common/images/tray_connecting.png");
    return QStringLiteral(":/resources/common/images/tray_disconnected.png");
}

void AppCore::showTrayState()
{
    const QString path = trayIconPath();
    // The last path is kept in the statePath property, so the icon is reloaded only when the state
    // changes; the tooltip is set every time.
    if (trayIcon->property("statePath").toString() != path) {
        trayIcon->setProperty("statePath", path);
        trayIcon->setIcon(QIcon(path));
    }
    trayIcon->setToolTip(TrayText::shown(trayToolTip()));
}

void AppCore::vpnRestoring(bool restoring)
{
    vpnBeingRestored = restoring;
    showTrayState();
}

void AppCore::vpnStoped()
{
    // Only a session that was up ends with a balloon; signing out or a
    // failed attempt had nothing to disconnect.
    const bool sessionEnded = vpnConnected;
    vpnConnected = false;
    vpnConnecting = false;
    vpnBeingRestored = false;
    showTrayState();
    const QString title = mainWindow->getCurrentServerTitle();
    // Start becomes usable again, and the disabled Stop entry carries the server title as its
    // label.
    startAction->setText(tr("Start"));
    startAction->setEnabled(true);
    stopAction->setText(TrayText::menuEntry(title));
    stopAction->setEnabled(false);
    if (sessionEnded)
        showBalloon(tr("Disconnected"));
}

// serverChosen is what setupTrayIcon reads to enable the tray entries. The tray icon is not
// updated here.
void AppCore::currentServerChoosed()
{
    vpnConnected = false;
    serverChosen = true;
    const QString title = mainWindow->getCurrentServerTitle();
    startAction->setText(tr("Start"));
    startAction->setEnabled(true);
    stopAction->setText(TrayText::menuEntry(title));
    stopAction->setEnabled(false);
}

void AppCore::trayIconDoubleClicked(QSystemTrayIcon::ActivationReason reason)
{
    // Single clicks and other activations do nothing.
    if (reason != QSystemTrayIcon::DoubleClick)
        return;
    bringWindowBack();
}

void AppCore::bringWindowBack()
{
    QWidget *window
        = windowMode == MainWindow ? static_cast<QWidget *>(mainWindow) : static_cast<QWidget *>(loginWindow);
    window->show();
    // Only the minimised bit is cleared, so a maximised or full-screen state is kept.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

void AppCore::tryToCloseLoginWindow(bool _needExit)
{
    // With the tray enabled, closing the login window leaves the client running in the tray.
    if (_needExit && !trayIconEnabled) {
        ping->stopPinging();
        emit quitAction();
    }
}

void AppCore::tryToCloseMainWindow(bool _needExit)
{
    // A false _needExit means signing out, not closing.
    if (!_needExit) {
        // Signing out ends the account's session, the tunnel (or its
        // download) included.
        protocol->tryToDisconect();
        showLoginWindow();
        return;
    }
    // The balloon comes before the tray check, so it shows even when the client quits right after.
    showBalloon(QStringLiteral("%1 %2").arg(QLatin1String(balloonTitle), tr("is still running...")));
    if (!trayIconEnabled) {
        ping->stopPinging();
        emit quitAction();
        return;
    }
    Platform::releaseFreeMemory();
}

void AppCore::tryToCloseUpdateWindow()
{
    // Closing the update window always quits, without confirmation.
    ping->stopPinging();
    emit quitAction();
}

void AppCore::tryToCloseApplication()
{
    qCDebug(lcCore) << "Exit requested";
    // Only this path asks before leaving; a refusal keeps everything running.
    if (!confirmLeaving(false))
        return;
    // Every quit path stops pinging before quitAction is emitted.
    ping->stopPinging();
    emit quitAction();
}
