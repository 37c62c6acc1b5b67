#include "PasswordKeychain_p.h"

namespace PasswordKeychainPlatform {

// Every user session has its Credential Manager.
bool available(QString *)
{
    return true;
}

// QtKeychain names the credential by the key alone, so the key carries the
// service: one entry per settings folder.
QString entryKey(const QString &service)
{
    return service + QStringLiteral("/password");
}

} // namespace PasswordKeychainPlatform
