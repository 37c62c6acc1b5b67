#include "NetworkManager.h"

#include "BuildConfig.h"
#include "ServiceRequest.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcService, "velmora.service")

namespace {

// The contents of a JSON string: quotation mark, backslash and control
// characters escaped, everything else as it is.
QString jsonStringContents(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

int httpStatus(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// "key=value&..." with every value percent-encoded as a query component, so
// '+', '&', '=' and '%' in a value reach the service as typed.
QString encodedQuery(const QList<QPair<QString, QString>> &items)
{
    QStringList parts;
    for (const auto &item : items)
        parts << item.first + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    return parts.join(QLatin1Char('&'));
}

} // namespace

// Long enough for a slow mobile link to set up TLS and bring a full reply
// (a megabyte at 1 Mbit/s takes under ten seconds), short enough that a
// user looking at the splash or "Singing in..." is not left waiting for
// minutes when the service has stopped answering.
const int NetworkManager::defaultTimeLimitMs = 30000;
// Doubling pauses, about a minute in all: long enough for a network that
// comes up a little after log-on, short enough that a client with no
// network at all still says so within the minute.
const QVector<int> NetworkManager::defaultStartupRetryPausesMs {2000, 4000, 8000, 16000, 30000};
// A server list of a few hundred entries is tens of kilobytes; flags are
// small pictures of a few kilobytes.
const qint64 NetworkManager::replySizeLimit = 1024 * 1024;
const qint64 NetworkManager::flagSizeLimit = 256 * 1024;

NetworkManager::NetworkManager(QObject *parent)
    : NetworkManager(BuildConfig::apiBaseUrl(), parent)
{
}

NetworkManager::NetworkManager(const QString &baseUrl, QObject *parent)
    : QObject(parent)
    , timeLimitMs(defaultTimeLimitMs)
    , startupRetryPausesMs(defaultStartupRetryPausesMs)
    , accessManager(new QNetworkAccessManager)
    , apiBaseUrl(baseUrl)
{
}

void NetworkManager::setTimeLimit(int milliseconds)
{
    timeLimitMs = milliseconds;
}

void NetworkManager::setStartupRetryPauses(const QVector<int> &milliseconds)
{
    startupRetryPausesMs = milliseconds;
}

NetworkManager::~NetworkManager()
{
    delete accessManager;
}

void NetworkManager::setCredentials(const QString &userName, const QString &password)
{
    accountEmail = userName;
    accountPassword = password;
}

QString NetworkManager::errorMessage() const
{
    return currentErrorMessage;
}

StartupData NetworkManager::startupData() const
{
    return currentStartupData;
}

LoginData NetworkManager::loginData() const
{
    return currentLoginData;
}

AccessFlags NetworkManager::accessFlags() const
{
    return currentAccessFlags;
}

ServerList NetworkManager::serverList() const
{
    return currentServerList;
}

FlagImages NetworkManager::flagImages() const
{
    return currentFlagImages;
}

QUrl NetworkManager::serviceUrl(const QString &path) const
{
    return QUrl(apiBaseUrl + path, QUrl::TolerantMode);
}

QNetworkReply *NetworkManager::post(const QUrl &url, const QByteArray &body)
{
    return accessManager->post(ServiceRequest::make(url), body);
}

void NetworkManager::limit(QNetworkReply *reply, qint64 sizeLimit)
{
    // Both give up through abort(), so the reply finishes with an error and
    // takes the same road as any other failed request.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        if (reply->isFinished())
            return;
        qCWarning(lcService) << "Request timed out:" << reply->url().path();
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(timeLimitMs);

    // The total is the announced length; an endless body is caught by what has arrived.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, sizeLimit](qint64 received, qint64 total) {
        if (reply->isFinished() || (received <= sizeLimit && total <= sizeLimit))
            return;
        qCWarning(lcService) << "Reply too large, aborted:" << reply->url().path() << "limit" << sizeLimit;
        reply->abort();
    });
}

