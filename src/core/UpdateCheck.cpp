/*
 * Checks the service's update offer and any installer downloaded for it. Version texts are split
 * into digit strings with leading zeros removed and compared part by part, a longer string being
 * the larger number, so no part is ever converted to an integer. The installer's address is built
 * from a host name that must match a label pattern. A served record is split at its last signature
 * line and the signature verified over every byte before it. Then the five key lines are parsed in
 * a fixed order, and checkInstaller compares the record with the expectation and the downloaded
 * bytes, returning the verdict of the first check that fails.
 */
#include "UpdateCheck.h"
#include "InstallerSignature.h"

#include <QCryptographicHash>
#include <QFile>

#include <QRegularExpression>
#include <QStringList>
#include <QVector>

namespace {

const int domainPrefixLength = 13; // "https://www2."

// The parts of a dotted number, or nothing when the text is not one.
bool splitVersion(const QString &text, QVector<QString> &parts)
{
    // Anchored at both ends: only digits and single dots, with no sign, no blanks and no empty
    // part, so "1..2", ".1" and "1." all fail.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]+(\\.[0-9]+)*\\z"));
    if (!pattern.match(text).hasMatch())
        return false;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        // Compared as digit strings, so no part is too long to read.
        int firstNonZero = 0;
        // Leading zeros go, but the last digit always stays: "007" becomes "7" and "000" becomes
        // "0".
        while (firstNonZero < part.size() - 1 && part.at(firstNonZero) == QLatin1Char('0'))
            ++firstNonZero;
        parts.append(part.mid(firstNonZero));
    }
    return true;
}

