/*
 * Serves the client's HTTPS API from local data files for tests and benchmarks. load reads the
 * startup reply, accounts, servers, VPN template and CA once, and start refuses to listen if any
 * of them failed. Each host that start binds gets its own cpp-httplib server and listening thread.
 * Every GET, POST, PUT and DELETE request goes through dispatch, which records it, copies the test
 * settings under the mutex and then picks an answer. The setters change those settings while the
 * service runs. builtIn builds the normal replies, while overrides, custom handlers and the
 * stalled, slow and endless modes replace them. The stopping flag, set by stop, ends every pause
 * and every streaming reply so that the threads can be joined.
 */
#include "DevService.h"

#include <QCryptographicHash>

#include <httplib.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>

namespace {

// Makes count servers modelled on the given ones in turn, each on its own
// loopback address, so a client can be tried with a long list.
QList<QMap<QString, QString>> generatedServers(const QList<QMap<QString, QString>> &models, int count)
{
    QList<QMap<QString, QString>> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        QMap<QString, QString> server = models.at(i % models.size());
        server.insert(QStringLiteral("name"),
                      QStringLiteral("%1 %2").arg(server.value(QStringLiteral("name"))).arg(i + 1));
        server.insert(QStringLiteral("hostname"), QStringLiteral("127.10.%1.%2").arg(i / 250).arg(i % 250 + 1));
        list << server;
    }
    return list;
}

// The Auth-Token value that dispatch demands while requireHeaders is set.
const char serviceToken[] = "ZK4PRT8QWBN2XGH7LMC5VYD9JFS3AE6UKR2TQ8BZPX5NWM7HGL";
// Sent in place of a 200 reply's body when the endpoint's body kind is "broken"; it is not valid
// JSON.
const char brokenBody[] = "{\"broken\": <<this is not what you asked for";

