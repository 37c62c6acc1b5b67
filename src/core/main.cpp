#include "AppCore.h"
#include "ClientFront.h"
#include "HighDpi.h"
#include "RunGuard.h"
#include "Translations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>

namespace {
// Runs while the application object is being made, before any window
// exists: every form then comes up in the user's language.
void installSystemTranslations()
{
    Translations::install(QLocale::system());
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installSystemTranslations)

int main(int argc, char *argv[])
{
    RunGuard guard(QStringLiteral("velmora"));
    if (!guard.tryToRun()) {
        // Ends at once either way; the running client comes to the front.
        guard.askRunningInstanceToShow();
        return 0;
    }

    useHighDpiScaling();
    // The windows are painted without OpenGL. Qt's X11 plugin would set up
    // GLX anyway and map the graphics driver (with Mesa, tens of megabytes
    // of LLVM). Qt for Windows is built without OpenGL, so only X11 needs it.
    qputenv("QT_XCB_GL_INTEGRATION", "none");

    int result = 0;
    {
        AppCore app(argc, argv);
        QGuiApplication::setQuitOnLastWindowClosed(false);
        guard.listenForAnotherStart([&app] { bringClientToFront(app); });
        result = app.exec();
    }
    return result;
}
