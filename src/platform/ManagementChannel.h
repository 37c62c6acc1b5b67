#pragma once

#include <QString>
#include <QtGlobal>

// What makes OpenVPN's management channel the client's own. On Linux the
// client listens on a Unix socket in the session's owner-only folder and
// OpenVPN connects to it; the connecting process must be the OpenVPN the
// client started. On Windows OpenVPN listens on a loopback TCP port with a
// password, and that listener must belong to the started OpenVPN. One
// implementation per OS (ManagementChannel_unix.cpp, ManagementChannel_win.cpp).
namespace ManagementChannel {

// Whether this platform uses a local (Unix) socket; false means loopback
// TCP with a password.
bool usesLocalSocket();

// The process at the other end of a connected local socket, as the kernel
// recorded it when that process connected; -1 when it cannot be told.
qint64 peerProcessId(qintptr socketDescriptor);

// Whether the TCP listener on 127.0.0.1:port belongs to process pid.
bool listenerBelongsTo(quint16 port, qint64 pid);

} // namespace ManagementChannel
