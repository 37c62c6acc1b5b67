#include "TestSupport.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace TestSupport {

QString devCertDir()
{
    return QStringLiteral(VELMORA_DEV_CERT_DIR);
}

QString sourceDir()
{
    return QStringLiteral(VELMORA_SOURCE_DIR);
}

QString binaryDir()
{
    return QStringLiteral(VELMORA_BINARY_DIR);
}

bool underWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

} // namespace TestSupport
