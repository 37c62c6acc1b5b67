#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace {
const char runKey[] = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
}

namespace Platform {

bool autorunEntryExists(const QString &applicationName)
{
    QSettings run(QLatin1String(runKey), QSettings::NativeFormat);
    return run.contains(applicationName);
}

void setAutorunEntry(const QString &applicationName, bool enabled)
{
    QSettings run(QLatin1String(runKey), QSettings::NativeFormat);
    if (enabled)
        run.setValue(applicationName,
                     QCoreApplication::applicationFilePath().replace(QLatin1Char('/'), QLatin1Char('\\')));
    else
        run.remove(applicationName);
}

QString openVpnProgramPath()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1String("/openvpn/openvpn.exe"));
}

bool startInstallerProcess(const QString &filePath)
{
    // By absolute path, in its own folder, so neither the program nor the
    // DLLs it loads are looked up in the folder the client was started from.
    const QFileInfo info(filePath);
    return QProcess::startDetached(QDir::toNativeSeparators(info.absoluteFilePath()), {},
                                   QDir::toNativeSeparators(info.absolutePath()));
}

void onTerminationRequest(QObject *, std::function<void()>) { }

} // namespace Platform
