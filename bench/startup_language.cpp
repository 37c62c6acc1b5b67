// Start-up to the login window shown, with the translations for the
// system's language installed as the client installs them, or with none
// (--no-translations, the English client without the translation step).
// Needs the development service on https://localhost:18443; prints the
// seconds and exits, so a process timer can time whole runs:
//   LANG=de_DE.UTF-8 build/bench/startup_language
#include "AppCore.h"
#include "ClientDriver.h"
#include "Translations.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool translate = true;

void installSystemTranslations()
{
    if (translate)
        Translations::install(QLocale::system());
}

} // namespace
Q_COREAPP_STARTUP_FUNCTION(installSystemTranslations)

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    translate = !(argc > 1 && std::strcmp(argv[1], "--no-translations") == 0);
    AppCore app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ClientDriver::visibleWindow("LoginDialogWindow")) {
            std::printf("login window after %.3f s (%s)\n", sinceStart.nsecsElapsed() / 1e9,
                        translate ? qPrintable(QLocale::system().name()) : "no translations");
            std::fflush(stdout);
            std::_Exit(0);
        }
        if (sinceStart.elapsed() > 20000) {
            std::fprintf(stderr, "startup_language: no login window\n");
            std::_Exit(1);
        }
    });
    poll.start(2);
    return app.exec();
}
