#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Runs one latency probe's command to its end on the calling thread and
// collects its standard output. One implementation per OS: on Linux the
// command is spawned without copying the client's memory (posix_spawn), since
// hundreds of probes forking a threaded GUI process at once spend most of the
// round in the kernel; on Windows it is a QProcess.
namespace ProbeRun {

enum class Ending {
    Finished, // the command ended on its own; output holds what it printed
    NotStarted, // the program could not be started
    Stopped, // stop() said so; the command was killed
    TimedOut // the deadline passed; the command was killed
};

struct Result
{
    Ending ending = Ending::NotStarted;
    QByteArray output;
};

// stop is asked every few tens of milliseconds while the command runs.
Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
           const QString &workingDirectory, int deadlineMs, const std::function<bool()> &stop);

} // namespace ProbeRun