// Extra headers cpp-httplib adds to every request; not sent by the client.
bool isServerAddedHeader(const std::string &name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Compact JSON, the form that every built-in reply and error body takes.
QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Error replies share one shape: an object whose only key is "error".
QByteArray errorBody(const QString &text)
{
    return jsonBody(QJsonObject {{QStringLiteral("error"), text}});
}

// out is left untouched when the file cannot be opened, so callers must check the result.
bool readFile(const QString &path, QByteArray &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    out = file.readAll();
    return true;
}

// Only host names and literal addresses with a port; anything else in Host
// falls back to localhost so it never ends up in the links we hand out.
QByteArray baseUrlFor(const httplib::Request &req, int port)
{
    // The first alternative accepts names and IPv4 literals with an optional port, such as
    // "localhost:18443". The second accepts a bracketed IPv6 literal such as "[::1]:18443". A Host
    // with a slash, a space or a user part matches neither.
    static const QRegularExpression hostPattern(
        QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?$"));
    const QString host = QString::fromStdString(req.get_header_value("Host"));
    if (!host.isEmpty() && hostPattern.match(host).hasMatch())
        return "https://" + host.toLatin1();
    // boundPort is the port the service really listens on, including when start was asked for port
    // 0.
    return "https://localhost:" + QByteArray::number(port);
}

} // namespace

// Names compare without regard to case, as HTTP header names do. With duplicates the first one
// wins, which is why dispatch also counts them.
QByteArray DevRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

// dispatch requires a count of exactly one, so a header sent twice fails the check even if both
// values are right.
int DevRequest::headerCount(const QByteArray &name) const
{
    int count = 0;
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

// Unlike header names, query names must match exactly. The first of repeated items is returned,
// and an absent item gives a null string.
QString DevRequest::queryItem(const QString &name) const
{
    for (const auto &item : queryItems) {
        if (item.first == name)
            return item.second;
    }
    return QString();
}

// Paths come from directories fixed when the service is built; every other option keeps whatever
// Options itself sets.
DevService::Options DevService::defaultOptions()
{
    Options o;
    o.dataDir = QStringLiteral(VELMORA_DEVSERVICE_DATA_DIR);
    const QString certDir = QStringLiteral(VELMORA_DEVSERVICE_CERT_DIR);
    o.certFile = certDir + QStringLiteral("/localhost.crt");
    o.keyFile = certDir + QStringLiteral("/localhost.key");
    o.vpnCaFile = certDir + QStringLiteral("/ca.crt");
    o.signingKeyFile = certDir + QStringLiteral("/installer-signing.key");
    return o;
}

// The same names that endpointFor returns, which are also the keys of the status, body and delay
// maps.
QStringList DevService::endpointNames()
{
    return {QStringLiteral("startup"), QStringLiteral("login"),     QStringLiteral("servers"),
            QStringLiteral("report"),  QStringLiteral("flag"),      QStringLiteral("ovpn"),
            QStringLiteral("crt"),     QStringLiteral("installer"), QStringLiteral("signature")};
}

// Reads the PEM private key from keyFile and signs data in one call; any failure, from an
// unreadable file to a rejected signing step, gives an empty array.
QByteArray DevService::signature(const QByteArray &data, const QString &keyFile)
{
    QByteArray pem;
    if (!readFile(keyFile, pem))
        return QByteArray();
    BIO *bio = BIO_new_mem_buf(pem.constData(), pem.size());
    EVP_PKEY *key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key)
        return QByteArray();
    QByteArray result(64, '\0');
    // length goes in as the buffer size and comes back as the signature's real size, and the
    // result is then cut to that size.
    size_t length = static_cast<size_t>(result.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    const bool signedOk = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1
        && EVP_DigestSign(context, reinterpret_cast<unsigned char *>(result.data()), &length,
                          reinterpret_cast<const unsigned char *>(data.constData()), static_cast<size_t>(data.size()))
            == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    if (!signedOk)
        return QByteArray();
    result.truncate(static_cast<int>(length));
    return result;
}

QString DevService::installerPlatform()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

// The record is key=value text: product, platform, version, size in bytes and the lowercase hex
// SHA-256 of installer, followed by a signature line over exactly the text before it. A 60-byte
// installer gives size=60. An empty result means signing failed.
QByteArray DevService::installerRecord(const QByteArray &installer, const QString &version, const QString &keyFile,
                                       const QString &product, const QString &platform)
{
    const QByteArray text = "product=" + product.toUtf8() + "\nplatform=" + platform.toUtf8()
        + "\nversion=" + version.toUtf8() + "\nsize=" + QByteArray::number(installer.size())
        + "\nsha256=" + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + '\n';
    const QByteArray signed_ = signature(text, keyFile);
    if (signed_.isEmpty())
        return QByteArray();
    return text + "signature=" + signed_.toBase64() + '\n';
}

#ifdef VELMORA_DEV_INSTALLER_PROGRAM
// The Windows program of installer/DevInstaller.cpp, embedded by the build.
extern const unsigned char velmoraDevInstallerProgram[];
extern const std::size_t velmoraDevInstallerProgramSize;
#endif

// Without the embedded program the body is a two-line shell script. Only slow bodies are padded,
// so a record describing a download must be built with the same slow flag as that download.
QByteArray DevService::installerBody(bool slow)
{
#ifdef VELMORA_DEV_INSTALLER_PROGRAM
    // Leaves velmora_installer.ran beside itself, like the script below.
    QByteArray body(reinterpret_cast<const char *>(velmoraDevInstallerProgram), int(velmoraDevInstallerProgramSize));
#else
    QByteArray body = "#!/bin/sh\necho ran > \"$(dirname \"$0\")/velmora_installer.ran\"\n";
#endif
    // Whole lines are appended until the size reaches 4096 bytes, so the body can end up to one
    // line past that size.
    if (slow) {
        // Padding, so the slow download takes long enough to be cancelled.
        while (body.size() < 4096)
            body += "# padding line of the slow development installer ....................\n";
    }
    return body;
}

// Loading happens here, once; a failure is kept in loadProblem for start to report rather than
// thrown.
DevService::DevService(const Options &opts)
    : options(opts)
{
    load();
}

DevService::~DevService()
{
    // Stopping first ends the listening threads, which call back into this object.
    stop();
}

void DevService::load()
{
    QStringList problems;
    QByteArray data;

    if (readFile(options.dataDir + QStringLiteral("/service.json"), data)) {
        QJsonObject startup = QJsonDocument::fromJson(data).object();
        // offerVersion, when set, replaces the version in the startup reply. offeredVersion is
        // read after that replacement, so the signature record always names the offered version.
        if (!options.offerVersion.isEmpty())
            startup.insert(QStringLiteral("version"), options.offerVersion);
        offeredVersion = startup.value(QStringLiteral("version")).toString();
        startupReply = jsonBody(startup);
    } else {
        problems << QStringLiteral("cannot read service.json in %1").arg(options.dataDir);
    }

    // Accounts are keyed by email. A later entry with the same email replaces an earlier one, and
    // missing fields read as empty or false.
    if (readFile(options.dataDir + QStringLiteral("/accounts.json"), data)) {
        const QJsonArray list = QJsonDocument::fromJson(data).array();
        for (const QJsonValue &value : list) {
            const QJsonObject o = value.toObject();
            Account account;
            account.password = o.value(QStringLiteral("password")).toString();
            account.login = o.value(QStringLiteral("login")).toBool();
            account.connection = o.value(QStringLiteral("connection")).toBool();
            account.message = o.value(QStringLiteral("message")).toString();
            accounts.insert(o.value(QStringLiteral("email")).toString(), account);
        }
    } else {
        problems << QStringLiteral("cannot read accounts.json in %1").arg(options.dataDir);
    }

    if (readFile(options.dataDir + QStringLiteral("/servers.json"), data)) {
        const QJsonArray list = QJsonDocument::fromJson(data).array();
        for (const QJsonValue &value : list) {
            const QJsonObject o = value.toObject();
            QMap<QString, QString> server;
            // Every value is turned into a string. A number or boolean in servers.json becomes an
            // empty string, since QJsonValue::toString gives that for non-strings.
            for (auto it = o.begin(); it != o.end(); ++it)
                server.insert(it.key(), it.value().toString());
            servers << server;
        }
        // With serverCount set, the file's servers only act as models for a generated list of that
        // length.
        if (options.serverCount > 0 && !servers.isEmpty())
            servers = generatedServers(servers, options.serverCount);
    } else {
        problems << QStringLiteral("cannot read servers.json in %1").arg(options.dataDir);
    }

    if (!readFile(options.dataDir + QStringLiteral("/client.ovpn.in"), ovpnTemplate))
        problems << QStringLiteral("cannot read client.ovpn.in in %1").arg(options.dataDir);
    if (!readFile(options.vpnCaFile, vpnCa))
        problems << QStringLiteral("cannot read the VPN CA %1").arg(options.vpnCaFile);
    // Only the existence of the certificate and key is checked here; start finds out whether they
    // load.
    if (!QFile::exists(options.certFile) || !QFile::exists(options.keyFile))
        problems << QStringLiteral("missing certificate or key (%1, %2)").arg(options.certFile, options.keyFile);

    // The ovpn reply splits vpnRemote at its last colon, so this check guarantees both a host and
    // a port, as in "vpn.test:1194".
    static const QRegularExpression remotePattern(QStringLiteral("^[A-Za-z0-9.\\-]+:[0-9]{1,5}$"));
    if (!remotePattern.match(options.vpnRemote).hasMatch())
        problems << QStringLiteral("the VPN remote must be HOST:PORT, not \"%1\"").arg(options.vpnRemote);

    // An empty loadProblem means every file was read. Otherwise it lists every problem found,
    // joined by semicolons.
    loadProblem = problems.join(QStringLiteral("; "));
}

bool DevService::start(const QStringList &hosts, int port)
{
    // Binds one server per host and returns only after each listening thread runs. Returns false
    // when loading failed, when the certificate does not load or when no host could be bound. When
    // only some hosts fail, it returns true and names them in startProblem.
    if (!loadProblem.isEmpty()) {
        startProblem = loadProblem;
        return false;
    }
    // Cleared so that a service started again after stop does not end its pauses and streams at
    // once.
    stopping = false;
    int wanted = port;
    QStringList failed;
    for (const QString &host : hosts) {
        auto server = std::make_unique<httplib::SSLServer>(options.certFile.toLocal8Bit().constData(),
                                                           options.keyFile.toLocal8Bit().constData());
        if (!server->is_valid()) {
            startProblem = QStringLiteral("the certificate or key could not be loaded");
            return false;
        }
        // Plenty of workers, so delayed and slow answers do not hold up the rest.
        server->new_task_queue = [] { return new httplib::ThreadPool(32); };
        // One request per connection: stop() then never waits for idle
        // keep-alive connections to time out.
        server->set_keep_alive_max_count(1);
        // cpp-httplib also sets SO_REUSEPORT by default, which lets a second
        // service bind the same port and silently share its connections.
        // On Windows SO_REUSEADDR itself lets a second socket take a bound
        // port; SO_EXCLUSIVEADDRUSE refuses it.
        server->set_socket_options([](socket_t sock) {
#ifdef _WIN32
            const BOOL yes = TRUE;
            setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&yes), sizeof(yes));
#else
            const int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
#endif
        });
        // The same handler serves four methods, and dispatch decides by path alone. A method that
        // a built-in endpoint does not take therefore gets its 404 from builtIn rather than from
        // httplib.
        auto handler = [this](const httplib::Request &req, httplib::Response &res) { dispatch(req, res); };
        server->Get(".*", handler);
        server->Post(".*", handler);
        server->Put(".*", handler);
        server->Delete(".*", handler);

        const std::string address = host.toStdString();
        int bound = -1;
        if (wanted == 0) {
            bound = server->bind_to_any_port(address);
        } else if (server->bind_to_port(address, wanted)) {
            bound = wanted;
        }
        // bind_to_any_port reports failure as a value below 1, so bound stays non-positive on
        // either kind of failure.
        if (bound <= 0) {
            failed << host;
            continue;
        }
        wanted = bound;
        listening << host;
        httpServers.push_back(std::move(server));
    }
    if (httpServers.empty()) {
        startProblem = QStringLiteral("cannot listen on %1 port %2").arg(hosts.join(QStringLiteral(", "))).arg(port);
        return false;
    }
    if (!failed.isEmpty())
        startProblem = QStringLiteral("not listening on %1").arg(failed.join(QStringLiteral(", ")));
    boundPort = wanted;
    // Threads start only after every host is bound, so boundPort is final before any request can
    // arrive.
    for (auto &server : httpServers) {
        httplib::Server *s = server.get();
        threads.emplace_back([s] { s->listen_after_bind(); });
    }
    for (auto &server : httpServers) {
        // Waiting for is_running means a client can connect as soon as start returns.
        while (!server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void DevService::stop()
{
    // Set before the servers stop, so that handlers sleeping in pause or streaming a body end and
    // free their workers.
    stopping = true;
    for (auto &server : httpServers)
        server->stop();
    // A second call finds the lists empty and only sets stopping again.
    for (auto &thread : threads) {
        if (thread.joinable())
            thread.join();
    }
    threads.clear();
    httpServers.clear();
    listening.clear();
}

void DevService::setStatus(const QString &endpoint, int code)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Code 0 removes the override. Any other code makes the endpoint answer with that status and
    // an error body, but only after the header check has passed.
    if (code == 0)
        statusOverrides.remove(endpoint);
    else
        statusOverrides.insert(endpoint, code);
}

void DevService::setBody(const QString &endpoint, const QString &kind)
{
    std::lock_guard<std::mutex> lock(mutex);
    // dispatch acts on the kinds "empty", "broken" and "endless". Any kind that is set also
    // switches off the stalled and slow installer modes, and an empty kind removes the override.
    if (kind.isEmpty())
        bodyOverrides.remove(endpoint);
    else
        bodyOverrides.insert(endpoint, kind);
}

void DevService::setHugeFlag(bool huge)
{
    std::lock_guard<std::mutex> lock(mutex);
    hugeFlag = huge;
}

namespace {

// Computes the checksum bit by bit over a chunk's type and data, with the register inverted before
// and after. No table is kept, because it runs only while the single flag image is built.
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// Writes the most significant byte first, the order PNG stores lengths and sizes in: 0x01020304
// gives bytes 01 02 03 04.
QByteArray bigEndian(quint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    return out;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    const QByteArray typed = type + data;
    // The length field counts only the data, while the checksum covers type and data together.
    return bigEndian(static_cast<quint32>(data.size())) + typed + bigEndian(pngCrc(typed));
}

} // namespace

QByteArray DevService::hugeFlagPng()
{
    // Built on first use and shared by every later call. C++ runs the initialisation of a local
    // static only once, even when worker threads ask for it at the same time.
    static const QByteArray png = [] {
        // With a side of 8, a row is 1 + 15/8 = 2 bytes. Every pixel is zero, so the image is
        // hugeFlagSide pixels on each side while its compressed data stays small.
        const int rowBytes = 1 + (hugeFlagSide + 7) / 8; // filter byte, then one bit per pixel
        // qCompress puts the length in front of the zlib stream PNG wants.
        const QByteArray pixels = qCompress(QByteArray(rowBytes * hugeFlagSide, '\0'), 9).mid(4);
        QByteArray header = bigEndian(hugeFlagSide) + bigEndian(hugeFlagSide);
        header += QByteArray("\x01\x00\x00\x00\x00", 5); // 1 bit, grey, deflate, no filter, not interlaced
        return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", pixels)
            + pngChunk("IEND", QByteArray());
    }();
    return png;
}

void DevService::setDelayMs(int ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    allDelayMs = ms;
}

void DevService::setDelayMs(const QString &endpoint, int ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    // An endpoint's own delay, even 0, wins over the delay set for all endpoints.
    delays.insert(endpoint, ms);
}

void DevService::setStalledInstaller(bool stalled)
{
    std::lock_guard<std::mutex> lock(mutex);
    stalledInstaller = stalled;
}

void DevService::setSlowInstaller(bool slow)
{
    std::lock_guard<std::mutex> lock(mutex);
    slowInstaller = slow;
}

void DevService::setRequireHeaders(bool required)
{
    std::lock_guard<std::mutex> lock(mutex);
    requireHeaders = required;
}

void DevService::setHandler(const QString &path, Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Handlers are keyed by exact path, not by endpoint name; an empty handler removes the one for
    // that path.
    if (handler)
        handlers.insert(path, std::move(handler));
    else
        handlers.remove(path);
}

QList<DevRequest> DevService::requests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Returns a copy of the whole log, taken under the lock; the log grows with every request
    // until clearRequests.
    return received;
}

QList<DevRequest> DevService::requests(const QString &path) const
{
    std::lock_guard<std::mutex> lock(mutex);
    QList<DevRequest> result;
    for (const DevRequest &r : received) {
        // Exact path match, without the query, because the log stores the query separately.
        if (r.path == path)
            result << r;
    }
    return result;
}

void DevService::clearRequests()
{
    std::lock_guard<std::mutex> lock(mutex);
    received.clear();
}

void DevService::setLogger(std::function<void(const QString &)> newLogger)
{
    std::lock_guard<std::mutex> lock(mutex);
    logger = std::move(newLogger);
}

// Sleeps in small steps so that stop() never waits long; false if stopping.
bool DevService::pause(int ms) const
{
    // pause(100) checks stopping about every 5 ms, about 20 times, so stop waits only a few
    // milliseconds for a sleeping handler.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (stopping)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stopping;
}

QString DevService::endpointFor(const QString &path) const
{
    // The backreference makes the file name repeat the directory: "/abc/abc_installer.exe"
    // matches, "/abc/xyz_installer.exe" does not.
    static const QRegularExpression installerPattern(QStringLiteral("^/([^/]*)/\\1_installer\\.exe$"));
    static const QRegularExpression signaturePattern(QStringLiteral("^/([^/]*)/\\1_installer\\.exe\\.record$"));
    if (path == QLatin1String("/v1/startup"))
        return QStringLiteral("startup");
    if (path == QLatin1String("/v1/login"))
        return QStringLiteral("login");
    if (path == QLatin1String("/v1/servers"))
        return QStringLiteral("servers");
    if (path == QLatin1String("/v1/report"))
        return QStringLiteral("report");
    if (path.startsWith(QLatin1String("/v1/flags/")))
        return QStringLiteral("flag");
    if (path.startsWith(QLatin1String("/v1/configs/")))
        return QStringLiteral("ovpn");
    if (path.startsWith(QLatin1String("/v1/certs/")))
        return QStringLiteral("crt");
    if (installerPattern.match(path).hasMatch())
        return QStringLiteral("installer");
    if (signaturePattern.match(path).hasMatch())
        return QStringLiteral("signature");
    // Paths outside this list get an empty name, and builtIn answers them with 404.
    return QString();
}

void DevService::dispatch(const httplib::Request &req, httplib::Response &res)
{
    // Steps run in a fixed order: record, copy settings, delay, then the first match of header
    // check, status override, custom handler, stalled or slow installer, endless body and built-in
    // reply.
    DevRequest request;
    request.method = QString::fromStdString(req.method);
    request.path = QString::fromStdString(req.path);
    // The query is taken raw from the target, so the log keeps it exactly as sent while queryItems
    // holds the decoded pairs.
    const std::string::size_type q = req.target.find('?');
    if (q != std::string::npos)
        request.query = QByteArray::fromStdString(req.target.substr(q + 1));
    const QUrlQuery query(QString::fromLatin1(request.query));
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        request.queryItems << item;
    for (const auto &h : req.headers) {
        if (!isServerAddedHeader(h.first))
            request.headers << qMakePair(QByteArray::fromStdString(h.first), QByteArray::fromStdString(h.second));
    }
    request.body = QByteArray::fromStdString(req.body);

    const QString endpoint = endpointFor(request.path);
    int delay = 0;
    int status = 0;
    QString bodyKind;
    bool slow = false;
    bool huge = false;
    bool stalled = false;
    bool headersRequired = true;
    Handler custom;
    std::function<void(const QString &)> log;
    {
        // Every setting is copied once under the lock. A handler that sleeps or streams therefore
        // never holds the lock, and setters called meanwhile do not affect this request.
        std::lock_guard<std::mutex> lock(mutex);
        received << request;
        delay = delays.value(endpoint, allDelayMs);
        status = statusOverrides.value(endpoint);
        bodyKind = bodyOverrides.value(endpoint);
        slow = slowInstaller;
        huge = hugeFlag;
        stalled = stalledInstaller;
        headersRequired = requireHeaders;
        custom = handlers.value(request.path);
        log = logger;
    }
    // The logger runs after the lock is released, so it may itself call requests or the setters.
    if (log) {
        log(QStringLiteral("%1 %2%3").arg(
            request.method, request.path,
            request.query.isEmpty() ? QString() : QLatin1Char('?') + QString::fromLatin1(request.query)));
    }

    // A stop during the delay answers 503 at once instead of finishing the wait.
    if (delay > 0 && !pause(delay)) {
        res.status = 503;
        return;
    }

    DevResponse answer;
    // Each header must appear exactly once with the exact value. Content-Type is required even on
    // GET requests that carry no body.
    const bool headersOk = request.headerCount("Content-Type") == 1
        && request.header("Content-Type") == "application/json" && request.headerCount("User-Agent") == 1
        && request.header("User-Agent") == "Mozilla Firefox" && request.headerCount("Auth-Token") == 1
        && request.header("Auth-Token") == serviceToken;
    if (headersRequired && !headersOk) {
        answer.status = 400;
        answer.body = errorBody(QStringLiteral("missing or wrong service headers"));
    } else if (status != 0) {
        answer.status = status;
        answer.body = errorBody(QStringLiteral("failure requested for %1").arg(endpoint));
    } else if (custom) {
        // A custom handler fills answer itself. Its reply is not subject to the empty or broken
        // body kinds, which apply only to built-in replies.
        custom(request, answer);
    } else if (endpoint == QLatin1String("installer") && stalled && bodyKind.isEmpty()) {
        // The first piece, then silence until the service stops.
        const auto body = std::make_shared<QByteArray>(installerBody(false));
        res.status = 200;
        res.set_chunked_content_provider("application/octet-stream",
                                         [this, body](size_t offset, httplib::DataSink &sink) {
                                             // The first call sends 16 bytes. Later calls sleep
                                             // until stopping and then return false, which ends
                                             // the response without the rest.
                                             if (offset == 0)
                                                 return sink.write(body->constData(), 16);
                                             while (pause(50)) { }
                                             return false;
                                         });
        return;
    } else if (endpoint == QLatin1String("installer") && slow && bodyKind.isEmpty()) {
        // Small pieces with pauses, so a download can be cancelled half-way.
        const auto body = std::make_shared<QByteArray>(installerBody(true));
        res.status = 200;
        res.set_content_provider(static_cast<size_t>(body->size()), "application/octet-stream",
                                 [this, body](size_t offset, size_t length, httplib::DataSink &sink) {
                                     if (!pause(100))
                                         return false;
                                     // Each call waits 100 ms and writes at most 128 bytes. A
                                     // padded body of at least 4096 bytes therefore takes at least
                                     // 32 calls and more than 3 seconds.
                                     const size_t piece
                                         = std::min<size_t>(std::min<size_t>(length, 128), body->size() - offset);
                                     return sink.write(body->constData() + offset, piece);
                                 });
        return;
    } else if (bodyKind == QLatin1String("endless")) {
        // No length announced and no end: only the client can stop it.
        res.status = 200;
        res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink &sink) {
            static const std::string piece(16384, 'x');
            // The same 16 KiB piece is written again and again until stopping is set or a write
            // fails.
            return !stopping && sink.write(piece.data(), piece.size());
        });
        return;
    } else {
        // Links in the built-in reply use the Host the client sent, as checked by baseUrlFor, or
        // localhost with the bound port.
        answer = builtIn(endpoint, request, baseUrlFor(req, boundPort), slow);
        // A huge flag replaces only a successful flag reply, so a 404 for an unknown code stays a
        // 404.
        if (answer.status == 200 && endpoint == QLatin1String("flag") && huge)
            answer.body = hugeFlagPng();
        if (answer.status == 200 && bodyKind == QLatin1String("empty"))
            answer.body.clear();
        else if (answer.status == 200 && bodyKind == QLatin1String("broken"))
            answer.body = brokenBody;
    }

    res.status = answer.status;
    // An endless answer with a body repeats that body as chunks until stop. With an empty body it
    // falls through to an ordinary empty reply.
    if (answer.endless && !answer.body.isEmpty()) {
        // Held by a shared pointer so the provider, which runs after dispatch has returned, still
        // owns its data.
        const auto piece = std::make_shared<QByteArray>(answer.body);
        res.set_chunked_content_provider(answer.contentType.toStdString(),
                                         [this, piece](size_t, httplib::DataSink &sink) {
                                             if (stopping)
                                                 return false;
                                             return sink.write(piece->constData(), piece->size());
                                         });
        return;
    }
    res.set_content(answer.body.toStdString(), answer.contentType.toStdString());
}

