#include "ProbePool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

QThreadPool *createPool()
{
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(ProbePool::maxProbesAtOnce);
    // The probes' threads end before the application object is gone, as
    // those of Qt's own pool do; the pool itself is left to the process end.
    qAddPostRoutine([] { ProbePool::instance()->waitForDone(); });
    return pool;
}

} // namespace

namespace ProbePool {

QThreadPool *instance()
{
    static QThreadPool *const pool = createPool();
    return pool;
}

} // namespace ProbePool
