// velmora-devservice: the development stand-in for the subscription service.
#include "DevService.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <pthread.h>
#endif

namespace {

// printLine may run as the service's request logger as well as from main(); the lock keeps each
// line whole when two calls meet.
std::mutex outputMutex;

void printLine(const QString &line)
{
    std::lock_guard<std::mutex> lock(outputMutex);
    // Each line is flushed at once, so a reader on a pipe sees it when it happens rather than when
    // the buffer fills.
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Splits "ENDPOINT=VALUE" and checks the endpoint name.
bool splitSetting(const QString &setting, QString &endpoint, QString &value)
{
    // For "ENDPOINT=503" eq is 8, so endpoint is "ENDPOINT" and value "503"; eq <= 0 turns away a
    // setting with no '=' (-1) and one with an empty name ("=503" gives 0).
    const int eq = setting.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    endpoint = setting.left(eq);
    value = setting.mid(eq + 1);
    // Endpoint and value are filled even when the name is unknown, so callers test the result
    // first; an empty value ("ENDPOINT=") passes here and is refused by each caller's own check.
    return DevService::endpointNames().contains(endpoint);
}

#ifdef _WIN32
// Ctrl+C, Ctrl+Break and the console closing end the service; the handler
// runs on a thread of its own and wakes main().
HANDLE stopEvent = nullptr;

BOOL WINAPI consoleStop(DWORD)
{
    // The kind of event is ignored; returning TRUE tells Windows the event was handled, so its
    // default handler, which ends the process, does not run.
    SetEvent(stopEvent);
    return TRUE;
}

void prepareStop()
{
    // A manual-reset event, created unset before the handler is registered, so the handler never
    // sees a null handle and, once set, the event stays set.
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(consoleStop, TRUE);
}

void waitForStop()
{
    // The main thread parks here instead of running app.exec(); only a console event ends the
    // wait.
    WaitForSingleObject(stopEvent, INFINITE);
}
#else
sigset_t stopSignals;

// Blocks the stop signals before any thread starts, so only sigwait sees them.
void prepareStop()
{
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // SIGHUP is in the set, so closing the terminal also takes the orderly stop path.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
}

void waitForStop()
{
    int signal = 0;
    sigwait(&stopSignals, &signal);
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    // Runs before QCoreApplication and the service exist, so any thread they start inherits the
    // blocked signals, and on Windows the event is ready before a console event can arrive.
    prepareStop();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-devservice"));

    // The defaults also supply the values shown in --help and kept when an option is not given.
    const DevService::Options defaults = DevService::defaultOptions();
    const QString endpoints = DevService::endpointNames().join(QStringLiteral(", "));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local HTTPS stand-in for the velmora subscription service.\nEndpoints for --status, --body "
                       "and --delay-ms: %1.")
            .arg(endpoints));
    parser.addHelpOption();
    // With --port 0 the system chooses the port; service.port() reports the one actually bound.
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: a free one)."),
                                  QStringLiteral("PORT"), QStringLiteral("18443"));
    QCommandLineOption hostOption(
        QStringLiteral("host"),
        QStringLiteral("Address to listen on; may be repeated (default 127.0.0.1 and, if available, ::1)."),
        QStringLiteral("ADDRESS"));
    QCommandLineOption certOption(QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."),
                                  QStringLiteral("FILE"), defaults.certFile);
    QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("Server private key (PEM)."),
                                 QStringLiteral("FILE"), defaults.keyFile);
    QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder with the service data."),
                                  QStringLiteral("DIR"), defaults.dataDir);
    // No default value, so offerVersion stays empty unless this option is given.
    QCommandLineOption versionOption(QStringLiteral("offer-version"),
                                     QStringLiteral("Client version to offer (default: the one in service.json)."),
                                     QStringLiteral("VERSION"));
    QCommandLineOption remoteOption(QStringLiteral("vpn-remote"),
                                    QStringLiteral("OpenVPN server put into the configurations."),
                                    QStringLiteral("HOST:PORT"), defaults.vpnRemote);
    QCommandLineOption caOption(QStringLiteral("vpn-ca"), QStringLiteral("CA put inline into the configurations."),
                                QStringLiteral("FILE"), defaults.vpnCaFile);
    QCommandLineOption statusOption(QStringLiteral("status"), QStringLiteral("Answer ENDPOINT with this HTTP status."),
                                    QStringLiteral("ENDPOINT=CODE"));
    QCommandLineOption bodyOption(QStringLiteral("body"),
                                  QStringLiteral("Answer ENDPOINT with an empty, a broken or an endless body."),
                                  QStringLiteral("ENDPOINT=empty|broken|endless"));
    QCommandLineOption delayOption(QStringLiteral("delay-ms"),
                                   QStringLiteral("Wait before answering: N for every endpoint, or ENDPOINT=N."),
                                   QStringLiteral("N"));
    QCommandLineOption slowOption(QStringLiteral("slow-installer"),
                                  QStringLiteral("Send the installer in small pieces with pauses."));
    QCommandLineOption serversOption(
        QStringLiteral("servers"),
        QStringLiteral("Serve N servers on loopback addresses (127.10.0.1 on), modelled on servers.json."),
        QStringLiteral("N"));
    QCommandLineOption hugeFlagOption(
        QStringLiteral("huge-flag"),
        QStringLiteral("Serve every flag as a small PNG that declares a picture of %1 by %1 pixels.")
            .arg(DevService::hugeFlagSide));
    QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Do not print each request."));
    parser.addOptions({portOption, hostOption, certOption, keyOption, dataOption, versionOption, remoteOption, caOption,
                       statusOption, bodyOption, delayOption, slowOption, serversOption, hugeFlagOption, quietOption});
    // process() ends the program itself on --help or an unknown option, so the code below sees
    // only known options.
    parser.process(app);

    auto fail = [](const QString &text) {
        std::fprintf(stderr, "velmora-devservice: %s\n", text.toLocal8Bit().constData());
        return 2;
    };

    // parser.value returns an option's default when it is not given, so unset options keep the
    // defaults' values, except offerVersion, which has no default and becomes empty.
    DevService::Options options = defaults;
    options.certFile = parser.value(certOption);
    options.keyFile = parser.value(keyOption);
    options.dataDir = parser.value(dataOption);
    options.offerVersion = parser.value(versionOption);
    options.vpnRemote = parser.value(remoteOption);
    options.vpnCaFile = parser.value(caOption);

    bool ok = false;
    if (parser.isSet(serversOption)) {
        // --servers is checked only when given; otherwise serverCount keeps its default. 250
        // addresses in each of 256 blocks gives the upper bound of 64000.
        options.serverCount = parser.value(serversOption).toInt(&ok);
        // 127.10.0.0/16 holds 250 addresses in each of its 256 blocks.
        if (!ok || options.serverCount < 1 || options.serverCount > 64000)
            return fail(QStringLiteral("--servers needs a number from 1 to 64000"));
    }
    // Text such as "abc" or "70000" is refused: toInt clears ok on the first, the range test
    // catches the second.
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"));

    // The service is built, and its data loaded, before the per-endpoint settings, because those
    // are applied through its setters.
    DevService service(options);
    if (!service.loadError().isEmpty())
        return fail(service.loadError());

    for (const QString &setting : parser.values(statusOption)) {
        QString endpoint, value;
        const bool named = splitSetting(setting, endpoint, value);
        // Example: "ENDPOINT=503" passes; "ENDPOINT=99", "ENDPOINT=abc" or an unknown name ends
        // the program before anything listens.
        const int code = value.toInt(&ok);
        if (!named || !ok || code < 100 || code > 599)
            return fail(QStringLiteral("--status needs ENDPOINT=CODE with one of: %1").arg(endpoints));
        service.setStatus(endpoint, code);
    }
    for (const QString &setting : parser.values(bodyOption)) {
        QString endpoint, value;
        if (!splitSetting(setting, endpoint, value)
            || (value != QLatin1String("empty") && value != QLatin1String("broken")
                && value != QLatin1String("endless")))
            return fail(
                QStringLiteral("--body needs ENDPOINT=empty, ENDPOINT=broken or ENDPOINT=endless with one of: %1")
                    .arg(endpoints));
        service.setBody(endpoint, value);
    }
    for (const QString &setting : parser.values(delayOption)) {
        QString endpoint, value;
        // The '=' chooses the form: "250" delays every endpoint, "ENDPOINT=250" only one; "=250"
        // has an empty name and is refused by splitSetting.
        if (setting.contains(QLatin1Char('='))) {
            const bool named = splitSetting(setting, endpoint, value);
            const int ms = value.toInt(&ok);
            if (!named || !ok || ms < 0)
                return fail(QStringLiteral("--delay-ms needs N or ENDPOINT=N"));
            service.setDelayMs(endpoint, ms);
        } else {
            const int ms = setting.toInt(&ok);
            if (!ok || ms < 0)
                return fail(QStringLiteral("--delay-ms needs N or ENDPOINT=N"));
            service.setDelayMs(ms);
        }
    }
    service.setSlowInstaller(parser.isSet(slowOption));
    service.setHugeFlag(parser.isSet(hugeFlagOption));
    if (!parser.isSet(quietOption))
        service.setLogger(printLine);

    // "localhost" resolves to 127.0.0.1 here; ::1 is added for systems that map it there too.
    QStringList hosts = parser.values(hostOption);
    if (hosts.isEmpty())
        hosts = QStringList {QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    // A false result ends the program with lastError as the reason, exit code 2.
    if (!service.start(hosts, port))
        return fail(service.lastError());
    // A true result can still leave lastError set; that text is only printed as a warning and the
    // service goes on.
    if (!service.lastError().isEmpty())
        printLine(QStringLiteral("warning: %1").arg(service.lastError()));

    // service.port() is printed rather than the option, so with --port 0 the line shows the chosen
    // port.
    printLine(QStringLiteral("velmora-devservice listening on port %1 (%2); base URL https://localhost:%1")
                  .arg(service.port())
                  .arg(service.boundHosts().join(QStringLiteral(", "))));

    // After any stop event or signal the service is stopped before main returns 0.
    waitForStop();
    printLine(QStringLiteral("stopping"));
    service.stop();
    return 0;
}
