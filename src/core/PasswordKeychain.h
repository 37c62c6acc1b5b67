#pragma once

#include <QString>

// The remembered password in the system's keychain through QtKeychain: the
// Secret Service on Linux, the Credential Manager on Windows. Each call
// waits for the keychain's answer in a local event loop, on the GUI thread.
namespace PasswordKeychain {

enum class Result {
    Done,
    NotFound, // nothing stored under that name
    Refused, // the keychain exists but would not do it (locked, denied)
    NoKeychain, // no keychain service is running or built in
};

// service names the entry (one per settings folder); the password is its secret.
Result write(const QString &service, const QString &password, QString *why = nullptr);
Result read(const QString &service, QString *password, QString *why = nullptr);
Result remove(const QString &service, QString *why = nullptr);

} // namespace PasswordKeychain
