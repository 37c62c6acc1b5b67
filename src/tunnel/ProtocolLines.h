#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Pure readers of what OpenVPN sends the tunnel driver: management lines,
// console lines and its log. No state, no I/O; Protocol feeds them.
namespace ProtocolLines {

// Removes every complete line (ended by a line feed) from the front of
// buffer and returns them without their line ending (LF or CR LF). An
// incomplete last line stays in buffer until the rest of it arrives.
QList<QByteArray> takeCompleteLines(QByteArray &buffer);

// A byte-count report, read from a trimmed management line: the text after
// the 11 characters of ">BYTECOUNT:" must hold exactly two comma-separated
// fields, bytes in then bytes out. A field that is not a decimal number
// reads as 0. Returns false for any other line.
bool readByteCount(const QString &trimmedLine, quint64 *bytesIn, quint64 *bytesOut);

// Whether a trimmed management line reports the tunnel as up: a ">STATE:"
// notification or a reply line of the "state" command whose state is
// CONNECTED with the result SUCCESS.
bool reportsTunnelUp(const QString &trimmedLine);

// Whether a console or log line reports an error that ends the session.
bool isErrorLine(const QString &line);

// The line of an OpenVPN log excerpt that says why it ended: the last line
// that isErrorLine() accepts, except that OpenVPN's closing "Exiting due to
// fatal error" gives way to the line before it, which holds the cause.
// Empty when no line tells.
QString lastErrorLine(const QByteArray &logText);

// One line from the management channel, read into its kind and fields.
struct ManagementLine
{
    enum Kind {
        Other, // greeting, command replies, notifications we do not act on
        ByteCount, // fields: bytes in, bytes out
        State, // a ">STATE:" notification or a "state" reply; fields: time, state, result, ...
        Hold, // ">HOLD:"; OpenVPN waits for "hold release"
        PasswordNeeded, // ">PASSWORD:Need ..."; fields: what it wants ("Auth", "Private Key", ...)
        PasswordRefused, // ">PASSWORD:Verification Failed: ..."; fields: what, then the server's reason if any
        Fatal, // ">FATAL:"; fields: the text
    };
    Kind kind = Other;
    QStringList fields;
};

// Reads a trimmed management line. ByteCount keeps the tolerant shape test
// of readByteCount() for lines that are no other known notification.
ManagementLine readManagementLine(const QString &trimmedLine);

} // namespace ProtocolLines
