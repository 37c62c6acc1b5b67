#include "InstallerSignature.h"

#include <QFile>

#include <openssl/evp.h>

namespace InstallerSignature {

bool verify(const uchar *data, qint64 size, const QByteArray &signature, const QByteArray &publicKey)
{
    if (signature.size() != signatureSize || publicKey.size() != publicKeySize || size < 0)
        return false;
    if (!data && size > 0)
        return false;
    static const uchar nothing = 0;
    if (!data)
        data = &nothing;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                                static_cast<size_t>(publicKey.size()));
    if (!key)
        return false;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Ed25519 hashes internally: no digest is named, and the message is
    // verified in one piece.
    const bool valid = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1
        && EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.constData()),
                            static_cast<size_t>(signature.size()), data, static_cast<size_t>(size))
            == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return valid;
}

bool verifyFile(const QString &filePath, const QByteArray &signature, const QByteArray &publicKey)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An empty file is no installer, whatever its signature.
    const qint64 size = file.size();
    if (size <= 0)
        return false;
    // Mapped rather than read, so a large installer is not copied.
    const uchar *data = file.map(0, size);
    if (!data)
        return false;
    const bool valid = verify(data, size, signature, publicKey);
    file.unmap(const_cast<uchar *>(data));
    return valid;
}

} // namespace InstallerSignature
