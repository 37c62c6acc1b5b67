/*
 * Stores the client's options and remembered login in the user's native QSettings store, always
 * under the organisation and application pair the caller passes. Each writer puts its keys under
 * "login", "mainwindow" or "favourites" and then calls writeOwnerOnly, so a settings file outside
 * Windows stays readable by its owner alone. The password goes to the keychain first and is kept
 * scrambled in the settings only when the keychain is missing or refuses it. Reading the password
 * moves any settings copy into the keychain. Autorun is kept in the platform's
 * start-with-the-system entry, not in the settings.
 */
#include "SettingsStore.h"

#include "PasswordKeychain.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>

Q_LOGGING_CATEGORY(lcSettings, "velmora.core")

namespace {
// Key bytes for scramblePassword; only its characters at indexes 1 to 7 are used.
const char scrambleKey[] = "qvtrmlza";

// The settings may hold the scrambled password (no keychain), so on systems where they are a
// file only its owner may read it. The file is made owner-only before
// QSettings first writes it (its atomic rewrite keeps the mode) and checked
// again after each write, which also mends files an older version left open.
void keepOwnerOnly(QSettings &settings)
{
    // Only a native store with an absolute, non-empty file name is handled; any other format or
    // name returns at once.
    if (settings.format() != QSettings::NativeFormat || settings.fileName().isEmpty()
        || !QFileInfo(settings.fileName()).isAbsolute())
        return;
#ifndef Q_OS_WIN
    const QString path = settings.fileName();
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A missing file is created empty, along with its folder, and made owner-only before anything
    // is written; the call after the sync checks the mode again.
    if (!QFile::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.setPermissions(ownerOnly);
        return;
    }
    // For a file this user owns, QFile reports the owner bits again as the user bits, so an
    // owner-only file reads back as exactly these four; any group, other or execute bit makes the
    // sets differ, and setPermissions drops it.
    if (QFile::permissions(path) != (ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))
        QFile::setPermissions(path, ownerOnly);
#endif
}

void writeOwnerOnly(QSettings &settings)
{
    // Before the sync, so a first write lands in a file that is already owner-only; after it, so
    // an existing file with a looser mode is narrowed.
    keepOwnerOnly(settings);
    settings.sync();
    keepOwnerOnly(settings);
}
} // namespace

// Traces: "../../x" becomes ".._.._x", which holds more than dots, so it stays; " .." holds only
// dots and spaces and becomes " __"; an empty title skips the loop and stays empty.
QString settingsFolderName(const QString &corpTitle)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString name = corpTitle;
    bool onlyDotsAndSpaces = true;
    for (QChar &c : name) {
        // Control characters below U+0020 and DEL are replaced along with the separators and
        // wildcards, one UTF-16 unit at a time.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            c = QLatin1Char('_');
        // Tested after the replacement, so a replaced character counts as an underscore, not as a
        // dot.
        if (c != QLatin1Char('.') && c != QLatin1Char(' '))
            onlyDotsAndSpaces = false;
    }
    // Windows drops trailing dots and spaces, so " .." would become "..".
    if (onlyDotsAndSpaces)
        name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return name;
}

namespace {

// The keychain entry of one settings folder.
QString keychainService(const QString &organisation, const QString &application)
{
    // Application first, then '/', then organisation; writeLoginSettings and readPassword build
    // the same name, so a write, a read and a move all reach one entry.
    return application + QLatin1Char('/') + organisation;
}

// Said once per run: every later save and read takes the same road.
void noteKeychainMissing(const QString &why)
{
    // A process-wide flag, so only the first reason given is logged.
    static bool said = false;
    if (said)
        return;
    said = true;
    qCInfo(lcSettings) << "No keychain available (" << why
                       << "); the remembered password stays scrambled in the settings";
}

} // namespace

