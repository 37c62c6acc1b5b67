#include "PasswordKeychain.h"

#include <QByteArray>

#include <windows.h>

#include <wincred.h>

// The Windows Credential Manager, called directly: a generic credential per
// settings folder, kept on this computer only (it does not roam with the
// profile). The secret is the password in UTF-8.
namespace PasswordKeychain {

namespace {

std::wstring targetName(const QString &service)
{
    return (QStringLiteral("velmora:") + service).toStdWString();
}

QString systemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    return QStringLiteral("error %1 %2").arg(code).arg(message).trimmed();
}

Result failure(DWORD code, QString *why)
{
    if (why)
        *why = systemMessage(code);
    switch (code) {
    case ERROR_NOT_FOUND:
        return Result::NotFound;
    // A service or system account without a user's logon session has no
    // credential store of its own.
    case ERROR_NO_SUCH_LOGON_SESSION:
        return Result::NoKeychain;
    default:
        return Result::Refused;
    }
}

Result done(QString *why)
{
    if (why)
        why->clear();
    return Result::Done;
}

} // namespace

Result write(const QString &service, const QString &password, QString *why)
{
    QByteArray secret = password.toUtf8();
    std::wstring target = targetName(service);
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = &target[0];
    credential.CredentialBlobSize = DWORD(secret.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool written = CredWriteW(&credential, 0);
    const DWORD code = GetLastError();
    // The copy in this process is not needed any more.
    SecureZeroMemory(secret.data(), size_t(secret.size()));
    return written ? done(why) : failure(code, why);
}

Result read(const QString &service, QString *password, QString *why)
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(targetName(service).c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return failure(GetLastError(), why);
    if (password)
        *password = QString::fromUtf8(reinterpret_cast<const char *>(credential->CredentialBlob),
                                      int(credential->CredentialBlobSize));
    CredFree(credential);
    return done(why);
}

Result remove(const QString &service, QString *why)
{
    if (!CredDeleteW(targetName(service).c_str(), CRED_TYPE_GENERIC, 0))
        return failure(GetLastError(), why);
    return done(why);
}

} // namespace PasswordKeychain
