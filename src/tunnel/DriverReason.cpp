#include "DriverReason.h"

#include <QDir>

namespace {

enum class Problem { None, NoAdapter, InUse, WintunNeedsService, DriverTooOld, DriverRefused, DcoRefused };

// Fragments of OpenVPN's own messages (its tun.c and dco_win.c); none of
// them changes with the adapter's name or the system's error text.
struct Known
{
    const char *fragment;
    Problem problem;
};

const Known knownLines[] = {
    {"There are no TAP-Windows, Wintun or ovpn-dco adapters on this system", Problem::NoAdapter},
    {"Error opening registry key: SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972", Problem::NoAdapter},
    {"adapters on this system are currently in use or disabled", Problem::InUse},
    {"is already in use", Problem::InUse},
    {"Wintun requires SYSTEM privileges", Problem::WintunNeedsService},
    {"requires a TAP-Windows driver that is at least version", Problem::DriverTooOld},
    {"is buggy regarding small IPv4 packets in TUN mode", Problem::DriverTooOld},
    {"The TAP-Windows driver rejected a", Problem::DriverRefused},
    {"CreateFile failed on TAP device", Problem::DriverRefused},
    {"Failed to open tap-windows6 adapter", Problem::DriverRefused},
    {"Failed to open wintun adapter", Problem::DriverRefused},
    {"Failed to open ovpn-dco adapter", Problem::DriverRefused},
    {"DeviceIoControl(OVPN_IOCTL_", Problem::DcoRefused},
};

// What Windows reports for a program it could not load: a DLL missing
// (STATUS_DLL_NOT_FOUND), an entry point missing from one
// (STATUS_ENTRYPOINT_NOT_FOUND), a damaged or wrong image
// (STATUS_INVALID_IMAGE_FORMAT) and a DLL that failed to start
// (STATUS_DLL_INIT_FAILED).
const quint32 loadFailures[] = {0xC0000135u, 0xC0000139u, 0xC000007Bu, 0xC0000142u};

} // namespace

QString DriverReason::fromOpenVpnLine(const QString &line)
{
    Problem problem = Problem::None;
    for (const Known &known : knownLines) {
        if (line.contains(QLatin1String(known.fragment))) {
            problem = known.problem;
            break;
        }
    }
    switch (problem) {
    case Problem::None:
        return QString();
    case Problem::NoAdapter:
        return tr("No network adapter for the VPN is installed on this computer. Install the TAP-Windows, "
                  "Wintun or ovpn-dco adapter driver (OpenVPN's installer from openvpn.net brings them), "
                  "then connect again.");
    case Problem::InUse:
        return tr("The VPN network adapter is in use by another program or switched off. Close the other VPN "
                  "program or switch the adapter on in the network settings, then connect again.");
    case Problem::WintunNeedsService:
        return tr("The Wintun adapter driver only works with OpenVPN's own system service. Install the "
                  "TAP-Windows or ovpn-dco adapter driver instead, then connect again.");
    case Problem::DriverTooOld:
        return tr("The TAP-Windows adapter driver on this computer is too old. Install a newer one (OpenVPN's "
                  "installer from openvpn.net brings it), restart Windows and connect again.");
    case Problem::DriverRefused:
        return tr("The VPN network adapter could not be opened: its driver refused. Reinstall the adapter "
                  "driver or restart Windows, then connect again.");
    case Problem::DcoRefused:
        return tr("The ovpn-dco adapter driver refused the connection. Reinstall the driver or restart Windows, "
                  "then connect again.");
    }
    return QString();
}

QString DriverReason::programUnusable(const QString &path)
{
    return tr("The OpenVPN program %1 is missing or damaged. Reinstall velmora.").arg(QDir::toNativeSeparators(path));
}

bool DriverReason::isLoadFailure(int exitCode)
{
    for (const quint32 code : loadFailures) {
        if (quint32(exitCode) == code)
            return true;
    }
    return false;
}

QString DriverReason::programDamaged(const QString &path)
{
    return tr("The OpenVPN program %1 or a library beside it is missing or damaged. Reinstall velmora.")
        .arg(QDir::toNativeSeparators(path));
}