void writeLoginSettings(const QString &userName, const QString &password, bool remember, const QString &organisation,
                        const QString &application)
{
    // The keychain is tried before the settings are touched; its result decides below whether the
    // settings keep a scrambled copy.
    const QString service = keychainService(organisation, application);
    QString why;
    PasswordKeychain::Result stored = PasswordKeychain::Result::NoKeychain;
    // An empty password clears the keychain entry, and an entry that was already absent counts as
    // done, since the keychain then holds nothing either way.
    if (password.isEmpty()) {
        stored = PasswordKeychain::remove(service, &why);
        if (stored == PasswordKeychain::Result::NotFound)
            stored = PasswordKeychain::Result::Done;
    } else {
        stored = PasswordKeychain::write(service, password, &why);
    }
    // NoKeychain is logged once per process; any other result except Done is warned about on every
    // save.
    if (stored == PasswordKeychain::Result::NoKeychain)
        noteKeychainMissing(why);
    else if (stored != PasswordKeychain::Result::Done)
        qCWarning(lcSettings) << "The keychain refused the password (" << why << "); kept in the settings instead";

    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    // Under "login/"; when the keychain did not take the call, the password key is written even
    // for an empty password, as an empty string, which readPassword later takes as a request to
    // clear the keychain.
    settings.beginGroup(QStringLiteral("login"));
    settings.setValue(QStringLiteral("username"), userName);
    // In the keychain, the settings keep no password at all.
    if (stored == PasswordKeychain::Result::Done)
        settings.remove(QStringLiteral("password"));
    else
        settings.setValue(QStringLiteral("password"), scramblePassword(password));
    settings.setValue(QStringLiteral("remember"), remember);
    settings.endGroup();
    // Syncs now, with the owner-only mode checked before and after, instead of waiting for the
    // QSettings destructor.
    writeOwnerOnly(settings);
}

namespace {

// The password from the keychain; one still kept the old way in the
// settings is moved there first, and stays where it is if the keychain
// will not take it.
QString readPassword(QSettings &settings, const QString &organisation, const QString &application)
{
    const QString service = keychainService(organisation, application);
    // Scrambling is its own inverse, so this yields the plain text of a copy kept in the settings;
    // without the key it is an empty string.
    const QString old = scramblePassword(settings.value(QStringLiteral("password"), QString()).toString());
    QString why;
    // A key that is present but empty still enters here: it stands for a cleared password, so the
    // keychain entry is removed to match.
    if (!old.isEmpty() || settings.contains(QStringLiteral("password"))) {
        const PasswordKeychain::Result moved
            = old.isEmpty() ? PasswordKeychain::remove(service, &why) : PasswordKeychain::write(service, old, &why);
        // The settings copy goes only once the keychain holds it or, for a clear, holds no entry;
        // otherwise it stays, and the next read tries the move again.
        if (moved == PasswordKeychain::Result::Done || (old.isEmpty() && moved == PasswordKeychain::Result::NotFound)) {
            settings.remove(QStringLiteral("password"));
            // Synced at once, so the moved copy is gone from disk even if the caller never writes
            // the settings again.
            settings.sync();
            if (!old.isEmpty())
                qCInfo(lcSettings) << "The remembered password was moved into the keychain";
        } else if (moved == PasswordKeychain::Result::NoKeychain) {
            noteKeychainMissing(why);
        } else {
            qCWarning(lcSettings) << "The keychain refused the remembered password (" << why
                                  << "); it stays in the settings";
        }
        // The settings copy is returned whatever the keychain did, so a failed move still yields
        // the remembered password.
        return old;
    }
    QString password;
    // Only Done yields a password; NotFound, NoKeychain and Refused all give an empty string, and
    // of these only NoKeychain and Refused are logged.
    const PasswordKeychain::Result read = PasswordKeychain::read(service, &password, &why);
    if (read == PasswordKeychain::Result::NoKeychain)
        noteKeychainMissing(why);
    else if (read == PasswordKeychain::Result::Refused)
        qCWarning(lcSettings) << "The keychain refused to give the remembered password (" << why << ")";
    return read == PasswordKeychain::Result::Done ? password : QString();
}

} // namespace

// Password can write as well as read: through readPassword it may move a settings copy into the
// keychain.
QVariant readLoginSetting(LoginSetting which, const QString &organisation, const QString &application)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    settings.beginGroup(QStringLiteral("login"));
    QVariant result;
    switch (which) {
    case UserName:
        result = settings.value(QStringLiteral("username"), QString()).toString();
        break;
    case Password:
        result = readPassword(settings, organisation, application);
        break;
    case Remember:
        result = settings.value(QStringLiteral("remember"), false).toBool();
        break;
    }
    settings.endGroup();
    return result;
}

// The inner braces sync and close the QSettings before the autorun entry changes; autorun itself
// is never stored in the settings, and both the result here and readMainWindowSetting ask the
// platform instead.
bool writeMainWindowSettings(bool autorun, bool trayIcon, bool setDns, const QString &lastServer,
                             const QString &organisation, const QString &application)
{
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
        settings.beginGroup(QStringLiteral("mainwindow"));
        settings.setValue(QStringLiteral("trayicon"), trayIcon);
        settings.setValue(QStringLiteral("setdns"), setDns);
        settings.setValue(QStringLiteral("lastserver"), lastServer);
        settings.endGroup();
        writeOwnerOnly(settings);
    }
    Platform::setAutorunEntry(QCoreApplication::applicationName(), autorun);
    return Platform::autorunEntryExists(QCoreApplication::applicationName());
}

