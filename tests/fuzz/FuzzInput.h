#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The fuzzer's bytes as a QByteArray (a deep copy, so reads past the end
// are caught by the address sanitizer on the fuzzer's own buffer).
inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

// A broken promise of the code under test: stop here so the fuzzer keeps
// the input.
inline void fuzzCheck(bool holds)
{
    if (!holds)
        std::abort();
}
