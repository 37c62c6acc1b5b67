#pragma once

#include <QString>

// Service texts (the application title, server names) on their way into the
// tray icon's tooltip, balloons and menu. Pure functions; the one that
// knows the system is in TrayText_unix.cpp / TrayText_win.cpp.
namespace TrayText {

// Whether the system reads tooltip and balloon texts as markup: Linux
// notification servers and tray hosts take a subset of HTML, Windows shows
// plain text.
bool systemReadsMarkup();

// The text as the system should be given it to show it as it stands.
QString shown(const QString &text, bool readsMarkup);
QString shown(const QString &text);

// The text for a menu entry: "&" would otherwise mark a shortcut and vanish.
QString menuEntry(const QString &text);

} // namespace TrayText
