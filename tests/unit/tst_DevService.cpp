// The development service as the other tests see it: through the fixture,
// over TLS on loopback, with a plain QNetworkAccessManager.
#include "BuildConfig.h"
#include "DevServiceFixture.h"
#include "TestSupport.h"
#include "UpdateCheck.h"

#include <QCryptographicHash>

#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtTest>

namespace {

// Everything a test needs from one finished reply, copied out before the reply is deleted. The
// status stays 0 when no HTTP response arrived, as after a TLS failure.
struct Answer
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

// The Auth-Token value every well-formed request carries.
// handlersReplaceAPathAndRequestsAreRecorded checks that the service recorded exactly this value.
const QByteArray token = "ZK4PRT8QWBN2XGH7LMC5VYD9JFS3AE6UKR2TQ8BZPX5NWM7HGL";

// Builds a request to url. With withHeaders set, it carries the three headers the service demands:
// Content-Type, User-Agent and Auth-Token.
QNetworkRequest serviceRequest(const QString &url, bool withHeaders = true)
{
    QNetworkRequest request {QUrl(url)};
    if (withHeaders) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("User-Agent", "Mozilla Firefox");
        request.setRawHeader("Auth-Token", token);
    }
    return request;
}

// Blocks until the reply finishes or 20 seconds pass, copies out status, error and body, and
// schedules the reply for deletion. Callers must not touch the reply after this returns.
Answer wait(QNetworkReply *reply)
{
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that has already finished emitted finished before the spy existed. Waiting on it
    // would always run out the full timeout.
    if (!reply->isFinished())
        finished.wait(20000);
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    // The body is read only from an open device. If the reply is no longer open, the body stays
    // empty.
    if (reply->isOpen())
        answer.body = reply->readAll();
    reply->deleteLater();
    return answer;
}

} // namespace

// Each test starts its own DevServiceFixture, so failure settings, handlers and recorded requests
// never cross from one test to another. Only the access manager and the process-wide TLS default
// are shared.
class tst_DevService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesRequestsWithoutServiceHeaders_data();
    void refusesRequestsWithoutServiceHeaders();
    void login_data();
    void login();
    void serverListPointsAtTheServiceItself_data();
    void serverListPointsAtTheServiceItself();
    void flagsAndConfigurationsAreServed();
    void installerPathFollowsTheStartupDomain();
    void failureSettings_data();
    void failureSettings();
    void handlersReplaceAPathAndRequestsAreRecorded();
    void slowInstallerCanBeCancelledHalfWay();
    void untrustedCertificateIsRefused();
    void secondServiceCannotTakeABoundPort();

private:
    // One manager serves all tests. Its requests use the default TLS configuration that
    // initTestCase sets.
    QNetworkAccessManager manager;
};

// Adds the fixture's CA to the process-wide default TLS configuration, so every later request
// trusts the service's certificate. untrustedCertificateIsRefused expects a service started with
// untrustedOptions to fail the handshake under this configuration.
void tst_DevService::initTestCase()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const auto ca = QSslCertificate::fromPath(DevServiceFixture::caFile());
    // An empty list means the CA file could not be read. Every TLS request would then fail its
    // handshake instead of testing anything.
    QVERIFY(!ca.isEmpty());
    tls.setCaCertificates(tls.caCertificates() + ca);
    QSslConfiguration::setDefaultConfiguration(tls);
}

void tst_DevService::refusesRequestsWithoutServiceHeaders_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("dropped");

    // Each of the three headers is removed in turn from a startup, a login and a flag request,
    // giving nine rows. The installer and servers rows add two cases outside that grid.
    const QList<QByteArray> headers {"Content-Type", "User-Agent", "Auth-Token"};
    for (const QByteArray &header : headers) {
        QTest::addRow("startup without %s", header.constData()) << QByteArray("GET") << "/v1/startup" << header;
        QTest::addRow("login without %s", header.constData()) << QByteArray("POST") << "/v1/login" << header;
        QTest::addRow("flag without %s", header.constData()) << QByteArray("GET") << "/v1/flags/de.png" << header;
    }
    QTest::newRow("installer without Auth-Token")
        << QByteArray("GET") << "/velmora.test/velmora.test_installer.exe" << QByteArray("Auth-Token");
    // "wrong-token" is not a header name. It is a marker the test turns into an Auth-Token that is
    // present but wrong.
    QTest::newRow("servers with a wrong token")
        << QByteArray("POST") << "/v1/servers?email=demo%40velmora.test" << QByteArray("wrong-token");
}

