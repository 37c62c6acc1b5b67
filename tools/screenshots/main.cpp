/*
 * Runs the registered screenshot scenes inside one application. Registrar objects append scenes to
 * a shared list. main then reads the output folder, a name filter and a language, installs the
 * translation and calls each scene in list order with the folder. Scenes call save, which shows,
 * waits, grabs and writes their window as a PNG.
 */
#include "HighDpi.h"
#include "Shots.h"
#include "Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTest>

#include <cstdio>

namespace Shots {

// The list is a function-local static, built on first call, so a Registrar constructed during
// static initialization in another file still finds it ready.
std::vector<Scene> &scenes()
{
    static std::vector<Scene> all;
    return all;
}

Registrar::Registrar(const QString &name, std::function<void(const QString &)> run)
{
    scenes().push_back({name, std::move(run)});
}

bool save(QWidget *window, const QString &outputDir, const QString &name)
{
    window->show();
    // The 300 ms wait lets pending show, layout and paint events run, so the grab contains the
    // finished window.
    QTest::qWait(300);
    const QString path = outputDir + QLatin1Char('/') + name + QLatin1String(".png");
    const bool ok = window->grab().save(path);
    // Each scene prints one line, "wrote" or "FAILED" followed by the path.
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace Shots

int main(int argc, char *argv[])
{
    // Without a display, render offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // This runs before QApplication is constructed.
    useHighDpiScaling();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the client's windows to PNG files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("dir"), QStringLiteral("Output folder (default: ./screenshots)"));
    parser.addOption({QStringLiteral("only"), QStringLiteral("Run only scenes whose name contains <text>."),
                      QStringLiteral("text")});
    parser.addOption({QStringLiteral("language"),
                      QStringLiteral("Render in this language (e.g. de, es) instead of English."),
                      QStringLiteral("code")});
    parser.process(app);
    // The requested code must be returned by install unchanged; for example, with --language de
    // anything but "de" ends the run with exit code 1.
    if (parser.isSet(QStringLiteral("language"))
        && Translations::install(QLocale(parser.value(QStringLiteral("language"))))
            != parser.value(QStringLiteral("language"))) {
        std::fprintf(stderr, "no translation for %s\n", qPrintable(parser.value(QStringLiteral("language"))));
        return 1;
    }

    // With no positional argument, output goes to "screenshots" relative to the working directory,
    // and mkpath creates it along with any missing parents.
    const QString dir = parser.positionalArguments().value(0, QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    for (const auto &scene : Shots::scenes()) {
        // The filter matches substrings, so --only login runs login-form, login-signing-in and
        // login-focus-sign-in.
        if (parser.isSet(QStringLiteral("only")) && !scene.name.contains(parser.value(QStringLiteral("only"))))
            continue;
        scene.run(dir);
    }
    return 0;
}
