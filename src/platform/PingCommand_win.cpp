#include "PingCommand.h"

#include <windows.h>

namespace {

// The system folder (normally C:\Windows\system32).
QString systemFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    const UINT size = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    if (size == 0 || size > MAX_PATH)
        return QStringLiteral("C:\\Windows\\system32");
    return QString::fromWCharArray(buffer, int(size));
}

} // namespace

namespace PingCommand {

QString program()
{
    return windowsProgram(systemFolder());
}

QStringList arguments(const QString &hostName)
{
    return windowsArguments(systemFolder(), hostName);
}

QProcessEnvironment environment()
{
    return QProcessEnvironment::systemEnvironment();
}

QString workingDirectory()
{
    // cmd looks for a command in its current folder before the path.
    return systemFolder();
}

QString pingText(const QByteArray &output)
{
    return windowsPingText(output);
}

} // namespace PingCommand
