/*
 * Checks how SessionEnd turns the reason a VPN session ended into a kind, a message for the user
 * and whether to offer reconnecting. reasonsBecomeWords_data builds a table with one row per
 * reason: the raw reason, the expected Kind, the expected text and the reconnect flag.
 * reasonsBecomeWords runs once per row and checks that kindOf and wordsFor agree. Many raw reasons
 * map onto a few shared texts. Rows built from DriverReason at table time must come back unchanged
 * as Kind::Explained.
 */
#include "DriverReason.h"
#include "SessionEnd.h"

#include <QTest>

// Registers the Kind enum with Qt's meta-type system, so that addColumn<Kind> and QFETCH of a Kind
// compile and compare.
Q_DECLARE_METATYPE(SessionEnd::Kind)

// Every way a session ends reaches the user as words to act on; raw
// OpenVPN lines never do.
class tst_SessionEnd : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs this slot with reasonsBecomeWords by name and runs the test once for each row it
    // adds.
    void reasonsBecomeWords_data();
    void reasonsBecomeWords();
};

void tst_SessionEnd::reasonsBecomeWords_data()
{
    using SessionEnd::Kind;
    // The column names must match the QFETCH names in reasonsBecomeWords, and each row's << values
    // must follow this column order.
    QTest::addColumn<QString>("reason");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reconnect");

    // Each expected text is declared once, so that every row that maps to the same kind compares
    // against the identical string.
    const QString account = QStringLiteral("The VPN server did not accept your account. Sign in again, or contact "
                                           "support if it keeps happening.");
    const QString settings
        = QStringLiteral("The settings of this server could not be loaded. Try again or choose another server.");
    const QString unreachable = QStringLiteral(
        "The VPN server could not be reached. Check your internet connection, or choose another server.");
    const QString lost = QStringLiteral("The connection to the VPN server was lost.");
    const QString adapter = QStringLiteral("The network adapter of the VPN could not be opened. Try again, or "
                                           "reinstall the application if it keeps happening.");
    const QString port
        = QStringLiteral("Another program is using the port the VPN connection needs. Close it and try again.");
    const QString ended = QStringLiteral("The VPN connection ended unexpectedly. Try to connect again.");

    // The AUTH_FAILED marker is found both after a timestamp and an "AUTH:" prefix and at the
    // start of a line with detail after it. Detail such as "account expired" never reaches the
    // text.
    QTest::newRow("refused password, console line") << "2025-01-01 10:00:00 AUTH: Received control message: AUTH_FAILED"
                                                    << Kind::AccountRefused << account << false;
    QTest::newRow("refused password, management line")
        << "AUTH_FAILED: account expired" << Kind::AccountRefused << account << false;
    // A failed download, a refused directive, a non-client configuration, an unreadable line, a
    // passphrase request and an options error all collapse into ConfigurationFailed, with the
    // settings text and no reconnect.
    QTest::newRow("download failed") << "The VPN configuration could not be downloaded." << Kind::ConfigurationFailed
                                     << settings << false;
    QTest::newRow("directive refused") << "The server configuration contains a directive that is not allowed: up"
                                       << Kind::ConfigurationFailed << settings << false;
    // Although this reason starts like the ConfigurationFailed ones, a removed option gets its own
    // kind and its own text.
    QTest::newRow("removed option") << "The server configuration uses keysize, an option this version of OpenVPN no "
                                       "longer knows."
                                    << Kind::ConfigurationOutdated
                                    << "The settings of this server use an option that this version of OpenVPN no "
                                       "longer knows. Choose another server, or contact support if it keeps happening."
                                    << false;
    QTest::newRow("not a client") << "The server configuration is not a client configuration."
                                  << Kind::ConfigurationFailed << settings << false;
    // For BlockFailed the reason is already readable, so the expected text is the reason word for
    // word.
    QTest::newRow("kill switch could not block")
        << "The internet could not be blocked outside the VPN, so no connection was made." << Kind::BlockFailed
        << "The internet could not be blocked outside the VPN, so no connection was made." << false;
    QTest::newRow("unreadable line") << "The server configuration could not be read (line 8)."
                                     << Kind::ConfigurationFailed << settings << false;
    QTest::newRow("private key passphrase") << "OpenVPN asked for a secret (Private Key) that the client does not give."
                                            << Kind::ConfigurationFailed << settings << false;
    QTest::newRow("OpenVPN options error")
        << "Options error: Unrecognized option or missing or extra parameter(s) in config:12: foo"
        << Kind::ConfigurationFailed << settings << false;
    // Only the unreachable, lost and ended-unexpectedly rows expect a reconnect offer; every other
    // row expects false.
    QTest::newRow("start-up limit") << "The VPN server could not be reached." << Kind::ServerUnreachable << unreachable
                                    << true;
    // A failed name resolution and a TLS handshake timeout both count as unreachable. The host,
    // port and seconds in the raw line do not appear in the text.
    QTest::newRow("name not resolved")
        << "RESOLVE: Cannot resolve host address: vpn.example:1194 (Name or service not known)"
        << Kind::ServerUnreachable << unreachable << true;
    QTest::newRow("TLS never completed")
        << "TLS Error: TLS key negotiation failed to occur within 60 seconds (check your network connectivity)"
        << Kind::ServerUnreachable << unreachable << true;
    // The lost text serves as both reason and expected text, so it passes through unchanged.
    QTest::newRow("tunnel lost") << lost << Kind::ConnectionLost << lost << true;
    // A Linux tun open failure with its errno and a missing Windows TAP adapter both become
    // AdapterFailed.
    QTest::newRow("no tun device") << "ERROR: Cannot open TUN/TAP dev /dev/net/tun: No such device (errno=19)"
                                   << Kind::AdapterFailed << adapter << false;
    QTest::newRow("no TAP adapter") << "There are no TAP-Windows adapters on this system." << Kind::AdapterFailed
                                    << adapter << false;
    // The port number in the reason is not carried into the text; a busy port and a taken socket
    // read the same to the user.
    QTest::newRow("management port taken")
        << "The management port 60505 is in use by another program." << Kind::ManagementPortBusy << port << false;
    QTest::newRow("management socket taken")
        << "Another program connected to the management socket." << Kind::ManagementPortBusy << port << false;
    // Like BlockFailed, UnusableCredentials keeps its reason as the text.
    QTest::newRow("unusable credentials")
        << "The user name or password contains a character that cannot be used." << Kind::UnusableCredentials
        << "The user name or password contains a character that cannot be used." << false;
    // A ProgramFailed reason reaches the user word for word, whatever it says.
    QTest::newRow("process error keeps its own text")
        << "Something goes wrong..." << Kind::ProgramFailed << "Something goes wrong..." << false;
    QTest::newRow("ended without a reason")
        << "The VPN connection ended unexpectedly." << Kind::EndedUnexpectedly << ended << true;
    // OpenVPN lines that no rule recognises fall back to EndedUnexpectedly with a reconnect offer.
    // Even a bare "error" word does not pick a more specific kind.
    QTest::newRow("unknown OpenVPN error stays out of sight")
        << "Exiting due to fatal error" << Kind::EndedUnexpectedly << ended << true;
    QTest::newRow("an error word alone") << "some error" << Kind::EndedUnexpectedly << ended << true;

    // The adapter's driver and the OpenVPN program already say what to do.
    const QString noAdapter = DriverReason::fromOpenVpnLine(
        QStringLiteral("There are no TAP-Windows, Wintun or ovpn-dco adapters on this system. You should be able to "
                       "create an adapter by using tapctl.exe utility."));
    // Guards the row below: if fromOpenVpnLine returned empty, that row would test an empty reason
    // instead.
    QVERIFY(!noAdapter.isEmpty());
    // An Explained reason is its own text, with no reconnect offer.
    QTest::newRow("no adapter driver") << noAdapter << Kind::Explained << noAdapter << false;
    // The path is given with forward slashes. Only the file name is checked below, so the
    // separators used in the message are not pinned down.
    const QString missing
        = DriverReason::programUnusable(QStringLiteral("C:/Program Files/velmora/openvpn/openvpn.exe"));
    QTest::newRow("program missing, named") << missing << Kind::Explained << missing << false;
    QVERIFY(missing.contains(QStringLiteral("openvpn.exe")));
    // For the damaged program only the pass-through as Explained is checked, not what the message
    // contains.
    const QString damaged = DriverReason::programDamaged(QStringLiteral("/opt/velmora/openvpn/openvpn"));
    QTest::newRow("program damaged, named") << damaged << Kind::Explained << damaged << false;
}

void tst_SessionEnd::reasonsBecomeWords()
{
    // QFETCH needs the same name and type as the column added in the data function.
    QFETCH(QString, reason);
    QFETCH(SessionEnd::Kind, kind);
    QFETCH(QString, text);
    QFETCH(bool, reconnect);

    // kindOf is checked separately from wordsFor, so the two entry points cannot drift apart.
    QCOMPARE(SessionEnd::kindOf(reason), kind);
    const SessionEnd::Words words = SessionEnd::wordsFor(reason);
    QCOMPARE(words.kind, kind);
    QCOMPARE(words.text, text);
    QCOMPARE(words.offerReconnect, reconnect);
}

// QTEST_GUILESS_MAIN supplies main() with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_SessionEnd)
#include "tst_SessionEnd.moc"
