#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The served OpenVPN configuration, read the way OpenVPN reads it, and the
// one list of directives the client lets through. OpenVPN runs with the
// rights to change the network, so a directive that loads code, runs a
// program, writes or reads a local file or opens a channel to the network
// must never reach it. Pure functions; Protocol calls check() before it
// writes or starts anything.
namespace ProtocolConfig {

// One directive as OpenVPN sees it: its name and arguments after quoting,
// escapes, comments and a leading "--" are dealt with. An inline block
// (<ca> ... </ca>) has isInline set and its text as the only argument.
struct Directive
{
    QByteArray name;
    QList<QByteArray> arguments;
    bool isInline = false;
    int line = 0; // 1-based line of the text where it starts
};

struct Reading
{
    QList<Directive> directives;
    // 0 when every line could be read; otherwise the first line OpenVPN
    // would refuse or could read differently from us.
    int unreadableLine = 0;
};

// Reads configuration text as OpenVPN reads a --config file. Text after a
// NUL byte is ignored, as OpenVPN never sees it.
Reading read(const QByteArray &text);

// Reads the text of a <connection> block, which OpenVPN parses from memory
// with slightly different line rules.
Reading readBlock(const QByteArray &text, int firstLine);

struct Verdict
{
    enum Kind {
        Allowed,
        Refused, // a directive or argument not on the allowlist
        Removed, // an option OpenVPN no longer knows
        NotClient, // neither "client" nor "tls-client" with "pull"
        Unreadable,
    };
    Kind kind = Allowed;
    // The refused directive's name, made safe to show (plain characters
    // only, bounded length), and its line; empty and 0 for NotClient.
    QString directive;
    int line = 0;

    bool allowed() const { return kind == Allowed; }
};

// Whether every directive of the text, those inside <connection> blocks and
// behind "setenv opt" included, is on the allowlist with arguments it
// accepts, and the text makes OpenVPN a client. The first problem in text
// order decides. serverHost is the chosen server's host name from the
// server list: only when it is itself a loopback or private address may a
// remote name such an address.
Verdict check(const QByteArray &text, const QString &serverHost = QString());

// Arguments the client puts after --config on OpenVPN's command line, so
// that they override whatever the served text says: no user-defined
// programs, whatever "script-security" was served.
QStringList commandLineOverrides();

// A configuration is a few kilobytes; a download past this is aborted.
const qint64 maxDownloadSize = 256 * 1024;

// The served text as the session file holds it: up to the first NUL byte,
// and the client's own log line on a line of its own at the end.
QByteArray sessionText(const QByteArray &body);

// The served text as the session file holds it, without the client's log
// line: what check() is given.
QByteArray servedText(const QByteArray &body);

// Whether a user name or password can go into the two-line credentials
// file: a line break or NUL would split or cut it.
bool isUsableCredential(const QString &text);

} // namespace ProtocolConfig
