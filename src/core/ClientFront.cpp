/*
 * Raises the running client when it is started again. shownWindow picks an active modal dialog
 * first, otherwise the first visible top-level window that is not a popup. When nothing is shown,
 * AppCore's private slot trayIconDoubleClicked is called by name with DoubleClick, and the lookup
 * runs again. The found window is un-minimised, raised and activated.
 */
#include "ClientFront.h"

#include "AppCore.h"

#include <QLoggingCategory>
#include <QSystemTrayIcon>
#include <QWidget>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

namespace {

// A modal dialog comes first, so the raised window is the dialog that takes input and not the
// window beneath it.
QWidget *shownWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget *candidate : QApplication::topLevelWidgets()) {
        if (candidate->isWindow() && candidate->isVisible() && candidate->windowType() != Qt::Popup)
            return candidate;
    }
    return nullptr;
}

} // namespace

void bringClientToFront(AppCore &app)
{
    QWidget *window = shownWindow();
    if (!window) {
        // The tray's own road, so the window matches the signed-in state.
        if (!QMetaObject::invokeMethod(&app, "trayIconDoubleClicked", Qt::DirectConnection,
                                       Q_ARG(QSystemTrayIcon::ActivationReason, QSystemTrayIcon::DoubleClick)))
            qCWarning(lcCore) << "Another start: the window could not be brought back";
        // Looked up again because the slot may just have shown the login or main window.
        window = shownWindow();
    }
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    qCInfo(lcCore) << "Another start: brought to the front" << window->metaObject()->className()
                   << window->windowTitle();
}