void NetworkManager::makeLoginRequest()
{
    const QString body = QStringLiteral("{\"email\": \"%1\", \"password\": \"%2\"}")
                             .arg(jsonStringContents(accountEmail), jsonStringContents(accountPassword));
    QNetworkReply *reply = post(serviceUrl(QStringLiteral("/v1/login")), body.toUtf8());
    limit(reply, replySizeLimit);
    connect(reply, &QNetworkReply::finished, reply, [this, reply] { onLoginReply(reply); });
}

void NetworkManager::makeServerListRequest()
{
    flagRepliesFinished = 0;
    const int generation = ++serverListGeneration;
    QUrl url = serviceUrl(QStringLiteral("/v1/servers"));
    url.setQuery(encodedQuery({{QStringLiteral("email"), accountEmail}}), QUrl::StrictMode);
    QNetworkReply *reply = post(url, QByteArray());
    limit(reply, replySizeLimit);
    connect(reply, &QNetworkReply::finished, reply,
            [this, reply, generation] { onServerListReply(reply, generation); });
}

void NetworkManager::makeStartupRequest()
{
    startupRetries = 0;
    startupSince.start();
    sendStartupRequest();
}

void NetworkManager::sendStartupRequest()
{
    QNetworkReply *reply = accessManager->get(ServiceRequest::make(serviceUrl(QStringLiteral("/v1/startup"))));
    limit(reply, replySizeLimit);
    connect(reply, &QNetworkReply::finished, reply, [this, reply] { onStartupReply(reply); });
}

void NetworkManager::makeReportRequest(QString errorServerHostname, QString errorServerMessage)
{
    QUrl url = serviceUrl(QStringLiteral("/v1/report"));
    url.setQuery(encodedQuery({{QStringLiteral("email"), accountEmail},
                               {QStringLiteral("server"), errorServerHostname},
                               {QStringLiteral("message"), errorServerMessage}}),
                 QUrl::StrictMode);
    // Sent and forgotten; the reply only has to be freed.
    QNetworkReply *reply = post(url, QByteArray());
    limit(reply, replySizeLimit);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void NetworkManager::onStartupReply(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcService) << "Startup request failed:" << reply->error() << httpStatus(reply);
        // No HTTP reply at all: most likely the network is not up yet. A
        // refused certificate is an answer, and so is any status.
        const bool noReply = httpStatus(reply) == 0 && reply->error() != QNetworkReply::SslHandshakeFailedError;
        // Attempts that each wait out the time limit still end within
        // about the sum of the pauses.
        qint64 budget = 0;
        for (int pause : qAsConst(startupRetryPausesMs))
            budget += pause;
        if (noReply && startupRetries < startupRetryPausesMs.size() && startupSince.elapsed() < budget) {
            const int pause = startupRetryPausesMs.at(startupRetries++);
            qCInfo(lcService) << "Retrying the startup request in" << pause << "ms, attempt" << startupRetries + 1
                              << "after" << startupSince.elapsed() << "ms";
            QTimer::singleShot(pause, this, &NetworkManager::sendStartupRequest);
            return;
        }
        currentErrorMessage
            = tr("Network error. Try again later.") + QStringLiteral("\nCode: ") + QString::number(httpStatus(reply));
        emit startupErrorOccurred();
        return;
    }
    const QJsonDocument document = ServiceData::parseReplyBody(reply->readAll());
    if (document.isNull()) {
        qCWarning(lcService) << "Startup reply is not JSON";
        currentErrorMessage = tr("Network error. Try again later.");
        emit startupErrorOccurred();
        return;
    }
    ServiceData::readStartupReply(document, currentStartupData);
    emit startUpResponceFinished();
}

