/*
 * Tests the update check in three parts: comparing an offered version string with the running
 * version, building the installer download address from the service's domain, and judging a
 * downloaded installer against its signed record. DevService helpers write records and signatures
 * with the development signing key. The client functions of UpdateCheck verify them with
 * BuildConfig's public key, so both sides must agree on the key pair and on the record's exact
 * text. InstallerVerdict is declared as a metatype so it can serve as a data column. recordOfAFile
 * ties recordText, readSignedRecord and checkInstallerFile together on a real file.
 */
#include "BuildConfig.h"
#include "DevService.h"
#include "UpdateCheck.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

using UpdateCheck::InstallerVerdict;
// Needed for QTest::addColumn<InstallerVerdict> and QFETCH to carry the verdict through the data
// table.
Q_DECLARE_METATYPE(UpdateCheck::InstallerVerdict)

namespace {

// The private key DevService signs with by default. A Genuine verdict below depends on its public
// half being the one BuildConfig::installerPublicKey returns.
QString signingKey()
{
    return DevService::defaultOptions().signingKeyFile;
}

// A key outside that pair, so whatever it signs must come out NotSigned.
QString otherKey()
{
    return QStringLiteral(VELMORA_DEV_CERT_DIR "/installer-other.key");
}

// A record signed over exactly text, as the vendor's commands make it.
QByteArray signedText(const QByteArray &text, const QString &key = signingKey())
{
    // Appends one "signature=" line holding the base64 signature over exactly text, ended by a
    // line feed. For example, "a=1\n" becomes "a=1\nsignature=<base64>\n", and any byte changed in
    // text afterwards breaks the signature.
    return text + "signature=" + DevService::signature(text, key).toBase64() + '\n';
}

} // namespace

class tst_UpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void onlyNewerVersionsAreOffered_data();
    void onlyNewerVersionsAreOffered();
    void installerPathNeedsAPlainHostName_data();
    void installerPathNeedsAPlainHostName();
    void installerRecords_data();
    void installerRecords();
    void recordOfAFile();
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
    // A part beyond any integer type must still compare as the larger number, rather than wrapping
    // around or failing the parse.
    QTest::newRow("part too large for any integer") << "1.0.99999999999999999999999" << true;
    QTest::newRow("equal") << "1.0.0" << false;
    QTest::newRow("equal, shorter") << "1.0" << false;
    QTest::newRow("equal, longer") << "1.0.0.0" << false;
    QTest::newRow("equal with leading zeros") << "001.0.00" << false;
    QTest::newRow("older patch") << "0.9.9" << false;
    QTest::newRow("older major, large minor") << "0.99.0" << false;
    // From here on, anything other than ASCII digit runs separated by single dots is rejected as
    // not newer. That covers blanks, letters, signs, prefixes, suffixes, stray dots and other
    // scripts' digits.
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
    // Every row is compared with a running version of "1.0.0".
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

    // If no characters remain after the 13, or there are fewer than 13, the result is an empty
    // QString.
    QTest::newRow("nothing after the prefix") << "https://www2." << QString();
    QTest::newRow("shorter than the prefix") << "https://" << QString();
    QTest::newRow("empty") << "" << QString();
    // The remainder must be dot-separated labels of ASCII letters, digits and inner hyphens.
    // Anything that could change the path or the host instead gives an empty result: dot segments,
    // escapes, slashes, a query, a fragment, a port, user info or whitespace.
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
    // Sixty-four letters in one label are one over the 63 allowed.
    QTest::newRow("label longer than 63") << "https://www2." + QString(64, QLatin1Char('a')) << QString();
}

void tst_UpdateCheck::installerPathNeedsAPlainHostName()
{
    QFETCH(QString, domain);
    QFETCH(QString, address);
    QCOMPARE(UpdateCheck::installerAddress(QStringLiteral("https://download.example.test"), domain), address);
}