void tst_DevService::refusesRequestsWithoutServiceHeaders()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, dropped);

    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));

    QNetworkRequest request = serviceRequest(service.baseUrl() + path);
    // The dropped column picks how the request is spoiled. "wrong-token" sends a token of 50 'A's,
    // the same length as the real one, so only its content differs. "Content-Type" clears that
    // header, and any other name sets that raw header to an empty value.
    if (dropped == "wrong-token")
        request.setRawHeader("Auth-Token", QByteArray(50, 'A'));
    else if (dropped == "Content-Type")
        request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    else
        request.setRawHeader(dropped, QByteArray());
    // Only POST rows send the demo credentials; GET rows send an empty body.
    const QByteArray body = "{\"email\": \"demo@velmora.test\", \"password\": \"velmora-demo\"}";
    const Answer answer = wait(manager.sendCustomRequest(request, method, method == "POST" ? body : QByteArray()));
    QCOMPARE(answer.status, 400);

    // The same request with all three headers is answered.
    const Answer good = wait(manager.sendCustomRequest(serviceRequest(service.baseUrl() + path), method,
                                                       method == "POST" ? body : QByteArray()));
    // This control request shows the 400 came from the spoiled header, not from the path or
    // method. For example, the servers row returns 200 once the real token is back.
    QCOMPARE(good.status, 200);
}

void tst_DevService::login_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("login");
    QTest::addColumn<bool>("connection");
    QTest::addColumn<QString>("message");

    // Produces compact JSON for one email/password pair, the body shape the login endpoint
    // expects.
    auto credentials = [](const char *email, const char *password) {
        return QJsonDocument(QJsonObject {{"email", email}, {"password", password}}).toJson(QJsonDocument::Compact);
    };
    QTest::newRow("demo") << credentials("demo@velmora.test", "velmora-demo") << 200 << true << true << QString();
    // limited may log in but not connect, and its message text is checked exactly. Rows with an
    // empty message only require some non-empty message.
    QTest::newRow("limited") << credentials("limited@velmora.test", "velmora-limited") << 200 << true << false
                             << "Your subscription has ended. Renew it on your account page to connect.";
    QTest::newRow("blocked") << credentials("blocked@velmora.test", "velmora-blocked") << 200 << false << false
                             << QString();
    QTest::newRow("wrong password") << credentials("demo@velmora.test", "velmora-limited") << 401 << false << false
                                    << QString();
    QTest::newRow("unknown account") << credentials("nobody@velmora.test", "velmora-demo") << 401 << false << false
                                     << QString();
    // Email matching is case-sensitive: the demo address in capitals counts as an unknown account,
    // hence 401.
    QTest::newRow("email in other case") << credentials("DEMO@velmora.test", "velmora-demo") << 401 << false << false
                                         << QString();
    // Bodies that are not JSON, or lack a field, give 400, which tells them apart from the 401 of
    // wrong credentials.
    QTest::newRow("not JSON") << QByteArray("email=demo@velmora.test") << 400 << false << false << QString();
    QTest::newRow("password missing") << QByteArray("{\"email\": \"demo@velmora.test\"}") << 400 << false << false
                                      << QString();
}

