#include "Ping.h"

#include "PingCommand.h"
#include "PingProcessor.h"
#include "ProbePool.h"

#include <QLoggingCategory>
#include <QThreadPool>

namespace {
Q_LOGGING_CATEGORY(lcLatency, "velmora.latency")
}

Ping::Ping(QObject *parent)
    : QThread(parent)
{
}

Ping::~Ping()
{
    // Destroying a QThread whose run() is still active aborts the process.
    stopPinging();
}

void Ping::beginRound()
{
    // hostList is read by run(); never replace it while a dispatch is active.
    wait();
    // Reports of the earlier round would be ignored, so its probes need not run.
    stopProbes();
    ++round;
    receivedCount = 0;
    roundStopped = false;
    hostList.clear();
    results.clear();
}

void Ping::stopProbes()
{
    if (probesStop)
        probesStop->store(true);
    probesStop = std::make_shared<std::atomic_bool>(false);
}

void Ping::clearResults()
{
    beginRound();
}

void Ping::startPinging(const QStringList &hosts)
{
    beginRound();
    stopRequested = false;
    hostList = hosts;
    if (hostList.isEmpty()) {
        // Nothing to wait for. Queued, so the caller gets the signal from the
        // event loop as it would for any other round.
        const quint64 emptyRound = round;
        QMetaObject::invokeMethod(
            this,
            [this, emptyRound] {
                if (emptyRound == round)
                    emit pingComplited();
            },
            Qt::QueuedConnection);
        return;
    }
    start(InheritPriority);
}

void Ping::stopPinging()
{
    stopRequested = true;
    wait();
    // Probes still waiting in the pool start no command and those running
    // end theirs now; all of them report "999ms", which is recorded but
    // cannot complete this round any more.
    roundStopped = true;
    stopProbes();
}

QMap<QString, QString> Ping::pingResults() const
{
    return results;
}

void Ping::pingGot(QString host_name, QString host_ping)
{
    recordResult(round, host_name, host_ping);
}

void Ping::recordResult(quint64 probeRound, const QString &hostName, const QString &hostPing)
{
    if (probeRound != round) {
        qCDebug(lcLatency) << "Ignoring a result of an earlier round";
        return;
    }
    results.insert(hostName, hostPing);
    ++receivedCount;
    if (receivedCount == hostList.size() && !roundStopped)
        emit pingComplited();
}

void Ping::run()
{
    // round, hostList and probesStop are not changed while this runs
    // (beginRound waits).
    const quint64 dispatchRound = round;
    for (const QString &host : qAsConst(hostList)) {
        if (stopRequested) {
            // The GUI thread is blocked in stopPinging, so results is ours.
            results.insert(host, PingCommand::noAverage());
            continue;
        }
        auto *probe = new PingProcessor(host, probesStop);
        connect(probe, &PingProcessor::finished, this,
                [this, dispatchRound](const QString &hostName, const QString &hostPing) {
                    recordResult(dispatchRound, hostName, hostPing);
                });
        ProbePool::instance()->start(probe, 0);
    }
}
