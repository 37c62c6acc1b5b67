/*
 * Holds and tests lock files with flock: the lock belongs to the open descriptor, so it lasts
 * until release() closes it or the process ends.
 */
#include "SessionLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SessionLock {

qintptr hold(const QString &lockPath)
{
    // Close-on-exec: the hold is the client's, not OpenVPN's. No link is
    // followed to a file somewhere else.
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    // LOCK_NB makes a file already locked elsewhere fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void release(qintptr handle)
{
    if (handle >= 0)
        ::close(int(handle));
}

bool isHeld(const QString &lockPath)
{
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK means another holder; a lock this test does get is dropped by the close.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool ownedByCurrentUser(const QString &path)
{
    struct stat info = {};
    // lstat judges a link by its own owner, not its target's.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == ::geteuid();
}

} // namespace SessionLock
