#include "NetGuard.h"

// On Windows OpenVPN applies the pushed DNS servers itself (the client adds
// block-outside-dns), and the kill switch's WFP filters are not made yet:
// every change reports that it was not made, so the client never claims a
// protection it does not have.
namespace NetGuard {

QString helperPath()
{
    return QString();
}

bool block(const GuardRules::Session &)
{
    return false;
}

bool lift()
{
    return true;
}

bool setDns(const QString &, const QStringList &)
{
    return false;
}

bool restoreDns()
{
    return true;
}

State state()
{
    return State();
}

QStringList openVpnArguments(bool setDns)
{
    return setDns ? QStringList {QStringLiteral("--block-outside-dns")} : QStringList();
}

bool isTunnelDevice(const QString &)
{
    return true;
}

} // namespace NetGuard
