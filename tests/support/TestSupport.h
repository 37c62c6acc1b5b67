#pragma once

#include <QString>
#include <QStringList>

class QTemporaryDir;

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

// Points the temporary folder (TMPDIR; on Windows TMP and TEMP) and the
// per-user data folder (XDG_DATA_HOME) into folder, so the driver's session
// folders and OpenVPN's log of this run are the test's own.
void usePrivateFolders(const QTemporaryDir &folder);

} // namespace TestSupport
