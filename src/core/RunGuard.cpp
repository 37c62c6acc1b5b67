/*
 * Turns a key plus a suffix into the forty-hex-digit SHA-1 name used for the guard's lock, segment
 * and socket.
 */
#include "RunGuard.h"

#include <QCryptographicHash>

QString RunGuard::hashedKey(const QString &key, const QString &suffix)
{
    QByteArray data;
    data.append(key.toUtf8());
    data.append(suffix.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}
