/*
 * Maps a raw session-end reason to a kind and translated words. Both functions first ask
 * DriverReason whether the reason already has wording; if not, kindOf scans the reasons table in
 * order for the first contained part, falling back to EndedUnexpectedly, and wordsFor looks that
 * kind up in the texts table for its message and reconnect offer. The two tables are linked only
 * by Kind, so a kind added to reasons needs a row in texts as well, or the raw reason is shown
 * untranslated with no reconnect offer.
 */
#include "SessionEnd.h"

#include "DriverReason.h"

#include <QCoreApplication>

namespace SessionEnd {

namespace {

struct Match
{
    // A case-sensitive part of the raw reason.
    const char *part;
    Kind kind;
};

// First match wins. The driver's own notes come first, then what OpenVPN
// writes when it gives up.
const Match reasons[] = {
    {"The connection to the VPN server was lost.", Kind::ConnectionLost},
    {"The VPN configuration could not be downloaded.", Kind::ConfigurationFailed},
    {"an option this version of OpenVPN no longer knows", Kind::ConfigurationOutdated},
    {"The internet could not be blocked", Kind::BlockFailed},
    {"The server configuration ", Kind::ConfigurationFailed},
    {"OpenVPN asked for a secret", Kind::ConfigurationFailed},
    {"The VPN server could not be reached.", Kind::ServerUnreachable},
    {"The user name or password contains a character", Kind::UnusableCredentials},
    {"management port", Kind::ManagementPortBusy},
    {"management socket", Kind::ManagementPortBusy},
    {"Something goes wrong...", Kind::ProgramFailed},
    {"AUTH_FAILED", Kind::AccountRefused},
    {"Options error", Kind::ConfigurationFailed},
    {"Unrecognized option", Kind::ConfigurationFailed},
    {"Cannot resolve host address", Kind::ServerUnreachable},
    {"RESOLVE: Cannot resolve", Kind::ServerUnreachable},
    {"TLS key negotiation failed", Kind::ServerUnreachable},
    {"TLS handshake failed", Kind::ServerUnreachable},
    {"Cannot open TUN/TAP", Kind::AdapterFailed},
    {"TUNSETIFF", Kind::AdapterFailed},
    {"TAP-Windows", Kind::AdapterFailed},
};

struct Text
{
    Kind kind;
    const char *text;
    bool offerReconnect;
};

// Looked up by kind with a linear scan. QT_TRANSLATE_NOOP only marks each text for collection in
// the MainDialogWindow context; the translation happens when wordsFor runs, so the current
// language applies. offerReconnect is true only for ServerUnreachable, ConnectionLost and
// EndedUnexpectedly.
const Text texts[] = {
    {Kind::AccountRefused,
     QT_TRANSLATE_NOOP("MainDialogWindow",
                       "The VPN server did not accept your account. Sign in again, or contact support if it keeps "
                       "happening."),
     false},
    {Kind::ConfigurationFailed,
     QT_TRANSLATE_NOOP("MainDialogWindow",
                       "The settings of this server could not be loaded. Try again or choose another server."),
     false},
    {Kind::ConfigurationOutdated,
     QT_TRANSLATE_NOOP("MainDialogWindow",
                       "The settings of this server use an option that this version of OpenVPN no longer knows. "
                       "Choose another server, or contact support if it keeps happening."),
     false},
    {Kind::BlockFailed,
     QT_TRANSLATE_NOOP("MainDialogWindow",
                       "The internet could not be blocked outside the VPN, so no connection was made."),
     false},
    {Kind::ServerUnreachable,
     QT_TRANSLATE_NOOP("MainDialogWindow",
                       "The VPN server could not be reached. Check your internet connection, or choose another "
                       "server."),
     true},
    {Kind::ConnectionLost, QT_TRANSLATE_NOOP("MainDialogWindow", "The connection to the VPN server was lost."), true},
    {Kind::AdapterFailed,
     QT_TRANSLATE_NOOP("MainDialogWindow",
                       "The network adapter of the VPN could not be opened. Try again, or reinstall the application "
                       "if it keeps happening."),
     false},
    {Kind::ManagementPortBusy,
     QT_TRANSLATE_NOOP("MainDialogWindow",
                       "Another program is using the port the VPN connection needs. Close it and try again."),
     false},
    {Kind::UnusableCredentials,
     QT_TRANSLATE_NOOP("MainDialogWindow", "The user name or password contains a character that cannot be used."),
     false},
    {Kind::ProgramFailed, QT_TRANSLATE_NOOP("MainDialogWindow", "Something goes wrong..."), false},
    {Kind::EndedUnexpectedly,
     QT_TRANSLATE_NOOP("MainDialogWindow", "The VPN connection ended unexpectedly. Try to connect again."), true},
};

} // namespace

Kind kindOf(const QString &reason)
{
    // Any non-empty wording from DriverReason wins over the table, even when the reason also
    // contains one of its parts.
    if (!DriverReason::inWords(reason).isEmpty())
        return Kind::Explained;
    for (const Match &match : reasons) {
        // The default case sensitivity applies, so a lower-case "auth_failed" does not match the
        // AUTH_FAILED row.
        if (reason.contains(QLatin1String(match.part)))
            return match.kind;
    }
    return Kind::EndedUnexpectedly;
}

Words wordsFor(const QString &reason)
{
    // The adapter's driver and the OpenVPN program explain themselves.
    const QString explained = DriverReason::inWords(reason);
    if (!explained.isEmpty())
        return {Kind::Explained, explained, false};
    const Kind kind = kindOf(reason);
    for (const Text &text : texts) {
        if (text.kind == kind)
            return {kind, QCoreApplication::translate("MainDialogWindow", text.text), text.offerReconnect};
    }
    // Reached only for a kind with no row in texts; the raw reason is then shown as it stands.
    return {kind, reason, false};
}

} // namespace SessionEnd
