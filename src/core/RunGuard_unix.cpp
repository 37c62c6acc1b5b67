#include "RunGuard.h"

#include "SessionLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const char lockSuffix[] = "_velmoraLck"; // 11 characters
const char memorySuffix[] = "_velmoraMemry"; // 13 characters
const char showSuffix[] = "_velmoraShow";

// A real folder (not a link) of this user that nobody else may enter.
bool isPrivateFolder(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The guard's files live where only this user can reach them: the login
// session's runtime folder, or else a folder in the user's cache folder.
// Nothing another account does there is possible, so nothing it does can
// block or hang this user's client.
QString privateFolder()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return runtime;

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return QString();
    const QString folder = cache + QLatin1String("/velmora-instance");
    QDir().mkpath(cache);
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    struct stat info = {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    return isPrivateFolder(folder) ? folder : QString();
}

QString lockFilePath(const QString &lockKey)
{
    const QString folder = privateFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + lockKey + QLatin1String(".lock");
}

} // namespace

QString RunGuard::userScopedKey(const QString &key)
{
    return key + QLatin1Char('-') + QString::number(::getuid());
}

RunGuard::RunGuard(const QString &key)
    : key(key)
    , lockKey(hashedKey(userScopedKey(key), QLatin1String(lockSuffix)))
    , memoryKey(hashedKey(userScopedKey(key), QLatin1String(memorySuffix)))
{
    // The kernel drops the lock of a process that died, so nothing stale is
    // left to clear here.
}

RunGuard::~RunGuard()
{
    release();
}

bool RunGuard::anotherInstanceRunning()
{
    if (lockFd >= 0)
        return false;
    const QString path = lockFilePath(lockKey);
    return !path.isEmpty() && SessionLock::isHeld(path);
}

bool RunGuard::tryToRun()
{
    if (lockFd >= 0)
        return true;
    // Taking the lock is itself the test: of two simultaneous starts
    // exactly one gets it.
    const QString path = lockFilePath(lockKey);
    if (path.isEmpty())
        return false;
    lockFd = SessionLock::hold(path);
    return lockFd >= 0;
}

void RunGuard::release()
{
    server.reset();
    if (lockFd >= 0) {
        // The file stays: removing it could let two starts lock two files.
        SessionLock::release(lockFd);
        lockFd = -1;
    }
}

bool RunGuard::holdsGuard() const
{
    return lockFd >= 0;
}

QString RunGuard::socketName() const
{
    const QString folder = privateFolder();
    return folder.isEmpty() ? QString()
                            : folder + QLatin1Char('/') + hashedKey(userScopedKey(key), QLatin1String(showSuffix));
}

namespace {
// How long a refused start waits for the running instance to take its call.
const int connectWaitMs = 1000;
} // namespace

bool RunGuard::askRunningInstanceToShow()
{
    QLocalSocket socket;
    socket.connectToServer(socketName());
    if (!socket.waitForConnected(connectWaitMs))
        return false;
    // The connection itself is the request.
    socket.disconnectFromServer();
    return true;
}

void RunGuard::listenForAnotherStart(std::function<void()> handler)
{
    if (server || !holdsGuard())
        return;
    const QString name = socketName();
    if (name.isEmpty())
        return;
    auto listener = std::make_unique<QLocalServer>();
    listener->setSocketOptions(QLocalServer::UserAccessOption);
    // This process holds the guard, so whatever is left under the name is
    // a stale socket of an instance that died.
    QLocalServer::removeServer(name);
    if (!listener->listen(name))
        return;
    QLocalServer *raw = listener.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [raw, handler] {
        while (QLocalSocket *socket = raw->nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
        }
        handler();
    });
    // Stop listening while the event loop still exists, not after the
    // application object is gone.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, raw, [this] { server.reset(); });
    server = std::move(listener);
}
