#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

// Measures the latency of a list of hosts in parallel. The object lives on
// the GUI thread: the public operations, pingGot and pingComplited all run
// there. run() executes on the object's own thread and only hands one
// PingProcessor per host to the probes' pool (ProbePool); the probes report
// back to pingGot by queued connection. stopPinging, a new round and the
// destructor tell the probes handed out before to stop, so none of them
// starts or keeps a command running for a round that is over.
class Ping : public QThread
{
    Q_OBJECT
public:
    explicit Ping(QObject *parent = nullptr);
    ~Ping() override;

    void clearResults();
    void startPinging(const QStringList &hosts);
    void stopPinging();
    QMap<QString, QString> pingResults() const;

signals:
    void pingComplited();

public slots:
    void pingGot(QString host_name, QString host_ping);

protected:
    void run() override;

private:
    void beginRound();
    void stopProbes();
    void recordResult(quint64 probeRound, const QString &hostName, const QString &hostPing);

    QMap<QString, QString> results;
    QStringList hostList;
    std::atomic_bool stopRequested {false};
    int receivedCount = 0;
    // Each round has its own number so that a probe of an earlier round that
    // reports late is not counted in the current one.
    quint64 round = 0;
    // Set by stopPinging: the round's remaining reports are recorded but it
    // no longer completes.
    bool roundStopped = false;
    // Shared with the probes of the current round; set to stop them.
    std::shared_ptr<std::atomic_bool> probesStop = std::make_shared<std::atomic_bool>(false);
};
