/*
 * Shared pieces for tests run against a VPN testbed: service options pointing at the testbed's
 * server taken from the environment, a runner for the testbed's shell script, a message handler
 * that collects warnings of the tunnel category, and a child-process entry point that opens a
 * connection and holds it.
 */
#include "TestbedSession.h"

#include "DevServiceFixture.h"
#include "Protocol.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

namespace TestbedSession {

namespace {

QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Only tunnel-category warnings are kept, but every message, kept or not, still goes on to the
    // handler that was installed before.
    if (type == QtWarningMsg && context.category && QByteArray(context.category) == "velmora.tunnel")
        warnings.append(text);
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

DevService::Options serviceOptions()
{
    DevService::Options options = DevService::defaultOptions();
    options.vpnRemote = qEnvironmentVariable("VELMORA_TESTBED_SERVER");
    return options;
}

bool script(const QString &command, QByteArray *output)
{
    QProcess process;
    // Merged channels let both streams be read back into output; without output the script writes
    // straight to this process's own channels.
    process.setProcessChannelMode(output ? QProcess::MergedChannels : QProcess::ForwardedChannels);
    process.start(QStringLiteral("sh"),
                  {qEnvironmentVariable("VELMORA_TESTBED_SCRIPT"), command, qEnvironmentVariable("VELMORA_TESTBED")});
    // After 30 seconds the script is killed and counts as failed, whatever it would have returned.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void captureTunnelWarnings()
{
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(captureMessage);
}

QStringList &tunnelWarnings()
{
    return warnings;
}

int holdSession(int argc, char **argv, bool killSwitch)
{
    QCoreApplication app(argc, argv);
    DevServiceFixture::trustDevelopmentCa();
    Protocol protocol;
    if (killSwitch)
        protocol.setProtection(true, true);
    // Flushing at once lets a parent reading the pipe see the line as soon as the session is up,
    // not when a buffer fills.
    QObject::connect(&protocol, &Protocol::connected, [] {
        std::fputs("connected\n", stdout);
        std::fflush(stdout);
    });
    // If the session ends the event loop exits with 1; otherwise app.exec() keeps running until
    // the process is killed.
    QObject::connect(&protocol, &Protocol::disconnected, &app, [] { QCoreApplication::exit(1); });
    // argv[2] must be present: it is the path of the configuration to connect with.
    protocol.startConnection(QStringLiteral("demo@velmora.test"), QStringLiteral("velmora-demo"),
                             QString::fromLocal8Bit(argv[2]), QStringLiteral("127.0.0.11"));
    return app.exec();
}

} // namespace TestbedSession
