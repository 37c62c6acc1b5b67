#pragma once

#include <QByteArray>
#include <QString>

// The check that a downloaded installer is the vendor's: a detached Ed25519
// signature (64 raw bytes) of the whole file, served beside it as
// "<installer>.sig", verified against the public key the build holds.
namespace InstallerSignature {

const int signatureSize = 64;
const int publicKeySize = 32;

// True only when signature is a valid Ed25519 signature of data by
// publicKey (32 raw bytes). Anything malformed is simply not valid.
bool verify(const uchar *data, qint64 size, const QByteArray &signature, const QByteArray &publicKey);

// The same for the whole content of a file.
bool verifyFile(const QString &filePath, const QByteArray &signature, const QByteArray &publicKey);

} // namespace InstallerSignature
