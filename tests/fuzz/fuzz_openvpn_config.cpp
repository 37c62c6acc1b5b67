// A served OpenVPN configuration: read as OpenVPN reads it and checked
// against the allowlist, as the session driver does before it writes or
// starts anything.
#include "FuzzInput.h"
#include "ProtocolConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzBytes(data, size);
    const QByteArray served = ProtocolConfig::servedText(body);
    fuzzCheck(!served.contains('\0'));
    const ProtocolConfig::Reading reading = ProtocolConfig::read(served);
    for (const ProtocolConfig::Directive &directive : reading.directives)
        fuzzCheck(directive.line >= 1);
    const ProtocolConfig::Verdict verdict = ProtocolConfig::check(served);
    // A text that cannot be read the way OpenVPN reads it is never allowed.
    fuzzCheck(reading.unreadableLine == 0 || !verdict.allowed());
    ProtocolConfig::sessionText(body);
    return 0;
}
