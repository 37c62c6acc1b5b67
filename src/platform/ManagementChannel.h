#pragma once

#include <QString>
#include <QtGlobal>

// What makes OpenVPN's management channel the client's own. On Linux it is
// a Unix socket in the session's owner-only folder that OpenVPN opens only
// to this account; on Windows a loopback TCP port with a password, whose
// listener must belong to the OpenVPN the client started. One
// implementation per OS (ManagementChannel_unix.cpp, ManagementChannel_win.cpp).
namespace ManagementChannel {

// Whether this platform uses a local (Unix) socket; false means loopback
// TCP with a password.
bool usesLocalSocket();

// The account name OpenVPN is told to let onto its local socket.
QString currentUserName();

// Whether the TCP listener on 127.0.0.1:port belongs to process pid.
bool listenerBelongsTo(quint16 port, qint64 pid);

} // namespace ManagementChannel
