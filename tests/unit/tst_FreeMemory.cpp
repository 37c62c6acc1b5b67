// Memory the client has freed goes back to the system when it comes to
// rest, instead of staying resident in the C library's heap all day.
#include "Platform.h"

#include <QFile>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

qint64 residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class tst_FreeMemory : public QObject
{
    Q_OBJECT

private slots:
    void freedHeapGoesBack()
    {
        // 64 MiB in blocks small enough to come from the heap itself, then
        // one more block after them, so that freeing them leaves a hole the
        // heap cannot give back by shrinking its end.
        const int count = 64 * 1024;
        const size_t size = 1000;
        std::vector<char *> blocks;
        blocks.reserve(count);
        for (int i = 0; i < count; ++i) {
            blocks.push_back(static_cast<char *>(std::malloc(size)));
            QVERIFY(blocks.back());
            std::memset(blocks.back(), 0x5a, size);
        }
        char *pin = static_cast<char *>(std::malloc(size));
        QVERIFY(pin);
        std::memset(pin, 0x5a, size);
        for (char *block : blocks)
            std::free(block);

        const qint64 held = residentKib();
        QVERIFY(held > 0);
        Platform::releaseFreeMemory();
        const qint64 released = held - residentKib();
        std::free(pin);
        QVERIFY2(released > 32 * 1024, qPrintable(QStringLiteral("%1 KiB released").arg(released)));
    }
};

QTEST_GUILESS_MAIN(tst_FreeMemory)
#include "tst_FreeMemory.moc"
