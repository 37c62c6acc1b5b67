#include "RunGuard.h"

#include <QCoreApplication>
#include <QWinEventNotifier>

// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

namespace {
const char lockSuffix[] = "_velmoraLck"; // 11 characters
const char memorySuffix[] = "_velmoraMemry"; // 13 characters
const char showSuffix[] = "_velmoraShow";
const int segmentSize = 8;
// How long a refused start waits for the running instance to take its call.
const DWORD connectWaitMs = 1000;

// The string form of this process's user SID ("S-1-5-21-..."), the same for
// the user's elevated and plain processes; empty if it cannot be read.
QString currentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return QString();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(int(size), '\0');
    QString sid;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPWSTR text = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, &text)) {
            sid = QString::fromWCharArray(text);
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}

// The running instance's end of the pipe: one instance, created first under
// its name, open to this user only. A connection is the request to show
// the window; nothing is read from it.
class ShowPipe : public QObject
{
public:
    ShowPipe(HANDLE pipe, std::function<void()> handler)
        : pipe(pipe)
        , event(CreateEventW(nullptr, TRUE, FALSE, nullptr))
        , handler(std::move(handler))
    {
        notifier = new QWinEventNotifier(event, this);
        connect(notifier, &QWinEventNotifier::activated, this, [this] { connected(); });
    }
    ~ShowPipe() override
    {
        delete notifier;
        CancelIo(pipe);
        CloseHandle(pipe);
        CloseHandle(event);
    }

    bool listen()
    {
        if (!event)
            return false;
        ResetEvent(event);
        ZeroMemory(&overlapped, sizeof overlapped);
        overlapped.hEvent = event;
        if (ConnectNamedPipe(pipe, &overlapped)) {
            SetEvent(event);
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_CONNECTED)
            SetEvent(event);
        return error == ERROR_IO_PENDING || error == ERROR_PIPE_CONNECTED;
    }

private:
    void connected()
    {
        DWORD transferred = 0;
        GetOverlappedResult(pipe, &overlapped, &transferred, FALSE);
        DisconnectNamedPipe(pipe);
        handler();
        listen();
    }

    HANDLE pipe;
    HANDLE event;
    OVERLAPPED overlapped = {};
    QWinEventNotifier *notifier = nullptr;
    std::function<void()> handler;
};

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

// Pipe names are machine-wide: the user's SID and the session number make
// the name this user's in this session, so another account cannot guess it
// by the product name alone, and could not take it first unnoticed (the
// running instance creates it as the first instance or not at all).
QString RunGuard::socketName() const
{
    DWORD session = 0;
    const QString sid = currentUserSid();
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session) || sid.isEmpty())
        return QString();
    return QLatin1String("\\\\.\\pipe\\") + hashedKey(key, QLatin1String(showSuffix)) + QLatin1Char('-') + sid
        + QLatin1Char('-') + QString::number(session);
}

bool RunGuard::askRunningInstanceToShow()
{
    const QString name = socketName();
    if (name.isEmpty())
        return false;
    const std::wstring path = name.toStdWString();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Identification level only: whoever holds the pipe may learn who
        // connected, never act as this user (the client may run elevated).
        const HANDLE client = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (client != INVALID_HANDLE_VALUE) {
            // The connection itself is the request.
            CloseHandle(client);
            return true;
        }
        if (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeW(path.c_str(), connectWaitMs))
            return false;
    }
    return false;
}

void RunGuard::listenForAnotherStart(std::function<void()> handler)
{
    if (server || !holdsGuard())
        return;
    const QString name = socketName();
    const QString sid = currentUserSid();
    if (name.isEmpty())
        return;
    // Full access for this user alone; protected, so nothing is inherited.
    const std::wstring descriptor = (QLatin1String("D:P(A;;GA;;;") + sid + QLatin1Char(')')).toStdWString();
    PSECURITY_DESCRIPTOR security = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor.c_str(), SDDL_REVISION_1, &security, nullptr))
        return;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, security, FALSE};
    // Created as the first instance: if anybody already holds the name,
    // this fails instead of joining their pipe.
    const HANDLE pipe = CreateNamedPipeW(
        name.toStdWString().c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 0, 0, &attributes);
    LocalFree(security);
    if (pipe == INVALID_HANDLE_VALUE)
        return;
    auto listener = std::make_unique<ShowPipe>(pipe, std::move(handler));
    if (!listener->listen())
        return;
    // Stop listening while the event loop still exists, not after the
    // application object is gone.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, listener.get(),
                     [this] { server.reset(); });
    server = std::move(listener);
}
