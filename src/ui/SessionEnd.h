#pragma once

#include <QString>

// What the user is told when a session ends. The tunnel driver reports the
// raw reason (an OpenVPN line, or the driver's own English note); the user
// gets words to act on, and the raw reason goes only to the log and the
// problem report. One table in SessionEnd.cpp holds every known reason, so
// a new one is a single line there.
namespace SessionEnd {

enum class Kind {
    AccountRefused,
    ConfigurationFailed,
    // Written for an older OpenVPN: a removed option, not a danger.
    ConfigurationOutdated,
    // The kill switch is on and its block could not be put in place.
    BlockFailed,
    ServerUnreachable,
    ConnectionLost,
    AdapterFailed,
    ManagementPortBusy,
    UnusableCredentials,
    ProgramFailed,
    EndedUnexpectedly,
    // Already in words that say what to do (the adapter's driver, the
    // OpenVPN program); shown as they are.
    Explained,
};

struct Words
{
    Kind kind;
    // Translated, in the main window's context.
    QString text;
    // Trying the same server again may well help.
    bool offerReconnect;
};

Kind kindOf(const QString &reason);
Words wordsFor(const QString &reason);

} // namespace SessionEnd
