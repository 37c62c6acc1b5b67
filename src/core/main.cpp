#include "AppCore.h"
#include "RunGuard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSystemTrayIcon>
#include <QWidget>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

namespace {

// Another start of the client by the same user: whatever this instance
// shows comes to the front; with everything hidden (in the tray) the window
// comes back exactly as a double click on the tray icon brings it.
void bringToFront(AppCore &app)
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window) {
        for (QWidget *candidate : QApplication::topLevelWidgets()) {
            if (candidate->isWindow() && candidate->isVisible() && candidate->windowType() != Qt::Popup) {
                window = candidate;
                break;
            }
        }
    }
    if (!window) {
        if (!QMetaObject::invokeMethod(&app, "trayIconDoubleClicked", Qt::DirectConnection,
                                       Q_ARG(QSystemTrayIcon::ActivationReason, QSystemTrayIcon::DoubleClick)))
            qCWarning(lcCore) << "Another start: the window could not be brought back";
        window = QApplication::activeModalWidget();
        for (QWidget *candidate : QApplication::topLevelWidgets()) {
            if (!window && candidate->isWindow() && candidate->isVisible() && candidate->windowType() != Qt::Popup)
                window = candidate;
        }
    }
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    qCInfo(lcCore) << "Another start: brought to the front" << window->metaObject()->className()
                   << window->windowTitle();
}

} // namespace

int main(int argc, char *argv[])
{
    RunGuard guard(QStringLiteral("velmora"));
    if (!guard.tryToRun()) {
        guard.askRunningInstanceToShow();
        return 0;
    }

    QCoreApplication::setSetuidAllowed(true);

    int result = 0;
    {
        AppCore app(argc, argv);
        QGuiApplication::setQuitOnLastWindowClosed(false);
        guard.listenForAnotherStart([&app] { bringToFront(app); });
        result = app.exec();
    }
    return result;
}
