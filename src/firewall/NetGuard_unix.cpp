/*
 * Carries each NetGuard call to the privileged helper as a command line, the first argument naming
 * the action (block, lift, dns, dns-restore, status) and the rest its facts. runHelper runs the
 * helper from the client's own directory and waits; a call succeeds only on a normal exit with
 * code 0. state() reads the helper's standard output line by line, while isTunnelDevice asks sysfs
 * directly and openVpnArguments adds nothing here.
 */
#include "NetGuard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcGuard, "velmora.tunnel.guard")

namespace {

const int helperTimeout = 15000;

bool runHelper(const QStringList &arguments, QByteArray *output = nullptr)
{
    const QString helper = NetGuard::helperPath();
    if (helper.isEmpty()) {
        qCWarning(lcGuard) << "No velmora-netguard beside the client";
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(helper, arguments, QIODevice::ReadOnly);
    // Waits up to helperTimeout (15 s, in milliseconds); a helper that hangs is killed, given one
    // more second to end, and the call fails.
    if (!process.waitForFinished(helperTimeout)) {
        qCWarning(lcGuard) << "velmora-netguard did not finish" << arguments.value(0);
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    // A crash or a nonzero exit code fails the call, and the helper's trimmed standard error is
    // logged with the action.
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        qCWarning(lcGuard) << "velmora-netguard" << arguments.value(0) << "failed:" << process.exitCode()
                           << process.readAllStandardError().trimmed();
    return ok;
}

} // namespace

namespace NetGuard {

QString helperPath()
{
    const QString path = QCoreApplication::applicationDirPath() + QLatin1String("/velmora-netguard");
    return QFileInfo(path).isExecutable() ? path : QString();
}

bool block(const GuardRules::Session &session)
{
    // An invalid session never reaches the helper. The arguments are block, transport, address and
    // port, then the device only while a tunnel is up.
    if (!GuardRules::validSession(session))
        return false;
    QStringList arguments {QStringLiteral("block"),
                           session.transport == GuardRules::Transport::Tcp ? QStringLiteral("tcp")
                                                                           : QStringLiteral("udp"),
                           QString::fromStdString(session.serverAddress), QString::number(session.port)};
    if (!session.tunnelDevice.empty())
        arguments.append(QString::fromStdString(session.tunnelDevice));
    return runHelper(arguments);
}

bool lift()
{
    return runHelper({QStringLiteral("lift")});
}

bool setDns(const QString &device, const QStringList &servers)
{
    return runHelper(QStringList {QStringLiteral("dns"), device} + servers);
}

bool restoreDns()
{
    return runHelper({QStringLiteral("dns-restore")});
}

State state()
{
    State result;
    QByteArray output;
    // Checking helperPath first spares the warning runHelper would log; without a helper, or when
    // status fails, both flags stay false.
    if (helperPath().isEmpty() || !runHelper({QStringLiteral("status")}, &output))
        return result;
    const QList<QByteArray> lines = output.split('\n');
    // Only whole lines count: a line reading exactly "blocked" or "dns".
    result.blocked = lines.contains("blocked");
    result.dnsChanged = lines.contains("dns");
    return result;
}

QStringList openVpnArguments(bool)
{
    return QStringList();
}

bool isTunnelDevice(const QString &device)
{
    // validDevice runs first, so the name cannot hold '/' or be "..", and the path stays inside
    // /sys/class/net. The tun_flags file exists only for TUN/TAP devices.
    return GuardRules::validDevice(device.toStdString())
        && QFileInfo::exists(QLatin1String("/sys/class/net/") + device + QLatin1String("/tun_flags"));
}

} // namespace NetGuard
