#include "Protocol.h"

#include "DriverReason.h"
#include "ManagementChannel.h"
#include "NetGuard.h"
#include "Platform.h"
#include "ProtocolConfig.h"
#include "ProtocolLog.h"
#include "ServiceRequest.h"
#include "SessionFacts.h"
#include "SessionLock.h"
#include "TiedProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcTunnel, "velmora.tunnel")

namespace {

const int defaultTunnelUpTimeout = 30000;
const int processStartTimeout = 30000;

// How long OpenVPN may take to end by itself once asked: it tells the
// server (explicit-exit-notify waits about a second per notice), takes its
// routes down and restores DNS, which on Windows runs netsh and route for
// each. A few seconds cover that; a program still running then is hung.
const int orderlyStopTimeout = 5000;
const int terminateTimeout = 500;
const int killTimeout = 5000;

// Session folders: "velmora-session-" and a random suffix in the temporary
// folder, each with a lock file held while its session lives.
const char sessionFolderPrefix[] = "velmora-session-";
const char sessionLockName[] = "lock";
// A folder without its lock file is being made right now or was left by a
// run that died in between; only the latter is this old.
const int lockLessFolderAgeSecs = 60;

// OpenVPN runs in the per-user data folder, so the served "log-append
// openvpn.log" writes there and never into the folder the client was
// started from. One older generation of the log is kept.
const char logName[] = "openvpn.log";
const qint64 logRotateSize = 1024 * 1024;

QString makeDataFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (path.isEmpty() || !QDir().mkpath(path))
        return QString();
    // OpenVPN's log tells where and when the user connected.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void rotateLog(const QString &log)
{
    if (QFileInfo(log).size() <= logRotateSize)
        return;
    const QString older = log + QLatin1String(".1");
    QFile::remove(older);
    QFile::rename(log, older);
}

// Both session files hold secrets (the password, the configuration's keys),
// so only their owner may read them.
void restrictToOwner(const QString &fileName)
{
    QFile file(fileName);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

Protocol::Protocol(QObject *parent)
    : QObject(parent)
    , downloadManager(new QNetworkAccessManager)
    , tunnelUpTimer(new QTimer(this))
    , localManagementSocket(ManagementChannel::usesLocalSocket())
{
    tunnelUpTimer->setSingleShot(true);
    tunnelUpTimer->setInterval(defaultTunnelUpTimeout);
    connect(tunnelUpTimer, &QTimer::timeout, this, [this] {
        if (restoring)
            release(QStringLiteral("The connection to the VPN server was lost."));
        else if (pendingReply)
            release(QStringLiteral("The VPN configuration could not be downloaded."));
        else if (!tunnelUp && (process || configFile))
            release(QStringLiteral("The VPN server could not be reached."));
    });
}

Protocol::~Protocol()
{
    // Normally released already; never leave an orphaned OpenVPN behind.
    if (process) {
        QProcess *stopping = process;
        process = nullptr;
        stopping->disconnect(this);
        stopProcess(stopping);
        delete stopping;
    }
    // The files before their folder: on Windows a temporary file keeps its
    // handle open until deleted, and the folder cannot go while it does.
    delete authFile;
    delete configFile;
    if (sessionLock != -1)
        SessionLock::release(sessionLock);
    delete sessionFolder;
    delete downloadManager;
}

void Protocol::setTunnelUpTimeout(int msec)
{
    tunnelUpTimer->setInterval(msec);
}

void Protocol::useLocalManagementSocket(bool local)
{
    localManagementSocket = local;
}

void Protocol::appendOpenVpnArgumentsForTests(const QStringList &arguments)
{
    testArguments = arguments;
}

void Protocol::startConnection(const QString &accountName, const QString &password, const QString &configUrl,
                               const QString &serverHost)
{
    this->accountName = accountName;
    this->password = password;
    this->configUrl = configUrl;
    this->serverHost = serverHost;

    if (process || managementSocket || authFile || configFile)
        tryToDisconect();

    isConnected = false;
    readyToConnect = true;

    if (!ownSignalsConnected) {
        connect(this, &Protocol::connectionError, this, &Protocol::errorRaised);
        connect(this, &Protocol::filesDownloaded, this, &Protocol::tryToConnect);
        ownSignalsConnected = true;
    }

    // The download is part of connecting: a configuration that never
    // arrives ends the attempt like a server that never answers.
    tunnelUpTimer->start();
    startDownload();
}

void Protocol::removeLeftoverSessionFiles()
{
    const QDir temp(QDir::tempPath());
    const QFileInfoList folders
        = temp.entryInfoList({QLatin1String(sessionFolderPrefix) + QLatin1Char('*')},
                             QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &folder : folders) {
        if (!SessionLock::ownedByCurrentUser(folder.filePath()))
            continue;
        const QString lock = folder.filePath() + QLatin1Char('/') + QLatin1String(sessionLockName);
        if (SessionLock::isHeld(lock))
            continue;
        if (!QFile::exists(lock) && folder.lastModified().secsTo(QDateTime::currentDateTime()) < lockLessFolderAgeSecs)
            continue;
        qCDebug(lcTunnel) << "Removing a session folder left behind:" << folder.fileName();
        QDir(folder.filePath()).removeRecursively();
    }
}

bool Protocol::makeSessionFolder()
{
    if (sessionFolder)
        return true;
    // Owner-only: it holds the credentials and the configuration's keys.
    auto *folder = new QTemporaryDir(QDir::tempPath() + QLatin1Char('/') + QLatin1String(sessionFolderPrefix)
                                     + QLatin1String("XXXXXX"));
    if (!folder->isValid()) {
        delete folder;
        return false;
    }
    sessionLock = SessionLock::hold(folder->filePath(QLatin1String(sessionLockName)));
    if (sessionLock == -1) {
        delete folder;
        return false;
    }
    QFile::setPermissions(folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    sessionFolder = folder;
    return true;
}

void Protocol::startDownload()
{
    // Only the newest download may start a session; an older one would
    // leave a second configuration file behind.
    if (pendingReply) {
        QNetworkReply *old = pendingReply;
        pendingReply = nullptr;
        old->abort();
        old->deleteLater();
    }

    const QUrl url(configUrl, QUrl::TolerantMode);
    if (!ServiceRequest::isServiceAddress(url)) {
        // Counts as a failed download; nothing is sent anywhere.
        qCWarning(lcTunnel) << "Configuration address is not https, not fetched";
        const QString refusedUrl = configUrl;
        QTimer::singleShot(0, this, [this, refusedUrl] {
            if (pendingReply || process || configUrl != refusedUrl)
                return;
            emit connectionError();
            release(QStringLiteral("The VPN configuration could not be downloaded."));
        });
        return;
    }

    const QNetworkRequest request = ServiceRequest::make(url);
    QNetworkReply *reply = downloadManager->get(request);
    pendingReply = reply;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > ProtocolConfig::maxDownloadSize || total > ProtocolConfig::maxDownloadSize) {
            qCWarning(lcTunnel) << "Configuration download larger than" << ProtocolConfig::maxDownloadSize
                                << "bytes, aborted";
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, reply, [this, reply] { processReply(reply); });
}

void Protocol::processReply(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != pendingReply)
        return;
    pendingReply = nullptr;

    // A failed download ends the attempt with a reason, so the user hears
    // of it; the details stay in the log.
    const QString notDownloaded = QStringLiteral("The VPN configuration could not be downloaded.");
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcTunnel) << "Configuration download failed, HTTP status"
                            << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() << reply->error()
                            << reply->errorString();
        emit connectionError();
        release(notDownloaded);
        return;
    }

    const QByteArray body = reply->read(ProtocolConfig::maxDownloadSize + 1);
    if (body.size() > ProtocolConfig::maxDownloadSize) {
        qCWarning(lcTunnel) << "Configuration download larger than" << ProtocolConfig::maxDownloadSize << "bytes";
        emit connectionError();
        release(notDownloaded);
        return;
    }
    if (body.trimmed().isEmpty()) {
        qCWarning(lcTunnel) << "Configuration download is empty";
        emit connectionError();
        release(notDownloaded);
        return;
    }

    // Refused means nothing happens: no file written, nothing started.
    if (!ProtocolConfig::isUsableCredential(accountName) || !ProtocolConfig::isUsableCredential(password)) {
        qCWarning(lcTunnel) << "Credentials hold a line break or NUL, not written";
        release(QStringLiteral("The user name or password contains a character that cannot be used."));
        return;
    }
    const ProtocolConfig::Verdict verdict = ProtocolConfig::check(ProtocolConfig::servedText(body), serverHost);
    if (verdict.kind == ProtocolConfig::Verdict::Refused) {
        qCWarning(lcTunnel) << "Configuration refused, directive" << verdict.directive << "on line" << verdict.line;
        release(QStringLiteral("The server configuration contains a directive that is not allowed: %1")
                    .arg(verdict.directive));
        return;
    }
    if (verdict.kind == ProtocolConfig::Verdict::Removed) {
        qCWarning(lcTunnel) << "Configuration refused, removed option" << verdict.directive << "on line"
                            << verdict.line;
        release(QStringLiteral("The server configuration uses %1, an option this version of OpenVPN no longer knows.")
                    .arg(verdict.directive));
        return;
    }
    if (verdict.kind == ProtocolConfig::Verdict::NotClient) {
        qCWarning(lcTunnel) << "Configuration refused, it has neither client nor tls-client with pull";
        release(QStringLiteral("The server configuration is not a client configuration."));
        return;
    }
    if (verdict.kind == ProtocolConfig::Verdict::Unreadable) {
        qCWarning(lcTunnel) << "Configuration refused, line" << verdict.line << "cannot be read";
        release(QStringLiteral("The server configuration could not be read (line %1).").arg(verdict.line));
        return;
    }
    const QByteArray text = ProtocolConfig::sessionText(body);
    const SessionFacts::Endpoint endpoint = SessionFacts::firstRemote(text);
    guardHost = endpoint.host;
    guardPort = endpoint.port;
    guardTcp = endpoint.tcp;

    delete configFile;
    configFile = nullptr;
    if (!makeSessionFolder()) {
        tryToDisconect();
        return;
    }
    configFile = new QTemporaryFile(sessionFolder->filePath(QStringLiteral("config.XXXXXX")), this);
    if (!configFile->open()) {
        tryToDisconect();
        return;
    }
    restrictToOwner(configFile->fileName());

    // The text carries the server's keys; only its size goes to the log.
    qCDebug(lcTunnel) << "Configuration downloaded," << body.size() << "bytes";
    configFile->write(text);
    configFile->close();
    emit filesDownloaded();
}

