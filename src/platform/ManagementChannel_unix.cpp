#include "ManagementChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/socket.h>
#include <sys/types.h>

namespace {

// The inode of the established connection from 127.0.0.1:from to
// 127.0.0.1:to, from the kernel's table of this network namespace; empty
// when there is none.
QByteArray connectionInode(quint16 from, quint16 to)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return QByteArray();
    // Addresses are hexadecimal in host order: 127.0.0.1 reads 0100007F.
    const auto loopback
        = [](quint16 port) { return "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0'); };
    const QByteArray local = loopback(from);
    const QByteArray remote = loopback(to);
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        if (fields.size() > 9 && fields.at(1) == local && fields.at(2) == remote && fields.at(3) == "01")
            return fields.at(9);
    }
    return QByteArray();
}

} // namespace

namespace ManagementChannel {

bool usesLocalSocket()
{
    return true;
}

qint64 peerProcessId(qintptr socketDescriptor)
{
#if defined(__linux__)
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0
        || size != sizeof peer || peer.pid <= 0)
        return -1;
    return qint64(peer.pid);
#else
    Q_UNUSED(socketDescriptor)
    return -1;
#endif
}

bool connectionBelongsTo(quint16 localPort, quint16 peerPort, qint64 pid)
{
    const QByteArray inode = connectionInode(peerPort, localPort);
    if (inode.isEmpty() || inode == "0" || pid <= 0)
        return false;
    const QString wanted = QStringLiteral("socket:[%1]").arg(QString::fromLatin1(inode));
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)).endsWith(wanted))
            return true;
    }
    return false;
}

} // namespace ManagementChannel
