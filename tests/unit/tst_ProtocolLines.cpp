/*
 * Unit tests for the ProtocolLines helpers. These helpers cut buffered bytes from a management
 * connection into lines, then classify each line and pull its fields out. Each check is a Qt
 * data-driven pair: the _data slot declares columns and adds named rows, and the matching slot
 * fetches one row and compares the helper's result with it. The tests call the helpers only as
 * static functions on plain values, so rows and slots can run in any order.
 */
#include "ProtocolLines.h"

#include <QtTest>

// QtTest pairs each slot with the slot of the same name plus _data. Renaming one without the other
// leaves the test with no rows.
class tst_ProtocolLines : public QObject
{
    Q_OBJECT

private slots:
    void completeLines_data();
    void completeLines();
    void byteCount_data();
    void byteCount();
    void tunnelUp_data();
    void tunnelUp();
    void errorLine_data();
    void errorLine();
    void lastErrorLine_data();
    void lastErrorLine();
    void managementLine_data();
    void managementLine();
};

// Only LF ends a line, and a CR just before it is dropped. A lone trailing CR stays in the buffer
// with its text until its LF arrives. Empty lines still come back as empty entries, so "\n\r\n"
// gives two of them.
void tst_ProtocolLines::completeLines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("empty") << QByteArray() << QList<QByteArray>() << QByteArray();
    QTest::newRow("one line") << QByteArray("a\n") << QList<QByteArray> {"a"} << QByteArray();
    QTest::newRow("three in one read") << QByteArray(">B:1,2\n>B:3,4\n>B:5,6\n")
                                       << QList<QByteArray> {">B:1,2", ">B:3,4", ">B:5,6"} << QByteArray();
    QTest::newRow("cr lf") << QByteArray("a\r\nb\r\n") << QList<QByteArray> {"a", "b"} << QByteArray();
    QTest::newRow("incomplete kept") << QByteArray("a\n>BYTECOUNT:10") << QList<QByteArray> {"a"}
                                     << QByteArray(">BYTECOUNT:10");
    QTest::newRow("only incomplete") << QByteArray("AUTH_FA") << QList<QByteArray>() << QByteArray("AUTH_FA");
    QTest::newRow("cr waiting for its lf") << QByteArray("a\r") << QList<QByteArray>() << QByteArray("a\r");
    QTest::newRow("blank lines") << QByteArray("\n\r\n") << QList<QByteArray> {"", ""} << QByteArray();
}

void tst_ProtocolLines::completeLines()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, rest);

    // The helper removes what it returns from the buffer it is given, so a copy is passed in. The
    // second compare checks the leftover bytes that the next read must be appended to.
    QByteArray buffer = input;
    QCOMPARE(ProtocolLines::takeCompleteLines(buffer), lines);
    QCOMPARE(buffer, rest);
}

// The rows 2^31, 2^32 and 2^40 check that counts are kept as full unsigned 64-bit values. A field
// that does not parse still leaves the line a report, and that field becomes 0. This covers
// overflow past 18446744073709551615, letters, a sign, a 0x prefix and an empty field.
void tst_ProtocolLines::byteCount_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isReport");
    QTest::addColumn<quint64>("bytesIn");
    QTest::addColumn<quint64>("bytesOut");

    QTest::newRow("plain") << ">BYTECOUNT:1024,2048" << true << quint64(1024) << quint64(2048);
    QTest::newRow("zeros") << ">BYTECOUNT:0,0" << true << quint64(0) << quint64(0);
    QTest::newRow("2^31 - 1") << ">BYTECOUNT:2147483647,5" << true << quint64(2147483647) << quint64(5);
    QTest::newRow("2^31") << ">BYTECOUNT:2147483648,5" << true << quint64(2147483648ULL) << quint64(5);
    QTest::newRow("2^32") << ">BYTECOUNT:7,4294967296" << true << quint64(7) << quint64(4294967296ULL);
    QTest::newRow("2^40") << ">BYTECOUNT:1099511627776,1099511627776" << true << quint64(1099511627776ULL)
                          << quint64(1099511627776ULL);
    QTest::newRow("largest") << ">BYTECOUNT:18446744073709551615,1" << true << quint64(18446744073709551615ULL)
                             << quint64(1);
    QTest::newRow("beyond 64 bits") << ">BYTECOUNT:18446744073709551616,1" << true << quint64(0) << quint64(1);
    QTest::newRow("not a number") << ">BYTECOUNT:abc,12" << true << quint64(0) << quint64(12);
    QTest::newRow("negative") << ">BYTECOUNT:-5,12" << true << quint64(0) << quint64(12);
    QTest::newRow("hexadecimal") << ">BYTECOUNT:0x10,12" << true << quint64(0) << quint64(12);
    QTest::newRow("empty fields") << ">BYTECOUNT:," << true << quint64(0) << quint64(0);
    // The prefix is not compared, only the shape after it.
    QTest::newRow("any prefix") << "abcdefghijk1,2" << true << quint64(1) << quint64(2);
    QTest::newRow("command reply") << "SUCCESS: bytecount interval changed" << false << quint64(0) << quint64(0);
    QTest::newRow("greeting") << ">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info" << false
                              << quint64(0) << quint64(0);
    QTest::newRow("three fields") << ">BYTECOUNT:1,2,3" << false << quint64(0) << quint64(0);
    QTest::newRow("state line") << ">STATE:1796992142,WAIT,,,,,," << false << quint64(0) << quint64(0);
    QTest::newRow("empty") << "" << false << quint64(0) << quint64(0);
}

