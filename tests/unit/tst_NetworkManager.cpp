// NetworkManager against the development service over TLS on loopback.
#include "BuildConfig.h"
#include "DevServiceFixture.h"
#include "NetworkManager.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Every request, including the flag downloads, must carry this value as its Auth-Token header.
const QByteArray token = "ZK4PRT8QWBN2XGH7LMC5VYD9JFS3AE6UKR2TQ8BZPX5NWM7HGL";
// This is the wait limit in milliseconds for the QTRY macros. It lies above the 15 s waits that
// the flag handlers below allow themselves.
const int replyTimeout = 20000;

// Every signal of one manager, to check that exactly the expected one came.
struct Signals
{
    // The spies record from construction on, so each one must be built before the request whose
    // signal it should see.
    explicit Signals(NetworkManager *manager)
        : login(manager, &NetworkManager::loginResponceFinished)
        , serverList(manager, &NetworkManager::serverListResponceFinished)
        , startup(manager, &NetworkManager::startUpResponceFinished)
        , loginError(manager, &NetworkManager::loginErrorOccurred)
        , serverListError(manager, &NetworkManager::serverListErrorOccured)
        , startupError(manager, &NetworkManager::startupErrorOccurred)
    {
    }

    // Signals that never fired are left out. Comparing with a one-entry map therefore proves that
    // exactly one signal, of exactly that kind, came.
    QMap<QString, int> counts() const
    {
        QMap<QString, int> result;
        const QList<QPair<QString, const QSignalSpy *>> all {{"loginResponceFinished", &login},
                                                             {"serverListResponceFinished", &serverList},
                                                             {"startUpResponceFinished", &startup},
                                                             {"loginErrorOccurred", &loginError},
                                                             {"serverListErrorOccured", &serverListError},
                                                             {"startupErrorOccurred", &startupError}};
        for (const auto &entry : all) {
            if (entry.second->count())
                result.insert(entry.first, entry.second->count());
        }
        return result;
    }
    // This is the number of signals of all six kinds, which run() uses to notice that any answer
    // came.
    int total() const
    {
        int sum = 0;
        for (int c : counts())
            sum += c;
        return sum;
    }

    QSignalSpy login, serverList, startup, loginError, serverListError, startupError;
};

// Builds an in-memory PNG of one colour. Its sizes differ from 32x24, so the tests can see the
// manager scale every flag.
QByteArray png(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The OS picks a free loopback port, which is closed again at once, so connecting to it is
// refused. startupWaitsForALateService later opens a service on exactly this port.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// Runs one request and waits for its first signal.
void run(NetworkManager &manager, const QString &request, Signals &spies)
{
    // Anything other than "startup" or "login", such as "servers", becomes a server list request.
    if (request == "startup")
        manager.makeStartupRequest();
    else if (request == "login")
        manager.makeLoginRequest();
    else
        manager.makeServerListRequest();
    // This waits for the first signal of any kind. Callers then check which one it was.
    QTRY_VERIFY_WITH_TIMEOUT(spies.total() > 0, replyTimeout);
}

} // namespace

class tst_NetworkManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fullRoundFillsTheRecords();
    void everyRequestCarriesExactlyTheServiceHeaders();
    void loginBodyIsJsonWithTheTypedValues_data();
    void loginBodyIsJsonWithTheTypedValues();
    void failures_data();
    void failures();
    void recordsSurviveFailures();
    void validJsonWithoutMembersIsNoFailure();
    void threeFlagsInParallelAndCompletionAfterTheLast();
    void serversSharingAFlagShareOneRequest();
    void recordWithoutImageAddressGetsThePlaceholder();
    void emptyServerListCompletesAtOnce();
    void reportIsSentAndForgotten_data();
    void reportIsSentAndForgotten();
    void onlyHttpsFlagAddressesAreFetched_data();
    void onlyHttpsFlagAddressesAreFetched();
    void endlessBodiesAreCutAtTheBound_data();
    void endlessBodiesAreCutAtTheBound();
    void silentServiceTakesTheErrorRoad_data();
    void silentServiceTakesTheErrorRoad();
    void startupWaitsForALateService();
    void onlyTheNewestListsFlagsCount();
    void hugeDeclaredFlagsAreRefused();
};

// Trusts the build's extra CA certificates through the default TLS configuration. Every manager
// created afterwards picks them up, while the "untrusted" fixture presents a certificate outside
// them.
void tst_NetworkManager::initTestCase()
{
    // What the application does at start for the development build.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> extra = QSslCertificate::fromData(BuildConfig::extraCaCertificates());
    // Without extra certificates the development service could not be reached over TLS at all, and
    // every test would fail for that reason instead.
    QVERIFY(!extra.isEmpty());
    tls.setCaCertificates(tls.caCertificates() + extra);
    QSslConfiguration::setDefaultConfiguration(tls);
}

// Runs startup, login and the server list in that order against the normal service answers and
// checks what each one leaves in the manager.
void tst_NetworkManager::fullRoundFillsTheRecords()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    NetworkManager manager(service.baseUrl());
    Signals spies(&manager);

    manager.makeStartupRequest();
    QTRY_COMPARE_WITH_TIMEOUT(spies.startup.count(), 1, replyTimeout);
    const StartupData startup = manager.startupData();
    QCOMPARE(startup.size(), 9);
    QCOMPARE(startup.value("domain"), QString("https://www2.velmora.test"));
    QCOMPARE(startup.value("account"), QString("https://www2.velmora.test/account"));
    QCOMPARE(startup.value("version"), QString("1.0.0"));

    manager.setCredentials("demo@velmora.test", "velmora-demo");
    manager.makeLoginRequest();
    QTRY_COMPARE_WITH_TIMEOUT(spies.login.count(), 1, replyTimeout);
    // Both access flags are true for the demo account.
    QCOMPARE(manager.accessFlags().value("login"), true);
    QCOMPARE(manager.accessFlags().value("connection"), true);
    // The login record holds the credentials given to setCredentials.
    QCOMPARE(manager.loginData().value("account"), QString("demo@velmora.test"));
    QCOMPARE(manager.loginData().value("password"), QString("velmora-demo"));

    manager.makeServerListRequest();
    QTRY_COMPARE_WITH_TIMEOUT(spies.serverList.count(), 1, replyTimeout);
    const ServerList list = manager.serverList();
    QVERIFY(list.size() >= 10);
    // The list request carries the account's email as a query item, not in a body.
    QCOMPARE(service.requests("/v1/servers").first().queryItem("email"), QString("demo@velmora.test"));
    const FlagImages flags = manager.flagImages();
    // There is one flag per server record, keyed by hostname, and each one is scaled to 32x24.
    QCOMPARE(flags.size(), list.size());
    for (const ServerRecord &record : list) {
        QVERIFY(flags.contains(record.value("hostname")));
        QCOMPARE(flags.value(record.value("hostname")).size(), QSize(32, 24));
    }
    // Exactly three signals means no error signal came on the way.
    QCOMPARE(spies.total(), 3);
    QVERIFY(manager.errorMessage().isEmpty());
}

