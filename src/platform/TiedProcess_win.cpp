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
}

bool TiedProcess::tieToClient()
{
    const HANDLE job = clientJob();
    if (!job)
        return false;
    const HANDLE child = ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(processId()));
    if (!child)
        return false;
    const BOOL joined = ::AssignProcessToJobObject(job, child);
    ::CloseHandle(child);
    return joined != FALSE;
}

// Windows never calls this; the job above does the work.
void TiedProcess::setupChildProcess() { }
