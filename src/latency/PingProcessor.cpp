#include "PingProcessor.h"

#include "PingCommand.h"
#include "PingHostName.h"
#include "ProbePool.h"
#include "ProbeRun.h"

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

    const ProbeRun::Result result = ProbeRun::run(PingCommand::program(), PingCommand::arguments(hostName),
                                                  PingCommand::environment(), PingCommand::workingDirectory(),
                                                  ProbePool::probeDeadlineMs, [this] { return stopRequested(); });
    emit finished(hostName,
                  result.ending == ProbeRun::Ending::Finished ? PingCommand::pingText(result.output)
                                                              : PingCommand::noAverage());
}
