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

// Only loopback TCP is used here; no local socket is accepted.
qint64 peerProcessId(qintptr socketDescriptor)
{
    Q_UNUSED(socketDescriptor)
    return -1;
}

// The system's table of TCP connections holds both ends of a loopback
// connection, each with the process that owns it.
bool connectionBelongsTo(quint16 localPort, quint16 peerPort, qint64 pid)
{
    if (pid <= 0)
        return false;
    QVector<char> buffer;
    DWORD size = 0;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the two calls; try a few times.
    for (int attempt = 0; attempt < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        buffer.resize(int(size));
        result = ::GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
    }
    if (result != NO_ERROR)
        return false;
    const auto *table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID *>(buffer.constData());
    // Addresses and ports are stored in network byte order.
    const DWORD loopback = qToBigEndian<quint32>(0x7F000001u);
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID &row = table->table[i];
        if (row.dwState != MIB_TCP_STATE_ESTAB || row.dwLocalAddr != loopback || row.dwRemoteAddr != loopback
            || qFromBigEndian<quint16>(quint16(row.dwLocalPort)) != peerPort
            || qFromBigEndian<quint16>(quint16(row.dwRemotePort)) != localPort)
            continue;
        return row.dwOwningPid == DWORD(pid);
    }
    return false;
}

} // namespace ManagementChannel
