#include "NetGuard.h"

#include <QtTest>

// The kill switch's filters on the system itself. Where the platform has
// no filtering engine (Wine) every change must report that it was not
// made, so the client refuses to connect instead of claiming a block.
class tst_NetGuardWin : public QObject
{
    Q_OBJECT

private slots:
    void badFactsAreRefused_data();
    void badFactsAreRefused();
    void blockReportsWhatHolds();
    void unknownAdapterIsNoTunnel();
    void dnsIsOpenVpnsOwn();
};

namespace {

GuardRules::Session session(const char *address, const char *device)
{
    GuardRules::Session result;
    result.serverAddress = address;
    result.port = 1194;
    result.tunnelDevice = device;
    return result;
}

} // namespace

void tst_NetGuardWin::badFactsAreRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("device");
    QTest::newRow("server by name") << "vpn.example.com"
                                    << "";
    QTest::newRow("no server") << ""
                               << "";
    QTest::newRow("adapter that does not exist") << "10.0.0.1"
                                                 << "velmora no such adapter";
}

void tst_NetGuardWin::badFactsAreRefused()
{
    QFETCH(QString, address);
    QFETCH(QString, device);
    const bool before = NetGuard::state().blocked;
    QVERIFY(!NetGuard::block(session(address.toUtf8().constData(), device.toUtf8().constData())));
    QCOMPARE(NetGuard::state().blocked, before);
}

// Whatever the engine allows, block and state agree: a block reported made
// is seen by state() and lifted; one that failed leaves nothing behind.
void tst_NetGuardWin::blockReportsWhatHolds()
{
    const bool made = NetGuard::block(session("192.0.2.1", ""));
    qInfo() << "block made:" << made;
    QCOMPARE(NetGuard::state().blocked, made);
    if (made) {
        QVERIFY(NetGuard::lift());
        QVERIFY(!NetGuard::state().blocked);
    }
}

void tst_NetGuardWin::unknownAdapterIsNoTunnel()
{
    QVERIFY(!NetGuard::isTunnelDevice(QStringLiteral("velmora no such adapter")));
    QVERIFY(!NetGuard::isTunnelDevice(QString()));
}

void tst_NetGuardWin::dnsIsOpenVpnsOwn()
{
    QCOMPARE(NetGuard::openVpnArguments(true), QStringList {QStringLiteral("--block-outside-dns")});
    QVERIFY(NetGuard::openVpnArguments(false).isEmpty());
    QVERIFY(!NetGuard::setDns(QStringLiteral("OpenVPN Wintun"), {QStringLiteral("10.8.0.1")}));
    QVERIFY(!NetGuard::state().dnsChanged);
}

QTEST_GUILESS_MAIN(tst_NetGuardWin)
#include "tst_NetGuardWin.moc"
