#include "PasswordKeychain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace PasswordKeychain {

namespace {

const char entryKey[] = "password";
// An unlock prompt may wait for the user; past this the keychain counts as
// refusing, and the caller keeps what it has.
const int answerTimeoutMs = 60000;

// Whether a keychain service runs (or can be started) on the session bus:
// the Secret Service (GNOME Keyring, KeePassXC, KWallet 5.97 on) or KWallet
// itself. Without one, the jobs would only fail with some other error.
bool keychainOnBus(QString *why)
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

// Runs job to its end; false when it gave no answer in time.
bool runToEnd(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(answerTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        // It still runs: let it delete itself once it ends.
        job->setAutoDelete(true);
        return false;
    }
    return true;
}

Result resultOf(QKeychain::Job *job, bool answered, QString *why)
{
    if (!answered) {
        if (why)
            *why = QStringLiteral("the keychain gave no answer");
        return Result::Refused;
    }
    if (why)
        *why = job->errorString();
    switch (job->error()) {
    case QKeychain::NoError:
        return Result::Done;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return Result::NoKeychain;
    default:
        return Result::Refused;
    }
}

} // namespace

// Jobs live on the heap: one that gives no answer in time deletes itself
// when it ends, after this call has returned.
Result write(const QString &service, const QString &password, QString *why)
{
    if (!keychainOnBus(why))
        return Result::NoKeychain;
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setInsecureFallback(false);
    job->setKey(QLatin1String(entryKey));
    job->setTextData(password);
    if (!runToEnd(job))
        return resultOf(nullptr, false, why);
    const Result result = resultOf(job, true, why);
    delete job;
    return result;
}

Result read(const QString &service, QString *password, QString *why)
{
    if (!keychainOnBus(why))
        return Result::NoKeychain;
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setInsecureFallback(false);
    job->setKey(QLatin1String(entryKey));
    if (!runToEnd(job))
        return resultOf(nullptr, false, why);
    const Result result = resultOf(job, true, why);
    if (result == Result::Done && password)
        *password = job->textData();
    delete job;
    return result;
}

Result remove(const QString &service, QString *why)
{
    if (!keychainOnBus(why))
        return Result::NoKeychain;
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setInsecureFallback(false);
    job->setKey(QLatin1String(entryKey));
    if (!runToEnd(job))
        return resultOf(nullptr, false, why);
    const Result result = resultOf(job, true, why);
    delete job;
    return result;
}

} // namespace PasswordKeychain
