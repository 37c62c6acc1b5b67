// A stand-in for the OpenVPN program in the tunnel driver's unit tests.
//
// It takes the same command line as OpenVPN ("--config FILE --auth-user-pass
// FILE", then "--management PATH unix [--management-client]" or
// "--management 127.0.0.1 PORT PASSWORDFILE --management-client"), reads
// "management HOST PORT"
// from the configuration unless the command line gives one, and runs the
// script given there as comment lines of the form "#fake COMMAND ARGUMENT":
//
//   record PATH        write "pid=", "config=", "auth=" and "after-config="
//                      (the arguments after the configuration file) lines
//                      to PATH, then one "cmd=" line per management command
//                      received
//   listen             open the management channel: with --management-client
//                      connect to the socket or port, otherwise listen on the
//                      socket (password prompt when a password file was
//                      given, greeting, replies)
//   impostor           start another process that connects to the client's
//                      socket or port first and claims the tunnel is up; it
//                      records what it is sent as "impostor=" lines
//   wait-command TEXT  wait until the management client has sent TEXT
//   mgmt TEXT          send TEXT to the management client
//   state TEXT         set the state ("CONNECTED,SUCCESS,10.8.0.2"); sent as
//                      a ">STATE:" line once "state on" was received
//   stdout TEXT / stderr TEXT / log TEXT (appended to ./openvpn.log)
//   delay MS           pause
//   close-mgmt         close the management connection
//   exit CODE / crash  end now
//   ignore-term        ignore SIGTERM and the management "signal SIGTERM",
//                      so only a kill ends it
//
// On the management command "signal SIGTERM" it answers, logs the ending to
// ./openvpn.log as OpenVPN does and exits 0, unless told to ignore it. With
// --management-client it does the same when the connection closes or
// cannot be made, as OpenVPN does.
//
// TEXT understands \n, \r, \t and \\. When the script runs out the program
// stays until it is terminated.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>

#ifdef Q_OS_WIN
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
#include <io.h>
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

QStringList argumentsAfterConfig;

QByteArray unescape(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    for (int i = 0; i < in.size(); ++i) {
        if (in.at(i) != '\\' || i + 1 == in.size()) {
            out += in.at(i);
            continue;
        }
        const char next = in.at(++i);
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return out;
}

class FakeOpenVpn : public QObject
{
public:
    FakeOpenVpn(const QString &configPath, const QString &authPath, const QStringList &management,
                bool managementClient)
        : configPath(configPath)
        , authPath(authPath)
        , managementClient(managementClient)
    {
        QFile config(configPath);
        if (!config.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fake-openvpn: cannot read %s\n", qPrintable(configPath));
            std::exit(1);
        }
        for (const QByteArray &raw : config.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1String("management "))) {
                const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (parts.size() >= 3)
                    port = parts.at(2).toUShort();
            } else if (line.startsWith(QLatin1String("#fake "))) {
                steps.append(line.mid(6));
            }
        }
        // The command line overrides the configuration, as with OpenVPN.
        if (management.size() >= 2 && management.at(1) == QLatin1String("unix")) {
            socketPath = management.at(0);
        } else if (management.size() >= 2) {
            port = management.at(1).toUShort();
            if (management.size() >= 3) {
                QFile file(management.at(2));
                if (file.open(QIODevice::ReadOnly))
                    password = file.readLine().trimmed();
            }
        }
        managementLine = management.join(QLatin1Char(' '));
        connect(&localServer, &QLocalServer::newConnection, this,
                [this] { acceptClient(localServer.nextPendingConnection()); });
    }

    void next()
    {
        if (delaying)
            return;
        while (index < steps.size()) {
            const QString step = steps.at(index);
            const int blank = step.indexOf(QLatin1Char(' '));
            const QString command = blank < 0 ? step : step.left(blank);
            const QString argument = blank < 0 ? QString() : step.mid(blank + 1);
            if (command == QLatin1String("wait-command")) {
                if (!received.contains(argument))
                    return; // resumed when a command arrives
            } else if (command == QLatin1String("delay")) {
                ++index;
                delaying = true;
                QTimer::singleShot(argument.toInt(), this, [this] {
                    delaying = false;
                    next();
                });
                return;
            } else {
                run(command, argument);
            }
            ++index;
        }
    }

