/*
 * Sends installer starts through a replaceable function and falls back to the OS-specific start
 * when none is set.
 */
#include "Platform.h"

#include <utility>

namespace {

std::function<bool(const QString &)> &installerStarter()
{
    // A function-local static, so it is constructed on first use.
    static std::function<bool(const QString &)> starter;
    return starter;
}

} // namespace

namespace Platform {

bool startInstaller(const QString &filePath)
{
    if (installerStarter())
        return installerStarter()(filePath);
    return startInstallerProcess(filePath);
}

void setInstallerStarter(std::function<bool(const QString &filePath)> starter)
{
    installerStarter() = std::move(starter);
}

} // namespace Platform
