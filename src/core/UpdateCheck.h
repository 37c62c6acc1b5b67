#pragma once

#include <QString>

// Whether the service's update offer may be shown, and where its installer
// lives. Pure functions over the startup reply's texts.
namespace UpdateCheck {

// True when offered is a dotted number (digits separated by single dots)
// greater than own. Missing parts count as zero ("1.1" equals "1.1.0"). An
// empty or malformed offer is never newer.
bool isNewerVersion(const QString &offered, const QString &own);

// The name of the installer folder and file: the domain without its first
// 13 characters ("https://www2."). Empty unless that rest is a plain host
// name: labels of letters, digits and hyphens joined by single dots.
QString installerSiteName(const QString &domain);

// baseUrl + "/D/D_installer.exe" with D from installerSiteName(); empty when
// the domain names no plain host.
QString installerAddress(const QString &baseUrl, const QString &domain);

} // namespace UpdateCheck