void tst_ProtocolLines::byteCount()
{
    QFETCH(QString, line);
    QFETCH(bool, isReport);
    QFETCH(quint64, bytesIn);
    QFETCH(quint64, bytesOut);

    // Both outputs start at 99, so a row expecting 0 proves the helper wrote 0 and did not leave
    // them untouched. Outputs are checked only for reports, so rows that are not reports expect
    // nothing of them.
    quint64 in = 99;
    quint64 out = 99;
    QCOMPARE(ProtocolLines::readByteCount(line, &in, &out), isReport);
    if (isReport) {
        QCOMPARE(in, bytesIn);
        QCOMPARE(out, bytesOut);
    }
}

// Rows expect "up" only when the second field is exactly CONNECTED and the third exactly SUCCESS,
// in that case. The first field must also be numeric, as the "no time" row shows. Both a ">STATE:"
// notification and a bare reply are accepted, and three fields are enough. Other notifications
// such as ">LOG:" are rejected even with the same fields.
void tst_ProtocolLines::tunnelUp_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("up");

    QTest::newRow("notification") << ">STATE:1796992142,CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,," << true;
    QTest::newRow("state reply") << "1796992142,CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,," << true;
    QTest::newRow("short reply") << "1796992142,CONNECTED,SUCCESS" << true;
    QTest::newRow("waiting") << ">STATE:1796992142,WAIT,,,,,," << false;
    QTest::newRow("auth") << ">STATE:1796992142,AUTH,,,,,," << false;
    QTest::newRow("connected with error") << ">STATE:1796992142,CONNECTED,ERROR,10.8.0.2,,,,," << false;
    QTest::newRow("reconnecting") << ">STATE:1796992142,RECONNECTING,auth-failure,,,,," << false;
    QTest::newRow("no time") << "x,CONNECTED,SUCCESS,10.8.0.2" << false;
    QTest::newRow("other notification") << ">LOG:1796992142,CONNECTED,SUCCESS" << false;
    QTest::newRow("byte count") << ">BYTECOUNT:1,2" << false;
    QTest::newRow("end") << "END" << false;
    QTest::newRow("lower case") << ">STATE:1796992142,connected,success" << false;
}

void tst_ProtocolLines::tunnelUp()
{
    QFETCH(QString, line);
    QFETCH(bool, up);
    QCOMPARE(ProtocolLines::reportsTunnelUp(line), up);
}

// Rows expect a line to count as an error if it contains AUTH_FAILED, the upper-case "ERROR:" with
// its colon, or lower-case "error". A capitalised "Error", or "ERROR" without a colon, does not
// count.
void tst_ProtocolLines::errorLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isError");

    QTest::newRow("auth failed") << "AUTH: Received control message: AUTH_FAILED" << true;
    QTest::newRow("upper case with colon") << "Options ERROR: unrecognized option" << true;
    QTest::newRow("lower case") << "Exiting due to fatal error" << true;
    QTest::newRow("lower case with colon") << "error: something" << true;
    QTest::newRow("capital without colon") << "Error opening configuration file" << false;
    QTest::newRow("plain") << "Initialization Sequence Completed" << false;
    QTest::newRow("upper case without colon") << "ERROR opening" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_ProtocolLines::errorLine()
{
    QFETCH(QString, line);
    QFETCH(bool, isError);
    QCOMPARE(ProtocolLines::isErrorLine(line), isError);
}

// The whole log is scanned, and the last error line comes back without its LF or CRLF. An empty
// QString is returned when there is none. A final line with no line ending is still considered,
// and the timestamp text stays in the result.
void tst_ProtocolLines::lastErrorLine_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("line");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("none") << QByteArray("2025-01-01 10:00:00 TCP/UDP: Preserving recently used remote address\n")
                          << QString();
    QTest::newRow("refused password") << QByteArray("2025-01-01 10:00:00 PUSH: Received control message\n"
                                                    "2025-01-01 10:00:00 AUTH: Received control message: "
                                                    "AUTH_FAILED\n"
                                                    "2025-01-01 10:00:00 SIGTERM[soft,auth-failure] received\n")
                                      << "2025-01-01 10:00:00 AUTH: Received control message: AUTH_FAILED";
    QTest::newRow("last of two") << QByteArray("first error\r\nsecond ERROR: here\r\nfine\r\n") << "second ERROR: here";
    QTest::newRow("last line without ending") << QByteArray("fine\nexit with error") << "exit with error";
    // OpenVPN's closing line is not the reason; the line before it is.
    QTest::newRow("fatal cause") << QByteArray("2025-01-01 10:00:00 Cannot open TUN/TAP dev /dev/net/tun: No such "
                                               "file or directory (errno=2)\n"
                                               "2025-01-01 10:00:00 Exiting due to fatal error\n")
                                 << "2025-01-01 10:00:00 Cannot open TUN/TAP dev /dev/net/tun: No such file or "
                                    "directory (errno=2)";
    // Blank and CR-only lines between the cause and the exit line are skipped when looking back.
    QTest::newRow("fatal cause after blank lines")
        << QByteArray("Options error: --dev is missing\n\n\r\nExiting due to fatal error\r\n")
        << "Options error: --dev is missing";
    // With nothing before it, the exit line is the answer.
    QTest::newRow("fatal alone") << QByteArray("Exiting due to fatal error\n") << "Exiting due to fatal error";
}

