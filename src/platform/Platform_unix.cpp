#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

namespace {

// XDG autostart: a desktop entry in the user's autostart folder; the entry's
// presence means "on", like the Run value on Windows.
QString autostartFilePath(const QString &applicationName)
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return configHome + QLatin1String("/autostart/") + applicationName + QLatin1String(".desktop");
}

int signalPipe[2] = {-1, -1};

void writeSignalByte(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the notifier does the rest.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

namespace Platform {

QString desktopEntryExec(const QString &programPath)
{
    // Quoting of an argument: \, ", ` and $ take a backslash inside quotes.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // "%" starts a field code; a literal one is doubled.
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    // The whole value is a string whose own escape is the backslash, so every
    // backslash left by the quoting is written twice.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    quoted.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    quoted.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return quoted;
}

bool autorunEntryExists(const QString &applicationName)
{
    // Only a file is an entry; anything else there starts nothing.
    return QFileInfo(autostartFilePath(applicationName)).isFile();
}

void setAutorunEntry(const QString &applicationName, bool enabled)
{
    const QString path = autostartFilePath(applicationName);
    if (!enabled) {
        QFile::remove(path);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray entry;
    entry += "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=" + applicationName.toUtf8() + "\n";
    entry += "Exec=" + desktopEntryExec(QCoreApplication::applicationFilePath()).toUtf8() + "\n";
    entry += "X-GNOME-Autostart-enabled=true\n";
    file.write(entry);
    file.commit();
}

QString openVpnProgramPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/openvpn/openvpn");
}

bool startInstallerProcess(const QString &filePath)
{
    const QFileInfo info(filePath);
    // Runnable by its owner only; nobody else needs to read it.
    if (!QFile::setPermissions(info.absoluteFilePath(),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    return QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
}

void onTerminationRequest(QObject *context, std::function<void()> handler)
{
    if (signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
            return;
        ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    }
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler] {
        char buffer[16];
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], buffer, sizeof buffer);
        handler();
    });

    struct sigaction action = {};
    action.sa_handler = writeSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

void releaseFreeMemory()
{
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

} // namespace Platform
