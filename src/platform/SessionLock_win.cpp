#include "SessionLock.h"

#include <QDir>

#include <windows.h>

namespace SessionLock {

qintptr hold(const QString &lockPath)
{
    // No sharing of writes: a second opener for writing fails while we hold
    // it. The handle is not inherited, so only the client holds it.
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(lockPath).utf16()),
                                      GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? -1 : qintptr(file);
}

void release(qintptr handle)
{
    if (handle != -1)
        ::CloseHandle(HANDLE(handle));
}

bool isHeld(const QString &lockPath)
{
    const HANDLE file
        = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(lockPath).utf16()),
                        GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(file);
    return false;
}

// The temporary folder is the user's own on Windows.
bool ownedByCurrentUser(const QString &)
{
    return true;
}

} // namespace SessionLock
