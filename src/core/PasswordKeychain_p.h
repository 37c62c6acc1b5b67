#pragma once

#include <QString>

// What PasswordKeychain.cpp needs to know of the platform; one
// implementation per OS (PasswordKeychain_unix.cpp, PasswordKeychain_win.cpp).
namespace PasswordKeychainPlatform {

// Whether a keychain is there to ask; why says what is missing.
bool available(QString *why);

// The QtKeychain key of the entry for service.
QString entryKey(const QString &service);

} // namespace PasswordKeychainPlatform
