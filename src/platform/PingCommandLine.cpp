/*
 * Builds the Windows ping command line from the system folder, giving every program by its full
 * path.
 */
#include "PingCommand.h"

namespace {

QString systemFile(QString systemFolder, const QString &name)
{
    // Normalises slashes and strips trailing backslashes, so "C:/Windows/system32/" and
    // "C:\Windows\system32" both give "C:\Windows\system32\cmd.exe".
    systemFolder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (systemFolder.endsWith(QLatin1Char('\\')))
        systemFolder.chop(1);
    return systemFolder + QLatin1Char('\\') + name;
}

} // namespace

namespace PingCommand {

QString windowsProgram(const QString &systemFolder)
{
    return systemFile(systemFolder, QStringLiteral("cmd.exe"));
}

// The separate "&&" makes cmd run ping only if chcp succeeded.
QStringList windowsArguments(const QString &systemFolder, const QString &hostName)
{
    // Code page 861 first, then two requests with a 500 ms reply timeout.
    return {QStringLiteral("/c"),
            systemFile(systemFolder, QStringLiteral("chcp.com")) + QStringLiteral(" 861"),
            QStringLiteral("&&"),
            systemFile(systemFolder, QStringLiteral("ping.exe")),
            QStringLiteral("-n"),
            QStringLiteral("2"),
            QStringLiteral("-w"),
            QStringLiteral("500"),
            hostName};
}

} // namespace PingCommand
