#pragma once

#include <QString>
#include <QtGlobal>

// What makes OpenVPN's management channel the client's own. On Linux the
// client listens on a Unix socket in the session's owner-only folder and
// OpenVPN connects to it; the connecting process must be the OpenVPN the
// client started. On Windows the client listens on an ephemeral loopback
// TCP port, OpenVPN connects to it and is asked for a password, and the
// system's table of TCP connections must name the started OpenVPN as the
// owner of the connection. One implementation per OS
// (ManagementChannel_unix.cpp, ManagementChannel_win.cpp).
namespace ManagementChannel {

// Whether this platform uses a local (Unix) socket; false means loopback
// TCP with a password.
bool usesLocalSocket();

// The process at the other end of a connected local socket, as the kernel
// recorded it when that process connected; -1 when it cannot be told.
qint64 peerProcessId(qintptr socketDescriptor);

// Whether the far end of the loopback TCP connection from 127.0.0.1:peerPort
// to our 127.0.0.1:localPort is held by process pid, as the system's table
// of connections says. False when the table names another process, none,
// or has no such connection.
bool connectionBelongsTo(quint16 localPort, quint16 peerPort, qint64 pid);

} // namespace ManagementChannel
