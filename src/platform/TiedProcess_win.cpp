#include "TiedProcess.h"

#include <windows.h>

namespace {

// One job for the whole run. Its handle is never closed by us and is not
// inherited, so it closes exactly when the client process ends, and the
// system then ends every process in the job.
HANDLE clientJob()
{
    static const HANDLE job = [] {
        HANDLE handle = ::CreateJobObjectW(nullptr, nullptr);
        if (!handle)
            return HANDLE(nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(handle, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            ::CloseHandle(handle);
            return HANDLE(nullptr);
        }
        return handle;
    }();
    return job;
}

} // namespace

TiedProcess::TiedProcess(QObject *parent)
    : QProcess(parent)
    , parentPid(qint64(::GetCurrentProcessId()))
{
    // The program starts suspended and runs only once it is in the job, so
    // there is no moment in which the client can die and leave it running.
    setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *arguments) { arguments->flags |= CREATE_SUSPENDED; });
}

bool TiedProcess::tieToClient()
{
    // Qt keeps the handles CreateProcess returned; pid() is the only road
    // to the main thread's.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const PROCESS_INFORMATION *started = pid();
    QT_WARNING_POP
    if (!started)
        return false;
    const HANDLE job = clientJob();
    const bool joined = job && ::AssignProcessToJobObject(job, started->hProcess) != FALSE;
    // Resumed either way: untied it still runs as an ordinary child, which
    // the caller hears of.
    ::ResumeThread(started->hThread);
    return joined;
}

// Windows never calls this; the job above does the work.
void TiedProcess::setupChildProcess() { }
