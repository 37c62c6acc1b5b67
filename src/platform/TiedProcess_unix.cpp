#include "TiedProcess.h"

#include <csignal>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

TiedProcess::TiedProcess(QObject *parent)
    : QProcess(parent)
    , parentPid(::getpid())
{
}

bool TiedProcess::tieToClient()
{
#if defined(__linux__)
    return true;
#else
    return false;
#endif
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void TiedProcess::setupChildProcess()
{
#if defined(__linux__)
    // SIGTERM rather than SIGKILL, so OpenVPN still takes its routes down.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The client may have died before the line above took effect.
    if (::getppid() != pid_t(parentPid))
        ::_exit(127);
#endif
}