void tst_NetworkManager::everyRequestCarriesExactlyTheServiceHeaders()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    NetworkManager manager(service.baseUrl());
    Signals spies(&manager);
    manager.setCredentials("demo@velmora.test", "velmora-demo");

    // All four requests are in flight at once. The report emits no signal, so its arrival is
    // awaited on the service side.
    manager.makeStartupRequest();
    manager.makeLoginRequest();
    manager.makeServerListRequest();
    manager.makeReportRequest("127.0.0.11", "Connection failed");
    QTRY_COMPARE_WITH_TIMEOUT(spies.serverList.count(), 1, replyTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(service.requests("/v1/report").size(), 1, replyTimeout);

    const QList<DevRequest> requests = service.requests();
    const int flagRequests = manager.serverList().size();
    // The count is four service requests plus one flag per server. This assumes that the default
    // list gives each server its own image address, since shared addresses are fetched once.
    QCOMPARE(requests.size(), 4 + flagRequests);
    // What Qt itself adds to every request; anything beyond these and the
    // three service headers would be a header we set by mistake.
    const QSet<QByteArray> transport {"host", "connection", "accept-encoding", "accept-language", "content-length"};
    // Every request, the flag GETs included, must carry each of the three service headers exactly
    // once, with these values.
    for (const DevRequest &request : requests) {
        const QString what = request.method + " " + request.path;
        QCOMPARE(request.headerCount("Content-Type"), 1);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.headerCount("User-Agent"), 1);
        QCOMPARE(request.header("User-Agent"), QByteArray("Mozilla Firefox"));
        QCOMPARE(request.headerCount("Auth-Token"), 1);
        QCOMPARE(request.header("Auth-Token"), token);
        for (const auto &header : request.headers) {
            const QByteArray name = header.first.toLower();
            // Header names are compared in lower case, so the test does not depend on how the
            // transport spells them.
            QVERIFY2(transport.contains(name) || name == "content-type" || name == "user-agent" || name == "auth-token",
                     qPrintable(what + ": unexpected header " + header.first));
        }
    }
    QCOMPARE(service.requests("/v1/startup").first().method, QString("GET"));
    QCOMPARE(service.requests("/v1/login").first().method, QString("POST"));
    QCOMPARE(service.requests("/v1/servers").first().method, QString("POST"));
    // The list request is a POST with no body; the email travels in the query, as checked in
    // fullRoundFillsTheRecords.
    QVERIFY(service.requests("/v1/servers").first().body.isEmpty());
    QCOMPARE(service.requests("/v1/report").first().method, QString("POST"));
    QVERIFY(service.requests("/v1/report").first().body.isEmpty());
}

// Each row gives the exact bytes expected: ": " after each name, ", " between members, email
// first, and the escapes that JSON requires.
void tst_NetworkManager::loginBodyIsJsonWithTheTypedValues_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("plain") << "demo@velmora.test"
                           << "velmora-demo"
                           << QByteArray(R"({"email": "demo@velmora.test", "password": "velmora-demo"})");
    QTest::newRow("quotation marks") << "a@b.test"
                                     << R"(say "hi")"
                                     << QByteArray(R"({"email": "a@b.test", "password": "say \"hi\""})");
    QTest::newRow("backslashes") << R"(a\b@c.test)"
                                 << R"(C:\new\"\)"
                                 << QByteArray(R"({"email": "a\\b@c.test", "password": "C:\\new\\\"\\"})");
    QTest::newRow("control characters") << "a@b.test"
                                        << QString("line\nnext\ttab\r\b\f") + QChar(1)
            + QChar(0x1f) << QByteArray(R"({"email": "a@b.test", "password": "line\nnext\ttab\r\b\f\u0001\u001f"})");
    QTest::newRow("non-ASCII letters")
        << QString::fromUtf8("jürgen@bücher.test") << QString::fromUtf8("Ünïcødé密码ё")
        << QString::fromUtf8(R"({"email": "jürgen@bücher.test", "password": "Ünïcødé密码ё"})").toUtf8();
    // Quotation marks in the password are escaped, so it stays one string and cannot add a second
    // "email" member.
    QTest::newRow("JSON-looking password")
        << "x@y.test"
        << R"(", "email": "evil@x.test)"
        << QByteArray(R"({"email": "x@y.test", "password": "\", \"email\": \"evil@x.test"})");
    QTest::newRow("empty values") << ""
                                  << "" << QByteArray(R"({"email": "", "password": ""})");
    // Slash and DEL (0x7f) are not escaped; DEL is sent as its raw byte.
    QTest::newRow("slash and DEL stay") << "a/b@c.test" << QString("p/") + QChar(0x7f)
                                        << (QByteArray(R"({"email": "a/b@c.test", "password": "p/)") + '\x7f' + "\"}");
}

void tst_NetworkManager::loginBodyIsJsonWithTheTypedValues()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QByteArray, body);

    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    NetworkManager manager(service.baseUrl());
    Signals spies(&manager);
    manager.setCredentials(email, password);
    manager.makeLoginRequest();
    // This waits for whichever signal comes; only the body that reached the service matters here.
    QTRY_COMPARE_WITH_TIMEOUT(spies.total(), 1, replyTimeout);

    const QList<DevRequest> logins = service.requests("/v1/login");
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins.first().body, body);
    QJsonParseError error;
    // Parsing the body back proves that it is valid JSON with just the two typed values.
    const QJsonObject sent = QJsonDocument::fromJson(logins.first().body, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.value("email").toString(), email);
    QCOMPARE(sent.value("password").toString(), password);
}

