/*
 * Keeps the kill switch and DNS settings in step with an OpenVPN session. guardBeforeStart puts a
 * block toward the server in place before OpenVPN starts. guardOutputLine collects the tunnel
 * device and pushed DNS servers from OpenVPN's output, and guardTunnelUp uses them to let the
 * tunnel through the block and set DNS. guardRestoring and guardRelease report or lift the block
 * as the session drops or ends. blockedReported makes setBlocked emit internetBlocked only when
 * the blocked state changes.
 */
#include "Protocol.h"

#include "NetGuard.h"
#include "ProtocolLog.h"
#include "SessionFacts.h"

#include <QHostAddress>
#include <QHostInfo>

void Protocol::setProtection(bool setDns, bool killSwitch)
{
    setDnsWanted = setDns;
    killSwitchWanted = killSwitch;
}

void Protocol::liftProtection()
{
    // A failed lift is only logged; the flags are still cleared, so the client reports the
    // internet as unblocked either way.
    if (!NetGuard::lift())
        qCWarning(lcTunnel) << "The kill switch could not be lifted";
    blockInstalled = false;
    setBlocked(false);
}

bool Protocol::restoreLeftoverProtection()
{
    const NetGuard::State state = NetGuard::state();
    if (state.dnsChanged && !NetGuard::restoreDns())
        qCWarning(lcTunnel) << "The system's DNS servers left by an earlier run could not be restored";
    // DNS left by an earlier run is restored here, but an earlier block is only reported, for the
    // caller to keep or lift.
    return state.blocked;
}

void Protocol::setBlocked(bool blocked)
{
    if (blocked == blockedReported)
        return;
    blockedReported = blocked;
    emit internetBlocked(blocked);
}

namespace {

GuardRules::Session guardSession(const QString &address, int port, bool tcp, const QString &device)
{
    GuardRules::Session session;
    session.serverAddress = address.toStdString();
    session.port = port;
    session.transport = tcp ? GuardRules::Transport::Tcp : GuardRules::Transport::Udp;
    session.tunnelDevice = device.toStdString();
    return session;
}

} // namespace

bool Protocol::guardBeforeStart()
{
    tunnelDevice.clear();
    pushedDns.clear();
    appliedDns.clear();
    blockDevice.clear();
    guardAddress.clear();
    // Without the kill switch, a block left from the previous session is lifted so it does not
    // outlive the setting.
    if (!killSwitchWanted) {
        if (blockInstalled || blockedReported)
            liftProtection();
        return true;
    }
    // The rules name an address: a server given by name is looked up now,
    // while lookups still get through, and OpenVPN is told to keep to it.
    QString address;
    // A nonzero family means guardHost is already a literal address; QHostAddress turns it into
    // its canonical text.
    if (GuardRules::addressFamily(guardHost.toStdString()) != 0) {
        address = QHostAddress(guardHost).toString();
    } else if (!guardHost.isEmpty()) {
        // This lookup blocks until it ends, and only the first address is used; an unresolved name
        // leaves address empty.
        const QHostInfo info = QHostInfo::fromName(guardHost);
        if (!info.addresses().isEmpty())
            address = info.addresses().first().toString();
    }
    // The device is empty because the tunnel is not open yet, so this first block lets only
    // traffic to the server through.
    const GuardRules::Session session = guardSession(address, guardPort, guardTcp, QString());
    if (address.isEmpty() || !NetGuard::block(session)) {
        qCCritical(lcTunnel) << "The kill switch could not be set";
        release(QStringLiteral("The internet could not be blocked outside the VPN, so no connection was made."));
        return false;
    }
    guardAddress = address;
    blockInstalled = true;
    return true;
}

void Protocol::guardOutputLine(const QString &line)
{
    if (!setDnsWanted && !killSwitchWanted)
        return;
    const QString device = SessionFacts::openedDevice(line);
    QStringList servers;
    if (!device.isEmpty()) {
        tunnelDevice = device;
    } else if (SessionFacts::readPushedDns(line, &servers)) {
        // A reconnect brings a new reply; its servers are the ones used.
        pushedDns = servers;
    } else {
        return;
    }
    // The lines may reach us after the tunnel was reported up.
    if (tunnelUp && !restoring)
        guardTunnelUp();
}

void Protocol::guardTunnelUp()
{
    // The internet counts as unblocked once the tunnel is up, even before the device is known or
    // let through.
    setBlocked(false);
    if (tunnelDevice.isEmpty() || !NetGuard::isTunnelDevice(tunnelDevice))
        return;
    // blockDevice is cleared in guardBeforeStart, so the block is reissued once per session, and
    // again only if the device changes.
    if (blockInstalled && blockDevice != tunnelDevice) {
        if (NetGuard::block(guardSession(guardAddress, guardPort, guardTcp, tunnelDevice)))
            blockDevice = tunnelDevice;
        else
            qCWarning(lcTunnel) << "The tunnel could not be let through the kill switch";
    }
    // DNS is set again only when the pushed list differs from the one applied, as happens after a
    // reconnect.
    if (setDnsWanted && !pushedDns.isEmpty() && (!dnsApplied || appliedDns != pushedDns)) {
        if (NetGuard::setDns(tunnelDevice, pushedDns)) {
            dnsApplied = true;
            appliedDns = pushedDns;
        } else {
            qCWarning(lcTunnel) << "The VPN's DNS servers could not be set";
        }
    }
}

void Protocol::guardRestoring()
{
    if (blockInstalled)
        setBlocked(true);
}

void Protocol::guardRelease(bool orderly)
{
    // DNS is restored however the session ended; only the block depends on orderly.
    if (dnsApplied) {
        if (!NetGuard::restoreDns())
            qCWarning(lcTunnel) << "The system's DNS servers could not be restored";
        dnsApplied = false;
    }
    if (!blockInstalled)
        return;
    if (orderly) {
        liftProtection();
        return;
    }
    // A session that ended by itself keeps the block: it is what protects
    // the user until they connect again or lift it.
    setBlocked(true);
}