void tst_DevService::login()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, login);
    QFETCH(bool, connection);
    QFETCH(QString, message);

    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    const Answer answer = wait(manager.post(serviceRequest(service.baseUrl() + "/v1/login"), body));
    QCOMPARE(answer.status, status);
    // Only a 200 answer carries an access object and a message to check.
    if (status != 200)
        return;
    const QJsonObject reply = QJsonDocument::fromJson(answer.body).object();
    // Both flags sit under access. Comparing QJsonValues also fails if a flag is missing or is not
    // a bool.
    QCOMPARE(reply.value("access").toObject().value("login"), QJsonValue(login));
    QCOMPARE(reply.value("access").toObject().value("connection"), QJsonValue(connection));
    // Every 200 answer must carry a non-empty message string, even when no exact text is expected.
    QVERIFY(reply.value("message").isString());
    QVERIFY(!reply.value("message").toString().isEmpty());
    if (!message.isEmpty())
        QCOMPARE(reply.value("message").toString(), message);
}

// The data folder's list, and a long list made up on loopback addresses
// (--servers N).
void tst_DevService::serverListPointsAtTheServiceItself_data()
{
    QTest::addColumn<int>("serverCount");
    QTest::newRow("data folder") << 0;
    QTest::newRow("1000 made up") << 1000;
}

void tst_DevService::serverListPointsAtTheServiceItself()
{
    QFETCH(int, serverCount);
    // A serverCount of 0 keeps the data folder's list. A positive count makes the service generate
    // that many entries.
    DevService::Options options = DevService::defaultOptions();
    options.serverCount = serverCount;
    DevServiceFixture service(options);
    QVERIFY2(service.isRunning(), qPrintable(service.error()));

    const Answer answer
        = wait(manager.post(serviceRequest(service.baseUrl() + "/v1/servers?email=demo%40velmora.test"), QByteArray()));
    QCOMPARE(answer.status, 200);
    const QJsonArray servers = QJsonDocument::fromJson(answer.body).object().value("servers").toArray();
    // A generated list must hold exactly serverCount entries. The data folder's list is only
    // required to hold at least ten.
    if (serverCount > 0)
        QCOMPARE(servers.size(), serverCount);
    else
        QVERIFY(servers.size() >= 10);

    QSet<QString> hosts;
    for (const QJsonValue &value : servers) {
        const QJsonObject server = value.toObject();
        // Every field listed here must be a non-empty string, latitude and longitude included.
        for (const char *key : {"name", "hostname", "country_code", "country", "latitude", "longitude"})
            QVERIFY2(server.value(key).isString() && !server.value(key).toString().isEmpty(), key);
        const QHostAddress host(server.value("hostname").toString());
        // Every hostname must be an IPv4 loopback address, so connecting to any listed server
        // stays on this machine.
        QVERIFY2(host.isLoopback() && host.protocol() == QAbstractSocket::IPv4Protocol,
                 qPrintable(server.value("hostname").toString()));
        // Addresses are collected in normalized form so the count check below catches duplicates.
        hosts << host.toString();
        bool ok = false;
        // The latitude string must parse as a number; longitude is only checked to be non-empty.
        server.value("latitude").toString().toDouble(&ok);
        QVERIFY(ok);
        const QJsonObject files = server.value("files").toObject();
        // Each file link must start with the service's own base URL followed by a slash.
        for (const char *key : {"ovpn", "crt", "image"})
            QVERIFY2(files.value(key).toString().startsWith(service.baseUrl() + "/"), key);
    }
    // Equal counts mean no two servers share an address. With 1000 generated entries, all 1000
    // hosts must be distinct.
    QCOMPARE(hosts.size(), servers.size());
    // Every listed server, the last made-up one too, has its configuration.
    const QString lastConfig = servers.last().toObject().value("files").toObject().value("ovpn").toString();
    // For the generated list, this shows configurations exist up to the last entry, not only for
    // the first few.
    QCOMPARE(wait(manager.get(serviceRequest(lastConfig))).status, 200);

    // Accounts without connection rights, or none at all, get no list.
    QCOMPARE(
        wait(manager.post(serviceRequest(service.baseUrl() + "/v1/servers?email=limited%40velmora.test"), QByteArray()))
            .status,
        403);
    // A request with no email gets 401, unlike the 403 for an account without connection rights.
    QCOMPARE(wait(manager.post(serviceRequest(service.baseUrl() + "/v1/servers"), QByteArray())).status, 401);
}