// The setup column selects a kind of failure: an HTTP status, a body variant, an unreachable port,
// a certificate that is not trusted, or a wrong password.
void tst_NetworkManager::failures_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("setup"); // "status", "body", "unreachable", "untrusted", "credentials"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("signal");

    const QString network = "Network error. Try again later.";
    // Both texts are compared as spelled.
    const QString unavailable = "Service unaviable. Try again later.";

    // For startup and login, a status failure appends "\nCode: " and the status. A failure before
    // any HTTP answer shows Code: 0, and a bad body gets no code at all.
    QTest::newRow("startup 500") << "startup"
                                 << "status" << 500 << "" << network + "\nCode: 500"
                                 << "startupErrorOccurred";
    QTest::newRow("startup 404") << "startup"
                                 << "status" << 404 << "" << network + "\nCode: 404"
                                 << "startupErrorOccurred";
    QTest::newRow("startup unreachable") << "startup"
                                         << "unreachable" << 0 << "" << network + "\nCode: 0"
                                         << "startupErrorOccurred";
    QTest::newRow("startup untrusted CA") << "startup"
                                          << "untrusted" << 0 << "" << network + "\nCode: 0"
                                          << "startupErrorOccurred";
    // "empty" and "broken" are body variants that the fixture produces for the endpoint.
    QTest::newRow("startup empty body") << "startup"
                                        << "body" << 0 << "empty" << network << "startupErrorOccurred";
    QTest::newRow("startup broken body") << "startup"
                                         << "body" << 0 << "broken" << network << "startupErrorOccurred";

    // A wrong password and a 401 status give the same message. A 403 is treated as a plain network
    // error.
    QTest::newRow("login wrong password") << "login"
                                          << "credentials" << 0 << ""
                                          << "Invalid email or password."
                                          << "loginErrorOccurred";
    QTest::newRow("login 401") << "login"
                               << "status" << 401 << ""
                               << "Invalid email or password."
                               << "loginErrorOccurred";
    QTest::newRow("login 403") << "login"
                               << "status" << 403 << "" << network + "\nCode: 403"
                               << "loginErrorOccurred";
    QTest::newRow("login 500") << "login"
                               << "status" << 500 << "" << network + "\nCode: 500"
                               << "loginErrorOccurred";
    QTest::newRow("login unreachable") << "login"
                                       << "unreachable" << 0 << "" << network + "\nCode: 0"
                                       << "loginErrorOccurred";
    QTest::newRow("login untrusted CA") << "login"
                                        << "untrusted" << 0 << "" << network + "\nCode: 0"
                                        << "loginErrorOccurred";
    QTest::newRow("login empty body") << "login"
                                      << "body" << 0 << "empty" << network << "loginErrorOccurred";
    QTest::newRow("login broken body") << "login"
                                       << "body" << 0 << "broken" << network << "loginErrorOccurred";

    // The server list reports every status and transport failure as "unavailable", but a bad body
    // as the network error.
    QTest::newRow("servers 500") << "servers"
                                 << "status" << 500 << "" << unavailable << "serverListErrorOccured";
    QTest::newRow("servers 401") << "servers"
                                 << "status" << 401 << "" << unavailable << "serverListErrorOccured";
    QTest::newRow("servers 403") << "servers"
                                 << "status" << 403 << "" << unavailable << "serverListErrorOccured";
    QTest::newRow("servers unreachable") << "servers"
                                         << "unreachable" << 0 << "" << unavailable << "serverListErrorOccured";
    QTest::newRow("servers untrusted CA") << "servers"
                                          << "untrusted" << 0 << "" << unavailable << "serverListErrorOccured";
    QTest::newRow("servers empty body") << "servers"
                                        << "body" << 0 << "empty" << network << "serverListErrorOccured";
    QTest::newRow("servers broken body") << "servers"
                                         << "body" << 0 << "broken" << network << "serverListErrorOccured";
}

void tst_NetworkManager::failures()
{
    QFETCH(QString, request);
    QFETCH(QString, setup);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, message);
    QFETCH(QString, signal);

    // The "untrusted" setup starts the service with a certificate that the CAs added in
    // initTestCase do not cover.
    DevServiceFixture service(setup == "untrusted" ? DevServiceFixture::untrustedOptions()
                                                   : DevService::defaultOptions());
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    if (setup == "status")
        service.setStatus(request, status);
    if (setup == "body")
        service.setBody(request, body);
    // The unreachable setup keeps the service running but points the manager at a closed port, so
    // nothing reaches the service.
    const QString base = setup == "unreachable" ? QString("https://localhost:%1").arg(closedPort()) : service.baseUrl();

    NetworkManager manager(base);
    // Short retries, so an unreachable service still ends in its error.
    manager.setStartupRetryPauses({50, 100});
    Signals spies(&manager);
    manager.setCredentials("demo@velmora.test", setup == "credentials" ? "not-the-password" : "velmora-demo");
    // The wrong password is set only for the credentials row; every other row uses the valid one.
    run(manager, request, spies);

    QCOMPARE(manager.errorMessage(), message);
    // Exactly one signal came, and it is the expected error.
    QCOMPARE(spies.counts(), (QMap<QString, int> {{signal, 1}}));
    // A fresh manager whose first request failed must store nothing at all.
    QVERIFY(manager.startupData().isEmpty());
    QVERIFY(manager.loginData().isEmpty());
    QVERIFY(manager.accessFlags().isEmpty());
    QVERIFY(manager.serverList().isEmpty());
    QVERIFY(manager.flagImages().isEmpty());
    // Failures from the service itself really went there; the others never got that far.
    QCOMPARE(service.requests().isEmpty(), setup == "unreachable" || setup == "untrusted");
    // Any HTTP answer, however bad, is final at once.
    if (request == "startup" && setup != "unreachable" && setup != "untrusted")
        QCOMPARE(service.requests("/v1/startup").size(), 1);
}

