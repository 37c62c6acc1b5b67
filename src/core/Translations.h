#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The client's own translations (built into the program) and Qt's for the
// standard buttons and menus, chosen by a locale. The translators belong to
// the application object and live as long as it does.
namespace Translations {

// The languages the client ships besides English, as two-letter codes.
QStringList languages();

// Installs the translators for the first of the locale's languages that the
// client has; returns its code, or "en" (nothing installed) when there is none.
QString install(const QLocale &locale);

// Removes what install() put in place, so English shows again.
void uninstall();

} // namespace Translations
