#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// What the client remembers between runs: the login group, the main
// window's options and the start-with-the-system entry. Plain functions;
// each call opens and closes its own QSettings, so nothing is cached.

enum LoginSetting { UserName = 0, Password = 1, Remember = 2 };

enum MainWindowSetting { Autorun = 0, TrayIcon = 1, SetDns = 2, LastServer = 3, KillSwitch = 4 };

void writeLoginSettings(const QString &userName, const QString &password, bool remember, const QString &organisation,
                        const QString &application);

QVariant readLoginSetting(LoginSetting which, const QString &organisation, const QString &application);

// Returns whether the start-with-the-system entry is registered afterwards,
// which is not what was asked for when the system refused the change.
bool writeMainWindowSettings(bool autorun, bool trayIcon, bool setDns, const QString &lastServer,
                             const QString &organisation, const QString &application);

// The kill switch's choice ("killswitch", off unless set).
void writeKillSwitchSetting(bool enabled, const QString &organisation, const QString &application);
QVariant readMainWindowSetting(MainWindowSetting which, const QString &organisation, const QString &application);

// Whether leaving with a tunnel up goes without asking first (the
// "Don't ask again" box of that question).
void writeLeaveWithoutAsking(bool leave, const QString &organisation, const QString &application);
bool readLeaveWithoutAsking(const QString &organisation, const QString &application);

// The organisation name the settings are filed under, made from the
// service's "corp_title": always one plain folder (or registry key) name, so
// a title like "../../x" cannot move the settings, password included, out
// of the user's configuration folder. Separators and characters no file
// name may hold become '_', and a name of dots alone becomes underscores.
// A plain title stays as it is; an empty one stays empty.
QString settingsFolderName(const QString &corpTitle);

// Light obfuscation of the stored password (not encryption). Its own inverse
// for texts up to U+00FF; characters above that become U+0000.
QString scramblePassword(const QString &text);

// The hosts an account marked as favourites in the server table, kept per
// account (by its sign-in name) so each sees only its own.
QStringList readFavouriteServers(const QString &account, const QString &organisation, const QString &application);
void writeFavouriteServers(const QString &account, const QStringList &hosts, const QString &organisation,
                           const QString &application);

// The server table's sort column (0 = the service's order) and direction.
void readServerSort(int *column, bool *descending, const QString &organisation, const QString &application);
void writeServerSort(int column, bool descending, const QString &organisation, const QString &application);
