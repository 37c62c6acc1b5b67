#include "AppCore.h"
#include "ClientFront.h"
#include "HighDpi.h"
#include "RunGuard.h"

#include <QCoreApplication>
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    RunGuard guard(QStringLiteral("velmora"));
    if (!guard.tryToRun()) {
        // Ends at once either way; the running client comes to the front.
        guard.askRunningInstanceToShow();
        return 0;
    }

    useHighDpiScaling();

    int result = 0;
    {
        AppCore app(argc, argv);
        QGuiApplication::setQuitOnLastWindowClosed(false);
        guard.listenForAnotherStart([&app] { bringClientToFront(app); });
        result = app.exec();
    }
    return result;
}