void tst_DevService::flagsAndConfigurationsAreServed()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    const Answer list
        = wait(manager.post(serviceRequest(service.baseUrl() + "/v1/servers?email=demo%40velmora.test"), QByteArray()));
    // Only the first server of the data folder's list is used, and its image and ovpn links are
    // fetched exactly as given.
    const QJsonObject first = QJsonDocument::fromJson(list.body).object().value("servers").toArray().first().toObject();
    const QJsonObject files = first.value("files").toObject();

    const Answer flag = wait(manager.get(serviceRequest(files.value("image").toString())));
    QCOMPARE(flag.status, 200);
    // The flag body must decode as an image, not merely arrive with status 200.
    QVERIFY(!QImage::fromData(flag.body).isNull());

    const Answer config = wait(manager.get(serviceRequest(files.value("ovpn").toString())));
    QCOMPARE(config.status, 200);
    const QStringList lines = QString::fromUtf8(config.body).split('\n');
    // Each directive must appear as a whole line, because QStringList::contains compares whole
    // elements. The same text inside a longer line does not count.
    for (const char *line :
         {"client", "dev tun", "proto udp", "remote 10.200.0.1 1194", "nobind", "remote-cert-tls server",
          "auth-nocache", "verb 3", "connect-retry 1", "management localhost 60505", "<ca>", "</ca>"})
        QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
    // The configuration must contain neither an auth-user-pass directive nor the text @VPN.
    QVERIFY(!config.body.contains("auth-user-pass"));
    QVERIFY(!config.body.contains("@VPN"));
    QFile ca(DevServiceFixture::caFile());
    QVERIFY(ca.open(QIODevice::ReadOnly));
    // The embedded CA must be the fixture's CA file, trimmed of surrounding whitespace, with the
    // tags on their own lines.
    QVERIFY(config.body.contains("<ca>\n" + ca.readAll().trimmed() + "\n</ca>"));

    // Only the listed servers have a configuration, and flag names cannot leave the flag folder.
    QCOMPARE(wait(manager.get(serviceRequest(service.baseUrl() + "/v1/configs/10.0.0.1.ovpn"))).status, 404);
    // The percent-encoded ../ segments must not reach a file outside the flags folder, so the
    // answer is 404.
    QCOMPARE(wait(manager.get(serviceRequest(service.baseUrl() + "/v1/flags/..%2F..%2Fetc%2Fpasswd.png"))).status, 404);
}

void tst_DevService::installerPathFollowsTheStartupDomain()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    const Answer startup = wait(manager.get(serviceRequest(service.baseUrl() + "/v1/startup")));
    const QJsonObject reply = QJsonDocument::fromJson(startup.body).object();
    QCOMPARE(reply.value("version").toString(), QString("1.0.0"));
    const QString domain = reply.value("links").toObject().value("domain").toString();
    QVERIFY(domain.startsWith("https://www2."));
    QVERIFY(domain.size() > 13);

    const QString d = domain.mid(13);
    // The name fills both placeholders, as in /velmora.test/velmora.test_installer.exe, the same
    // path the header tests use.
    const Answer installer
        = wait(manager.get(serviceRequest(service.baseUrl() + QString("/%1/%2_installer.exe").arg(d, d))));
    QCOMPARE(installer.status, 200);
#ifdef Q_OS_WIN
    // A Windows program, which is all a Windows client can start.
    QVERIFY(installer.body.startsWith("MZ"));
#else
    // On other platforms, the installer is served as a shell script.
    QVERIFY(installer.body.startsWith("#!/bin/sh\n"));
