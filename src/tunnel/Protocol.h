#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;
class QIODevice;
class QLocalServer;
class QTcpServer;
class QTcpSocket;
class QTemporaryDir;
class QTemporaryFile;
class QTimer;

// Runs one OpenVPN session at a time: downloads the server's configuration,
// writes it and the credentials into an owner-only session folder, starts
// the OpenVPN program beside the client and follows it through its
// management channel. Owns the process, the socket, the folder and its
// files of the current session. Lives on the GUI thread; all signals are
// emitted there.
class Protocol : public QObject
{
    Q_OBJECT

public:
    explicit Protocol(QObject *parent = nullptr);
    ~Protocol() override;

    // serverHost is the chosen server's host name from the server list; the
    // served configuration may name loopback or private addresses only
    // when it is itself one.
    void startConnection(const QString &accountName, const QString &password, const QString &configUrl,
                         const QString &serverHost = QString());

    // How long a session may take from startConnection to the tunnel being
    // up, and how long a lost tunnel may take to come back, before the
    // session is given up (30 s unless changed).
    void setTunnelUpTimeout(int msec);

    // Removes the session folders of this user's earlier runs that ended
    // without releasing them (a crash, a kill). Folders of running clients
    // stay. Called once at start.
    static void removeLeftoverSessionFiles();
    // Puts back the system's DNS servers that a killed client left set and
    // says whether its kill switch still blocks the internet. Called once at
    // start.
    static bool restoreLeftoverProtection();

    // Which management channel OpenVPN is given: a Unix socket in the
    // session folder that the client listens on and OpenVPN connects to
    // (Linux), or a loopback TCP port that the client listens on, with a
    // password, whose connection must be the started OpenVPN's (Windows).
    // Tests run the other road too.
    void useLocalManagementSocket(bool local);

    // What the next sessions protect: the VPN's DNS servers as the
    // system's while connected, and the kill switch (only the VPN server
    // and the tunnel reachable from connect until an orderly disconnect).
    void setProtection(bool setDns, bool killSwitch);
    // Removes the kill switch's rules (an orderly end, or the user's choice
    // after a session that ended by itself).
    void liftProtection();
    // Tests only: arguments OpenVPN gets after the client's own, for runs
    // where part of a real session cannot happen (no adapter under Wine).
    void appendOpenVpnArgumentsForTests(const QStringList &arguments);

signals:
    void newTspSocketStats(QDateTime timestamp, quint64 bytesSent, quint64 bytesReceived);
    void connected();
    void connectionError();
    // Why the session ended, as OpenVPN or the driver put it, in English:
    // the window turns it into words for the user (SessionEnd) and logs it.
    void serverError(QString message);
    void filesDownloaded();
    void disconnected();
    // True while a tunnel that was up is being restored (OpenVPN
    // reconnects), false once it is up again.
    void connectionRestoring(bool restoring);
    // True while the kill switch holds without a tunnel (restoring, or the
    // session ended by itself), false once it is lifted or a tunnel is up.
    void internetBlocked(bool blocked);

public slots:
    void processReply(QNetworkReply *reply);
    void errorRaised();
    void tryToConnect();
    void tryToDisconect();

private:
    // Management channel (ProtocolManagement.cpp).
    QStringList managementArguments();
    static QByteArray randomSecret();
    bool openManagement();
    bool acceptManagement();
    bool acceptTcpManagement();
    bool fromOurOpenVpn(QTcpSocket *candidate);
    void startManagementSession();
    bool managementConnected() const;
    void closeManagement();
    void readManagement();
    void handleManagementLine(const QByteArray &line);
    void handleState(const QStringList &fields);
    void managementClosed();

    // Process output (ProtocolOutput.cpp).
    void readProcessOutput();
    void readProcessErrorOutput();
    void processErrorOccurred(QProcess::ProcessError error);
    void processFinished();
    void handleOutputLine(const QString &line);
    QString endingReasonFromLog() const;

    // Kill switch and DNS (ProtocolGuard.cpp).
    bool guardBeforeStart();
    void guardOutputLine(const QString &line);
    void guardTunnelUp();
    void guardRestoring();
    void guardRelease(bool orderly);
    void setBlocked(bool blocked);

    void startDownload();
    bool makeSessionFolder();
    void stopProcess(QProcess *stopping);
    void release(QString reason);

    QString accountName;
    QString password;
    QString configUrl;
    QString serverHost;
    QNetworkAccessManager *downloadManager = nullptr;
    bool readyToConnect = false;
    bool isConnected = false;
    QProcess *process = nullptr;
    QIODevice *managementSocket = nullptr;
    QLocalServer *managementServer = nullptr;
    QTcpServer *tcpManagementServer = nullptr;
    QTemporaryFile *authFile = nullptr;
    QTemporaryFile *configFile = nullptr;

    bool ownSignalsConnected = false;
    QNetworkReply *pendingReply = nullptr;
    QTimer *tunnelUpTimer = nullptr;
    bool tunnelUp = false;
    bool restoring = false;
    QTemporaryDir *sessionFolder = nullptr;
    qintptr sessionLock = -1;
    bool localManagementSocket = true;
    QStringList testArguments;
    QByteArray managementPassword;
    bool starting = false;
    bool releasing = false;
    QString startupError;
    QByteArray managementBuffer;
    QByteArray outputBuffer;
    QString openVpnLog;
    qint64 logStartSize = 0;

    bool setDnsWanted = false;
    bool killSwitchWanted = false;
    QString guardHost;
    int guardPort = 0;
    bool guardTcp = false;
    QString guardAddress;
    QString tunnelDevice;
    QString blockDevice;
    QStringList pushedDns;
    QStringList appliedDns;
    bool blockInstalled = false;
    bool blockedReported = false;
    bool dnsApplied = false;
};