// Starts with three successes, then runs two rounds in which all three endpoints fail, each round
// in a different way. The stored records must stay as they were.
void tst_NetworkManager::recordsSurviveFailures()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    NetworkManager manager(service.baseUrl());
    Signals spies(&manager);
    manager.setCredentials("demo@velmora.test", "velmora-demo");
    manager.makeStartupRequest();
    manager.makeLoginRequest();
    manager.makeServerListRequest();
    // All three succeed first, so there is something that a failure could wrongly replace.
    QTRY_COMPARE_WITH_TIMEOUT(spies.total(), 3, replyTimeout);

    const StartupData startup = manager.startupData();
    const LoginData login = manager.loginData();
    const AccessFlags flags = manager.accessFlags();
    const ServerList list = manager.serverList();
    const QStringList flagHosts = manager.flagImages().keys();
    QVERIFY(!list.isEmpty());

    // A failed login with other credentials must not replace the stored ones.
    manager.setCredentials("limited@velmora.test", "velmora-limited");
    // The first round makes every endpoint answer 500, and the second makes every endpoint answer
    // the broken body.
    for (const QString &kind : {QString("status"), QString("broken")}) {
        for (const QString &endpoint : {QString("startup"), QString("login"), QString("servers")}) {
            if (kind == "status")
                service.setStatus(endpoint, 500);
            else
                service.setBody(endpoint, "broken");
        }
        // Only the error spies are reset each round. The success spies keep counting, so the check
        // after the loop can prove that no failure was counted as a success.
        spies.startupError.clear();
        spies.loginError.clear();
        spies.serverListError.clear();
        manager.makeStartupRequest();
        manager.makeLoginRequest();
        manager.makeServerListRequest();
        QTRY_VERIFY_WITH_TIMEOUT(spies.startupError.count() == 1 && spies.loginError.count() == 1
                                     && spies.serverListError.count() == 1,
                                 replyTimeout);
        // Each record is compared with the snapshot taken after the successes.
        QCOMPARE(manager.startupData(), startup);
        QCOMPARE(manager.loginData(), login);
        QCOMPARE(manager.accessFlags(), flags);
        QCOMPARE(manager.serverList(), list);
        QCOMPARE(manager.flagImages().keys(), flagHosts);
        // A status of 0 and an empty body restore the normal answers, the same 0 that the
        // "answered" report row uses.
        for (const QString &endpoint : {QString("startup"), QString("login"), QString("servers")}) {
            service.setStatus(endpoint, 0);
            service.setBody(endpoint, QString());
        }
    }
    // There are still just the three successes from before the loop.
    QCOMPARE(spies.startup.count() + spies.login.count() + spies.serverList.count(), 3);

    // A later success does not clear the last error text.
    const QString lastError = manager.errorMessage();
    // The last failure left an error text behind.
    QVERIFY(!lastError.isEmpty());
    spies.startup.clear();
    manager.makeStartupRequest();
    QTRY_COMPARE_WITH_TIMEOUT(spies.startup.count(), 1, replyTimeout);
    // The startup success leaves the old text untouched.
    QCOMPARE(manager.errorMessage(), lastError);
}

// Startup and login answer a JSON array, and the list answers an empty object. Readable JSON
// without the expected members is not a failure.
void tst_NetworkManager::validJsonWithoutMembersIsNoFailure()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    for (const char *path : {"/v1/startup", "/v1/login"})
        service.setHandler(path, [](const DevRequest &, DevResponse &response) { response.body = "[]"; });
    service.setHandler("/v1/servers", [](const DevRequest &, DevResponse &response) { response.body = "{}"; });

    NetworkManager manager(service.baseUrl());
    Signals spies(&manager);
    manager.setCredentials("me@velmora.test", "secret");
    manager.makeStartupRequest();
    manager.makeLoginRequest();
    manager.makeServerListRequest();
    QTRY_COMPARE_WITH_TIMEOUT(spies.total(), 3, replyTimeout);
    QCOMPARE(spies.counts(),
             (QMap<QString, int> {
                 {"startUpResponceFinished", 1}, {"loginResponceFinished", 1}, {"serverListResponceFinished", 1}}));
    // Startup still holds its nine entries when none of them came in the answer.
    QCOMPARE(manager.startupData().size(), 9);
    // With no members in the answer, both access flags default to false.
    QCOMPARE(manager.accessFlags(), (AccessFlags {{"login", false}, {"connection", false}}));
    // The account still comes from the credentials.
    QCOMPARE(manager.loginData().value("account"), QString("me@velmora.test"));
    QVERIFY(manager.errorMessage().isEmpty());
}

