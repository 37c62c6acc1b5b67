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

    void startConnection(const QString &accountName, const QString &password, const QString &configUrl);

    // How long a session may take from startConnection to the tunnel being
    // up, and how long a lost tunnel may take to come back, before the
    // session is given up (30 s unless changed).
    void setTunnelUpTimeout(int msec);

    // Removes the session folders of this user's earlier runs that ended
    // without releasing them (a crash, a kill). Folders of running clients
    // stay. Called once at start.
    static void removeLeftoverSessionFiles();

    // Which management channel OpenVPN is given: a Unix socket in the
    // session folder that the client listens on and OpenVPN connects to
    // (Linux), or a loopback TCP port that the client listens on, with a
    // password, whose connection must be the started OpenVPN's (Windows).
    // Tests run the other road too.
    void useLocalManagementSocket(bool local);

    // Tests only: arguments OpenVPN gets after the client's own, for runs
    // where part of a real session cannot happen (no adapter under Wine).
    void appendOpenVpnArgumentsForTests(const QStringList &arguments);

signals:
    void newTspSocketStats(QDateTime timestamp, quint64 bytesSent, quint64 bytesReceived);
    void connected();
    void connectionError();
    void serverError(QString message);
    void filesDownloaded();
    void disconnected();
    // True while a tunnel that was up is being restored (OpenVPN
    // reconnects), false once it is up again.
    void connectionRestoring(bool restoring);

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

    void startDownload();
    bool makeSessionFolder();
    void stopProcess(QProcess *stopping);
    void release(QString reason);

    QString accountName;
    QString password;
    QString configUrl;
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
};
