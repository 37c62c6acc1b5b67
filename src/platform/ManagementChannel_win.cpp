#include "ManagementChannel.h"

#include <QVector>
#include <QtEndian>

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

namespace ManagementChannel {

bool usesLocalSocket()
{
    return false;
}

QString currentUserName()
{
    return QString();
}

// The system's table of TCP listeners names the process that owns each.
bool listenerBelongsTo(quint16 port, qint64 pid)
{
    QVector<char> buffer;
    DWORD size = 0;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the two calls; try a few times.
    for (int attempt = 0; attempt < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        buffer.resize(int(size));
        result = ::GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0);
    }
    if (result != NO_ERROR)
        return false;
    const auto *table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID *>(buffer.constData());
    // Addresses and ports are stored in network byte order.
    const DWORD loopback = qToBigEndian<quint32>(0x7F000001u);
    bool found = false;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID &row = table->table[i];
        if (qFromBigEndian<quint16>(quint16(row.dwLocalPort)) != port)
            continue;
        if (row.dwLocalAddr != loopback && row.dwLocalAddr != 0)
            continue;
        // Every listener that could have taken our connection must be ours.
        if (row.dwOwningPid != DWORD(pid))
            return false;
        found = true;
    }
    return found;
}

} // namespace ManagementChannel