#endif
    QVERIFY(installer.body.contains("velmora_installer.ran"));

    // The signed record beside it holds with the key velmora-demo trusts and
    // describes exactly these bytes, for the version the service offers.
    const Answer record
        = wait(manager.get(serviceRequest(service.baseUrl() + QString("/%1/%2_installer.exe.record").arg(d, d))));
    QCOMPARE(record.status, 200);
    UpdateCheck::InstallerRecord fields;
    // readSignedRecord must accept the record under the build's installer public key and fill
    // fields. The checks below then tie the record to the downloaded bytes by size and SHA-256.
    QVERIFY(UpdateCheck::readSignedRecord(record.body, BuildConfig::installerPublicKey(), &fields));
    QCOMPARE(fields.product, QStringLiteral("velmora"));
    QCOMPARE(fields.platform, QLatin1String(UpdateCheck::ownPlatform));
    QCOMPARE(fields.version, reply.value("version").toString());
    QCOMPARE(fields.size, qint64(installer.body.size()));
    QCOMPARE(fields.sha256, QCryptographicHash::hash(installer.body, QCryptographicHash::Sha256));
}

void tst_DevService::failureSettings_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<bool>("expectJson");

    // endpoint is the one whose answer is altered, and requested is the one actually asked for. A
    // status of 0 or an empty body means that setting is left alone.
    QTest::newRow("startup 500") << "startup"
                                 << "startup" << 500 << QString() << 500 << false;
    QTest::newRow("login 403") << "login"
                               << "login" << 403 << QString() << 403 << false;
    // The empty and broken bodies keep status 200, so only the content shows the damage.
    QTest::newRow("startup empty") << "startup"
                                   << "startup" << 0 << "empty" << 200 << false;
    QTest::newRow("startup broken") << "startup"
                                    << "startup" << 0 << "broken" << 200 << false;
    QTest::newRow("flag broken") << "flag"
                                 << "flag" << 0 << "broken" << 200 << false;
    // Settings made on servers must not leak into startup, which still answers 200 with a JSON
    // object.
    QTest::newRow("other endpoint untouched") << "servers"
                                              << "startup" << 500 << "empty" << 200 << true;
}

void tst_DevService::failureSettings()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, requested);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(int, expectedStatus);
    QFETCH(bool, expectJson);

    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    // Because 0 and an empty body skip their setters, a row can change the status only, the body
    // only, or both.
    if (status)
        service.setStatus(endpoint, status);
    if (!body.isEmpty())
        service.setBody(endpoint, body);

    QNetworkReply *reply = nullptr;
    // The requested name picks the path: login and flag have their own paths, and anything else
    // falls back to startup.
    const QString target = requested == "login" ? "/v1/login"
        : requested == "flag"                   ? "/v1/flags/de.png"
                                                : "/v1/startup";
    if (requested == "login")
        reply = manager.post(serviceRequest(service.baseUrl() + target),
                             "{\"email\": \"demo@velmora.test\", \"password\": \"velmora-demo\"}");
    else
        reply = manager.get(serviceRequest(service.baseUrl() + target));
    const Answer answer = wait(reply);
    QCOMPARE(answer.status, expectedStatus);
    // A JSON object counts only together with status 200, so error rows and damaged bodies all
    // expect false.
    QCOMPARE(QJsonDocument::fromJson(answer.body).isObject() && answer.status == 200, expectJson);
    // For the untouched-endpoint row, the body checks below do not apply.
    if (requested != endpoint)
        return;
    if (body == "empty")
        QVERIFY(answer.body.isEmpty());
    if (body == "broken")
        QVERIFY(!answer.body.isEmpty());
    // A broken flag must be non-empty yet fail to decode as an image.
    if (body == "broken" && endpoint == "flag")
        QVERIFY(QImage::fromData(answer.body).isNull());
}

