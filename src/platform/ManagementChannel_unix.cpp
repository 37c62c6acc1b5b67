#include "ManagementChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// The inode of the socket listening on 127.0.0.1:port, from the kernel's
// table of this network namespace; empty when none does.
QByteArray listenerInode(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return QByteArray();
    // Addresses are hexadecimal in host order: 127.0.0.1 reads 0100007F.
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        if (fields.size() > 9 && fields.at(1) == local && fields.at(3) == "0A")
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

QString currentUserName()
{
    const struct passwd *account = ::getpwuid(::geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : QString();
}

bool listenerBelongsTo(quint16 port, qint64 pid)
{
    const QByteArray inode = listenerInode(port);
    if (inode.isEmpty() || inode == "0")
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
