/*
 * Helpers through which GUI tests drive the client's windows: finding visible top-level windows,
 * filling and submitting the login form, reading stacked-widget pages, labels and the server
 * table, and pressing buttons, plus process probes read from /proc and a screenshot saver. Widgets
 * are found by object name, and each helper returns null, -1, false or an empty string when a
 * widget or file is missing instead of failing.
 */
#include "ClientDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace ClientDriver {

QWidget *visibleWindow(const char *className)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits(className) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

QWidget *waitForWindow(const char *className, int timeoutMs)
{
    QWidget *found = nullptr;
    // The predicate stores the match in found as it checks, so the window seen on the passing
    // check is returned without a second search.
    if (!QTest::qWaitFor([&] { return (found = visibleWindow(className)) != nullptr; }, timeoutMs))
        return nullptr;
    return found;
}

static void fillCredentials(QWidget *loginWindow, const QString &user, const QString &password)
{
    auto *userEdit = loginWindow->findChild<QLineEdit *>(QStringLiteral("lineEditUsername"));
    auto *passwordEdit = loginWindow->findChild<QLineEdit *>(QStringLiteral("lineEditPassword"));
    // Missing fields leave the form untouched; signIn still goes on to click the button.
    if (!userEdit || !passwordEdit)
        return;
    // Clearing first makes the typed text replace any prefilled value instead of being appended to
    // it.
    userEdit->clear();
    QTest::keyClicks(userEdit, user);
    passwordEdit->clear();
    QTest::keyClicks(passwordEdit, password);
}

void signIn(QWidget *loginWindow, const QString &user, const QString &password, bool remember)
{
    fillCredentials(loginWindow, user, password);
    if (auto *rememberBox = loginWindow->findChild<QCheckBox *>(QStringLiteral("checkBoxRemeberMe")))
        rememberBox->setChecked(remember);
    click(loginWindow, "pushButtonSingIn");
}

void signInWithReturn(QWidget *loginWindow, const QString &user, const QString &password)
{
    fillCredentials(loginWindow, user, password);
    // Submits by pressing Return in the password field instead of clicking the sign-in button.
    if (auto *passwordEdit = loginWindow->findChild<QLineEdit *>(QStringLiteral("lineEditPassword")))
        QTest::keyClick(passwordEdit, Qt::Key_Return);
}

int page(QWidget *window, const char *stackedWidgetName)
{
    // -1 stands for a missing window or stack, so waitForPage never matches a real index in that
    // case.
    auto *stack = window ? window->findChild<QStackedWidget *>(QLatin1String(stackedWidgetName)) : nullptr;
    return stack ? stack->currentIndex() : -1;
}

bool waitForPage(QWidget *window, const char *stackedWidgetName, int index, int timeoutMs)
{
    return QTest::qWaitFor([&] { return page(window, stackedWidgetName) == index; }, timeoutMs);
}

QTableWidget *serverTable(QWidget *mainWindow)
{
    return mainWindow->findChild<QTableWidget *>(QStringLiteral("tableWidgetAllServers"));
}

QString labelText(QWidget *window, const char *labelName)
{
    auto *label = window->findChild<QLabel *>(QLatin1String(labelName));
    return label ? label->text() : QString();
}

bool click(QWidget *window, const char *buttonName)
{
    auto *button = window->findChild<QPushButton *>(QLatin1String(buttonName));
    // A missing or disabled button gives false, so callers can tell that no click happened.
    if (!button || !button->isEnabled())
        return false;
    // click() rather than a synthetic mouse event: it does not depend on
    // where a window manager (or none, under Xvfb) put the window.
    button->click();
    return true;
}

void startTunnelTraffic(QProcess &ping, int seconds)
{
    // Pings quietly and numerically every 0.2 s, about five a second, with 1200-byte payloads, and
    // stops after the given number of seconds.
    ping.start(QStringLiteral("ping"),
               {QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-i"), QStringLiteral("0.2"),
                QStringLiteral("-s"), QStringLiteral("1200"), QStringLiteral("-w"), QString::number(seconds),
                QStringLiteral("10.8.0.1")});
}

double secondsSinceProcessStart()
{
#ifdef Q_OS_WIN
    // Read from /proc, which Windows lacks.
    return -1;
#else
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    // Field 22 (start time in clock ticks) follows the command name in parentheses.
    const QByteArray statText = stat.readAll();
    // Everything after the last ')' and its following space starts at field 3, so field 22 is
    // index 19; using the last parenthesis copes with a command name that holds spaces or ')'.
    const QList<QByteArray> fields = statText.mid(statText.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    // Example: an uptime of 1000 s and a start at 90000 ticks with 100 ticks per second give 1000
    // - 900 = 100 seconds.
    return upSeconds - startTicks / double(sysconf(_SC_CLK_TCK));
#endif
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line reads like "VmRSS:   12345 kB"; after the label and trimming, the first
        // space-separated token is the size in KiB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

QString screenshot(QWidget *window, const QString &dir, const QString &name)
{
    if (!window)
        return QString();
    // The short pause lets pending paint events run before the grab.
    QTest::qWait(250);
    const QString path = dir + QLatin1Char('/') + name + QLatin1String(".png");
    // The saved path, or empty when saving failed.
    return window->grab().save(path) ? path : QString();
}

} // namespace ClientDriver
