// A small program around RunGuard for the instance tests: it holds the
// guard with its window hidden, as the client sits in the tray, and shows
// the window when a later start asks. It reports on standard output. With
// --squat-for it plays another account that tries to block a user.
#include "RunGuard.h"

#include <QApplication>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <vector>

namespace {
void report(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
} // namespace

// Another account doing what it can in the machine's shared places: it
// creates and holds the named segment and semaphore a guard on shared
// memory would use, for the client's plain key and for uid's key.
int squat(int argc, char *argv[], const QString &uid)
{
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<QSharedMemory>> segments;
    std::vector<std::unique_ptr<QSystemSemaphore>> semaphores;
    for (const QString &key : {QStringLiteral("velmora"), QStringLiteral("velmora-") + uid}) {
        segments.push_back(std::make_unique<QSharedMemory>(RunGuard::hashedKey(key, QStringLiteral("_velmoraMemry"))));
        segments.back()->create(8);
        semaphores.push_back(std::make_unique<QSystemSemaphore>(RunGuard::hashedKey(key, QStringLiteral("_velmoraLck")),
                                                                1, QSystemSemaphore::Create));
        semaphores.back()->acquire();
    }
    report("squatting");
    return app.exec();
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--squat-for") == 0)
        return squat(argc, argv, QString::fromLatin1(argv[2]));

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