private:
    void run(const QString &command, const QString &argument)
    {
        if (command == QLatin1String("record")) {
            recordPath = argument;
            record("pid=" + QByteArray::number(QCoreApplication::applicationPid()));
            record("config=" + configPath.toUtf8());
            record("auth=" + authPath.toUtf8());
            record("management=" + managementLine.toUtf8());
            record("password=" + QByteArray(password.isEmpty() ? "no" : "yes"));
            record("after-config=" + argumentsAfterConfig.join(QLatin1Char(' ')).toUtf8());
        } else if (command == QLatin1String("listen") && managementClient) {
            QIODevice *socket = nullptr;
            bool connected = false;
            if (socketPath.isEmpty()) {
                auto *tcp = new QTcpSocket(this);
                tcp->connectToHost(QHostAddress::LocalHost, port);
                connected = tcp->waitForConnected(5000);
                connect(tcp, &QTcpSocket::disconnected, this, [this] {
                    if (!ignoreTerm)
                        endOnSigterm("management-connection-closed");
                });
                socket = tcp;
            } else {
                auto *local = new QLocalSocket(this);
                local->connectToServer(socketPath);
                connected = local->waitForConnected(5000);
                connect(local, &QLocalSocket::disconnected, this, [this] {
                    if (!ignoreTerm)
                        endOnSigterm("management-connection-closed");
                });
                socket = local;
            }
            if (!connected)
                endOnSigterm("management-connection-failed");
            acceptClient(socket);
        } else if (command == QLatin1String("listen")) {
            if (socketPath.isEmpty() || !localServer.listen(socketPath)) {
                std::fprintf(stderr, "fake-openvpn: cannot listen on %s\n", qPrintable(socketPath));
                std::exit(1);
            }
        } else if (command == QLatin1String("impostor") && managementClient && !socketPath.isEmpty()) {
            localImpostor();
        } else if (command == QLatin1String("impostor") && managementClient) {
            tcpImpostor();
        } else if (command == QLatin1String("mgmt")) {
            send(unescape(argument));
        } else if (command == QLatin1String("state")) {
            state = argument;
            if (stateNotifications)
                send(">STATE:" + timeField() + "," + state.toUtf8() + "\r\n");
        } else if (command == QLatin1String("stdout")) {
            std::fputs(unescape(argument).constData(), stdout);
            std::fflush(stdout);
        } else if (command == QLatin1String("stderr")) {
            std::fputs(unescape(argument).constData(), stderr);
            std::fflush(stderr);
        } else if (command == QLatin1String("log")) {
            QFile log(QStringLiteral("openvpn.log"));
            if (log.open(QIODevice::WriteOnly | QIODevice::Append))
                log.write(unescape(argument));
        } else if (command == QLatin1String("close-mgmt")) {
            if (client)
                client->close();
        } else if (command == QLatin1String("exit")) {
            // Windows exit codes such as 0xC0000135 do not fit an int as text.
            std::exit(int(argument.toLongLong()));
        } else if (command == QLatin1String("ignore-term")) {
            std::signal(SIGTERM, SIG_IGN);
            ignoreTerm = true;
        } else if (command == QLatin1String("crash")) {
#ifdef Q_OS_WIN
            // What an access violation leaves, without the crash dialog.
            TerminateProcess(GetCurrentProcess(), 0xC0000005);
#else
            std::abort();
#endif
        } else {
            std::fprintf(stderr, "fake-openvpn: unknown step %s\n", qPrintable(command));
            std::exit(2);
        }
    }

    // OpenVPN's orderly end on an internal SIGTERM, with its log line.
    void endOnSigterm(const char *why)
    {
        QFile log(QStringLiteral("openvpn.log"));
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write(QByteArray("SIGTERM[soft,") + why + "] received, process exiting\n");
        log.close(); // exit() runs no destructors
        std::exit(0);
    }

    // Another program connects to the client's port before this one does:
    // a separate process, so the system's table names another owner. The
    // fake goes on once it is connected; it stays until its connection
    // closes or ten seconds have passed.
    void tcpImpostor()
    {
        auto *other = new QProcess(this);
        other->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--impostor"), QString::number(port), recordPath});
        if (!other->waitForReadyRead(10000) || !other->readLine().startsWith("connected")) {
            std::fprintf(stderr, "fake-openvpn: the impostor could not connect to port %u\n", unsigned(port));
            std::exit(1);
        }
    }

    // Another process of the same account connects to the socket before
    // this one does. Only plain system calls after fork(); the parent goes
    // on once the impostor is connected.
    void localImpostor()
    {
#ifdef Q_OS_WIN
        std::fprintf(stderr, "fake-openvpn: no local impostor on Windows\n");
        std::exit(2);
#else
        const QByteArray path = QFile::encodeName(socketPath);
        const QByteArray recordFile = QFile::encodeName(recordPath);
        int ready[2];
        if (::pipe(ready) != 0)
            std::exit(1);
        const pid_t child = ::fork();
        if (child < 0)
            std::exit(1);
        if (child == 0) {
            ::close(ready[0]);
            // The middle process leaves at once, so the impostor is nobody's
            // child here and lives on its own until the socket closes.
            if (::fork() != 0)
                ::_exit(0);
            ::alarm(10);
            // Not holding the fake's output open for the client.
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            struct sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            const bool connected
                = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
            const char sign = connected ? '1' : '0';
            (void)!::write(ready[1], &sign, 1);
            ::close(ready[1]);
            if (!connected)
                ::_exit(1);
            const char greeting[] = ">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info\r\n"
                                    ">STATE:1796992142,CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,,\r\n";
            (void)!::write(fd, greeting, sizeof greeting - 1);
            const int out = ::open(recordFile.constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
            char buffer[512];
            ssize_t got;
            while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
                (void)!::write(out, "impostor=", 9);
                (void)!::write(out, buffer, size_t(got));
                (void)!::write(out, "\n", 1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::waitpid(child, nullptr, 0);
        char sign = '0';
        const bool told = ::read(ready[0], &sign, 1) == 1;
        ::close(ready[0]);
        if (!told || sign != '1') {
            std::fprintf(stderr, "fake-openvpn: the impostor could not connect to %s\n", path.constData());
            std::exit(1);
        }
#endif
    }

    QByteArray timeField() const
    {
        return QByteArray::number(QDateTime::currentSecsSinceEpoch());
    }

    void record(const QByteArray &line)
    {
        if (recordPath.isEmpty())
            return;
        QFile file(recordPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(line + '\n');
    }

    void send(const QByteArray &bytes)
    {
        if (client) {
            client->write(bytes);
            flushClient();
        }
    }

    void flushClient()
    {
        if (auto *tcp = qobject_cast<QTcpSocket *>(client))
            tcp->flush();
        else if (auto *local = qobject_cast<QLocalSocket *>(client))
            local->flush();
    }

    void acceptClient(QIODevice *socket)
    {
        if (client) {
            socket->close();
            socket->deleteLater();
            return;
        }
        client = socket;
        if (password.isEmpty())
            send(">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info\r\n");
        else
            send("ENTER PASSWORD:");
        connect(client, &QIODevice::readyRead, this, [this] { readCommands(); });
    }

    void readCommands()
    {
        while (client && client->canReadLine()) {
            const QString command = QString::fromUtf8(client->readLine()).trimmed();
            if (!password.isEmpty() && !passwordGiven) {
                // Like OpenVPN: the first line is the password.
                if (command.toUtf8() != password) {
                    record("cmd=(wrong password)");
                    send("ERROR: bad password\r\n");
                    client->close();
                    client = nullptr;
                    return;
                }
                passwordGiven = true;
                send("SUCCESS: password is correct\r\n");
                send(">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info\r\n");
                continue;
            }
            record("cmd=" + command.toUtf8());
            if (command.startsWith(QLatin1String("bytecount "))) {
                send("SUCCESS: bytecount interval changed\r\n");
            } else if (command == QLatin1String("state on")) {
                stateNotifications = true;
                send("SUCCESS: real-time state notification set to ON\r\n");
            } else if (command == QLatin1String("state")) {
                send(timeField() + "," + state.toUtf8() + "\r\nEND\r\n");
            } else if (command == QLatin1String("hold release")) {
                send("SUCCESS: hold release succeeded\r\n");
            } else if (command == QLatin1String("signal SIGTERM")) {
                send("SUCCESS: signal SIGTERM thrown\r\n");
                if (!ignoreTerm) {
                    QFile log(QStringLiteral("openvpn.log"));
                    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
                        log.write("SIGTERM[hard,] received, process exiting\n");
                    log.close(); // exit() runs no destructors
                    flushClient();
                    std::exit(0);
                }
            } else {
                send("ERROR: unknown command, enter 'help' for more options\r\n");
            }
            received.append(command);
        }
        next();
    }

    QString configPath;
    QString authPath;
    bool managementClient = false;
    QString recordPath;
    quint16 port = 0;
    QStringList steps;
    int index = 0;
    bool delaying = false;
    QLocalServer localServer;
    QString socketPath;
    QByteArray password;
    bool passwordGiven = false;
    QString managementLine;
    QIODevice *client = nullptr;
    QStringList received;
    QString state = QStringLiteral("WAIT,,,,,,");
    bool stateNotifications = false;
    bool ignoreTerm = false;
};

} // namespace

// Another program that connects to the client's management port: it
// greets, says the tunnel is up and records what it is sent.
int impostor(quint16 port, const QString &recordPath)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return 1;
    std::fputs("connected\n", stdout);
    std::fflush(stdout);
    socket.write(">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info\r\n"
                 ">STATE:1796992142,CONNECTED,SUCCESS,10.8.0.2,10.200.0.1,1194,,,\r\n");
    socket.flush();
    QFile record(recordPath);
    if (!record.open(QIODevice::WriteOnly | QIODevice::Append))
        return 1;
    QObject::connect(&socket, &QIODevice::readyRead, [&] {
        record.write("impostor=" + socket.readAll() + '\n');
        record.flush();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, [] { QCoreApplication::exit(0); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(0); });
    return QCoreApplication::exec();
}

int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    // The script's output exactly as written: no "\n" to "\r\n" turning.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--impostor"))
        return impostor(arguments.at(2).toUShort(), arguments.at(3));
    const int config = arguments.indexOf(QStringLiteral("--config"));
    const int auth = arguments.indexOf(QStringLiteral("--auth-user-pass"));
    if (config < 0 || config + 1 >= arguments.size() || auth < 0 || auth + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: fake-openvpn --config FILE --auth-user-pass FILE\n");
        return 1;
    }
    argumentsAfterConfig = arguments.mid(config + 2);
    const int management = arguments.indexOf(QStringLiteral("--management"));
    const QStringList managementArguments = management < 0 ? QStringList() : arguments.mid(management + 1, 3);
    FakeOpenVpn fake(arguments.at(config + 1), arguments.at(auth + 1), managementArguments,
                     arguments.contains(QStringLiteral("--management-client")));
    QTimer::singleShot(0, &fake, [&fake] { fake.next(); });
    return app.exec();
}
