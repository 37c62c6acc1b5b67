#include "Protocol.h"

#include "ProtocolLines.h"
#include "ProtocolLog.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char managementHost[] = "localhost";
const quint16 managementPort = 60505;
const int managementAttempts = 5;
const int managementConnectTimeout = 30000;
const int managementRetryPause = 1000;
const int managementCloseTimeout = 30000;
const int portProbeTimeout = 1000;

} // namespace

bool Protocol::openManagement()
{
    managementSocket = new QTcpSocket(this);
    connect(managementSocket, &QTcpSocket::readyRead, this, &Protocol::readManagement, Qt::DirectConnection);
    managementSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    bool open = false;
    for (int attempt = 0; attempt < managementAttempts; ++attempt) {
        managementSocket->connectToHost(QLatin1String(managementHost), managementPort, QIODevice::ReadWrite,
                                        QAbstractSocket::AnyIPProtocol);
        if (managementSocket->waitForConnected(managementConnectTimeout)) {
            open = true;
            break;
        }
        const QAbstractSocket::SocketError error = managementSocket->error();
        const QString errorText = managementSocket->errorString();
        managementSocket->abort();
        // The pause doubles as a watch on the program: a refused password
        // makes OpenVPN exit before its management port ever opens.
        const bool ended = process->state() == QProcess::NotRunning || process->waitForFinished(managementRetryPause);
        qCWarning(lcTunnel) << "Retrying management...";
        if (ended || !startupError.isEmpty() || attempt == managementAttempts - 1) {
            qCCritical(lcTunnel) << "Unable to connect to management" << error << errorText;
            break;
        }
    }
    if (!open)
        return false;

    connect(managementSocket, &QTcpSocket::disconnected, this, &Protocol::managementClosed);
    qCDebug(lcTunnel) << "TcpSocketEnable";
    managementSocket->write("bytecount 1\n");
    // The tunnel may already be up, so ask for the current state as well.
    managementSocket->write("state on\n");
    managementSocket->write("state\n");
    managementSocket->flush();
    return true;
}

void Protocol::closeManagement()
{
    if (!managementSocket)
        return;
    QTcpSocket *socket = managementSocket;
    managementSocket = nullptr;
    socket->disconnect(this);
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->waitForDisconnected(managementCloseTimeout);
    // We may be inside its own readyRead.
    socket->deleteLater();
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

QString Protocol::managementPortProblem() const
{
    // Free means: we can bind it ourselves and nobody answers on it.
    bool taken = false;
    {
        QTcpServer probe;
        taken = !probe.listen(QHostAddress::LocalHost, managementPort);
    }
    if (!taken) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, managementPort);
        taken = probe.waitForConnected(portProbeTimeout);
        probe.abort();
    }
    if (!taken)
        return QString();
    qCWarning(lcTunnel) << "Management port in use:" << managementPort;
    return tr("The management port %1 is in use by another program.").arg(managementPort);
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
        release(tr("OpenVPN asked for a secret (%1) that the client does not give.").arg(read.fields.value(0)));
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
    tunnelUpTimer->start();
    emit connectionRestoring(true);
}

void Protocol::managementClosed()
{
    // OpenVPN closes its end only when it is going away.
    if (process && !releasing)
        release(endingReasonFromLog());
}
