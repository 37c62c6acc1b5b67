#pragma once

#include <QString>

#ifdef Q_OS_WIN
#include <QSharedMemory>
#include <QSystemSemaphore>
#endif

#include <QObject>

#include <functional>
#include <memory>

class QObject;

// Lets one process of the client run at a time for each user. On Windows
// the running instance holds a small named shared-memory segment of its
// session, and every test-and-change of it happens under a named system
// semaphore so two simultaneous starts cannot both win. Elsewhere it holds
// a lock on a file in a folder only this user can enter, so no other account
// can block or hang it. A later start of the same user asks the running one,
// over a local socket of this user, to bring its window to the front.
class RunGuard
{
public:
    explicit RunGuard(const QString &key);
    ~RunGuard();

    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

    bool anotherInstanceRunning();
    bool tryToRun();
    void release();

    // For a refused start: asks the running instance of this user to show
    // its window. Waits a moment at most; false if nobody answered.
    bool askRunningInstanceToShow();

    // For the running instance, once an application object exists: calls
    // handler on the GUI thread whenever a later start asks to be shown.
    void listenForAnotherStart(std::function<void()> handler);

    static QString hashedKey(const QString &key, const QString &suffix);

    // The key with what makes it this user's: the user id on Unix, nothing
    // on Windows, where the names already live in the user's session.
    static QString userScopedKey(const QString &key);

private:
    // Where a later start finds the running instance of this user.
    QString socketName() const;
    // Whether this process holds the guard.
    bool holdsGuard() const;

    const QString key;
    const QString lockKey;
    const QString memoryKey;

#ifdef Q_OS_WIN
    QSharedMemory sharedMemory;
    QSystemSemaphore lock;
#else
    // The lock file's descriptor while this process holds it.
    qintptr lockFd = -1;
#endif
    // What listens for a later start (a local server on Unix, the named
    // pipe on Windows).
    std::unique_ptr<QObject> server;
};