// Whether a downloaded installer is the vendor's, of this product and
// platform, and exactly the version offered: its signed record decides.
void tst_UpdateCheck::installerRecords_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("installer");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<InstallerVerdict>("verdict");

    const QByteArray current = "MZ installer of 2.3.4";
    const QByteArray older = "MZ installer of 1.0.0 -- once genuine";
    const QString platform = QLatin1String(UpdateCheck::ownPlatform);
    const QString key = signingKey();
    // Without product or platform arguments, installerRecord writes a record that the expectation
    // built in installerRecords accepts, as the genuine row shows.
    const QByteArray genuine = DevService::installerRecord(current, QStringLiteral("2.3.4"), key);
    QVERIFY(!genuine.isEmpty());

    QTest::newRow("genuine") << genuine << current << "2.3.4" << InstallerVerdict::Genuine;
    // Whoever controls the download host brings back an old installer,
    // with its own genuine record, as the "new" version.
    QTest::newRow("older installer announced as newer")
        << DevService::installerRecord(older, QStringLiteral("1.0.0"), key) << older << "2.3.4"
        << InstallerVerdict::OtherVersion;
    // The record and the announcement agree on 0.9.0, but 0.9.0 is not newer than the running
    // client version, so the verdict is NotNewer.
    QTest::newRow("older installer announced as itself")
        << DevService::installerRecord(older, QStringLiteral("0.9.0"), key) << older << "0.9.0"
        << InstallerVerdict::NotNewer;
    QTest::newRow("another product's installer")
        << DevService::installerRecord(current, QStringLiteral("2.3.4"), key, QStringLiteral("velmora-server"))
        << current << "2.3.4" << InstallerVerdict::OtherProduct;
    // Uses whichever of "windows" and "linux" is not this build's platform, so the record always
    // names a foreign one.
    QTest::newRow("another platform's installer")
        << DevService::installerRecord(current, QStringLiteral("2.3.4"), key, QStringLiteral("velmora"),
                                       platform == QLatin1String("windows") ? "linux" : "windows")
        << current << "2.3.4" << InstallerVerdict::OtherPlatform;
    // The record's version must equal the announced version exactly; 2.3.5 against 2.3.4 is
    // OtherVersion.
    QTest::newRow("record for another version") << DevService::installerRecord(current, QStringLiteral("2.3.5"), key)
                                                << current << "2.3.4" << InstallerVerdict::OtherVersion;
    // Changing one byte keeps the length, so only the hash can differ.
    QByteArray sameSize = current;
    sameSize[3] = 'X';
    QTest::newRow("hash does not match") << genuine << sameSize << "2.3.4" << InstallerVerdict::OtherHash;
    // One byte more changes both size and hash. The verdict is OtherSize, so a size mismatch is
    // reported ahead of a hash mismatch.
    QTest::newRow("size does not match") << genuine << current + "!"
                                         << "2.3.4" << InstallerVerdict::OtherSize;
    // The record is well formed but signed with a key outside the pair, so the build's public key
    // does not accept it.
    QTest::newRow("another key") << DevService::installerRecord(current, QStringLiteral("2.3.4"), otherKey()) << current
                                 << "2.3.4" << InstallerVerdict::NotSigned;

    // Changed after signing, or not a record at all.
    QByteArray changed = genuine;
    // Editing a signed field breaks the signature even though the edited version matches the
    // announcement, so the verdict is NotSigned.
    changed.replace("version=2.3.4", "version=2.3.5");
    QTest::newRow("version changed after signing") << changed << current << "2.3.5" << InstallerVerdict::NotSigned;
    QTest::newRow("no record") << QByteArray() << current << "2.3.4" << InstallerVerdict::NotSigned;
    QTest::newRow("signature line only") << QByteArray("signature=\n") << current << "2.3.4"
                                         << InstallerVerdict::NotSigned;
    QTest::newRow("raw detached signature")
        << DevService::signature(current, key) << current << "2.3.4" << InstallerVerdict::NotSigned;
    // Dropping the final line feed alone makes the record unsigned, so the signed text must end
    // exactly as written.
    QTest::newRow("no final line feed") << genuine.chopped(1) << current << "2.3.4" << InstallerVerdict::NotSigned;
    QByteArray badBase64 = genuine;
    // Ten is the length of "signature=", so '*' lands at the very start of the base64 text.
    badBase64.insert(badBase64.indexOf("signature=") + 10, '*');
    QTest::newRow("signature not base64") << badBase64 << current << "2.3.4" << InstallerVerdict::NotSigned;

    // Signed by the vendor's key but not the record's form.
    const QByteArray hash = QCryptographicHash::hash(current, QCryptographicHash::Sha256).toHex();
    const QByteArray size = QByteArray::number(current.size());
    // Product, platform, version and size, then sha256, each on its own "key=value" line. Only
    // this set, in this order, is the record's form.
    const QByteArray fields = "product=velmora\nplatform=" + platform.toUtf8() + "\nversion=2.3.4\nsize=" + size;
    QTest::newRow("form: fields in order")
        << signedText(fields + "\nsha256=" + hash + '\n') << current << "2.3.4" << InstallerVerdict::Genuine;
    // Each of these rows carries a valid signature from the right key but breaks the form, so a
    // signature alone never makes a record Genuine.
    QTest::newRow("form: extra line") << signedText(fields + "\nsha256=" + hash + "\nnote=x\n") << current << "2.3.4"
                                      << InstallerVerdict::NotSigned;
    QTest::newRow("form: upper-case hash") << signedText(fields + "\nsha256=" + hash.toUpper() + '\n') << current
                                           << "2.3.4" << InstallerVerdict::NotSigned;
    // Sixty-two hex characters instead of 64.
    QTest::newRow("form: short hash") << signedText(fields + "\nsha256=" + hash.left(62) + '\n') << current << "2.3.4"
                                      << InstallerVerdict::NotSigned;
    QTest::newRow("form: size with a sign") << signedText(
        "product=velmora\nplatform=" + platform.toUtf8() + "\nversion=2.3.4\nsize=+" + size + "\nsha256=" + hash + '\n')
                                            << current << "2.3.4" << InstallerVerdict::NotSigned;
    QTest::newRow("form: fields swapped") << signedText(
        "platform=" + platform.toUtf8() + "\nproduct=velmora\nversion=2.3.4\nsize=" + size + "\nsha256=" + hash + '\n')
                                          << current << "2.3.4" << InstallerVerdict::NotSigned;
}

