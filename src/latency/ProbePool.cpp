#include "ProbePool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

QThreadPool *createPool()
{
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(ProbePool::maxProbesAtOnce);
    // A round starts up to hundreds of threads and the next one may be an
    // hour away; they end soon after their last probe instead of after
    // Qt's default half minute.
    pool->setExpiryTimeout(2000);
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
