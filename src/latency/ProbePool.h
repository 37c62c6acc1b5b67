#pragma once

#include <QtGlobal>

class QThreadPool;

// How latency probes are run. A probe spends nearly all its time waiting for
// a child process (ping, or cmd.exe with ping.exe on Windows), so the probes
// get a pool of their own sized for waiting work, not for the number of
// cores; more probes wait in its queue in dispatch order.
namespace ProbePool {

// Probes running at once. On Linux each is one ping process, spawned
// without copying the client (ProbeRun.h); rounds of 1,000 loopback hosts on
// a two-core machine took 3.8 s with 64 at once, 2.1 s with 128, 1.8 s with
// 256 and 1.5 s with 512, where starting the processes takes all the
// processor time; 256 keeps the threads and pipes of a round moderate. On
// Windows a probe is a console process tree (cmd.exe, its console host,
// chcp.com and ping.exe), and hundreds of consoles at once can exhaust the
// desktop heap, so fewer run there.
#ifdef Q_OS_WIN
constexpr int maxProbesAtOnce = 64;
#else
constexpr int maxProbesAtOnce = 256;
#endif

// A probe whose command has not ended by then is stopped and reports
// "999ms", so one slow name or stuck process cannot hold up a round.
constexpr int probeDeadlineMs = 3000;

// The pool the latency probes run on. It is waited for when the
// application object is destroyed; probes that were told to stop end within
// moments.
QThreadPool *instance();

} // namespace ProbePool
