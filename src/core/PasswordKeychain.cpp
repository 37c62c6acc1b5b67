#include "PasswordKeychain.h"
#include "PasswordKeychain_p.h"

#include <QEventLoop>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace PasswordKeychain {

namespace {

// An unlock prompt may wait for the user; past this the keychain counts as
// refusing, and the caller keeps what it has.
const int answerTimeoutMs = 60000;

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
    if (!PasswordKeychainPlatform::available(why))
        return Result::NoKeychain;
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setInsecureFallback(false);
    job->setKey(PasswordKeychainPlatform::entryKey(service));
    job->setTextData(password);
    if (!runToEnd(job))
        return resultOf(nullptr, false, why);
    const Result result = resultOf(job, true, why);
    delete job;
    return result;
}

Result read(const QString &service, QString *password, QString *why)
{
    if (!PasswordKeychainPlatform::available(why))
        return Result::NoKeychain;
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setInsecureFallback(false);
    job->setKey(PasswordKeychainPlatform::entryKey(service));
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
    if (!PasswordKeychainPlatform::available(why))
        return Result::NoKeychain;
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setInsecureFallback(false);
    job->setKey(PasswordKeychainPlatform::entryKey(service));
    if (!runToEnd(job))
        return resultOf(nullptr, false, why);
    const Result result = resultOf(job, true, why);
    delete job;
    return result;
}

} // namespace PasswordKeychain
