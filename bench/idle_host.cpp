// velmora-demo with a remote control for bench/idle.sh: the client's own
// main() runs unchanged on the main thread; a second thread sleeps in a
// blocking read of the control pipe and moves the client between the states
// the benchmark measures, through the same widgets a user clicks. Between
// commands that thread never wakes, so it adds nothing to the figures.
//
// Commands, one a line on the pipe named by VELMORA_IDLE_CONTROL; each
// answers "ok COMMAND" or "fail COMMAND: why" on a line of the file named by
// VELMORA_IDLE_REPLY:
//   signin USER PASSWORD   sign in and wait for the filled server table
//   tray                   switch "hide to the tray on close" on
//   connect                connect to the preselected server, wait until up
//   servers | settings     show the main window on that page
//   hide                   close the main window (to the tray)
//   hour                   start the chart again with an hour of
//                          one-a-second samples before now
// With VELMORA_IDLE_UNTIL_LOGIN set instead it ends as soon as the login
// window is shown, for timing the start.
#include "MainDialogWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTableWidget>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

int velmoraClientMain(int argc, char *argv[]);

namespace {

// Runs fn on the GUI thread and waits for its result.
bool onGui(const std::function<bool()> &fn)
{
    bool result = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { result = fn(); }, Qt::BlockingQueuedConnection);
    return result;
}

bool waitFor(const std::function<bool()> &check, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        if (onGui(check))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

QWidget *window(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits(className))
            return w;
    }
    return nullptr;
}

template<typename T> T *child(const char *windowClass, const char *name)
{
    QWidget *w = window(windowClass);
    return w ? w->findChild<T *>(QLatin1String(name)) : nullptr;
}

int page(const char *windowClass, const char *stack)
{
    auto *s = child<QStackedWidget>(windowClass, stack);
    return s ? s->currentIndex() : -1;
}

bool click(const char *windowClass, const char *button)
{
    auto *b = child<QAbstractButton>(windowClass, button);
    if (!b || !b->isEnabled())
        return false;
    b->click();
    return true;
}

const char mainWindow[] = "MainDialogWindow";

bool showPage(int row)
{
    QWidget *w = window(mainWindow);
    auto *menu = child<QListWidget>(mainWindow, "listWidgetMenuItems");
    if (!w || !menu)
        return false;
    w->show();
    menu->setCurrentRow(row);
    return true;
}

std::string run(const std::string &line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "signin") {
        std::string user, password;
        words >> user >> password;
        if (!waitFor([] { return window("LoginDialogWindow") && window("LoginDialogWindow")->isVisible(); }, 60))
            return "no login window";
        const bool sent = onGui([&] {
            auto *name = child<QLineEdit>("LoginDialogWindow", "lineEditUsername");
            auto *pass = child<QLineEdit>("LoginDialogWindow", "lineEditPassword");
            if (!name || !pass)
                return false;
            name->setText(QString::fromStdString(user));
            pass->setText(QString::fromStdString(password));
            return click("LoginDialogWindow", "pushButtonSingIn");
        });
        if (!sent)
            return "cannot sign in";
        if (!waitFor([] { return page(mainWindow, "stackedWidgetMainWindow") == 2; }, 60))
            return "no server list";
        if (!waitFor([] { return child<QAbstractButton>(mainWindow, "pushButtonConnect")->isEnabled(); }, 60))
            return "no server chosen";
        return {};
    }
    if (command == "tray") {
        if (!onGui([] {
                return page(mainWindow, "stackedWidgetTrayIcon") == 0 || click(mainWindow, "pushButtonEnableTrayIcon");
            }))
            return "no tray switch";
        return {};
    }
    if (command == "connect") {
        // The table may be refilled once more as the last pings arrive.
        if (!waitFor([] { return click(mainWindow, "pushButtonConnect"); }, 60))
            return "cannot press connect";
        if (!waitFor([] { return page(mainWindow, "stackedWidgetConnectedState") == 1; }, 90))
            return "not connected";
        return {};
    }
    if (command == "servers" || command == "settings") {
        const int row = command == "servers" ? 0 : 1;
        if (!onGui([row] { return showPage(row); }))
            return "no main window";
        return {};
    }
    if (command == "hide") {
        onGui([] { return window(mainWindow) && window(mainWindow)->close(); });
        if (!waitFor([] { return window(mainWindow) && !window(mainWindow)->isVisible(); }, 10))
            return "still shown";
        return {};
    }
    if (command == "hour") {
        // The chart starts again as in a session that began an hour ago
        // (samples from before its first one would all land in its latest
        // column). Small counts, so the session's real samples that follow
        // still add up: a slow wave of a few bytes a second.
        const bool added = onGui([] {
            auto *w = qobject_cast<MainDialogWindow *>(window(mainWindow));
            if (!w)
                return false;
            w->disconnected();
            w->connected();
            const QDateTime now = QDateTime::currentDateTime();
            quint64 sent = 0, received = 0;
            for (int s = 3600; s >= 1; --s) {
                sent += quint64(1 + std::lround(std::sin(s / 40.0) + 1));
                received += quint64(2 + (s * 7919) % 5);
                w->newStats(now.addSecs(-s), sent / 8, received / 8);
            }
            return true;
        });
        return added ? std::string() : "no main window";
    }
    return "unknown command";
}

void control(const char *controlPath, const char *replyPath)
{
    while (!QCoreApplication::instance())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream reply(replyPath, std::ios::app);
    // Reopened whenever the writer closes its end: one write per command.
    for (;;) {
        std::ifstream in(controlPath);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty())
                continue;
            const std::string why = run(line);
            reply << (why.empty() ? "ok " + line : "fail " + line + ": " + why) << std::endl;
        }
    }
}

// Ends the client as soon as its login window is shown: start-up time.
class EndAtLogin : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("LoginDialogWindow"))
            QCoreApplication::exit(0);
        return false;
    }
};

void endAtLogin()
{
    while (!QCoreApplication::instance())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { qApp->installEventFilter(new EndAtLogin); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    if (std::getenv("VELMORA_IDLE_UNTIL_LOGIN")) {
        std::thread(endAtLogin).detach();
        return velmoraClientMain(argc, argv);
    }
    const char *controlPath = std::getenv("VELMORA_IDLE_CONTROL");
    const char *replyPath = std::getenv("VELMORA_IDLE_REPLY");
    if (!controlPath || !replyPath) {
        std::fprintf(stderr, "velmora-idle-host: run it through bench/idle.sh\n");
        return 2;
    }
    std::thread(control, controlPath, replyPath).detach();
    return velmoraClientMain(argc, argv);
}
