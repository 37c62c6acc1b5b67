// The Windows ping summary reader over any console output.
#include "FuzzInput.h"
#include "PingCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = PingCommand::windowsPingText(fuzzBytes(data, size));
    fuzzCheck(text.endsWith(QLatin1String("ms")));
    return 0;
}