DevResponse DevService::builtIn(const QString &endpoint, const DevRequest &request, const QByteArray &baseUrl,
                                bool slow) const
{
    // A method the endpoint does not take, such as GET on login, ends in the final 404.
    DevResponse answer;
    const bool isGet = request.method == QLatin1String("GET");
    const bool isPost = request.method == QLatin1String("POST");

    auto notFound = [&answer]() {
        answer.status = 404;
        answer.body = errorBody(QStringLiteral("not found"));
    };
    // fileName("/v1/flags/", ".png") turns "/v1/flags/de.png" into "de". A path without the suffix
    // gives an empty name.
    auto fileName = [&request](const QString &prefix, const QString &suffix) {
        QString name = request.path.mid(prefix.size());
        if (!name.endsWith(suffix))
            return QString();
        name.chop(suffix.size());
        return name;
    };
    auto findServer = [this](const QString &hostname) {
        for (const auto &server : servers) {
            if (server.value(QStringLiteral("hostname")) == hostname)
                return true;
        }
        return false;
    };

    if (endpoint == QLatin1String("startup") && isGet) {
        answer.body = startupReply;
    } else if (endpoint == QLatin1String("login") && isPost) {
        // The body must parse as an object with string email and password; anything else gets a
        // 400 before the accounts are looked at.
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
        const QJsonObject credentials = doc.object();
        if (error.error != QJsonParseError::NoError || !doc.isObject()
            || !credentials.value(QStringLiteral("email")).isString()
            || !credentials.value(QStringLiteral("password")).isString()) {
            answer.status = 400;
            answer.body = errorBody(QStringLiteral("the body must be {\"email\": ..., \"password\": ...}"));
            return answer;
        }
        const QString email = credentials.value(QStringLiteral("email")).toString();
        const auto account = accounts.constFind(email);
        // An unknown email and a wrong password give the same 401, so the reply does not tell
        // which one was wrong.
        if (account == accounts.constEnd()
            || account->password != credentials.value(QStringLiteral("password")).toString()) {
            answer.status = 401;
            answer.body = errorBody(QStringLiteral("invalid credentials"));
            return answer;
        }
        answer.body = jsonBody(QJsonObject {{QStringLiteral("access"),
                                             QJsonObject {{QStringLiteral("login"), account->login},
                                                          {QStringLiteral("connection"), account->connection}}},
                                            {QStringLiteral("message"), account->message}});
    } else if (endpoint == QLatin1String("servers") && isPost) {
        // This call names the account in the email query item and checks no password.
        const auto account = accounts.constFind(request.queryItem(QStringLiteral("email")));
        if (account == accounts.constEnd()) {
            answer.status = 401;
            answer.body = errorBody(QStringLiteral("unknown account"));
            return answer;
        }
        // An account that may not log in or connect gets a 403 with its own message as the error
        // text.
        if (!account->login || !account->connection) {
            answer.status = 403;
            answer.body = errorBody(account->message);
            return answer;
        }
        QJsonArray list;
        for (const auto &server : servers) {
            QJsonObject entry;
            for (auto it = server.begin(); it != server.end(); ++it)
                entry.insert(it.key(), it.value());
            const QString host = server.value(QStringLiteral("hostname"));
            const QString base = QString::fromLatin1(baseUrl);
            // Links point back at this service. For host h the config is /v1/configs/h.ovpn and
            // the certificate /v1/certs/h.crt, and the flag uses the lowercased country_code, so
            // "DE" gives /v1/flags/de.png.
            entry.insert(QStringLiteral("files"),
                         QJsonObject {
                             {QStringLiteral("ovpn"), base + QStringLiteral("/v1/configs/%1.ovpn").arg(host)},
                             {QStringLiteral("crt"), base + QStringLiteral("/v1/certs/%1.crt").arg(host)},
                             {QStringLiteral("image"),
                              base
                                  + QStringLiteral("/v1/flags/%1.png")
                                        .arg(server.value(QStringLiteral("country_code")).toLower())},
                         });
            list << entry;
        }
        answer.body = jsonBody(QJsonObject {{QStringLiteral("servers"), list}});
    } else if (endpoint == QLatin1String("report") && isPost) {
        answer.body = jsonBody(QJsonObject {{QStringLiteral("status"), QStringLiteral("received")}});
    } else if (endpoint == QLatin1String("flag") && isGet) {
        // Only two lowercase letters reach the file system, so a code cannot name a path outside
        // flagDir.
        static const QRegularExpression codePattern(QStringLiteral("^[a-z]{2}$"));
        const QString code = fileName(QStringLiteral("/v1/flags/"), QStringLiteral(".png"));
        QByteArray png;
        if (!codePattern.match(code).hasMatch()
            || !readFile(options.flagDir + QLatin1Char('/') + code + QStringLiteral(".png"), png)) {
            notFound();
            return answer;
        }
        answer.contentType = "image/png";
        answer.body = png;
    } else if ((endpoint == QLatin1String("ovpn") || endpoint == QLatin1String("crt")) && isGet) {
        const bool ovpn = endpoint == QLatin1String("ovpn");
        const QString host = ovpn ? fileName(QStringLiteral("/v1/configs/"), QStringLiteral(".ovpn"))
                                  : fileName(QStringLiteral("/v1/certs/"), QStringLiteral(".crt"));
        // Only hosts in the current server list are served; any other host gets 404.
        if (!findServer(host)) {
            notFound();
            return answer;
        }
        answer.contentType = "application/octet-stream";
        if (!ovpn) {
            // The certificate endpoint returns the same VPN CA for every known host.
            answer.body = vpnCa;
            return answer;
        }
        // Splits at the last colon: "vpn.test:1194" fills @VPN_HOST@ with vpn.test and @VPN_PORT@
        // with 1194.
        const int colon = options.vpnRemote.lastIndexOf(QLatin1Char(':'));
        QByteArray text = ovpnTemplate;
        text.replace("@VPN_HOST@", options.vpnRemote.left(colon).toLatin1());
        text.replace("@VPN_PORT@", options.vpnRemote.mid(colon + 1).toLatin1());
        // replace changes every occurrence of each placeholder in the template.
        text.replace("@VPN_CA@", vpnCa.trimmed());
        text.replace("@SERVER@", host.toLatin1());
        answer.body = text;
    } else if (endpoint == QLatin1String("installer") && isGet) {
        answer.contentType = "application/octet-stream";
        answer.body = installerBody(false);
    } else if (endpoint == QLatin1String("signature") && isGet) {
        // The record of what the installer endpoint serves right now, for
        // the version offered at startup.
        answer.contentType = "text/plain";
        // slow is passed on so that size and hash match the padded body while the slow installer
        // is on.
        answer.body = options.signingKeyFile.isEmpty()
            ? QByteArray()
            : installerRecord(installerBody(slow), offeredVersion, options.signingKeyFile);
        // A missing key, an unreadable key file and a failed signature all look like an absent
        // record to the client.
        if (answer.body.isEmpty())
            notFound();
    } else {
        notFound();
    }
    return answer;
}
