#include "RunGuard.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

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

QString RunGuard::hashedKey(const QString &key, const QString &suffix)
{
    QByteArray data;
    data.append(key.toUtf8());
    data.append(suffix.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}