void tst_ProtocolLines::lastErrorLine()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, line);
    QCOMPARE(ProtocolLines::lastErrorLine(log), line);
}

void tst_ProtocolLines::managementLine_data()
{
    using Line = ProtocolLines::ManagementLine;
    // The kind is stored as int, so the column uses a built-in type rather than the enum.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("byte count") << ">BYTECOUNT:1024,2048" << int(Line::ByteCount) << QStringList {"1024", "2048"};
    // For ByteCount the fields are the parsed numbers written back as text, so an unparsable "x"
    // reads back as "0".
    QTest::newRow("byte count, not a number") << ">BYTECOUNT:x,5" << int(Line::ByteCount) << QStringList {"0", "5"};
    // State fields come from splitting on every comma, and empty fields are kept in their place.
    // The bare reply row below shows that no ">STATE:" prefix is needed.
    QTest::newRow("state notification") << ">STATE:1796992142,CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,"
                                        << int(Line::State)
                                        << QStringList {"1796992142", "CONNECTED", "SUCCESS", "10.8.0.2",
                                                        "10.200.0.1", "1194",      "",        ""};
    QTest::newRow("reconnecting") << ">STATE:1796992142,RECONNECTING,ping-restart,,,,," << int(Line::State)
                                  << QStringList {"1796992142", "RECONNECTING", "ping-restart", "", "", "", "", ""};
    QTest::newRow("state reply") << "1796992142,WAIT,,,,,," << int(Line::State)
                                 << QStringList {"1796992142", "WAIT", "", "", "", "", "", ""};
    // Hold keeps all text after the prefix as one field, inner colon included.
    QTest::newRow("hold") << ">HOLD:Waiting for hold release:0" << int(Line::Hold)
                          << QStringList {"Waiting for hold release:0"};
    // The single field is the name between the single quotes, whatever words surround it.
    QTest::newRow("password needed") << ">PASSWORD:Need 'Auth' username/password" << int(Line::PasswordNeeded)
                                     << QStringList {"Auth"};
    QTest::newRow("private key needed") << ">PASSWORD:Need 'Private Key' password" << int(Line::PasswordNeeded)
                                        << QStringList {"Private Key"};
    QTest::newRow("refused") << ">PASSWORD:Verification Failed: 'Auth'" << int(Line::PasswordRefused)
                             << QStringList {"Auth"};
    // A bracketed, quoted reason after the name becomes a second field, with its comma kept.
    QTest::newRow("refused with reason") << ">PASSWORD:Verification Failed: 'Auth' ['account expired, sorry']"
                                         << int(Line::PasswordRefused)
                                         << QStringList {"Auth", "account expired, sorry"};
    // A token is a secret and nothing to act on; it must not look like counts.
    QTest::newRow("auth token") << ">PASSWORD:Auth-Token:abc,def" << int(Line::Other) << QStringList();
    QTest::newRow("fatal") << ">FATAL:Cannot open TUN/TAP dev /dev/net/tun: No such file, or directory"
                           << int(Line::Fatal)
                           << QStringList {"Cannot open TUN/TAP dev /dev/net/tun: No such file, or directory"};
    // Fatal text is never split on commas, so a two-part message is not mistaken for counts.
    QTest::newRow("fatal with commas is not a count") << ">FATAL:a,b" << int(Line::Fatal) << QStringList {"a,b"};
    QTest::newRow("greeting") << ">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info"
                              << int(Line::Other) << QStringList();
    // Lines classified as Other carry no fields.
    QTest::newRow("command reply") << "SUCCESS: hold release succeeded" << int(Line::Other) << QStringList();
    QTest::newRow("end") << "END" << int(Line::Other) << QStringList();
}

void tst_ProtocolLines::managementLine()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(QStringList, fields);

    // Kind and fields are compared together, so a line placed in the right kind but with wrong
    // fields still fails.
    const ProtocolLines::ManagementLine read = ProtocolLines::readManagementLine(line);
    QCOMPARE(int(read.kind), kind);
    QCOMPARE(read.fields, fields);
}

// The test runs without creating an application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(tst_ProtocolLines)
#include "tst_ProtocolLines.moc"
