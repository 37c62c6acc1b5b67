#pragma once

#include <QCoreApplication>
#include <QString>

// Reasons in words for the ends of a session that lie with the network
// adapter's driver (tap-windows6, wintun, ovpn-dco-win) or with the OpenVPN
// program itself. OpenVPN says them in its own words, in its log or on the
// management channel; users get what is wrong and what to do instead.
class DriverReason
{
    Q_DECLARE_TR_FUNCTIONS(DriverReason)

public:
    // The reasons below are in English, as the log and the problem report
    // get them; inWords() gives what the user reads (translated), or an
    // empty string for a reason that is not one of these.
    static QString inWords(const QString &reason);

    // The reason in words for one of OpenVPN's lines (with or without its
    // log time stamp or ">FATAL:"), or an empty string when the line is not
    // about the adapter or its driver.
    static QString fromOpenVpnLine(const QString &line);

    // OpenVPN could not be started from path: missing, or not a program.
    static QString programUnusable(const QString &path);

    // OpenVPN started but Windows could not load it or a library it needs
    // (a missing or damaged DLL beside it); false for any other exit code.
    static bool isLoadFailure(int exitCode);
    static QString programDamaged(const QString &path);
};
