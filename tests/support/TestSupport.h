#pragma once

#include <QString>
#include <QStringList>

namespace TestSupport {

// Folder with the development CA and certificates made by the build.
QString devCertDir();

// Top of the source tree and of the build tree.
QString sourceDir();
QString binaryDir();

// Whether this Windows program runs under Wine (false everywhere else), for
// the few things Wine's own programs cannot do.
bool underWine();

// The tunnel driver's session folders in the temporary folder, and every
// file in them.
QStringList sessionFilesOnDisk();

// Where OpenVPN (and the fake) write openvpn.log: the per-user data folder.
QString openVpnDataLog();

} // namespace TestSupport
