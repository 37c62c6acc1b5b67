#include "ProbeRun.h"

#include <QElapsedTimer>
#include <QProcess>

namespace ProbeRun {

Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
           const QString &workingDirectory, int deadlineMs, const std::function<bool()> &stop)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments, QIODevice::ReadWrite);
    // Short steps, so a stop is seen within moments and the deadline holds
    // for a command that hangs. A program that could not be started ends the
    // wait at once.
    while (!process.waitForFinished(50) && process.state() != QProcess::NotRunning) {
        const bool stopped = stop();
        if (stopped || clock.hasExpired(deadlineMs)) {
            process.kill();
            process.waitForFinished(1000);
            return {stopped ? Ending::Stopped : Ending::TimedOut, {}};
        }
    }
    if (process.error() == QProcess::FailedToStart)
        return {Ending::NotStarted, {}};
    return {Ending::Finished, process.readAllStandardOutput()};
}

} // namespace ProbeRun
