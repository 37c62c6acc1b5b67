/*
 * Checks the two DriverReason functions: fromOpenVpnLine, which maps OpenVPN output lines to
 * advice texts, and isLoadFailure, which classifies process exit codes. Each test is table-driven:
 * its _data slot lists cases, and the matching slot passes each case to one function and compares
 * the result. The expected advice texts are shared constants, so several different OpenVPN lines
 * can require the same reason.
 */
#include "DriverReason.h"

#include <QtTest>

// OpenVPN's own lines about Windows adapters and their drivers, as its log
// and its management channel carry them, become reasons a user can act on;
// every other line is left to the general handling.
class tst_DriverReason : public QObject
{
    Q_OBJECT

private slots:
    void fromOpenVpnLine_data();
    void fromOpenVpnLine();
    void loadFailures_data();
    void loadFailures();
};

namespace {

// Each expected text is kept once here because several OpenVPN lines must map to it. For example,
// three different lines all expect noAdapter.
const char noAdapter[]
    = "No network adapter for the VPN is installed on this computer. Install the TAP-Windows, Wintun or ovpn-dco "
      "adapter driver (OpenVPN's installer from openvpn.net brings them), then connect again.";
const char inUse[] = "The VPN network adapter is in use by another program or switched off. Close the other VPN "
                     "program or switch the adapter on in the network settings, then connect again.";
const char wintunService[] = "The Wintun adapter driver only works with OpenVPN's own system service. Install the "
                             "TAP-Windows or ovpn-dco adapter driver instead, then connect again.";
const char tooOld[] = "The TAP-Windows adapter driver on this computer is too old. Install a newer one (OpenVPN's "
                      "installer from openvpn.net brings it), restart Windows and connect again.";
const char refused[] = "The VPN network adapter could not be opened: its driver refused. Reinstall the adapter "
                       "driver or restart Windows, then connect again.";
const char dcoRefused[] = "The ovpn-dco adapter driver refused the connection. Reinstall the driver or restart "
                          "Windows, then connect again.";

} // namespace

void tst_DriverReason::fromOpenVpnLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason"); // empty: not about the adapter

    // The lines as OpenVPN 2.6 writes them (tun.c, dco_win.c), with the
    // log's time stamp or as the management channel's ">FATAL:".
    QTest::newRow("no adapter at all")
        << "2026-12-13 04:41:56 There are no TAP-Windows, Wintun or ovpn-dco adapters on this system.  You should "
           "be able to create an adapter by using tapctl.exe utility."
        << noAdapter;
    // The same message with the management prefix in place of the time stamp must give the same
    // reason, so matching cannot depend on how the line starts.
    QTest::newRow("no adapter, management")
        << ">FATAL:There are no TAP-Windows, Wintun or ovpn-dco adapters on this system.  You should be able to "
           "create an adapter by using tapctl.exe utility."
        << noAdapter;
    // A failure to open the network adapter class registry key expects the same advice as having
    // no adapter at all.
    QTest::newRow("no network class key")
        << "Error opening registry key: "
           "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}"
        << noAdapter;
    QTest::newRow("tap-windows6 adapters busy")
        << "2026-12-13 04:41:56 All tap-windows6 adapters on this system are currently in use or disabled." << inUse;
    QTest::newRow("wintun adapters busy")
        << "All wintun adapters on this system are currently in use or disabled." << inUse;
    QTest::newRow("ovpn-dco adapters busy")
        << "All ovpn-dco adapters on this system are currently in use or disabled." << inUse;
    // A single adapter already in use expects the same advice as all adapters being busy.
    QTest::newRow("wintun adapter taken")
        << "Adapter {A5B3C1D2-1111-2222-3333-444455556666} is already in use" << inUse;
    QTest::newRow("wintun without the service")
        << "ERROR:  Wintun requires SYSTEM privileges and therefore should be used with interactive service. If you "
           "want to use openvpn from command line, you need to do SYSTEM elevation yourself (for example with psexec)."
        << wintunService;
    QTest::newRow("tap driver too old")
        << "ERROR:  This version of OpenVPN requires a TAP-Windows driver that is at least version 9.9 -- If you "
           "recently upgraded your OpenVPN distribution, a reboot is probably required at this point to get Windows "
           "to see the new driver."
        << tooOld;
    // A driver reported as buggy expects the too-old advice as well.
    QTest::newRow("tap driver buggy")
        << "ERROR:  Tap-Win32 driver version 8.1 is buggy regarding small IPv4 packets in TUN mode. Upgrade your "
           "Tap-Win32 driver."
        << tooOld;
    QTest::newRow("tap refuses point-to-point")
        << "ERROR: The TAP-Windows driver rejected a DeviceIoControl call to set Point-to-Point mode, which is "
           "required for --dev tun"
        << refused;
    QTest::newRow("tap device not opened")
        << "CreateFile failed on TAP device: \\\\.\\Global\\{A5B3C1D2-1111-2222-3333-444455556666}.tap: Access is "
           "denied.   (errno=5)"
        << refused;
    // The adapter name at the end of this line varies; here it is velmora.
    QTest::newRow("named wintun adapter not opened") << "Failed to open wintun adapter: velmora" << refused;
    QTest::newRow("dco refuses")
        << "DeviceIoControl(OVPN_IOCTL_NEW_PEER) failed: The request is not supported.   (errno=50)" << dcoRefused;

    // Not about the adapter: left alone.
    QTest::newRow("dco only noted missing")
        << "Note: ovpn-dco-win driver is missing, disabling data channel offload." << QString();
    QTest::newRow("password refused") << "AUTH_FAILED" << QString();
    QTest::newRow("fatal closing line") << "2026-12-13 04:41:56 Exiting due to fatal error" << QString();
    // A Linux TUN failure names no Windows adapter, so it must give an empty reason.
    QTest::newRow("Linux tun") << "Cannot open TUN/TAP dev /dev/net/tun: No such file or directory (errno=2)"
                               << QString();
    // An empty line gives an empty reason.
    QTest::newRow("empty") << QString() << QString();
}

void tst_DriverReason::fromOpenVpnLine()
{
    QFETCH(QString, line);
    QFETCH(QString, reason);
    QCOMPARE(DriverReason::fromOpenVpnLine(line), reason);
}

void tst_DriverReason::loadFailures_data()
{
    QTest::addColumn<qint64>("exitCode");
    QTest::addColumn<bool>("loadFailure");
    // The codes are stored as qint64 so that values above the int range stay positive in the
    // table.
    QTest::newRow("DLL not found") << qint64(0xC0000135) << true;
    QTest::newRow("entry point not found") << qint64(0xC0000139) << true;
    QTest::newRow("bad image") << qint64(0xC000007B) << true;
    QTest::newRow("DLL init failed") << qint64(0xC0000142) << true;
    // An access violation code must not count as a load failure, nor must an ordinary exit code or
    // 0.
    QTest::newRow("access violation") << qint64(0xC0000005) << false;
    QTest::newRow("ordinary exit") << qint64(1) << false;
    QTest::newRow("success") << qint64(0) << false;
}

void tst_DriverReason::loadFailures()
{
    QFETCH(qint64, exitCode);
    QFETCH(bool, loadFailure);
    // isLoadFailure takes an int, so each code is cast through quint32 to keep its bit pattern.
    // For example, 0xC0000135 arrives as -1073741515.
    QCOMPARE(DriverReason::isLoadFailure(int(quint32(exitCode))), loadFailure);
}

QTEST_GUILESS_MAIN(tst_DriverReason)
#include "tst_DriverReason.moc"
