#include "Protocol.h"

#include "ProtocolLines.h"
#include "ProtocolLog.h"

#include "ManagementChannel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const int managementAttempts = 5;
const int managementConnectTimeout = 30000;
const int managementRetryPause = 1000;
const int managementPendingLimit = 8;
const int ownerPromptWait = 2000;
const int processWatchPause = 50;
const int managementCloseTimeout = 30000;
const int processEndWait = 1000;

bool channelConnected(const QIODevice *channel)
{
    if (const auto *local = qobject_cast<const QLocalSocket *>(channel))
        return local->state() == QLocalSocket::ConnectedState;
    if (const auto *tcp = qobject_cast<const QAbstractSocket *>(channel))
        return tcp->state() == QAbstractSocket::ConnectedState;
    return false;
}

} // namespace

QStringList Protocol::managementArguments()
{
    if (localManagementSocket) {
        // The client listens and OpenVPN connects: OpenVPN quits (SIGTERM,
        // routes down) once that connection closes, so it cannot outlive
        // the client however the client ends. The parent-death signal alone
        // does not hold for a program with file capabilities.
        delete managementServer;
        managementServer = new QLocalServer(this);
        const QString path = sessionFolder->filePath(QStringLiteral("management"));
        if (!managementServer->listen(path)) {
            qCCritical(lcTunnel) << "Unable to listen for management" << managementServer->errorString();
            delete managementServer;
            managementServer = nullptr;
            return QStringList();
        }
        return {QStringLiteral("--management"), path, QStringLiteral("unix"), QStringLiteral("--management-client")};
    }
    // Windows: the client listens on loopback TCP, on a port the system
    // picks, and OpenVPN connects to it; as above, OpenVPN quits once the
    // connection closes. Loopback TCP can be reached by every local
    // account: the connection must be the started OpenVPN's (checked when
    // it arrives), and OpenVPN asks for a random password, kept in an
    // owner-only file beside the credentials.
    delete tcpManagementServer;
    tcpManagementServer = new QTcpServer(this);
    // The system's own accept queue holds connections until they are taken.
    tcpManagementServer->setMaxPendingConnections(managementPendingLimit);
    if (!tcpManagementServer->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        qCCritical(lcTunnel) << "Unable to listen for management" << tcpManagementServer->errorString();
        delete tcpManagementServer;
        tcpManagementServer = nullptr;
        return QStringList();
    }
    const QByteArray secret = randomSecret();
    const QString passwordPath = sessionFolder->filePath(QStringLiteral("management.pw"));
    QFile passwordFile(passwordPath);
    if (!passwordFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !passwordFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || passwordFile.write(secret + '\n') != secret.size() + 1 || !passwordFile.flush()) {
        qCCritical(lcTunnel) << "Unable to write the management password file";
        return QStringList();
    }
    managementPassword = secret;
    return {QStringLiteral("--management"), QStringLiteral("127.0.0.1"),
            QString::number(tcpManagementServer->serverPort()), passwordPath, QStringLiteral("--management-client")};
}

QByteArray Protocol::randomSecret()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

bool Protocol::openManagement()
{
    if (localManagementSocket)
        return acceptManagement();

    return acceptTcpManagement();
}

bool Protocol::acceptTcpManagement()
{
    if (!tcpManagementServer)
        return false;
    QTcpSocket *tcp = nullptr;
    int emptyWaits = 0;
    QElapsedTimer clock;
    clock.start();
    while (!tcp) {
        if (!tcpManagementServer->hasPendingConnections()
            && !tcpManagementServer->waitForNewConnection(managementRetryPause)) {
            // A refused password makes OpenVPN exit before it ever connects.
            const bool ended = process->state() == QProcess::NotRunning || process->waitForFinished(processWatchPause);
            qCWarning(lcTunnel) << "Retrying management...";
            if (ended || !startupError.isEmpty() || ++emptyWaits == managementAttempts) {
                qCCritical(lcTunnel) << "Unable to connect to management" << tcpManagementServer->errorString();
                break;
            }
            continue;
        }
        QTcpSocket *candidate = tcpManagementServer->nextPendingConnection();
        if (!candidate)
            continue;
        // Any account may connect to a loopback port, and may do so before
        // OpenVPN does: such a connection is dropped unheard and the wait
        // goes on.
        if (fromOurOpenVpn(candidate)) {
            tcp = candidate;
            break;
        }
        qCWarning(lcTunnel) << "A management connection not from our OpenVPN was refused, from port"
                            << candidate->peerPort();
        candidate->abort();
        delete candidate;
        if (clock.hasExpired(managementConnectTimeout)) {
            qCCritical(lcTunnel) << "Unable to connect to management: only other programs connected";
            break;
        }
    }
    // One connection only: nobody else gets in after it.
    tcpManagementServer->close();
    if (!tcp)
        return false;

    tcp->setParent(this);
    tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    managementSocket = tcp;
    connect(tcp, &QIODevice::readyRead, this, &Protocol::readManagement, Qt::DirectConnection);
    connect(tcp, &QAbstractSocket::disconnected, this, &Protocol::managementClosed);
    // OpenVPN's first line on this channel is the password it waits for.
    tcp->write(managementPassword + '\n');
    startManagementSession();
    return true;
}

