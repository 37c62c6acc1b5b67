#include "UpdateCheck.h"

#include <QTest>

class tst_UpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void onlyNewerVersionsAreOffered_data();
    void onlyNewerVersionsAreOffered();
    void installerPathNeedsAPlainHostName_data();
    void installerPathNeedsAPlainHostName();
};

void tst_UpdateCheck::onlyNewerVersionsAreOffered_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("newer");

    QTest::newRow("patch newer") << "1.0.1" << true;
    QTest::newRow("minor newer") << "1.1.0" << true;
    QTest::newRow("major newer") << "2.0.0" << true;
    // Numbers, not texts: "1.0.10" is newer than "1.0.9" and than "1.0.0".
    QTest::newRow("two-digit part") << "1.0.10" << true;
    QTest::newRow("longer with a non-zero part") << "1.0.0.1" << true;
    QTest::newRow("leading zeros, newer") << "01.00.002" << true;
    QTest::newRow("part too large for any integer") << "1.0.99999999999999999999999" << true;
    QTest::newRow("equal") << "1.0.0" << false;
    QTest::newRow("equal, shorter") << "1.0" << false;
    QTest::newRow("equal, longer") << "1.0.0.0" << false;
    QTest::newRow("equal with leading zeros") << "001.0.00" << false;
    QTest::newRow("older patch") << "0.9.9" << false;
    QTest::newRow("older major, large minor") << "0.99.0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << " " << false;
    QTest::newRow("letters") << "latest" << false;
    QTest::newRow("prefixed") << "v1.0.1" << false;
    QTest::newRow("suffixed") << "1.0.1-beta" << false;
    QTest::newRow("trailing newline") << "1.0.1\n" << false;
    QTest::newRow("leading space") << " 1.0.1" << false;
    QTest::newRow("empty part") << "1..1" << false;
    QTest::newRow("trailing dot") << "1.0.1." << false;
    QTest::newRow("leading dot") << ".1.0.1" << false;
    QTest::newRow("negative") << "-2.0.0" << false;
    QTest::newRow("other digits") << QString::fromUtf8("\xd9\xa2.0.0") << false; // Arabic-Indic two
}

void tst_UpdateCheck::onlyNewerVersionsAreOffered()
{
    QFETCH(QString, offered);
    QFETCH(bool, newer);
    QCOMPARE(UpdateCheck::isNewerVersion(offered, QStringLiteral("1.0.0")), newer);
}

void tst_UpdateCheck::installerPathNeedsAPlainHostName_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("address");

    const QString base = QStringLiteral("https://download.example.test");
    QTest::newRow("plain") << "https://www2.velmora.test" << base + "/velmora.test/velmora.test_installer.exe";
    QTest::newRow("hyphens and digits") << "https://www2.vel-mora2.example.test"
                                        << base + "/vel-mora2.example.test/vel-mora2.example.test_installer.exe";
    QTest::newRow("single label") << "https://www2.velmora" << base + "/velmora/velmora_installer.exe";
    // Characters are removed by count, whatever they are.
    QTest::newRow("other prefix of 13") << "xxxxxxxxxxxxxvelmora.test"
                                        << base + "/velmora.test/velmora.test_installer.exe";

    QTest::newRow("nothing after the prefix") << "https://www2." << QString();
    QTest::newRow("shorter than the prefix") << "https://" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("dot segment") << "https://www2..." << QString();
    QTest::newRow("single dot") << "https://www2.." << QString();
    QTest::newRow("dot segment inside") << "https://www2.a/../b" << QString();
    QTest::newRow("leading dot") << "https://www2..velmora.test" << QString();
    QTest::newRow("trailing dot") << "https://www2.velmora.test." << QString();
    QTest::newRow("double dot") << "https://www2.velmora..test" << QString();
    QTest::newRow("percent escape") << "https://www2.%2e%2e" << QString();
    QTest::newRow("escaped slash") << "https://www2.velmora.test%2Fother" << QString();
    QTest::newRow("slash") << "https://www2.velmora.test/other" << QString();
    QTest::newRow("backslash") << "https://www2.velmora.test\\other" << QString();
    QTest::newRow("query") << "https://www2.velmora.test?x=1" << QString();
    QTest::newRow("fragment") << "https://www2.velmora.test#x" << QString();
    QTest::newRow("port") << "https://www2.velmora.test:8443" << QString();
    QTest::newRow("user info") << "https://www2.user@velmora.test" << QString();
    QTest::newRow("space") << "https://www2.velmora test" << QString();
    QTest::newRow("newline") << "https://www2.velmora.test\n" << QString();
    QTest::newRow("label with leading hyphen") << "https://www2.-velmora.test" << QString();
    QTest::newRow("label with trailing hyphen") << "https://www2.velmora-.test" << QString();
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("https://www2.v\xc3\xa9lmora.test") << QString();
    QTest::newRow("label longer than 63") << "https://www2." + QString(64, QLatin1Char('a')) << QString();
}

void tst_UpdateCheck::installerPathNeedsAPlainHostName()
{
    QFETCH(QString, domain);
    QFETCH(QString, address);
    QCOMPARE(UpdateCheck::installerAddress(QStringLiteral("https://download.example.test"), domain), address);
}

QTEST_APPLESS_MAIN(tst_UpdateCheck)
#include "tst_UpdateCheck.moc"
