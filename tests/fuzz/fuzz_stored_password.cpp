// The stored password as read back from the settings: any text goes
// through the unscrambling; scrambling is its own inverse for characters up
// to U+00FF, and anything above becomes U+0000.
#include "FuzzInput.h"
#include "SettingsStore.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString stored = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), static_cast<int>(size / 2));
    const QString password = scramblePassword(stored);
    fuzzCheck(password.size() == stored.size());
    const QString again = scramblePassword(password);
    for (int i = 0; i < stored.size(); ++i)
        fuzzCheck(again.at(i) == (stored.at(i).unicode() > 0xFF ? QChar(0) : stored.at(i)));
    return 0;
}
