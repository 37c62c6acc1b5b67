/*
 * Prepares service texts for the tray: HTML-escapes them where the system reads markup, and
 * doubles each ampersand for menu entries.
 */
#include "TrayText.h"

namespace TrayText {

QString shown(const QString &text, bool readsMarkup)
{
    return readsMarkup ? text.toHtmlEscaped() : text;
}

QString shown(const QString &text)
{
    return shown(text, systemReadsMarkup());
}

QString menuEntry(const QString &text)
{
    QString entry = text;
    return entry.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace TrayText
