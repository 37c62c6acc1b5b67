#pragma once

#include <QString>

class QUrl;

// The service's link addresses (domain, account, sign-up, support, password
// reset, app stores) are untrusted: the desktop would open a local file, a
// share or a program just as readily as a web page. Every window opens them
// through here.

// Whether url is a web page: http or https with a host.
bool isWebAddress(const QUrl &url);

// Opens address in the browser when it is a web page; otherwise opens
// nothing and logs a warning.
void openWebAddress(const QString &address);
