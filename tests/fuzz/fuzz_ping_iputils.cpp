// The iputils ping summary reader over any output: the result is always a
// whole number of milliseconds.
#include "FuzzInput.h"
#include "PingCommand.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression pingText(QStringLiteral("^[0-9]{1,7}ms$"));
    const QString text = PingCommand::iputilsPingText(fuzzBytes(data, size));
    fuzzCheck(pingText.match(text).hasMatch());
    return 0;
}