void tst_DevService::handlersReplaceAPathAndRequestsAreRecorded()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    // The handler receives the parsed request and fills in the response. Its body echoes the
    // method, which shows the handler saw this very request.
    service.setHandler("/v1/startup", [](const DevRequest &request, DevResponse &response) {
        response.status = 202;
        response.body = "custom " + request.method.toLatin1();
    });

    const Answer custom = wait(manager.get(serviceRequest(service.baseUrl() + "/v1/startup")));
    QCOMPARE(custom.status, 202);
    QCOMPARE(custom.body, QByteArray("custom GET"));

    // Passing nullptr removes the handler, so the built-in startup answer returns.
    service.setHandler("/v1/startup", nullptr);
    QCOMPARE(wait(manager.get(serviceRequest(service.baseUrl() + "/v1/startup"))).status, 200);

    // The answer is ignored; only what the service records is checked.
    wait(manager.post(
        serviceRequest(service.baseUrl() + "/v1/report?email=a%40b.test&server=127.0.0.11&message=x%26y%20z"),
        QByteArray()));
    const QList<DevRequest> reports = service.requests("/v1/report");
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().method, QString("POST"));
    const QList<QPair<QString, QString>> expected {
        {"email", "a@b.test"}, {"server", "127.0.0.11"}, {"message", "x&y z"}};
    // Query items are recorded decoded and in order: %40 becomes @, %26 becomes & and %20 becomes
    // a space.
    QCOMPARE(reports.first().queryItems, expected);
    // The lookup with a lower-case name still finds Auth-Token, so header names match regardless
    // of case. headerCount confirms the header was recorded once.
    QCOMPARE(reports.first().header("auth-token"), token);
    QCOMPARE(reports.first().headerCount("Auth-Token"), 1);
    // No REMOTE_ADDR entry is recorded, because the request sent no such header. header() returns
    // an empty array for absent names.
    QCOMPARE(reports.first().header("REMOTE_ADDR"), QByteArray());
    // Three requests were recorded in all: the custom startup, the plain startup and the report.
    QCOMPARE(service.requests().size(), 3);

    service.clearRequests();
    QVERIFY(service.requests().isEmpty());
}

void tst_DevService::slowInstallerCanBeCancelledHalfWay()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    service.setSlowInstaller(true);

    QNetworkReply *reply = manager.get(serviceRequest(service.baseUrl() + "/velmora.test/velmora.test_installer.exe"));
    QSignalSpy progress(reply, &QNetworkReply::downloadProgress);
    // Waits until at least one byte has arrived, so the abort below happens in the middle of the
    // transfer.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() > 0, 20000);
    QVERIFY(!reply->isFinished());
    const qint64 total = progress.last().at(1).toLongLong();
    // The reported total equals the full size of the slow installer body, so the download
    // announces its length up front.
    QCOMPARE(total, qint64(DevService::installerBody(true).size()));
    // Fewer bytes received than the total confirms the download is still partway through.
    QVERIFY(progress.last().at(0).toLongLong() < total);
    reply->abort();
    const Answer answer = wait(reply);
    // After abort(), wait() collects the reply's error, which must be OperationCanceledError.
    QCOMPARE(answer.error, QNetworkReply::OperationCanceledError);
}

void tst_DevService::untrustedCertificateIsRefused()
{
    DevServiceFixture service(DevServiceFixture::untrustedOptions());
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    const Answer answer = wait(manager.get(serviceRequest(service.baseUrl() + "/v1/startup")));
    // Without a trusted chain the handshake fails, and since no HTTP response arrives the status
    // stays 0.
    QCOMPARE(answer.error, QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(answer.status, 0);
}

void tst_DevService::secondServiceCannotTakeABoundPort()
{
    DevServiceFixture first;
    QVERIFY2(first.isRunning(), qPrintable(first.error()));
    // A bare DevService is used instead of a fixture, so its failed start can be examined
    // directly.
    DevService second(DevService::defaultOptions());
    QVERIFY(!second.start({"127.0.0.1"}, first.port()));
    QVERIFY(!second.lastError().isEmpty());

    // The port stays the first one's alone.
    const Answer answer = wait(manager.get(serviceRequest(first.baseUrl() + "/v1/startup")));
    QCOMPARE(answer.status, 200);
    // One recorded request on the first service shows the request reached it.
    QCOMPARE(first.requests().size(), 1);
}

QTEST_MAIN(tst_DevService)
#include "tst_DevService.moc"
