#include "PingProcessor.h"

#include "PingCommand.h"
#include "PingHostName.h"
#include "ProbePool.h"

#include <QElapsedTimer>
#include <QProcess>

PingProcessor::PingProcessor(const QString &hostName, std::shared_ptr<const std::atomic_bool> stop)
    : hostName(hostName)
    , stop(std::move(stop))
{
}

bool PingProcessor::stopRequested() const
{
    return stop && stop->load();
}

void PingProcessor::run()
{
    // The name comes from the service; one that is not a plain host name or
    // address is never put on a command line.
    if (!isProbeableHostName(hostName) || stopRequested()) {
        emit finished(hostName, PingCommand::noAverage());
        return;
    }

    QProcess process;
    process.setProcessEnvironment(PingCommand::environment());
    QElapsedTimer clock;
    clock.start();
    process.setWorkingDirectory(PingCommand::workingDirectory());
    process.start(PingCommand::program(), PingCommand::arguments(hostName), QIODevice::ReadWrite);
    // Short steps, so a stop is seen within moments and the deadline holds
    // for a command that hangs. A program that could not be started ends the
    // wait at once; its output is empty and reads as "999ms".
    while (!process.waitForFinished(50) && process.state() != QProcess::NotRunning) {
        if (stopRequested() || clock.hasExpired(ProbePool::probeDeadlineMs)) {
            process.kill();
            process.waitForFinished(1000);
            emit finished(hostName, PingCommand::noAverage());
            return;
        }
    }
    emit finished(hostName, PingCommand::pingText(process.readAllStandardOutput()));
}
