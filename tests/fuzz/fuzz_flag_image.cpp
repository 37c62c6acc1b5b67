// A flag image body from the service: the declared size is checked before
// anything is decoded, and what comes out is never larger than the limit.
#include "FuzzInput.h"
#include "ServiceData.h"

#include <QImage>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Every refused flag logs a line; the fuzzer would spend its time there.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QImage image = ServiceData::readFlagImage(fuzzBytes(data, size));
    fuzzCheck(image.width() <= ServiceData::flagSideLimit && image.height() <= ServiceData::flagSideLimit);
    return 0;
}