void NetworkManager::onLoginReply(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        const int status = httpStatus(reply);
        qCWarning(lcService) << "Login request failed:" << reply->error() << status;
        if (status == 401)
            currentErrorMessage = tr("Invalid email or password.");
        else
            currentErrorMessage
                = tr("Network error. Try again later.") + QStringLiteral("\nCode: ") + QString::number(status);
        emit loginErrorOccurred();
        return;
    }
    const QJsonDocument document = ServiceData::parseReplyBody(reply->readAll());
    if (document.isNull()) {
        qCWarning(lcService) << "Login reply is not JSON";
        currentErrorMessage = tr("Network error. Try again later.");
        emit loginErrorOccurred();
        return;
    }
    ServiceData::readLoginReply(document, accountEmail, accountPassword, currentLoginData, currentAccessFlags);
    emit loginResponceFinished();
}

void NetworkManager::onServerListReply(QNetworkReply *reply, int generation)
{
    reply->deleteLater();
    if (generation != serverListGeneration) {
        qCDebug(lcService) << "Reply to an older server list request dropped";
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcService) << "Server list request failed:" << reply->error() << httpStatus(reply);
        currentErrorMessage = tr("Service unaviable. Try again later.");
        emit serverListErrorOccured();
        return;
    }
    const QJsonDocument document = ServiceData::parseReplyBody(reply->readAll());
    if (document.isNull()) {
        qCWarning(lcService) << "Server list reply is not JSON";
        currentErrorMessage = tr("Network error. Try again later.");
        emit serverListErrorOccured();
        return;
    }
    ServiceData::readServerListReply(document, currentServerList);
    // An empty list has no flag replies to wait for.
    if (currentServerList.isEmpty()) {
        emit serverListResponceFinished();
        return;
    }
    requestFlagImages();
}

void NetworkManager::requestFlagImages()
{
    flagWaiters.clear();
    for (const ServerRecord &record : qAsConst(currentServerList))
        requestFlagImage(record.value(QStringLiteral("hostname")), record.value(QStringLiteral("image")));
}

void NetworkManager::requestFlagImage(const QString &hostname, const QString &address)
{
    const int generation = serverListGeneration;
    const QUrl url(address, QUrl::TolerantMode);
    // Anything but https would send the service's headers in clear, or open
    // local files and shares; such a flag counts as a failed download.
    if (!ServiceRequest::isServiceAddress(url)) {
        qCWarning(lcService) << "Flag image address is not https, not fetched:" << address;
        QTimer::singleShot(0, this, [this, hostname, generation] {
            finishFlag(hostname, ServiceData::flagImageFromReply(true, QByteArray()), generation);
        });
        return;
    }
    // A list of a thousand servers names a few dozen flags: each is fetched
    // once and serves every server that names it.
    const QString key = url.toString(QUrl::FullyEncoded);
    const auto waiting = flagWaiters.find(key);
    if (waiting != flagWaiters.end()) {
        waiting->append(hostname);
        return;
    }
    flagWaiters.insert(key, {hostname});
    QNetworkReply *reply = accessManager->get(ServiceRequest::make(url));
    limit(reply, flagSizeLimit);
    connect(reply, &QNetworkReply::finished, reply,
            [this, key, reply, generation] { onFlagImageReply(key, reply, generation); });
}

void NetworkManager::onFlagImageReply(const QString &address, QNetworkReply *reply, int generation)
{
    reply->deleteLater();
    if (generation != serverListGeneration)
        return;
    const QStringList hosts = flagWaiters.take(address);
    const bool failed = reply->error() != QNetworkReply::NoError;
    if (failed)
        qCDebug(lcService) << "Flag image request failed:" << reply->error();
    const QPixmap image = ServiceData::flagImageFromReply(failed, failed ? QByteArray() : reply->readAll());
    for (const QString &hostname : hosts)
        finishFlag(hostname, image, generation);
}

void NetworkManager::finishFlag(const QString &hostname, const QPixmap &image, int generation)
{
    // Flags of a list that has since been replaced neither count nor stay.
    if (generation != serverListGeneration)
        return;
    ServiceData::storeFlagImage(hostname, image, currentServerList, currentFlagImages);
    ++flagRepliesFinished;
    if (flagRepliesFinished == currentServerList.size())
        emit serverListResponceFinished();
}