void tst_NetworkManager::threeFlagsInParallelAndCompletionAfterTheLast()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    const QString base = service.baseUrl();
    // The list names three servers, a, b and c, whose flags lie on this same service.
    service.setHandler("/v1/servers", [base](const DevRequest &, DevResponse &response) {
        QJsonArray servers;
        for (const char *host : {"a", "b", "c"}) {
            servers << QJsonObject {{"hostname", host},
                                    {"name", QString("Server %1").arg(host)},
                                    {"files", QJsonObject {{"image", base + "/img/" + host + ".png"}}}};
        }
        response.body = QJsonDocument(QJsonObject {{"servers", servers}}).toJson();
    });

    // Each flag answer waits until all three requests are in, so a client
    // that asks one at a time is caught; "c" also waits for the test.
    struct Gate
    {
        // This mutex guards every field below. The condition variable wakes the handlers and the
        // test whenever any field changes.
        std::mutex mutex;
        std::condition_variable changed;
        // This counts how many flag requests have reached their handler.
        int arrived = 0;
        // Each handler writes true here if all three requests had arrived within 15 s of its own.
        bool allArrived = false;
        // Set by the test to let the handler for c answer.
        bool releaseC = false;
    };
    auto gate = std::make_shared<Gate>();
    // Makes a handler that answers with the given image and status, but only after all three flag
    // requests have come in. If the client asked one at a time, wait_for would time out after 15 s
    // and allArrived would be false.
    auto flag = [gate](const QByteArray &image, int status, bool last) {
        return [gate, image, status, last](const DevRequest &, DevResponse &response) {
            std::unique_lock<std::mutex> lock(gate->mutex);
            ++gate->arrived;
            gate->changed.notify_all();
            gate->allArrived
                = gate->changed.wait_for(lock, std::chrono::seconds(15), [&] { return gate->arrived == 3; });
            // c also waits for the test, so the test can look at the state while c is still
            // pending.
            if (last)
                gate->changed.wait_for(lock, std::chrono::seconds(15), [&] { return gate->releaseC; });
            response.status = status;
            response.contentType = "image/png";
            response.body = image;
        };
    };
    service.setHandler("/img/a.png", flag(png(64, 64, Qt::green), 200, false));
    // b fails with 404 and so should get the placeholder flag.
    service.setHandler("/img/b.png", flag(QByteArray(), 404, false));
    service.setHandler("/img/c.png", flag(png(20, 10, Qt::blue), 200, true));

    NetworkManager manager(base);
    Signals spies(&manager);
    manager.setCredentials("demo@velmora.test", "velmora-demo");
    manager.makeServerListRequest();

    // a and b are answered; completion still waits for c.
    QTRY_COMPARE_WITH_TIMEOUT(manager.flagImages().size(), 2, replyTimeout);
    QCOMPARE(spies.serverList.count(), 0);
    // The records are already stored before any flag completes.
    QCOMPARE(manager.serverList().size(), 3);
    {
        // The fields are read and written under the lock. The notify comes after the lock is
        // released, so the woken handler can take it at once.
        std::lock_guard<std::mutex> lock(gate->mutex);
        QVERIFY2(gate->allArrived, "the flag requests were not sent in parallel");
        gate->releaseC = true;
    }
    gate->changed.notify_all();
    QTRY_COMPARE_WITH_TIMEOUT(spies.serverList.count(), 1, replyTimeout);
    QCOMPARE(spies.total(), 1);

    const FlagImages flags = manager.flagImages();
    // The keys come back sorted: a, b, c.
    QCOMPARE(flags.keys(), (QStringList {"a", "b", "c"}));
    // Sources of 64x64 and 20x10 both end up at 32x24.
    for (const QPixmap &image : flags)
        QCOMPARE(image.size(), QSize(32, 24));
    QCOMPARE(flags.value("a").toImage().pixel(5, 5), QColor(Qt::green).rgb());
    QCOMPARE(flags.value("c").toImage().pixel(5, 5), QColor(Qt::blue).rgb());
    // The placeholder is scaled the same way that the manager is expected to scale it. The
    // comparison is exact, pixel by pixel.
    const QImage placeholder = QPixmap(":/resources/common/images/Flags/UN@2x.png")
                                   .scaled(32, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                   .toImage();
    QCOMPARE(flags.value("b").toImage(), placeholder);
    // Four requests: one list and three flags.
    QCOMPARE(service.requests().size(), 4);
    for (const char *path : {"/img/a.png", "/img/b.png", "/img/c.png"})
        QCOMPARE(service.requests(path).first().method, QString("GET"));
}

// Servers of one country name the same flag; it is asked for once and every
// one of them gets it, a failed one too, and the list completes once, after
// the last of them.
void tst_NetworkManager::serversSharingAFlagShareOneRequest()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    const QString base = service.baseUrl();
    // Seven records share three addresses, and de-1 appears twice, so the map ends with six hosts.
    const QList<QPair<QString, QString>> servers {
        {"de-1", "/img/de.png"}, {"fr-1", "/img/fr.png"}, {"de-2", "/img/de.png"}, {"xx-1", "/img/xx.png"},
        {"de-3", "/img/de.png"}, {"xx-2", "/img/xx.png"}, {"de-1", "/img/de.png"}};
    service.setHandler("/v1/servers", [base, servers](const DevRequest &, DevResponse &response) {
        QJsonArray list;
        for (const auto &server : servers) {
            list << QJsonObject {{"hostname", server.first},
                                 {"name", server.first},
                                 {"files", QJsonObject {{"image", base + server.second}}}};
        }
        response.body = QJsonDocument(QJsonObject {{"servers", list}}).toJson();
    });
    // The German flag is held back until the test has seen the others
    // complete their servers, so all its servers wait on one reply.
    auto releaseDe = std::make_shared<std::atomic<bool>>(false);
    // The handler polls every 5 ms until it is released, for at most 3000 * 5 ms = 15 s.
    service.setHandler("/img/de.png", [releaseDe](const DevRequest &, DevResponse &response) {
        for (int wait = 0; wait < 3000 && !*releaseDe; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        response.contentType = "image/png";
        response.body = png(16, 12, Qt::yellow);
    });
    service.setHandler("/img/fr.png", [](const DevRequest &, DevResponse &response) {
        response.contentType = "image/png";
        response.body = png(16, 12, Qt::blue);
    });
    // The xx flag always fails, so xx-1 and xx-2 should both get the placeholder.
    service.setHandler("/img/xx.png", [](const DevRequest &, DevResponse &response) { response.status = 404; });

    NetworkManager manager(base);
    Signals spies(&manager);
    manager.makeServerListRequest();
    // While de is held back, fr and both xx servers are already stored, including the failed ones.
    QTRY_COMPARE_WITH_TIMEOUT(manager.flagImages().keys(), (QStringList {"fr-1", "xx-1", "xx-2"}), replyTimeout);
    // The list does not complete while any server still waits on its flag.
    QCOMPARE(spies.serverList.count(), 0);
    *releaseDe = true;
    QTRY_COMPARE_WITH_TIMEOUT(spies.serverList.count(), 1, replyTimeout);
    QCOMPARE(spies.total(), 1);

    // Each address was fetched once, although up to four records named it.
    for (const char *path : {"/img/de.png", "/img/fr.png", "/img/xx.png"})
        QCOMPARE(service.requests(path).size(), 1);
    const FlagImages flags = manager.flagImages();
    // The duplicate de-1 record gives one key.
    QCOMPARE(flags.keys(), (QStringList {"de-1", "de-2", "de-3", "fr-1", "xx-1", "xx-2"}));
    for (const char *host : {"de-1", "de-2", "de-3"})
        QCOMPARE(flags.value(host).toImage().pixel(5, 5), QColor(Qt::yellow).rgb());
    QCOMPARE(flags.value("fr-1").toImage().pixel(5, 5), QColor(Qt::blue).rgb());
    const QImage placeholder = QPixmap(":/resources/common/images/Flags/UN@2x.png")
                                   .scaled(32, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                   .toImage();
    QCOMPARE(flags.value("xx-1").toImage(), placeholder);
    QCOMPARE(flags.value("xx-2").toImage(), placeholder);

    // The next list asks again: a flag is shared within one list only.
    service.clearRequests();
    *releaseDe = true;
    // The release flag is still true, so de answers at once this time.
    manager.makeServerListRequest();
    QTRY_COMPARE_WITH_TIMEOUT(spies.serverList.count(), 2, replyTimeout);
    // A new list fetches each address once more, so nothing is reused from the previous list.
    for (const char *path : {"/img/de.png", "/img/fr.png", "/img/xx.png"})
        QCOMPARE(service.requests(path).size(), 1);
}

// A record without a "files" member still gets a 32x24 placeholder, not a null pixmap.
void tst_NetworkManager::recordWithoutImageAddressGetsThePlaceholder()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    service.setHandler("/v1/servers", [](const DevRequest &, DevResponse &response) {
        response.body = R"({"servers": [{"hostname": "127.0.0.11", "name": "No files"}]})";
    });
    NetworkManager manager(service.baseUrl());
    Signals spies(&manager);
    manager.makeServerListRequest();
    QTRY_COMPARE_WITH_TIMEOUT(spies.serverList.count(), 1, replyTimeout);
    QCOMPARE(manager.flagImages().keys(), QStringList {"127.0.0.11"});
    QCOMPARE(manager.flagImages().value("127.0.0.11").size(), QSize(32, 24));
    QVERIFY(!manager.flagImages().value("127.0.0.11").isNull());
}

