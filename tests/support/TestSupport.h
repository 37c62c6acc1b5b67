#pragma once

#include <QString>

namespace TestSupport {

// Folder with the development CA and certificates made by the build.
QString devCertDir();

// Top of the source tree and of the build tree.
QString sourceDir();
QString binaryDir();

// Whether this Windows program runs under Wine (false everywhere else), for
// the few things Wine's own programs cannot do.
bool underWine();

} // namespace TestSupport
