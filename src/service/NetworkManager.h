#pragma once

#include "ServiceData.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// The client of the service API: sends the startup, login, server-list and
// report requests and one flag-image request per flag address (servers of
// one country share theirs), and keeps the records built from the replies.
// Everything runs on the GUI thread; the signals are emitted from the reply
// handlers there.
class NetworkManager : public QObject
{
    Q_OBJECT

public:
    // Talks to BuildConfig::apiBaseUrl().
    explicit NetworkManager(QObject *parent = nullptr);
    // Talks to another base URL ("https://host:port", no trailing slash).
    explicit NetworkManager(const QString &apiBaseUrl, QObject *parent = nullptr);
    ~NetworkManager() override;

    void setCredentials(const QString &userName, const QString &password);

    QString errorMessage() const;
    StartupData startupData() const;
    LoginData loginData() const;
    AccessFlags accessFlags() const;
    ServerList serverList() const;
    FlagImages flagImages() const;

    // How long one request may take before it is given up as failed. The
    // default suits real networks; tests shorten it.
    static const int defaultTimeLimitMs;
    void setTimeLimit(int milliseconds);

    // A startup request that gets no HTTP reply at all (the machine's
    // network is not up yet, say at log-on) is sent again after each of
    // these pauses before it counts as failed. Tests shorten them.
    static const QVector<int> defaultStartupRetryPausesMs;
    void setStartupRetryPauses(const QVector<int> &milliseconds);

    // Bodies larger than these are aborted and count as failed downloads.
    static const qint64 replySizeLimit;
    static const qint64 flagSizeLimit;

public slots:
    void makeLoginRequest();
    void makeServerListRequest();
    void makeStartupRequest();
    void makeReportRequest(QString errorServerHostname, QString errorServerMessage);

signals:
    void loginResponceFinished();
    void serverListResponceFinished();
    void startUpResponceFinished();
    void loginErrorOccurred();
    void serverListErrorOccured();
    void startupErrorOccurred();

private:
    QNetworkReply *post(const QUrl &url, const QByteArray &body);
    // Gives up on the reply after the time limit or once its body grows past sizeLimit.
    void limit(QNetworkReply *reply, qint64 sizeLimit);
    void sendStartupRequest();
    void onStartupReply(QNetworkReply *reply);
    void onLoginReply(QNetworkReply *reply);
    void onServerListReply(QNetworkReply *reply, int generation);
    void requestFlagImages();
    void requestFlagImage(const QString &hostname, const QString &url);
    void onFlagImageReply(const QString &address, QNetworkReply *reply, int generation);
    void finishFlag(const QString &hostname, const QPixmap &image, int generation);
    QUrl serviceUrl(const QString &path) const;

    // The accessors carry the record names, so the members that hold the
    // records are called current...
    int flagRepliesFinished = 0;
    // Counts server-list requests; replies of an older request are dropped.
    int serverListGeneration = 0;
    // The current list's flag addresses in flight, each with the host names
    // waiting for its image.
    QHash<QString, QStringList> flagWaiters;
    int timeLimitMs;
    QVector<int> startupRetryPausesMs;
    int startupRetries = 0;
    QElapsedTimer startupSince;
    QNetworkAccessManager *accessManager = nullptr;
    LoginData currentLoginData;
    AccessFlags currentAccessFlags;
    ServerList currentServerList;
    FlagImages currentFlagImages;
    StartupData currentStartupData;
    QString currentErrorMessage;
    QString accountPassword;
    QString accountEmail;
    QString apiBaseUrl;
};