// An empty list must complete without waiting on any flag.
void tst_NetworkManager::emptyServerListCompletesAtOnce()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    NetworkManager manager(service.baseUrl());
    Signals spies(&manager);
    manager.setCredentials("demo@velmora.test", "velmora-demo");
    manager.makeServerListRequest();
    QTRY_COMPARE_WITH_TIMEOUT(spies.serverList.count(), 1, replyTimeout);
    // The default list has at least ten servers, so there are flags to keep.
    QVERIFY(manager.serverList().size() >= 10);
    const int flagsBefore = manager.flagImages().size();

    // A second list without records shrinks the list and completes without
    // any flag request; the old flags stay.
    service.clearRequests();
    service.setHandler("/v1/servers",
                       [](const DevRequest &, DevResponse &response) { response.body = R"({"servers": []})"; });
    manager.makeServerListRequest();
    QTRY_COMPARE_WITH_TIMEOUT(spies.serverList.count(), 2, replyTimeout);
    QVERIFY(manager.serverList().isEmpty());
    // The old flags are neither cleared nor refetched.
    QCOMPARE(manager.flagImages().size(), flagsBefore);
    // Only the list request reached the service.
    QCOMPARE(service.requests().size(), 1);
    QCOMPARE(spies.total(), 2);
}

void tst_NetworkManager::reportIsSentAndForgotten_data()
{
    // A status of 0 is the service's normal answer, and 500 is a refusal; neither should reach the
    // client.
    QTest::addColumn<int>("status");
    QTest::newRow("answered") << 0;
    QTest::newRow("refused") << 500;
}

void tst_NetworkManager::reportIsSentAndForgotten()
{
    QFETCH(int, status);

    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    service.setStatus("report", status);
    NetworkManager manager(service.baseUrl());
    Signals spies(&manager);
    // The email and the message contain characters that have a meaning in a query: "+", "%", "&",
    // quotation marks, "#", "=" and a non-ASCII letter. The service must decode them back
    // unchanged.
    manager.setCredentials("first+last@velmora.test", "velmora-demo");
    const QString message = QString::fromUtf8("Unable to connect: 100% lost & \"gone\" #1 = ü");
    manager.makeReportRequest("127.0.0.12", message);
    // The report emits no signal, so the test waits on the service.
    QTRY_COMPARE_WITH_TIMEOUT(service.requests("/v1/report").size(), 1, replyTimeout);

    // A later request's answer arrives after the report's, which must have
    // left no trace.
    manager.makeStartupRequest();
    QTRY_COMPARE_WITH_TIMEOUT(spies.startup.count(), 1, replyTimeout);
    // Only the startup signal came, and no error text was set, so even the refused report left
    // nothing.
    QCOMPARE(spies.total(), 1);
    QVERIFY(manager.errorMessage().isEmpty());

    const DevRequest report = service.requests("/v1/report").first();
    const QList<QPair<QString, QString>> expected {
        {"email", "first+last@velmora.test"}, {"server", "127.0.0.12"}, {"message", message}};
    // The query items must come in this order, with these names and values.
    QCOMPARE(report.queryItems, expected);
}

