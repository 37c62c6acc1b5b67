#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// The local stand-in for the subscription service: an HTTPS server on
// loopback that answers the client's requests from the JSON files in its
// data folder. Used by the velmora-devservice program and embedded in tests
// (see tests/support/DevServiceFixture.h).
//
// Requests are handled on the server's own worker threads; every setter and
// accessor here is thread-safe. Handlers set with setHandler() run on those
// worker threads too.

// One request as the service received it.
struct DevRequest
{
    QString method;
    QString path;
    QByteArray query; // the raw query, as sent
    QList<QPair<QString, QString>> queryItems; // decoded, in the order sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;
    int headerCount(const QByteArray &name) const;
    QString queryItem(const QString &name) const;
};

struct DevResponse
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    // The body is sent again and again, chunked, until the client gives up
    // (for clients that must bound what they read).
    bool endless = false;
};

class DevService
{
public:
    using Handler = std::function<void(const DevRequest &, DevResponse &)>;

    struct Options
    {
        QString dataDir; // accounts.json, servers.json, service.json, client.ovpn.in
        QString certFile; // server certificate (PEM)
        QString keyFile; // its private key (PEM)
        QString vpnRemote = QStringLiteral("10.200.0.1:1194"); // HOST:PORT put into the configurations
        QString vpnCaFile; // CA put inline into the configurations
        QString offerVersion; // empty: the version in service.json
        QString signingKeyFile; // Ed25519 private key (PEM) that signs the installer; none: no signature served
        QString flagDir = QStringLiteral("/usr/share/iso-flags-png-320x240");
        // More than 0: serve that many servers on loopback addresses
        // (127.10.0.1 on), named and placed after the servers of the data
        // folder in turn, instead of the data folder's list.
        int serverCount = 0;
    };

    // The build's defaults: the data folder of the source tree, the
    // development localhost certificate and the development CA.
    static Options defaultOptions();

    // Endpoint names used by the failure settings.
    static QStringList endpointNames();

    explicit DevService(const Options &options);
    ~DevService();

    DevService(const DevService &) = delete;
    DevService &operator=(const DevService &) = delete;

    // Empty when the data and certificates loaded; otherwise what went wrong.
    QString loadError() const { return loadProblem; }

    // Binds to every host on port (0: a free port, then shared by all hosts)
    // and serves in background threads. A host that cannot be bound is
    // skipped with a warning as long as one of them works. False on failure,
    // with the reason in lastError().
    bool start(const QStringList &hosts, int port);
    // Stops serving and waits for the worker threads; safe to call twice.
    void stop();

    int port() const { return boundPort; }
    QStringList boundHosts() const { return listening; }
    QString lastError() const { return startProblem; }

    // Failure settings, per endpoint (see endpointNames()).
    void setStatus(const QString &endpoint, int code); // 0 clears
    // "empty", "broken", "endless" (a body that never ends), or "" to clear.
    void setBody(const QString &endpoint, const QString &kind);
    // Every flag becomes hugeFlagPng().
    void setHugeFlag(bool huge);
    void setDelayMs(int ms); // every endpoint
    void setDelayMs(const QString &endpoint, int ms);
    void setSlowInstaller(bool slow);
    // The installer sends its first bytes and then nothing more until the
    // service stops: a download that stalls.
    void setStalledInstaller(bool stalled);
    // Whether requests without the three service headers are refused (on by default).
    void setRequireHeaders(bool required);
    // Replaces the answer for one path (exact match, any method); an empty
    // handler restores the built-in one.
    void setHandler(const QString &path, Handler handler);

    // Every request received since start or the last clearRequests(), oldest first.
    QList<DevRequest> requests() const;
    QList<DevRequest> requests(const QString &path) const;
    void clearRequests();

    // Called with one line per request (from worker threads).
    void setLogger(std::function<void(const QString &)> logger);

    // The installer body the service hands out.
    static QByteArray installerBody(bool slow);
    // A valid PNG of some tens of kilobytes that declares a picture of
    // hugeFlagSide pixels a side (one bit per pixel, all black).
    static const int hugeFlagSide = 20000;
    static QByteArray hugeFlagPng();
    // A detached Ed25519 signature (64 raw bytes) of data with the PEM
    // private key in keyFile; empty on failure.
    static QByteArray signature(const QByteArray &data, const QString &keyFile);
    // The platform this build's installers are for ("windows" or "linux").
    static QString installerPlatform();
    // The record the vendor serves beside an installer at
    // "<installer>.record": product, platform, version, size and SHA-256 of
    // installer, one "key=value" line each, then "signature=" with the
    // base64 Ed25519 signature of the lines above; empty on failure.
    static QByteArray installerRecord(const QByteArray &installer, const QString &version, const QString &keyFile,
                                      const QString &product = QStringLiteral("velmora"),
                                      const QString &platform = installerPlatform());

private:
    void dispatch(const httplib::Request &req, httplib::Response &res);
    DevResponse builtIn(const QString &endpoint, const DevRequest &request, const QByteArray &baseUrl, bool slow) const;
    QString endpointFor(const QString &path) const;
    bool pause(int ms) const;
    void load();

    Options options;
    QString loadProblem;
    QString startProblem;
    QByteArray startupReply;
    QString offeredVersion;
    QList<QMap<QString, QString>> servers;
    struct Account
    {
        QString password;
        bool login = false;
        bool connection = false;
        QString message;
    };
    QMap<QString, Account> accounts;
    QByteArray ovpnTemplate;
    QByteArray vpnCa;

    mutable std::mutex mutex;
    QMap<QString, int> statusOverrides;
    QMap<QString, QString> bodyOverrides;
    QMap<QString, int> delays;
    int allDelayMs = 0;
    bool slowInstaller = false;
    bool hugeFlag = false;
    bool stalledInstaller = false;
    bool requireHeaders = true;
    QMap<QString, Handler> handlers;
    QList<DevRequest> received;
    std::function<void(const QString &)> logger;

    std::vector<std::unique_ptr<httplib::Server>> httpServers;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping {false};
    int boundPort = 0;
    QStringList listening;
};
