#pragma once

#include <QByteArray>
#include <QString>

// Whether the service's update offer may be shown, where its installer
// lives, and whether a downloaded installer is the vendor's, for this
// product and platform, of the announced version. Pure functions.
namespace UpdateCheck {

// The version of this client.
const char clientVersion[] = "1.0.0";

// True when offered is a dotted number (digits separated by single dots)
// greater than own. Missing parts count as zero ("1.1" equals "1.1.0"). An
// empty or malformed offer is never newer.
bool isNewerVersion(const QString &offered, const QString &own);

// The name of the installer folder and file: the domain without its first
// 13 characters ("https://www2."). Empty unless that rest is a plain host
// name: labels of letters, digits and hyphens joined by single dots.
QString installerSiteName(const QString &domain);

// baseUrl + "/D/D_installer.exe" with D from installerSiteName(); empty when
// the domain names no plain host.
QString installerAddress(const QString &baseUrl, const QString &domain);

// The platform an installer record must name for this build.
#ifdef Q_OS_WIN
const char ownPlatform[] = "windows";
#else
const char ownPlatform[] = "linux";
#endif

// The record the vendor signs beside each installer, served as
// "<installer>.record": UTF-8 lines "key=value" in this order, each ending
// in a line feed,
//   product=velmora
//   platform=windows
//   version=1.2.0
//   size=48213504
//   sha256=<64 lower-case hex digits>
// then "signature=" and the base64 of the Ed25519 signature of every byte
// before that line, and a final line feed.
struct InstallerRecord
{
    QString product;
    QString platform;
    QString version;
    qint64 size = -1;
    QByteArray sha256; // 32 raw bytes
};

// The record's text for these values, without the signature line: what the
// vendor signs.
QByteArray recordText(const InstallerRecord &record);

// Reads a served record and checks its signature against publicKey (32 raw
// bytes). False for anything malformed, unknown keys, a size past 16 KiB or
// a signature that does not hold.
bool readSignedRecord(const QByteArray &served, const QByteArray &publicKey, InstallerRecord *record);

// What the client requires of the installer it is about to start.
struct Expectation
{
    QString product;
    QString platform;
    QString announcedVersion; // the version the service offered
    QString runningVersion;
};

enum class InstallerVerdict {
    Genuine,
    NotSigned, // no record, a malformed one or a signature that does not hold
    OtherProduct,
    OtherPlatform,
    OtherVersion, // not the announced version
    NotNewer, // not newer than the running client
    OtherSize,
    OtherHash,
};

// The whole check of a downloaded installer: the record's signature, then
// product, platform, version, size and SHA-256 of the downloaded bytes.
InstallerVerdict checkInstaller(const QByteArray &servedRecord, const QByteArray &publicKey,
                                const Expectation &expected, qint64 installerSize, const QByteArray &installerSha256);

// The same for a downloaded file, whose size and hash are taken from disk.
InstallerVerdict checkInstallerFile(const QByteArray &servedRecord, const QByteArray &publicKey,
                                    const Expectation &expected, const QString &filePath);

} // namespace UpdateCheck