// One server whose flag image address is the row's; what reaches the
// development service, a plain listener and the file system is checked.
void tst_NetworkManager::onlyHttpsFlagAddressesAreFetched_data()
{
    // BASE, PORT and FILE are replaced in the test with the service URL, the plain listener's port
    // and the path of the local PNG.
    QTest::addColumn<QString>("address"); // with BASE (the service), PORT (a plain listener), FILE (a local PNG)
    QTest::addColumn<bool>("fetched");

    QTest::newRow("https") << "BASE/img/flag.png" << true;
    QTest::newRow("http") << "http://127.0.0.1:PORT/img/flag.png" << false;
    QTest::newRow("file") << "file://FILE" << false;
    // A Windows share path written with backslashes.
    QTest::newRow("UNC-style") << "\\\\127.0.0.1\\share\\flag.png" << false;
    QTest::newRow("file on another host") << "file://127.0.0.1/share/flag.png" << false;
    // A scheme-relative address with no scheme of its own.
    QTest::newRow("no scheme") << "//127.0.0.1:PORT/img/flag.png" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_NetworkManager::onlyHttpsFlagAddressesAreFetched()
{
    QFETCH(QString, address);
    QFETCH(bool, fetched);

    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    // This listener accepts connections but never answers; the test only checks that nothing
    // connected to it.
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
    // A real green PNG on disk, so a file fetch would produce a green flag instead of the
    // placeholder.
    QTemporaryDir dir;
    const QString localFlag = dir.filePath("flag.png");
    {
        QFile file(localFlag);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(64, 64, Qt::green));
    }
    // Builds the row's image address by substituting the three placeholders.
    const QString image = QString(address)
                              .replace("BASE", service.baseUrl())
                              .replace("PORT", QString::number(plain.serverPort()))
                              .replace("FILE", localFlag);
    service.setHandler("/v1/servers", [image](const DevRequest &, DevResponse &response) {
        const QJsonObject server {{"hostname", "a"}, {"name", "A"}, {"files", QJsonObject {{"image", image}}}};
        response.body = QJsonDocument(QJsonObject {{"servers", QJsonArray {server}}}).toJson();
    });
    service.setHandler("/img/flag.png", [](const DevRequest &, DevResponse &response) {
        response.contentType = "image/png";
        response.body = png(64, 64, Qt::green);
    });

    // With a 3000 ms limit, a request to the silent listener would end well inside the 20 s wait,
    // so the test would see it.
    NetworkManager manager(service.baseUrl());
    // A client that did fetch over plain http would hang on the silent
    // listener; the short limit lets the test see that.
    manager.setTimeLimit(3000);
    Signals spies(&manager);
    manager.makeServerListRequest();
    QTRY_COMPARE_WITH_TIMEOUT(spies.serverList.count(), 1, replyTimeout);
    QCOMPARE(spies.total(), 1);

    QStringList paths;
    // Only the list and, for https, the flag itself may reach the service.
    for (const DevRequest &request : service.requests())
        paths << request.path;
    const QStringList expectedPaths
        = fetched ? QStringList {"/v1/servers", "/img/flag.png"} : QStringList {"/v1/servers"};
    QCOMPARE(paths, expectedPaths);
    // waitForNewConnection(0) handles any connection that is still pending, so nothing can slip
    // past hasPendingConnections.
    QVERIFY2(!plain.hasPendingConnections() && !plain.waitForNewConnection(0),
             "something connected to the plain listener");

    // Every row ends with a 32x24 flag for "a"; only its pixels tell whether it was fetched.
    const QPixmap flag = manager.flagImages().value("a");
    QCOMPARE(flag.size(), QSize(32, 24));
    if (fetched) {
        QCOMPARE(flag.toImage().pixel(5, 5), QColor(Qt::green).rgb());
    } else {
        // A refused address is a failed download: the placeholder flag.
        const QImage placeholder = QPixmap(":/resources/common/images/Flags/UN@2x.png")
                                       .scaled(32, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                       .toImage();
        QCOMPARE(flag.toImage(), placeholder);
    }
}

// The "endless" body never ends, so the manager's bound on the body size is the only thing that
// stops the reply.
void tst_NetworkManager::endlessBodiesAreCutAtTheBound_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("expected");

    QTest::newRow("startup") << "startup"
                             << "startupErrorOccurred";
    QTest::newRow("login") << "login"
                           << "loginErrorOccurred";
    QTest::newRow("server list") << "servers"
                                 << "serverListErrorOccured";
    // Every flag fails; the list still completes, with placeholders.
    QTest::newRow("flags") << "flag"
                           << "serverListResponceFinished";
}

void tst_NetworkManager::endlessBodiesAreCutAtTheBound()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, expected);

    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    service.setBody(endpoint, "endless");
    NetworkManager manager(service.baseUrl());
    // Far beyond the wait below: only the size bound can end these replies.
    manager.setTimeLimit(600000);
    manager.setCredentials("demo@velmora.test", "velmora-demo");
    Signals spies(&manager);
    // The flag case runs the server list request, since the endless bodies are the flags.
    run(manager, endpoint == "flag" ? "servers" : endpoint, spies);
    QCOMPARE(spies.counts(), (QMap<QString, int> {{expected, 1}}));
    // Each flag that was cut off is stored as the placeholder, and the list still completes.
    if (endpoint == "flag") {
        const FlagImages flags = manager.flagImages();
        QCOMPARE(flags.size(), manager.serverList().size());
        const QImage placeholder = QPixmap(":/resources/common/images/Flags/UN@2x.png")
                                       .scaled(32, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                       .toImage();
        for (const QPixmap &flag : flags)
            QCOMPARE(flag.toImage(), placeholder);
    } else if (endpoint != "servers") {
        // The check uses startsWith because a code line may follow the text.
        QVERIFY(manager.errorMessage().startsWith("Network error. Try again later."));
    }
}

// The service holds its answer, so only the client's time limit can end the request.
void tst_NetworkManager::silentServiceTakesTheErrorRoad_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");

    QTest::newRow("startup") << "startup"
                             << "startupErrorOccurred"
                             << "Network error. Try again later.";
    QTest::newRow("login") << "login"
                           << "loginErrorOccurred"
                           << "Network error. Try again later.";
    QTest::newRow("server list") << "servers"
                                 << "serverListErrorOccured"
                                 << "Service unaviable. Try again later.";
    QTest::newRow("flags") << "flag"
                           << "serverListResponceFinished"
                           << "";
}

void tst_NetworkManager::silentServiceTakesTheErrorRoad()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, expected);
    QFETCH(QString, message);

    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    // The service holds the answer far longer than the client waits.
    service.setDelayMs(endpoint, 120000);
    NetworkManager manager(service.baseUrl());
    // After 1000 ms, the first startup attempt ends at about 1 s, inside the 3000 ms sum of the
    // pauses, and is sent again after 1500 ms. The retry ends near 3.5 s, past the sum, so it is
    // the last attempt.
    manager.setTimeLimit(1000);
    // The first startup attempt ends within the pauses' sum and is retried;
    // the retry ends beyond it and is final.
    manager.setStartupRetryPauses({1500, 1500});
    manager.setCredentials("demo@velmora.test", "velmora-demo");
    Signals spies(&manager);
    run(manager, endpoint == "flag" ? "servers" : endpoint, spies);
    QCOMPARE(spies.counts(), (QMap<QString, int> {{expected, 1}}));
    // A flag that never came leaves no error text.
    if (message.isEmpty())
        QVERIFY(manager.errorMessage().isEmpty());
    else
        QVERIFY2(manager.errorMessage().startsWith(message), qPrintable(manager.errorMessage()));
    if (endpoint == "flag") {
        // The list itself came back; only its flags ran into the time limit.
        QVERIFY(manager.serverList().size() >= 10);
        QCOMPARE(manager.flagImages().size(), manager.serverList().size());
    }
    // The answer never came; the signal came from the time limit.
    QCOMPARE(service.requests(endpoint == "flag" ? "/v1/servers" : "/v1/" + endpoint).size(),
             endpoint == "startup" ? 2 : 1);
}

