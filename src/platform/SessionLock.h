#pragma once

#include <QString>
#include <QtGlobal>

// A lock file held for as long as a process lives: the system drops the
// hold when the process ends, however it ends. It tells whether a tunnel
// session's folder still belongs to a running client, and on Linux it is
// the single-instance guard. One implementation per OS (SessionLock_unix.cpp, SessionLock_win.cpp).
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
