// A small program around RunGuard for the instance tests: it holds the
// guard with its window hidden, as the client sits in the tray, and shows
// the window when a later start asks. It reports on standard output.
#include "RunGuard.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace {
void report(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    RunGuard guard(QStringLiteral("velmora"));
    if (!guard.tryToRun()) {
        report(guard.askRunningInstanceToShow() ? "refused, asked the running one" : "refused, nobody answered");
        return 0;
    }
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("velmora probe"));
    guard.listenForAnotherStart([&window] {
        window.show();
        window.raise();
        window.activateWindow();
        report(window.isVisible() ? "shown" : "still hidden");
    });
    report("running");
    return app.exec();
}