void tst_UpdateCheck::installerRecords()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, installer);
    QFETCH(QString, announced);
    QFETCH(InstallerVerdict, verdict);

    UpdateCheck::Expectation expected;
    expected.product = QStringLiteral("velmora");
    expected.platform = QLatin1String(UpdateCheck::ownPlatform);
    expected.announcedVersion = announced;
    expected.runningVersion = QLatin1String(UpdateCheck::clientVersion);
    // The build's public key must be exactly 32 bytes.
    const QByteArray key = BuildConfig::installerPublicKey();
    QCOMPARE(key.size(), 32);
    // The installer is passed only as its size and its raw SHA-256 digest, not as its bytes.
    QCOMPARE(UpdateCheck::checkInstaller(record, key, expected, installer.size(),
                                         QCryptographicHash::hash(installer, QCryptographicHash::Sha256)),
             verdict);
    // No key in the build: nothing is genuine.
    QCOMPARE(UpdateCheck::checkInstaller(record, QByteArray(), expected, installer.size(),
                                         QCryptographicHash::hash(installer, QCryptographicHash::Sha256)),
             InstallerVerdict::NotSigned);
}

// The file on disk is what is measured, and what the vendor's record text
// says is what the client reads back.
void tst_UpdateCheck::recordOfAFile()
{
    // The installer written here is 300000 bytes, all 'i', in a temporary folder removed at the
    // end of the test.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("velmora_installer.exe"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray body(300000, 'i');
    file.write(body);
    file.close();

    UpdateCheck::InstallerRecord record;
    record.product = QStringLiteral("velmora");
    record.platform = QLatin1String(UpdateCheck::ownPlatform);
    record.version = QStringLiteral("1.2.0");
    record.size = body.size();
    record.sha256 = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    // recordText gives the unsigned record. Its match with the start of DevService's full record
    // shows that client and vendor write the same bytes before the signature line.
    const QByteArray text = UpdateCheck::recordText(record);
    QCOMPARE(text, DevService::installerRecord(body, QStringLiteral("1.2.0"), signingKey()).left(text.size()));
    const QByteArray served = signedText(text);
    UpdateCheck::InstallerRecord read;
    // Reading the signed text back must return the same version and digest that went in.
    QVERIFY(UpdateCheck::readSignedRecord(served, BuildConfig::installerPublicKey(), &read));
    QCOMPARE(read.version, record.version);
    QCOMPARE(read.sha256, record.sha256);

    // Announces 1.2.0, the version in the record, with 1.0.0 running, so the file as written
    // should be Genuine.
    UpdateCheck::Expectation expected {QStringLiteral("velmora"), QLatin1String(UpdateCheck::ownPlatform),
                                       QStringLiteral("1.2.0"), QStringLiteral("1.0.0")};
    const QByteArray key = BuildConfig::installerPublicKey();
    QCOMPARE(UpdateCheck::checkInstallerFile(served, key, expected, path), InstallerVerdict::Genuine);
    // Adding one byte to the file on disk must turn the verdict into OtherSize.
    QVERIFY(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    QCOMPARE(UpdateCheck::checkInstallerFile(served, key, expected, path), InstallerVerdict::OtherSize);
    // A file that does not exist is also reported as OtherSize.
    QCOMPARE(UpdateCheck::checkInstallerFile(served, key, expected, dir.filePath(QStringLiteral("missing"))),
             InstallerVerdict::OtherSize);
}

// No application object is created, since none of these functions needs one.
QTEST_APPLESS_MAIN(tst_UpdateCheck)
#include "tst_UpdateCheck.moc"
