// The management channel: bytes as they arrive on the socket, split into
// lines and read by every reader the session driver uses.
#include "FuzzInput.h"
#include "ProtocolLines.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray received = fuzzBytes(data, size);
    QByteArray buffer = received;
    const QList<QByteArray> lines = ProtocolLines::takeCompleteLines(buffer);
    // Only whole lines are taken; what is left has no line feed.
    fuzzCheck(!buffer.contains('\n'));
    int taken = 0;
    for (const QByteArray &line : lines) {
        fuzzCheck(!line.contains('\n'));
        taken += line.size();
        const QString text = QString::fromUtf8(line);
        const QString trimmed = text.trimmed();
        quint64 bytesIn = 0;
        quint64 bytesOut = 0;
        ProtocolLines::readByteCount(trimmed, &bytesIn, &bytesOut);
        ProtocolLines::reportsTunnelUp(trimmed);
        ProtocolLines::isErrorLine(text);
        const ProtocolLines::ManagementLine read = ProtocolLines::readManagementLine(trimmed);
        if (read.kind == ProtocolLines::ManagementLine::ByteCount)
            fuzzCheck(read.fields.size() == 2);
    }
    fuzzCheck(taken + buffer.size() <= received.size());
    ProtocolLines::lastErrorLine(received);
    return 0;
}
