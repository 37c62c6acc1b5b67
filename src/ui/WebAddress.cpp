/*
 * Checks that a link is an http or https URL with a host before handing it to the desktop to open.
 */
#include "WebAddress.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcWebAddress, "velmora.ui")

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty();
}

void openWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (!isWebAddress(url)) {
        // Only the scheme is logged, not the whole address.
        qCWarning(lcWebAddress) << "Not a web address, not opened:" << url.scheme();
        return;
    }
    QDesktopServices::openUrl(url);
}
