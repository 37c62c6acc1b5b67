#pragma once

#include <QByteArray>
#include <QString>

// Values fixed at build time. Each executable links its own definition,
// so the production client and the development client differ only here.
namespace BuildConfig {

// Base of the service API, without a trailing slash ("https://host:port").
QString apiBaseUrl();

// Base of the installer download server, without a trailing slash.
QString installerBaseUrl();

// The vendor's Ed25519 public key (32 raw bytes) that every installer's
// detached signature must verify against; empty when the build has none,
// which refuses every installer.
QByteArray installerPublicKey();

// True for the client the Linux package installs: it never downloads or
// starts an installer, the package manager updates it.
bool updatesThroughPackageManager();

// PEM certificates to trust in addition to the system's; empty for production.
QByteArray extraCaCertificates();

} // namespace BuildConfig