// The kill switch shares the "mainwindow" group but is written on its own, so
// writeMainWindowSettings leaves it untouched.
void writeKillSwitchSetting(bool enabled, const QString &organisation, const QString &application)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    settings.beginGroup(QStringLiteral("mainwindow"));
    settings.setValue(QStringLiteral("killswitch"), enabled);
    settings.endGroup();
    writeOwnerOnly(settings);
}

// Defaults when a key is absent: the tray icon and kill switch are off, setdns is on, and the last
// server is empty.
QVariant readMainWindowSetting(MainWindowSetting which, const QString &organisation, const QString &application)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    settings.beginGroup(QStringLiteral("mainwindow"));
    QVariant result;
    switch (which) {
    case Autorun:
        // Not read from the settings: whether the platform's entry exists under the application
        // name right now.
        result = Platform::autorunEntryExists(QCoreApplication::applicationName());
        break;
    case TrayIcon:
        result = settings.value(QStringLiteral("trayicon"), false).toBool();
        break;
    case SetDns:
        result = settings.value(QStringLiteral("setdns"), true).toBool();
        break;
    case LastServer:
        result = settings.value(QStringLiteral("lastserver"), QString()).toString();
        break;
    case KillSwitch:
        result = settings.value(QStringLiteral("killswitch"), false).toBool();
        break;
    }
    settings.endGroup();
    return result;
}

QString scramblePassword(const QString &text)
{
    QString result = text;
    for (int i = 0; i < text.size(); ++i) {
        ushort c = text.at(i).unicode();
        // Anything above U+00FF becomes 0 before the XOR, so such characters do not survive a
        // round trip.
        if (c > 0xFF)
            c = 0;
        // j runs from 1 to 8: for i = 0 the key character at index 1 is used, and for i = 7, 15,
        // 23 and so on j is 8, so that character passes through unchanged.
        const int j = (i % 8) + 1;
        if (j < 8)
            c ^= static_cast<uchar>(scrambleKey[j]);
        // XOR with a byte keeps the value at or below U+00FF, which is why applying the function
        // twice restores text in that range.
        result[i] = QChar(c);
    }
    return result;
}

void writeLeaveWithoutAsking(bool leave, const QString &organisation, const QString &application)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    // A full key path instead of beginGroup, which lands in the same "mainwindow" group as the
    // other options.
    settings.setValue(QStringLiteral("mainwindow/leavewithoutasking"), leave);
    writeOwnerOnly(settings);
}

bool readLeaveWithoutAsking(const QString &organisation, const QString &application)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    return settings.value(QStringLiteral("mainwindow/leavewithoutasking"), false).toBool();
}

namespace {
// An account name may hold '/' or '\', which QSettings reads as groups.
QString accountKey(const QString &account)
{
    // Not a hexadecimal number, so no account name can clash with it.
    if (account.isEmpty())
        return QStringLiteral("none");
    // Hex of the UTF-8 bytes, so "a/b" becomes "612f62": one key with no separators, spelled one
    // way for each name.
    return QString::fromLatin1(account.toUtf8().toHex());
}
} // namespace

QStringList readFavouriteServers(const QString &account, const QString &organisation, const QString &application)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    settings.beginGroup(QStringLiteral("favourites"));
    // A missing key gives an empty list.
    return settings.value(accountKey(account)).toStringList();
}

void writeFavouriteServers(const QString &account, const QStringList &hosts, const QString &organisation,
                           const QString &application)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    settings.beginGroup(QStringLiteral("favourites"));
    // An empty list removes the account's key instead of storing an empty value, so
    // readFavouriteServers sees it as never set.
    if (hosts.isEmpty())
        settings.remove(accountKey(account));
    else
        settings.setValue(accountKey(account), hosts);
    settings.endGroup();
    writeOwnerOnly(settings);
}

void readServerSort(int *column, bool *descending, const QString &organisation, const QString &application)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    settings.beginGroup(QStringLiteral("mainwindow"));
    // Values outside 0 to 3, such as 7 or -1, and anything toInt cannot read fall back to column
    // 0; both out-pointers must be valid.
    const int stored = settings.value(QStringLiteral("serversort"), 0).toInt();
    *column = stored >= 0 && stored <= 3 ? stored : 0;
    *descending = settings.value(QStringLiteral("serversortdescending"), false).toBool();
}

void writeServerSort(int column, bool descending, const QString &organisation, const QString &application)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    settings.beginGroup(QStringLiteral("mainwindow"));
    // Stored as given; readServerSort clamps it when it is read back.
    settings.setValue(QStringLiteral("serversort"), column);
    settings.setValue(QStringLiteral("serversortdescending"), descending);
    settings.endGroup();
    writeOwnerOnly(settings);
}
