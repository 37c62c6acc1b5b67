#pragma once

#include <QString>

#include <functional>

class QObject;

// The few things the client does differently on each operating system.
// One implementation per OS (Platform_win.cpp, Platform_unix.cpp), chosen
// by the build.
namespace Platform {

// Whether the client starts with the system for this application name.
bool autorunEntryExists(const QString &applicationName);

// Creates or removes the start-with-the-system entry for this application
// name, pointing at the running executable. Failures are silent: the next
// autorunEntryExists() reports the real state.
void setAutorunEntry(const QString &applicationName, bool enabled);

// Full path of the OpenVPN program shipped beside the client.
QString openVpnProgramPath();

// Why this account may not start the OpenVPN program beside the client,
// in words for the user (what is wrong and who can change it); empty when
// nothing stands in the way. On Linux the package lets only members of one
// group run its OpenVPN copy, which holds the network capability.
QString openVpnStartProblem();

// Starts a downloaded, verified installer detached from the client, by its
// absolute path and with its own folder as the working folder. Returns false
// if it could not be started. Goes through the starter set below, if any.
bool startInstaller(const QString &filePath);

// Replaces what startInstaller() does, so a test can see which file would
// be started without running anything. An empty function restores the
// real start.
void setInstallerStarter(std::function<bool(const QString &filePath)> starter);

// The real start, one implementation per OS.
bool startInstallerProcess(const QString &filePath);

// Calls handler on the GUI thread when the system asks the process to end,
// so the client can release its tunnel and quit normally: SIGTERM, SIGINT
// and SIGHUP on Unix (e.g. at log-out); on Windows the end of the session
// and the WM_CLOSE another program posts to the main thread
// (QProcess::terminate()).
void onTerminationRequest(QObject *context, std::function<void()> handler);

// Gives the heap's free memory back to the system. The client calls it
// when it comes to rest (the tunnel up, the window closed to the tray): on
// Linux the C library otherwise keeps what signing in and connecting freed.
// Windows' heap returns free pages by itself; there it does nothing.
void releaseFreeMemory();

#ifndef Q_OS_WIN
// The Exec value of a desktop entry that starts this program: quoted by the
// desktop entry rules ("%" doubled, backslashes escaped twice).
QString desktopEntryExec(const QString &programPath);
#endif

} // namespace Platform
