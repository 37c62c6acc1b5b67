#include "PasswordKeychain_p.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QStringList>

namespace PasswordKeychainPlatform {

// Whether a keychain service runs (or can be started) on the session bus:
// the Secret Service (GNOME Keyring, KeePassXC, KWallet 5.97 on) or KWallet
// itself. Without one, the jobs would only fail with some other error.
bool available(QString *why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (why)
            *why = QStringLiteral("no session bus: ") + bus.lastError().message();
        return false;
    }
    const QStringList services = {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd5"),
                                  QStringLiteral("org.kde.kwalletd6")};
    QDBusConnectionInterface *busInterface = bus.interface();
    for (const QString &service : services) {
        if (busInterface->isServiceRegistered(service))
            return true;
    }
    const QDBusReply<QStringList> activatable = busInterface->call(QStringLiteral("ListActivatableNames"));
    for (const QString &service : services) {
        if (activatable.isValid() && activatable.value().contains(service))
            return true;
    }
    if (why)
        *why = QStringLiteral("no Secret Service or KWallet on the session bus");
    return false;
}

// The Secret Service files the entry under the service and this key.
QString entryKey(const QString &)
{
    return QStringLiteral("password");
}

} // namespace PasswordKeychainPlatform