// At log-on the client may start before the network: the startup request
// gets no reply at all and is sent again after growing pauses, and a
// service that comes up meanwhile is used as if it had been there.
void tst_NetworkManager::startupWaitsForALateService()
{
    // Reserves a port that nothing listens on yet. The late service opens on exactly this port.
    const int port = closedPort();
    NetworkManager manager(QString("https://localhost:%1").arg(port));
    // Six pauses sum to 12.6 s, which gives the late service time to appear.
    manager.setStartupRetryPauses({200, 400, 800, 1600, 3200, 6400});
    Signals spies(&manager);
    manager.makeStartupRequest();

    // The refused attempts end quickly. At 700 ms, after the 200 and 400 ms pauses, retries are
    // still going on and no signal has come.
    QTest::qWait(700);
    QCOMPARE(spies.total(), 0);
    DevService late(DevService::defaultOptions());
    // Listens on both loopback families, since localhost may resolve to either.
    QVERIFY2(late.start({"127.0.0.1", "::1"}, port), qPrintable(late.lastError()));
    QTRY_COMPARE_WITH_TIMEOUT(spies.counts(), (QMap<QString, int> {{"startUpResponceFinished", 1}}), replyTimeout);
    QCOMPARE(manager.startupData().value("domain"), QString("https://www2.velmora.test"));
    // The earlier refused attempts never reached the service, so it saw one request.
    QCOMPARE(late.requests("/v1/startup").size(), 1);
    late.stop();

    // Once the pauses are used up, the error comes as before; a new
    // startup request gets the whole schedule again.
    NetworkManager never(QString("https://localhost:%1").arg(closedPort()));
    // Three 100 ms pauses, so each round takes at least 300 ms.
    never.setStartupRetryPauses({100, 100, 100});
    Signals neverSpies(&never);
    for (int round = 1; round <= 2; ++round) {
        QElapsedTimer clock;
        clock.start();
        never.makeStartupRequest();
        QTRY_COMPARE_WITH_TIMEOUT(neverSpies.startupError.count(), round, replyTimeout);
        // The error must come only after all three pauses have passed.
        QVERIFY2(clock.elapsed() >= 300, "the retries were not waited for");
        // A request that was refused every time ends with Code: 0.
        QCOMPARE(never.errorMessage(), QString("Network error. Try again later.\nCode: 0"));
    }
    // Exactly one error per round, and no success.
    QCOMPARE(neverSpies.total(), 2);
}

// A second list asked for while the first one's flags are still on their
// way: only the second list's flags complete it.
void tst_NetworkManager::onlyTheNewestListsFlagsCount()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    const QString base = service.baseUrl();
    auto calls = std::make_shared<std::atomic<int>>(0);
    service.setHandler("/v1/servers", [base, calls](const DevRequest &, DevResponse &response) {
        // The first call answers the "old" list, and every later call answers the "new" one.
        const QString prefix = ++*calls == 1 ? "old" : "new";
        QJsonArray servers;
        for (int i = 0; i < 3; ++i) {
            const QString host = QString("%1-%2").arg(prefix).arg(i);
            servers << QJsonObject {
                {"hostname", host}, {"name", host}, {"files", QJsonObject {{"image", base + "/img/" + host + ".png"}}}};
        }
        response.body = QJsonDocument(QJsonObject {{"servers", servers}}).toJson();
    });
    // The old list's flags are answered only when the test says so; the new
    // list's flags only after that.
    auto releaseOld = std::make_shared<std::atomic<bool>>(false);
    auto releaseNew = std::make_shared<std::atomic<bool>>(false);
    // Registers one handler per flag address. Each handler polls its own release flag every 5 ms,
    // for at most 15 s.
    for (int i = 0; i < 3; ++i) {
        for (const char *prefix : {"old", "new"}) {
            auto release = QByteArray(prefix) == "old" ? releaseOld : releaseNew;
            service.setHandler(QString("/img/%1-%2.png").arg(prefix).arg(i),
                               [release](const DevRequest &, DevResponse &response) {
                                   for (int wait = 0; wait < 3000 && !*release; ++wait)
                                       std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                   response.contentType = "image/png";
                                   response.body = png(16, 12, Qt::red);
                               });
        }
    }

    NetworkManager manager(base);
    Signals spies(&manager);
    manager.makeServerListRequest();
    // Once old-2 has arrived, all three old flags are on their way.
    QTRY_COMPARE_WITH_TIMEOUT(service.requests("/img/old-2.png").size(), 1, replyTimeout);
    manager.makeServerListRequest();
    // The second list has replaced the first while the old flags are still pending.
    QTRY_COMPARE_WITH_TIMEOUT(manager.serverList().value(0).value("hostname"), QString("new-0"), replyTimeout);

    *releaseOld = true;
    // The old answers arrive now; none of them may complete the new list.
    const bool completedEarly = QTest::qWaitFor([&] { return spies.serverList.count() > 0; }, 2000);
    QVERIFY2(!completedEarly, "the old list's flags completed the new list");

    *releaseNew = true;
    QTRY_COMPARE_WITH_TIMEOUT(spies.serverList.count(), 1, replyTimeout);
    // Only the new hosts have flags; the old answers were not kept.
    QCOMPARE(manager.flagImages().keys(), (QStringList {"new-0", "new-1", "new-2"}));
    QCOMPARE(spies.total(), 1);
}

// In this mode, the development service declares flags that are too large. The manager refuses
// them, and the list still completes.
void tst_NetworkManager::hugeDeclaredFlagsAreRefused()
{
    DevServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    service.devService().setHugeFlag(true);
    NetworkManager manager(service.baseUrl());
    manager.setCredentials("demo@velmora.test", "velmora-demo");
    Signals spies(&manager);
    run(manager, "servers", spies);
    QCOMPARE(spies.counts(), (QMap<QString, int> {{"serverListResponceFinished", 1}}));
    QVERIFY(manager.serverList().size() >= 10);
    // Refused flags are empty flags, one per server.
    const FlagImages flags = manager.flagImages();
    QCOMPARE(flags.size(), manager.serverList().size());
    // Refused flags stay null, unlike failed downloads, which get the placeholder.
    for (const QPixmap &flag : flags)
        QVERIFY(flag.isNull());
}

// This uses a full application rather than a guiless one, because the flags are QPixmaps.
QTEST_MAIN(tst_NetworkManager)
#include "tst_NetworkManager.moc"
