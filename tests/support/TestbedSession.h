#pragma once

#include "DevService.h"

#include <QStringList>

// What the tests share that run the real OpenVPN against the server of a
// VPN testbed (tests/support/in-vpn-testbed.sh, which names the testbed,
// its script and its server in the environment).
namespace TestbedSession {

// The development service's options for serving the testbed's server.
DevService::Options serviceOptions();

// Runs a command of the testbed's script (server-stop, server-start,
// capture, ...); whether it succeeded. With output, its output lands
// there; without, it goes to the test's own.
bool script(const QString &command, QByteArray *output = nullptr);

// The warnings of the tunnel driver from now on; clear() the list
// between cases.
void captureTunnelWarnings();
QStringList &tunnelWarnings();

// The child that a test kills: connects to the configuration at argv[2]
// as the demo account, prints "connected" when it is, and waits. Ends with
// 1 if the session ends first.
int holdSession(int argc, char **argv, bool killSwitch);

} // namespace TestbedSession
