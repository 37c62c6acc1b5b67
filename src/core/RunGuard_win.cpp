#include "RunGuard.h"

#include <QLocalServer>

#include <windows.h>

namespace {
const char lockSuffix[] = "_velmoraLck"; // 11 characters
const char memorySuffix[] = "_velmoraMemry"; // 13 characters
const char showSuffix[] = "_velmoraShow";
const int segmentSize = 8;
} // namespace

// The names of the segment and the semaphore live in the session's own
// namespace, which already makes them this user's.
QString RunGuard::userScopedKey(const QString &key)
{
    return key;
}

RunGuard::RunGuard(const QString &key)
    : key(key)
    , lockKey(hashedKey(userScopedKey(key), QLatin1String(lockSuffix)))
    , memoryKey(hashedKey(userScopedKey(key), QLatin1String(memorySuffix)))
    , sharedMemory(memoryKey)
    , lock(lockKey, 1, QSystemSemaphore::Open)
{
    // A segment left behind by a process that died is removed when the last
    // attachment goes away, so attaching and detaching once clears it.
    lock.acquire();
    {
        QSharedMemory stale(memoryKey);
        stale.attach();
    }
    lock.release();
}

RunGuard::~RunGuard()
{
    release();
}

bool RunGuard::anotherInstanceRunning()
{
    if (sharedMemory.isAttached())
        return false;

    lock.acquire();
    const bool isRunning = sharedMemory.attach();
    if (isRunning)
        sharedMemory.detach();
    lock.release();

    return isRunning;
}

bool RunGuard::tryToRun()
{
    if (anotherInstanceRunning())
        return false;

    lock.acquire();
    const bool result = sharedMemory.create(segmentSize);
    lock.release();
    if (!result) {
        release();
        return false;
    }
    return true;
}

void RunGuard::release()
{
    server.reset();
    lock.acquire();
    if (sharedMemory.isAttached())
        sharedMemory.detach();
    lock.release();
}

bool RunGuard::holdsGuard() const
{
    return sharedMemory.isAttached();
}

// Pipe names are machine-wide; the session number keeps each session's
// apart, and the server admits only its own user.
QString RunGuard::socketName() const
{
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        return QString();
    return hashedKey(key, QLatin1String(showSuffix)) + QLatin1Char('-') + QString::number(session);
}
