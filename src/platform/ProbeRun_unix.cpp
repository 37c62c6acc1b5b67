/*
 * Runs a probe command on Linux with posix_spawnp and reads its standard output through a pipe
 * until the command ends, stop() asks for it to end, or the deadline passes. run() first builds
 * argv and envp as pointers into vectors of local 8-bit byte arrays, which must stay alive through
 * the spawn call. It then loops polling the pipe and reaps the child only after the output reaches
 * end of file; on a stop or timeout killAndReap ends the child.
 */
#include "ProbeRun.h"

#include <QElapsedTimer>

#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// A ping prints a few hundred bytes; anything past this is read and dropped.
constexpr int outputLimit = 64 * 1024;

// Ends a child that is still running and reaps it.
void killAndReap(pid_t pid)
{
    // SIGKILL cannot be caught, so the blocking wait that follows returns once the child is gone;
    // EINTR only restarts it.
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
}

// Whether the child has ended (and is reaped now).
bool reaped(pid_t pid)
{
    int status = 0;
    pid_t result;
    do {
        result = waitpid(pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    // ECHILD means no such child is left to wait for, which counts as ended too; a result of 0
    // means it is still running.
    return result == pid || (result < 0 && errno == ECHILD);
}

// Owns the spawn file actions and attributes for one spawn; ok tells whether both inits succeeded.
// Copying is deleted so each is destroyed once.
class SpawnSetup
{
public:
    SpawnSetup()
        : ok(posix_spawn_file_actions_init(&actions) == 0 && posix_spawnattr_init(&attributes) == 0)
    {
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    bool ok;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

} // namespace

namespace ProbeRun {

Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
           const QString &workingDirectory, int deadlineMs, const std::function<bool()> &stop)
{
    QElapsedTimer clock;
    clock.start();

    std::vector<QByteArray> argumentBytes {program.toLocal8Bit()};
    for (const QString &argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environmentBytes;
    for (const QString &entry : environment.toStringList())
        environmentBytes.push_back(entry.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &entry : environmentBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of other children; the probe gets the write end only through
    // the dup2 onto its stdout.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {Ending::NotStarted, {}};
    pid_t pid = -1;
    const int spawnError = [&] {
        SpawnSetup setup;
        if (!setup.ok)
            return ENOMEM;
        // The child gets the output pipe and nothing else of ours: stdin and
        // stderr are /dev/null, and every other descriptor is closed, even
        // one a library opened without close-on-exec. Signal dispositions
        // and mask start clean.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        const QByteArray folder = workingDirectory.toLocal8Bit();
        // Every failed step here is reported as ENOMEM, so run() returns NotStarted just as for a
        // failed spawn.
        if (posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0
            || posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], STDOUT_FILENO) != 0
            || posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0
            || posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1) != 0
            || (!folder.isEmpty() && posix_spawn_file_actions_addchdir_np(&setup.actions, folder.constData()) != 0)
            || posix_spawnattr_setsigmask(&setup.attributes, &none) != 0
            || posix_spawnattr_setsigdefault(&setup.attributes, &all) != 0
            || posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0)
            return ENOMEM;
        return posix_spawnp(&pid, argv.front(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    }();
    // The parent's copy of the write end must be closed, or read would never see end of file after
    // the child exits.
    close(pipeEnds[1]);
    if (spawnError != 0) {
        close(pipeEnds[0]);
        return {Ending::NotStarted, {}};
    }

    Result result {Ending::Finished, {}};
    bool outputOpen = true;
    for (;;) {
        if (outputOpen) {
            pollfd ready {pipeEnds[0], POLLIN, 0};
            if (poll(&ready, 1, 50) > 0) {
                char buffer[4096];
                const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
                // Once the output reaches outputLimit (it can pass it by up to one buffer), later
                // chunks are read and dropped so the child never blocks on a full pipe. End of
                // file or a hard read error closes the output.
                if (got > 0 && result.output.size() < outputLimit)
                    result.output.append(buffer, int(got));
                else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                    outputOpen = false;
            }
        } else if (reaped(pid)) {
            break;
        } else {
            // The output is closed, so the command is on its way out.
            const timespec pause {0, 5 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        // Checked after every step, including while waiting to reap. A kill replaces the result,
        // so output read so far is not returned.
        const bool stopped = stop();
        if (stopped || clock.hasExpired(deadlineMs)) {
            killAndReap(pid);
            result = {stopped ? Ending::Stopped : Ending::TimedOut, {}};
            break;
        }
    }
    close(pipeEnds[0]);
    return result;
}

} // namespace ProbeRun