bool Protocol::fromOurOpenVpn(QTcpSocket *candidate)
{
    // OpenVPN speaks first (its password prompt). What it says is not
    // believed; waiting for it means the connection is fully set up on both
    // sides, and under Wine a process is named in the connection table only
    // once it has used its socket.
    if (candidate->bytesAvailable() == 0)
        candidate->waitForReadyRead(ownerPromptWait);
    candidate->readAll();
    return ManagementChannel::connectionBelongsTo(tcpManagementServer->serverPort(), candidate->peerPort(),
                                                  process->processId());
}

bool Protocol::acceptManagement()
{
    if (!managementServer)
        return false;
    QLocalSocket *local = nullptr;
    for (int attempt = 0; attempt < managementAttempts && !local; ++attempt) {
        if (managementServer->waitForNewConnection(managementRetryPause))
            local = managementServer->nextPendingConnection();
        if (local)
            break;
        // A refused password makes OpenVPN exit before it ever connects.
        const bool ended = process->state() == QProcess::NotRunning || process->waitForFinished(processWatchPause);
        qCWarning(lcTunnel) << "Retrying management...";
        if (ended || !startupError.isEmpty() || attempt == managementAttempts - 1) {
            qCCritical(lcTunnel) << "Unable to connect to management" << managementServer->errorString();
            break;
        }
    }
    // One connection only: nobody else gets in after it, and the socket
    // file goes.
    managementServer->close();
    if (!local)
        return false;

    // Only the OpenVPN we started gets our commands. The kernel recorded
    // who connected; anyone else of this account could reach the folder.
    const qint64 peer = ManagementChannel::peerProcessId(local->socketDescriptor());
    if (peer != process->processId()) {
        qCCritical(lcTunnel) << "The management connection is not from our OpenVPN, peer" << peer;
        local->abort();
        delete local;
        startupError = QStringLiteral("Another program connected to the management socket.");
        return false;
    }
    local->setParent(this);
    managementSocket = local;
    connect(local, &QIODevice::readyRead, this, &Protocol::readManagement, Qt::DirectConnection);
    connect(local, &QLocalSocket::disconnected, this, &Protocol::managementClosed);
    startManagementSession();
    return true;
}

void Protocol::startManagementSession()
{
    qCDebug(lcTunnel) << "TcpSocketEnable";
    // The tunnel device and the pushed DNS servers are read from OpenVPN's
    // log, from its start on.
    if (setDnsWanted || killSwitchWanted)
        managementSocket->write("log on all\n");
    managementSocket->write("bytecount 1\n");
    // The tunnel may already be up, so ask for the current state as well.
    managementSocket->write("state on\n");
    managementSocket->write("state\n");
    if (auto *tcp = qobject_cast<QTcpSocket *>(managementSocket))
        tcp->flush();
    else if (auto *local = qobject_cast<QLocalSocket *>(managementSocket))
        local->flush();
}

bool Protocol::managementConnected() const
{
    return managementSocket && channelConnected(managementSocket);
}

