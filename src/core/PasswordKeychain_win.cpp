#include "PasswordKeychain.h"

// QtKeychain is not part of the Windows toolchain yet: the password stays
// where it was kept before, and the settings code says so once.
namespace PasswordKeychain {

Result write(const QString &, const QString &, QString *why)
{
    if (why)
        *why = QStringLiteral("this build has no keychain support");
    return Result::NoKeychain;
}

Result read(const QString &, QString *, QString *why)
{
    return write(QString(), QString(), why);
}

Result remove(const QString &, QString *why)
{
    return write(QString(), QString(), why);
}

} // namespace PasswordKeychain
