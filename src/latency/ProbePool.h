#pragma once

class QThreadPool;

// How latency probes are run. A probe spends nearly all its time waiting for
// a child process (ping, or cmd.exe with ping.exe on Windows), so the probes
// get a pool of their own sized for waiting work, not for the number of
// cores; more probes wait in its queue in dispatch order.
namespace ProbePool {

// Probes running at once. Each is one ping process here; on Windows it is
// cmd.exe with its console host and ping.exe. Rounds of loopback hosts on a
// two-core machine got faster up to 64 and no faster beyond, where starting
// the processes takes all the processor time.
constexpr int maxProbesAtOnce = 64;

// A probe whose command has not ended by then is stopped and reports
// "999ms", so one slow name or stuck process cannot hold up a round.
constexpr int probeDeadlineMs = 3000;

// The pool the latency probes run on. It is waited for when the
// application object is destroyed; probes that were told to stop end within
// moments.
QThreadPool *instance();

} // namespace ProbePool