void Protocol::closeManagement()
{
    if (managementServer) {
        managementServer->close();
        managementServer->deleteLater();
        managementServer = nullptr;
    }
    if (tcpManagementServer) {
        tcpManagementServer->close();
        tcpManagementServer->deleteLater();
        tcpManagementServer = nullptr;
    }
    if (!managementSocket)
        return;
    QIODevice *channel = managementSocket;
    managementSocket = nullptr;
    channel->disconnect(this);
    if (auto *local = qobject_cast<QLocalSocket *>(channel)) {
        local->disconnectFromServer();
        if (local->state() != QLocalSocket::UnconnectedState)
            local->waitForDisconnected(managementCloseTimeout);
    } else if (auto *tcp = qobject_cast<QTcpSocket *>(channel)) {
        tcp->disconnectFromHost();
        if (tcp->state() != QAbstractSocket::UnconnectedState)
            tcp->waitForDisconnected(managementCloseTimeout);
    }
    // We may be inside its own readyRead.
    channel->deleteLater();
}

void Protocol::readManagement()
{
    if (!managementSocket)
        return;
    managementBuffer += managementSocket->readAll();
    const QList<QByteArray> lines = ProtocolLines::takeCompleteLines(managementBuffer);
    for (const QByteArray &line : lines) {
        handleManagementLine(line);
        // A receiver may have ended the session.
        if (!managementSocket)
            return;
    }
}

void Protocol::handleManagementLine(const QByteArray &line)
{
    const QString trimmed = QString::fromLatin1(line).trimmed();
    const ProtocolLines::ManagementLine read = ProtocolLines::readManagementLine(trimmed);
    // Password notifications may carry secrets (an auth token); only
    // their kind goes to the log.
    if (trimmed.startsWith(QLatin1String(">PASSWORD:")))
        qCDebug(lcTunnel) << "Management password notification, kind" << read.kind;
    else
        qCDebug(lcTunnel) << line;
    guardOutputLine(trimmed);

    switch (read.kind) {
    case ProtocolLines::ManagementLine::State:
        handleState(read.fields);
        return;
    case ProtocolLines::ManagementLine::ByteCount:
        // Counts of a tunnel that is not up (the handshake, a reconnect)
        // are not traffic.
        if (tunnelUp && !restoring)
            emit newTspSocketStats(QDateTime::currentDateTime(), read.fields.at(1).toULongLong(),
                                   read.fields.at(0).toULongLong());
        return;
    case ProtocolLines::ManagementLine::Hold:
        managementSocket->write("hold release\n");
        return;
    case ProtocolLines::ManagementLine::PasswordNeeded:
        // The credentials go only through the owner-only file; the channel
        // is no place for secrets.
        release(
            QStringLiteral("OpenVPN asked for a secret (%1) that the client does not give.").arg(read.fields.value(0)));
        return;
    case ProtocolLines::ManagementLine::PasswordRefused:
        release(read.fields.size() > 1 && !read.fields.at(1).isEmpty()
                    ? QStringLiteral("AUTH_FAILED: ") + read.fields.at(1)
                    : QStringLiteral("AUTH_FAILED"));
        return;
    case ProtocolLines::ManagementLine::Fatal:
        release(read.fields.value(0).isEmpty() ? endingReasonFromLog() : read.fields.value(0));
        return;
    case ProtocolLines::ManagementLine::Other:
        qCWarning(lcTunnel) << "Wrong line format";
        return;
    }
}

void Protocol::handleState(const QStringList &fields)
{
    const QString state = fields.value(1);
    const bool up = state == QLatin1String("CONNECTED") && fields.value(2) == QLatin1String("SUCCESS");
    if (up) {
        tunnelUpTimer->stop();
        guardTunnelUp();
        if (!tunnelUp) {
            tunnelUp = true;
            emit connected();
        } else if (restoring) {
            restoring = false;
            emit connectionRestoring(false);
        }
        return;
    }
    // Before the first CONNECTED the start-up limit runs; an ending
    // OpenVPN is seen through its process.
    if (!tunnelUp || restoring || state == QLatin1String("EXITING"))
        return;
    restoring = true;
    guardRestoring();
    tunnelUpTimer->start();
    emit connectionRestoring(true);
}

void Protocol::managementClosed()
{
    if (!process || releasing)
        return;
    // OpenVPN closes its end only when it is going away. Which of the two
    // the client hears of first is up to the system; waiting a moment for
    // the process lets its own ending (a crash, an exit) be the one
    // reported, as when the process is seen first.
    if (process->state() != QProcess::NotRunning)
        process->waitForFinished(processEndWait);
    if (process && !releasing)
        release(endingReasonFromLog());
}
