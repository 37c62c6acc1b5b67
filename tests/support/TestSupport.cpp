/*
 * Path and environment helpers for tests: folders fixed at build time, a check for Wine, a listing
 * of session folders in the temporary folder, and redirection of the temporary and data folders
 * into a test's own folder.
 */
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace TestSupport {

QString devCertDir()
{
    return QStringLiteral(VELMORA_DEV_CERT_DIR);
}

QString sourceDir()
{
    return QStringLiteral(VELMORA_SOURCE_DIR);
}

QString binaryDir()
{
    return QStringLiteral(VELMORA_BINARY_DIR);
}

bool underWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports wine_get_version, which the native one lacks, so finding it means the
    // program runs under Wine.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

QStringList sessionFilesOnDisk()
{
    QStringList found;
    // Only one level is listed: each matching entry of the temporary folder and the direct entries
    // inside it, hidden and system files included so none is missed.
    QDirIterator it(QDir::tempPath(), {QStringLiteral("velmora-session-*")},
                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString folder = it.next();
        found.append(folder);
        for (const QString &entry :
             QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            found.append(folder + QLatin1Char('/') + entry);
    }
    return found;
}

QString openVpnDataLog()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1String("/openvpn.log");
}

void usePrivateFolders(const QTemporaryDir &folder)
{
    // Only lookups made after this call, and child processes started after it, see the new
    // folders.
    qputenv("TMPDIR", QFile::encodeName(folder.path()));
#ifdef Q_OS_WIN
    qputenv("TMP", QFile::encodeName(QDir::toNativeSeparators(folder.path())));
    qputenv("TEMP", QFile::encodeName(QDir::toNativeSeparators(folder.path())));
#endif
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
}

} // namespace TestSupport