void Protocol::errorRaised()
{
    readyToConnect = true;
}

void Protocol::tryToConnect()
{
    if (isConnected || process)
        return;
    if (!readyToConnect || !configFile || !sessionFolder) {
        emit serverError(QStringLiteral("Something goes wrong..."));
        return;
    }

    process = new TiedProcess;
    connect(process, &QProcess::readyReadStandardOutput, this, &Protocol::readProcessOutput, Qt::DirectConnection);
    connect(process, &QProcess::readyReadStandardError, this, &Protocol::readProcessErrorOutput, Qt::DirectConnection);
    connect(process, &QProcess::errorOccurred, this, &Protocol::processErrorOccurred, Qt::DirectConnection);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &Protocol::processFinished,
            Qt::DirectConnection);

    authFile = new QTemporaryFile(sessionFolder->filePath(QStringLiteral("auth.XXXXXX")), this);
    if (!authFile->open()) {
        qCCritical(lcTunnel) << "Unable to create temporary auth file";
        tryToDisconect();
        return;
    }
    restrictToOwner(authFile->fileName());
    const QByteArray credentials = accountName.toUtf8() + '\n' + password.toUtf8();
    if (authFile->write(credentials) == -1) {
        qCCritical(lcTunnel) << "Unable to write temporary auth file";
        tryToDisconect();
        return;
    }
    authFile->close();

    // Our own management endpoint, after --config so that it overrides the
    // served one.
    const QStringList management = managementArguments();
    if (management.isEmpty()) {
        tryToDisconect();
        return;
    }
    const QStringList arguments = QStringList {QStringLiteral("--config"), configFile->fileName(),
                                               QStringLiteral("--auth-user-pass"), authFile->fileName()}
        + management + NetGuard::openVpnArguments(setDnsWanted) + testArguments
        + ProtocolConfig::commandLineOverrides();

    const QString dataFolder = makeDataFolder();
    if (dataFolder.isEmpty()) {
        qCCritical(lcTunnel) << "Unable to create the data folder";
        tryToDisconect();
        return;
    }
    process->setWorkingDirectory(dataFolder);
    openVpnLog = dataFolder + QLatin1Char('/') + QLatin1String(logName);
    rotateLog(openVpnLog);
    // What OpenVPN logs in this session starts here; on an unexpected end
    // the reason is read from that part only.
    logStartSize = QFileInfo(openVpnLog).size();

    if (!guardBeforeStart())
        return;
    starting = true;
    process->start(Platform::openVpnProgramPath(), arguments, QIODevice::ReadWrite);
    if (!process->waitForStarted(processStartTimeout)) {
        qCCritical(lcTunnel) << "Unable to start";
        const QString reason = startupError;
        release(reason);
        return;
    }
    if (!static_cast<TiedProcess *>(process)->tieToClient())
        qCWarning(lcTunnel) << "OpenVPN could not be tied to the client's lifetime";

    const bool managementOpen = openManagement();
    starting = false;

    if (!startupError.isEmpty()) {
        const QString reason = startupError;
        release(reason);
        return;
    }
    if (process->state() == QProcess::NotRunning) {
        release(endingReasonFromLog());
        return;
    }
    if (!managementOpen) {
        tryToDisconect();
        return;
    }
    isConnected = true;
}

