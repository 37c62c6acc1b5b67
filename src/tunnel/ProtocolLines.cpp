/*
 * Parses what OpenVPN sends without keeping any state. takeCompleteLines cuts a receive buffer
 * into whole lines. readManagementLine sorts each trimmed line by its prefix into a kind and
 * fields, and falls back to the shape tests isStateReply and readByteCount for lines without a
 * known prefix. reportsTunnelUp builds on that reading, while isErrorLine and lastErrorLine pick
 * the reason for an ending out of a log.
 */
#include "ProtocolLines.h"

#include <QStringList>

namespace ProtocolLines {

QList<QByteArray> takeCompleteLines(QByteArray &buffer)
{
    QList<QByteArray> lines;
    int start = 0;
    // For example, "a\r\nb\nc" yields "a" and "b" and leaves "c" in the buffer.
    for (int end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n', start)) {
        int length = end - start;
        if (length > 0 && buffer.at(end - 1) == '\r')
            --length;
        lines.append(buffer.mid(start, length));
        start = end + 1;
    }
    // When no line feed is found, start stays 0 and the buffer is left untouched.
    buffer.remove(0, start);
    return lines;
}

bool readByteCount(const QString &trimmedLine, quint64 *bytesIn, quint64 *bytesOut)
{
    // The prefix itself is not compared: OpenVPN sends nothing else of this
    // shape on the channel.
    const QStringList fields = trimmedLine.mid(11).split(QLatin1Char(','));
    if (fields.size() != 2)
        return false;
    bool ok = false;
    const quint64 in = fields.at(0).toULongLong(&ok, 10);
    *bytesIn = ok ? in : 0;
    const quint64 out = fields.at(1).toULongLong(&ok, 10);
    *bytesOut = ok ? out : 0;
    return true;
}

bool reportsTunnelUp(const QString &trimmedLine)
{
    // time,state,result,local address,remote address,...
    const ManagementLine read = readManagementLine(trimmedLine);
    if (read.kind != ManagementLine::State || read.fields.size() < 3)
        return false;
    bool isTime = false;
    read.fields.at(0).toULongLong(&isTime, 10);
    return isTime && read.fields.at(1) == QLatin1String("CONNECTED") && read.fields.at(2) == QLatin1String("SUCCESS");
}

bool isErrorLine(const QString &line)
{
    // contains() is case-sensitive, so "ERROR:" and "error" are separate tests; "Exiting due to
    // fatal error" matches the second.
    return line.contains(QLatin1String("ERROR:")) || line.contains(QLatin1String("error"))
        || line.contains(QLatin1String("AUTH_FAILED"));
}

QString lastErrorLine(const QByteArray &logText)
{
    static const QLatin1String closing("Exiting due to fatal error");
    const QList<QByteArray> lines = logText.split('\n');
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QString line = QString::fromLocal8Bit(lines.at(i)).trimmed();
        if (!isErrorLine(line))
            continue;
        // For the closing line, the cause is the nearest non-empty earlier line, whether or not it
        // looks like an error.
        if (!line.endsWith(closing))
            return line;
        // The cause is what OpenVPN said just before it gave up.
        for (int j = i - 1; j >= 0; --j) {
            const QString cause = QString::fromLocal8Bit(lines.at(j)).trimmed();
            if (!cause.isEmpty())
                return cause;
        }
        return line;
    }
    return QString();
}

namespace {

// The text between the first pair of single quotes, as in "Need 'Auth' ...".
QString quoted(const QString &text, int from = 0)
{
    const int open = text.indexOf(QLatin1Char('\''), from);
    const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('\''), open + 1);
    // "Need 'Auth' username/password" gives "Auth"; text without a closing quote gives an empty
    // string.
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

bool isStateReply(const QStringList &fields)
{
    if (fields.size() < 3 || fields.at(1).isEmpty())
        return false;
    bool isTime = false;
    fields.at(0).toULongLong(&isTime, 10);
    if (!isTime)
        return false;
    // The state name must be upper-case letters or underscores, so "12,CONNECTED,SUCCESS" passes
    // and "12,connected,x" does not.
    for (const QChar c : fields.at(1)) {
        if (!(c.isUpper() || c == QLatin1Char('_')))
            return false;
    }
    return true;
}

} // namespace

ManagementLine readManagementLine(const QString &trimmedLine)
{
    static const QLatin1String statePrefix(">STATE:");
    static const QLatin1String holdPrefix(">HOLD:");
    static const QLatin1String passwordPrefix(">PASSWORD:");
    static const QLatin1String fatalPrefix(">FATAL:");
    static const QLatin1String needPrefix("Need ");
    static const QLatin1String refusedPrefix("Verification Failed");

    ManagementLine read;
    // Prefixed notifications are tested first, so that the shape tests further down see only the
    // remaining lines.
    if (trimmedLine.startsWith(statePrefix)) {
        read.kind = ManagementLine::State;
        read.fields = trimmedLine.mid(statePrefix.size()).split(QLatin1Char(','));
        return read;
    }
    if (trimmedLine.startsWith(holdPrefix)) {
        read.kind = ManagementLine::Hold;
        read.fields = QStringList {trimmedLine.mid(holdPrefix.size())};
        return read;
    }
    if (trimmedLine.startsWith(fatalPrefix)) {
        read.kind = ManagementLine::Fatal;
        read.fields = QStringList {trimmedLine.mid(fatalPrefix.size()).trimmed()};
        return read;
    }
    if (trimmedLine.startsWith(passwordPrefix)) {
        const QString rest = trimmedLine.mid(passwordPrefix.size());
        if (rest.startsWith(needPrefix)) {
            read.kind = ManagementLine::PasswordNeeded;
            read.fields = QStringList {quoted(rest)};
        } else if (rest.startsWith(refusedPrefix)) {
            read.kind = ManagementLine::PasswordRefused;
            read.fields = QStringList {quoted(rest)};
            // Newer versions add the server's reason: ... 'Auth' ['reason']
            const int open = rest.indexOf(QLatin1String("['"));
            const int close = rest.lastIndexOf(QLatin1String("']"));
            if (open >= 0 && close > open)
                read.fields.append(rest.mid(open + 2, close - open - 2));
        }
        // Anything else (an auth token, for one) is nothing we act on.
        return read;
    }
    const QStringList fields = trimmedLine.split(QLatin1Char(','));
    // Replies to the "state" command carry no '>' prefix, so any '>' line that reached this point
    // is kept out.
    if (!trimmedLine.startsWith(QLatin1Char('>')) && isStateReply(fields)) {
        read.kind = ManagementLine::State;
        read.fields = fields;
        return read;
    }
    quint64 bytesIn = 0;
    quint64 bytesOut = 0;
    // Any remaining line with exactly one comma after its first 11 characters becomes ByteCount,
    // with its counts written back as plain numbers.
    if (readByteCount(trimmedLine, &bytesIn, &bytesOut)) {
        read.kind = ManagementLine::ByteCount;
        read.fields = QStringList {QString::number(bytesIn), QString::number(bytesOut)};
    }
    return read;
}

} // namespace ProtocolLines
