#pragma once

#include <QObject>
#include <QRunnable>
#include <QString>

#include <atomic>
#include <memory>

// One latency probe: runs the system ping command for one host on a thread of
// the probes' pool and reports the ping text ("23ms", "999ms" when there is
// no average). The pool deletes it after run(); finished is emitted from the
// pool thread, exactly once. A command that outlives the probe deadline, or
// that is running when the stop flag is set, is ended and reports "999ms";
// once the flag is set no command is started at all.
class PingProcessor : public QObject, public QRunnable
{
    Q_OBJECT
public:
    explicit PingProcessor(const QString &hostName, std::shared_ptr<const std::atomic_bool> stop = {});

    void run() override;

signals:
    void finished(QString host_name, QString host_ping);

private:
    bool stopRequested() const;

    QString hostName;
    std::shared_ptr<const std::atomic_bool> stop;
};
