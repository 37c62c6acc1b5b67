#pragma once

#include <QString>
#include <QtGlobal>

// Tells whether the folder of a tunnel session still belongs to a running
// client: the client holds a lock file in it for as long as the session
// lives, and the system drops that hold when the process ends, however it
// ends. One implementation per OS (SessionLock_unix.cpp, SessionLock_win.cpp).
namespace SessionLock {

// Creates lockPath and holds it. Returns a handle for release(), or -1.
qintptr hold(const QString &lockPath);
void release(qintptr handle);

// Whether a live process holds lockPath. False when nobody does or the
// file is missing.
bool isHeld(const QString &lockPath);

// Whether path belongs to the user this process runs as.
bool ownedByCurrentUser(const QString &path);

} // namespace SessionLock