// With leading zeros removed, a longer digit string is the larger number, and equal lengths
// compare character by character in numeric order: "10" against "9" gives 1 on length alone.
int compareNumber(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

namespace UpdateCheck {

// The shorter list is padded with "0" and the first unequal part decides. For "1.10" against
// "1.9.5", part 1 compares "10" with "9" and the offer is newer; equal lists, such as "1.1" and
// "1.1.0", give false.
bool isNewerVersion(const QString &offered, const QString &own)
{
    QVector<QString> offeredParts;
    QVector<QString> ownParts;
    if (!splitVersion(offered, offeredParts) || !splitVersion(own, ownParts))
        return false;
    const int count = qMax(offeredParts.size(), ownParts.size());
    for (int i = 0; i < count; ++i) {
        const QString a = i < offeredParts.size() ? offeredParts.at(i) : QStringLiteral("0");
        const QString b = i < ownParts.size() ? ownParts.at(i) : QStringLiteral("0");
        const int order = compareNumber(a, b);
        if (order != 0)
            return order > 0;
    }
    return false;
}

QString installerSiteName(const QString &domain)
{
    // Labels of up to 63 characters, no empty label, so neither dot
    // segments nor escapes nor slashes can reach another path.
    static const QRegularExpression hostName(
        QStringLiteral("\\A[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\z"));
    // Any domain of 13 characters or fewer leaves an empty site, which the pattern rejects because
    // it needs at least one character.
    const QString site = domain.mid(domainPrefixLength);
    // 253 characters is the longest whole host name allowed beside the per-label limit.
    if (site.size() > 253 || !hostName.match(site).hasMatch())
        return QString();
    return site;
}

QString installerAddress(const QString &baseUrl, const QString &domain)
{
    const QString site = installerSiteName(domain);
    if (site.isEmpty())
        return QString();
    return baseUrl + QStringLiteral("/%1/%2_installer.exe").arg(site, site);
}

} // namespace UpdateCheck

namespace UpdateCheck {

namespace {

// The size past which a served record is rejected before it is parsed or verified.
const int maxRecordSize = 16 * 1024;
// The keys in the order their lines must appear; the index of each is its slot in values[], so 3
// is size and 4 is sha256.
const char *const recordKeys[] = {"product", "platform", "version", "size", "sha256"};

bool isLowerHex(const QByteArray &text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

// Produces exactly the bytes that readSignedRecord accepts before the signature line: size in
// plain decimal and the hash as lower-case hex, so that a record built here and signed reads back
// as the same values.
QByteArray recordText(const InstallerRecord &record)
{
    return "product=" + record.product.toUtf8() + "\nplatform=" + record.platform.toUtf8()
        + "\nversion=" + record.version.toUtf8() + "\nsize=" + QByteArray::number(record.size)
        + "\nsha256=" + record.sha256.toHex() + '\n';
}

bool readSignedRecord(const QByteArray &served, const QByteArray &publicKey, InstallerRecord *record)
{
    // The final line feed must be there because the signature text is taken as everything up to
    // it.
    if (served.size() > maxRecordSize || !served.endsWith('\n'))
        return false;
    // The last occurrence is taken; the leading line feed means the signature line has to start a
    // line, so the record's first line can never be it.
    const int signatureLine = served.lastIndexOf("\nsignature=");
    if (signatureLine < 0)
        return false;
    // Keeps the line feed that ends the sha256 line, since the signed bytes include it.
    const QByteArray signedPart = served.left(signatureLine + 1);
    // 11 is the length of "\nsignature="; chopped(1) drops the final line feed, so "signature=\n"
    // gives an empty text that fails the size check.
    const QByteArray encoded = served.mid(signatureLine + 11).chopped(1);
    const QByteArray signature = QByteArray::fromBase64(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding must give back the served text exactly, so only the canonical base64 of the
    // signature is accepted, with its padding and nothing else.
    if (signature.size() != InstallerSignature::signatureSize || signature.toBase64() != encoded)
        return false;
    if (!InstallerSignature::verify(reinterpret_cast<const uchar *>(signedPart.constData()), signedPart.size(),
                                    signature, publicKey))
        return false;

    // Signed; now it must also be exactly the five lines in their order.
    QList<QByteArray> lines = signedPart.split('\n');
    // Splitting a text that ends in a line feed leaves an empty last piece: "a\nb\n" gives "a",
    // "b" and "".
    lines.removeLast(); // after the final line feed
    // Exactly five lines, so any extra, missing or repeated key fails here or in the prefix check
    // below.
    if (lines.size() != int(sizeof recordKeys / sizeof recordKeys[0]))
        return false;
    QByteArray values[5];
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray prefix = QByteArray(recordKeys[i]) + '=';
        if (!lines.at(i).startsWith(prefix))
            return false;
        values[i] = lines.at(i).mid(prefix.size());
    }
    bool sizeOk = false;
    const qint64 size = values[3].toLongLong(&sizeOk);
    // The round trip through number() admits only plain decimal: "+5", "05" or " 5" differ from
    // "5" and fail; zero and negative sizes fail too.
    if (!sizeOk || size <= 0 || QByteArray::number(size) != values[3])
        return false;
    // 64 lower-case hex digits are the 32 bytes of a SHA-256 hash; upper case is refused, matching
    // what recordText writes.
    if (values[4].size() != 64 || !isLowerHex(values[4]))
        return false;
    // The caller's record is written only after every check has passed; on any false return it
    // stays as it was.
    record->product = QString::fromUtf8(values[0]);
    record->platform = QString::fromUtf8(values[1]);
    record->version = QString::fromUtf8(values[2]);
    record->size = size;
    record->sha256 = QByteArray::fromHex(values[4]);
    return true;
}

InstallerVerdict checkInstaller(const QByteArray &servedRecord, const QByteArray &publicKey,
                                const Expectation &expected, qint64 installerSize, const QByteArray &installerSha256)
{
    InstallerRecord record;
    // The checks run in a fixed order, and the verdict names the first one that fails.
    if (!readSignedRecord(servedRecord, publicKey, &record))
        return InstallerVerdict::NotSigned;
    if (record.product != expected.product)
        return InstallerVerdict::OtherProduct;
    if (record.platform != expected.platform)
        return InstallerVerdict::OtherPlatform;
    // Both ways: the record names what was announced, and what was announced
    // is really newer, so an old installer can never come back as an update.
    if (record.version != expected.announcedVersion)
        return InstallerVerdict::OtherVersion;
    if (!isNewerVersion(record.version, expected.runningVersion))
        return InstallerVerdict::NotNewer;
    if (record.size != installerSize)
        return InstallerVerdict::OtherSize;
    // A hash of any length other than 32 bytes never counts as a match, even if the record's hash
    // were also of that length.
    if (installerSha256.size() != 32 || record.sha256 != installerSha256)
        return InstallerVerdict::OtherHash;
    return InstallerVerdict::Genuine;
}

InstallerVerdict checkInstallerFile(const QByteArray &servedRecord, const QByteArray &publicKey,
                                    const Expectation &expected, const QString &filePath)
{
    QFile file(filePath);
    // A file that cannot be opened is reported as OtherSize, without looking at the record.
    if (!file.open(QIODevice::ReadOnly))
        return InstallerVerdict::OtherSize;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes the whole file by reading it through to the end; a read failure gives OtherHash.
    if (!hash.addData(&file))
        return InstallerVerdict::OtherHash;
    return checkInstaller(servedRecord, publicKey, expected, file.size(), hash.result());
}

} // namespace UpdateCheck