void Protocol::tryToDisconect()
{
    release(QString());
}

void Protocol::stopProcess(QProcess *stopping)
{
    if (stopping->state() == QProcess::NotRunning)
        return;
    // Asked through its management channel, OpenVPN ends the way it does on
    // SIGTERM: it tells the server, takes routes down and restores DNS. On
    // Windows terminate() cannot ask a console program at all.
    bool asked = false;
    if (managementConnected()) {
        managementSocket->write("signal SIGTERM\n");
        asked = managementSocket->waitForBytesWritten(1000) || managementSocket->bytesToWrite() == 0;
    }
    if (!asked)
        stopping->terminate();
    if (stopping->waitForFinished(orderlyStopTimeout))
        return;
    qCWarning(lcTunnel) << "OpenVPN did not end by itself; stopping it";
    stopping->terminate();
    if (stopping->waitForFinished(terminateTimeout))
        return;
    stopping->kill();
    stopping->waitForFinished(killTimeout);
}

void Protocol::release(QString reason)
{
    // A release can be reached again from notifications of the objects it
    // is stopping; the first one does the work.
    if (releasing)
        return;
    releasing = true;

    // OpenVPN's words about the adapter's driver become the user's.
    const QString driverProblem = DriverReason::fromOpenVpnLine(reason);
    if (!driverProblem.isEmpty())
        reason = driverProblem;

    tunnelUpTimer->stop();

    // A released session starts nothing and writes nothing: its download
    // goes, too.
    if (pendingReply) {
        QNetworkReply *reply = pendingReply;
        pendingReply = nullptr;
        reply->abort();
        reply->deleteLater();
    }

    if (process) {
        QProcess *stopping = process;
        process = nullptr;
        // Detached first, so our own stop is not reported as an OpenVPN
        // failure.
        stopping->disconnect(this);
        if (managementSocket)
            managementSocket->disconnect(this);
        stopProcess(stopping);
        // We may be inside one of its own notifications.
        stopping->deleteLater();
    }
    closeManagement();

    delete authFile;
    authFile = nullptr;
    delete configFile;
    configFile = nullptr;
    if (sessionLock != -1)
        SessionLock::release(sessionLock);
    sessionLock = -1;
    delete sessionFolder;
    sessionFolder = nullptr;

    guardRelease(reason.isEmpty());

    const bool wasRestoring = restoring;
    isConnected = false;
    tunnelUp = false;
    restoring = false;
    starting = false;
    startupError.clear();
    managementPassword.clear();
    managementBuffer.clear();
    outputBuffer.clear();
    releasing = false;

    if (wasRestoring)
        emit connectionRestoring(false);
    if (!reason.isEmpty())
        emit serverError(reason);
    emit disconnected();
}
