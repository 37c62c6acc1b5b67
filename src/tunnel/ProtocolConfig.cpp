#include "ProtocolConfig.h"

#include <QHostAddress>

namespace ProtocolConfig {

namespace {

// How a directive may be written.
enum class Form {
    Any, // any arguments, never as an inline block
    NoArguments, // the name alone
    InlineOnly, // only as an inline block: an argument would be a local file
    Connection, // an inline block whose text is checked in turn
    Device, // tun or tap, optionally numbered
    ScriptSecurity, // one value; the command line sets level 1 after it
    Management, // the client's own local channel and nothing else
    Setenv, // only the names OpenVPN itself gives a harmless meaning
    Remote, // a host that is not this machine or its local network
    Proto, // the client's transport protocols
    Verb, // a log level that keeps keys and packets out of the log
    Digits, // one to max parameters of decimal digits
    OneDigits, // exactly one parameter of decimal digits
    AuthRetry, // none, nointeract or interact
    RouteMethod, // adaptive, ipapi or exe
    Fingerprint, // hex pairs separated by colons, or an inline list
    Removed, // an option OpenVPN 2.6 no longer knows
};

struct Rule
{
    const char *name;
    Form form;
};

// Everything not listed here is refused, new and unknown directives
// included: OpenVPN grows new ones that load code or touch files, and a
// list of what is allowed stays safe when it does.
const Rule allowlist[] = {
    // Role and device.
    {"client", Form::NoArguments},
    {"tls-client", Form::NoArguments},
    {"pull", Form::NoArguments},
    {"dev", Form::Device},
    {"dev-type", Form::Any},
    {"windows-driver", Form::Any},

    // Where the server is and how to reach it.
    {"remote", Form::Remote},
    {"remote-random", Form::NoArguments},
    {"remote-random-hostname", Form::NoArguments},
    {"proto", Form::Proto},
    {"port", Form::Any},
    {"rport", Form::Any},
    {"nobind", Form::NoArguments},
    {"lport", Form::OneDigits},
    {"resolv-retry", Form::Any},
    {"connect-retry", Form::Any},
    {"connect-retry-max", Form::Any},
    {"connect-timeout", Form::Any},
    {"server-poll-timeout", Form::Any},
    {"hand-window", Form::Any},
    {"explicit-exit-notify", Form::Any},
    {"inactive", Form::Digits},
    {"tls-exit", Form::NoArguments},
    {"disable-occ", Form::NoArguments},
    {"passtos", Form::NoArguments},
    {"fast-io", Form::NoArguments},
    {"replay-window", Form::Digits},
    {"push-peer-info", Form::NoArguments},
    {"persist-key", Form::NoArguments},
    {"persist-tun", Form::NoArguments},
    {"persist-local-ip", Form::NoArguments},
    {"persist-remote-ip", Form::NoArguments},
    {"connection", Form::Connection},

    // Keepalive timing.
    {"ping", Form::Any},
    {"ping-restart", Form::Any},
    {"ping-exit", Form::Any},
    {"ping-timer-rem", Form::NoArguments},
    {"keepalive", Form::Any},

    // Checking the server's certificate.
    {"remote-cert-tls", Form::Any},
    {"remote-cert-ku", Form::Any},
    {"remote-cert-eku", Form::Any},
    {"ns-cert-type", Form::Any},
    {"verify-x509-name", Form::Any},
    {"peer-fingerprint", Form::Fingerprint},

    // Crypto settings; names of algorithms, never files.
    {"cipher", Form::Any},
    {"data-ciphers", Form::Any},
    {"data-ciphers-fallback", Form::Any},
    {"ncp-ciphers", Form::Any},
    {"auth", Form::Any},
    {"tls-version-min", Form::Any},
    {"tls-version-max", Form::Any},
    {"tls-cipher", Form::Any},
    {"tls-ciphersuites", Form::Any},
    {"tls-groups", Form::Any},
    {"tls-cert-profile", Form::Any},
    {"tls-timeout", Form::Any},
    {"key-direction", Form::Any},
    {"reneg-sec", Form::Any},
    {"reneg-bytes", Form::Any},
    {"reneg-pkts", Form::Any},

    // Certificates and keys, inline only.
    {"ca", Form::InlineOnly},
    {"cert", Form::InlineOnly},
    {"key", Form::InlineOnly},
    {"extra-certs", Form::InlineOnly},
    {"pkcs12", Form::InlineOnly},
    {"crl-verify", Form::InlineOnly},
    {"tls-auth", Form::InlineOnly},
    {"tls-crypt", Form::InlineOnly},
    {"tls-crypt-v2", Form::InlineOnly},

    // The account's credentials come from the file the client passes.
    {"auth-user-pass", Form::NoArguments},
    {"auth-nocache", Form::NoArguments},
    // The client ends the session when OpenVPN asks for a secret, so
    // "interact" never reaches a prompt.
    {"auth-retry", Form::AuthRetry},

    // Compression.
    {"comp-lzo", Form::Any},
    {"compress", Form::Any},
    {"allow-compression", Form::Any},
    {"comp-noadapt", Form::NoArguments},

    // Packet sizes and buffers.
    {"tun-mtu", Form::Any},
    {"tun-mtu-extra", Form::Any},
    {"link-mtu", Form::Any},
    {"mssfix", Form::Any},
    {"fragment", Form::Any},
    {"mtu-disc", Form::Any},
    {"sndbuf", Form::Any},
    {"rcvbuf", Form::Any},
    {"txqueuelen", Form::Any},
    {"tun-ipv6", Form::NoArguments}, // ignored by OpenVPN 2.6

    // Routes and DNS of the tunnel.
    {"route", Form::Any},
    {"route-ipv6", Form::Any},
    {"route-delay", Form::Any},
    {"route-metric", Form::Any},
    {"block-ipv6", Form::NoArguments},
    {"route-nopull", Form::NoArguments},
    {"redirect-gateway", Form::Any},
    {"dhcp-option", Form::Any},
    {"block-outside-dns", Form::NoArguments},
    {"register-dns", Form::NoArguments},
    {"pull-filter", Form::Any},
    // "exe" runs the system's route.exe, which level 1 allows anyway; the
    // environment it sees holds no served names (see setenv).
    {"route-method", Form::RouteMethod},
    {"down-pre", Form::NoArguments},

    // Logging to the client's own log.
    {"verb", Form::Verb},
    {"mute", Form::Any},
    {"mute-replay-warnings", Form::NoArguments},

    // Harmless bookkeeping: refused directives stay refused whatever these
    // say, as every directive is checked here.
    {"setenv", Form::Setenv},
    {"ignore-unknown-option", Form::Any},
    {"script-security", Form::ScriptSecurity},

    // The management channel the client itself connects to.
    {"management", Form::Management},

    // Gone from OpenVPN 2.6; refused with a reason of their own.
    {"keysize", Form::Removed},
    {"ncp-disable", Form::Removed},
    {"key-method", Form::Removed},
    {"no-iv", Form::Removed},
    {"tls-remote", Form::Removed},
    {"compat-names", Form::Removed},
    {"no-name-remapping", Form::Removed},
};

// OpenVPN reads a --config file with a 256-byte line buffer; a longer line
// is split where the buffer ends, and the rest read as a line of its own.
// Lines that long are refused, so both readers always see the same lines.
const int maxLineLength = 254;
const int maxParameterLength = 256;
const int maxParameters = 16;

const Rule *ruleFor(const QByteArray &name)
{
    for (const Rule &rule : allowlist) {
        if (name == rule.name)
            return &rule;
    }
    return nullptr;
}

// isspace() of the C locale, plus the end of the string.
bool isSpace(char c)
{
    return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One line split into parameters as OpenVPN's own line parser does it:
// '#' or ';' where a parameter would start begins a comment, "..." and
// '...' enclose parameters, and outside single quotes a backslash escapes
// a backslash, a double quote or white space (anything else is an error).
bool parseLine(const QByteArray &line, QList<QByteArray> *parameters)
{
    enum State { Initial, Quoted, Unquoted, Done, SingleQuoted };
    State state = Initial;
    bool backslash = false;
    QByteArray parameter;
    const char *c = line.constData();
    for (;;) {
        const char in = *c;
        char out = 0;
        if (!backslash && in == '\\' && state != SingleQuoted) {
            backslash = true;
        } else {
            if (state == Initial) {
                if (!isSpace(in)) {
                    if (in == ';' || in == '#')
                        break;
                    if (!backslash && in == '"') {
                        state = Quoted;
                    } else if (!backslash && in == '\'') {
                        state = SingleQuoted;
                    } else {
                        out = in;
                        state = Unquoted;
                    }
                }
            } else if (state == Unquoted) {
                if (!backslash && isSpace(in))
                    state = Done;
                else
                    out = in;
            } else if (state == Quoted) {
                if (!backslash && in == '"')
                    state = Done;
                else
                    out = in;
            } else if (state == SingleQuoted) {
                if (in == '\'')
                    state = Done;
                else
                    out = in;
            }
            if (state == Done) {
                parameters->append(parameter);
                parameter.clear();
                state = Initial;
            }
            if (backslash && out && !(out == '\\' || out == '"' || isSpace(out)))
                return false;
            backslash = false;
        }
        if (out) {
            if (parameter.size() >= maxParameterLength)
                return false;
            parameter.append(out);
        }
        if (parameters->size() >= maxParameters)
            break;
        if (*c++ == '\0')
            break;
    }
    return state == Initial;
}

void bypassDoubleDash(QByteArray &name)
{
    if (name.size() >= 3 && name.startsWith("--"))
        name.remove(0, 2);
}

bool closesBlock(const QByteArray &line, const QByteArray &closeTag)
{
    int i = 0;
    while (i < line.size() && line.at(i) != '\0' && isSpace(line.at(i)))
        ++i;
    return line.mid(i).startsWith(closeTag);
}

// inFile: lines keep their line feed and a byte-order mark on the first
// line is skipped (a --config file); otherwise the text of a <connection>
// block, whose lines lose their line feed.
Reading readLines(const QByteArray &text, bool inFile, int firstLine)
{
    Reading reading;
    QList<QByteArray> lines;
    int start = 0;
    while (start < text.size()) {
        const int end = text.indexOf('\n', start);
        const int next = end < 0 ? text.size() : end + 1;
        lines.append(text.mid(start, next - start));
        start = next;
    }
    auto tooLong = [&lines](int i) {
        const QByteArray &line = lines.at(i);
        return (line.endsWith('\n') ? line.size() - 1 : line.size()) > maxLineLength;
    };

    for (int i = 0; i < lines.size(); ++i) {
        if (tooLong(i)) {
            reading.unreadableLine = firstLine + i;
            return reading;
        }
        QByteArray line = lines.at(i);
        if (!inFile && line.endsWith('\n'))
            line.chop(1);
        if (inFile && i == 0 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        QList<QByteArray> parameters;
        if (!parseLine(line, &parameters)) {
            reading.unreadableLine = firstLine + i;
            return reading;
        }
        if (parameters.isEmpty())
            continue;
        bypassDoubleDash(parameters[0]);

        Directive directive;
        directive.line = firstLine + i;
        const QByteArray &first = parameters.first();
        if (parameters.size() == 1 && first.size() >= 2 && first.startsWith('<') && first.endsWith('>')) {
            directive.name = first.mid(1, first.size() - 2);
            directive.isInline = true;
            const QByteArray closeTag = "</" + directive.name + '>';
            QByteArray content;
            int j = i + 1;
            while (j < lines.size() && !tooLong(j) && !closesBlock(lines.at(j), closeTag)) {
                content += lines.at(j);
                ++j;
            }
            if (j == lines.size() || tooLong(j)) {
                // OpenVPN stops at a missing end tag.
                reading.unreadableLine = j == lines.size() ? directive.line : firstLine + j;
                return reading;
            }
            directive.arguments.append(content);
            i = j;
        } else {
            directive.name = first;
            directive.arguments = parameters.mid(1);
        }
        reading.directives.append(directive);
    }
    return reading;
}

bool isPlainVariableName(const QByteArray &name)
{
    if (name.isEmpty() || (name.at(0) >= '0' && name.at(0) <= '9'))
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

// Served variables reach the environment of everything OpenVPN starts
// (route.exe, netsh); only names OpenVPN itself reads, and the UV_ names
// it passes to the server as peer information, may be set.
bool isHarmlessVariable(const QByteArray &name)
{
    static const char *const known[]
        = {"FORWARD_COMPATIBLE", "PUSH_PEER_INFO", "CLIENT_CERT", "REMOTE_RANDOM_HOSTNAME", "SERVER_POLL_TIMEOUT"};
    for (const char *candidate : known) {
        if (name == candidate)
            return true;
    }
    return name.size() > 3 && name.startsWith("UV_") && isPlainVariableName(name);
}

bool isDigits(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool isHexPairs(const QByteArray &text)
{
    if (text.size() < 2 || (text.size() + 1) % 3 != 0)
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (i % 3 == 2) {
            if (c != ':')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

bool isClientProto(const QByteArray &proto)
{
    static const char *const forms[]
        = {"udp", "udp4", "udp6", "tcp", "tcp4", "tcp6", "tcp-client", "tcp4-client", "tcp6-client"};
    for (const char *form : forms) {
        if (proto == form)
            return true;
    }
    return false;
}

// One part of an IPv4 address the way inet_aton reads it: decimal, octal
// with a leading 0 or hexadecimal with 0x.
bool readAddressPart(const QByteArray &part, quint64 *value)
{
    if (part.isEmpty())
        return false;
    int base = 10;
    QByteArray digits = part;
    if (digits.size() > 1 && digits.at(0) == '0' && (digits.at(1) == 'x' || digits.at(1) == 'X')) {
        base = 16;
        digits = digits.mid(2);
        if (digits.isEmpty())
            digits = "0";
    } else if (digits.size() > 1 && digits.at(0) == '0') {
        base = 8;
        digits = digits.mid(1);
    }
    if (digits.size() > 12)
        return false;
    bool ok = false;
    *value = digits.toULongLong(&ok, base);
    return ok && !digits.startsWith('+') && !digits.startsWith('-');
}

// inet_aton's forms ("127.1", "0x7f000001", "2130706433") as well as the
// usual dotted quad: the system's resolver takes each of them as an
// address, not as a name.
bool readIPv4(const QByteArray &host, quint32 *address)
{
    const QList<QByteArray> parts = host.split('.');
    if (parts.size() > 4)
        return false;
    quint64 values[4] = {0, 0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        if (!readAddressPart(parts.at(i), &values[i]))
            return false;
    }
    const int last = parts.size() - 1;
    for (int i = 0; i < last; ++i) {
        if (values[i] > 255)
            return false;
    }
    const int lastBits = 8 * (4 - last);
    if (lastBits < 64 && values[last] >= (quint64(1) << lastBits))
        return false;
    quint32 result = 0;
    for (int i = 0; i < last; ++i)
        result |= quint32(values[i]) << (24 - 8 * i);
    result |= quint32(values[last]);
    *address = result;
    return true;
}

enum class Place { Public, Loopback, Private, LinkLocal, Multicast, Unspecified, Unreadable };

Place placeOfIPv4(quint32 a)
{
    const auto in = [a](quint32 network, int bits) { return (a >> (32 - bits)) == (network >> (32 - bits)); };
    if (in(0x00000000, 8))
        return Place::Unspecified;
    if (in(0x7f000000, 8))
        return Place::Loopback;
    if (in(0xa9fe0000, 16))
        return Place::LinkLocal;
    if (in(0xe0000000, 4) || a == 0xffffffff)
        return Place::Multicast;
    if (in(0x0a000000, 8) || in(0xac100000, 12) || in(0xc0a80000, 16))
        return Place::Private;
    return Place::Public;
}

// Where a host of a remote line or of the server list points to. Names
// are resolved by OpenVPN and count as public, except the localhost names
// that always mean this machine.
Place placeOf(QByteArray host)
{
    const int space = host.indexOf(' ');
    if (space >= 0)
        host.truncate(space);
    if (host.endsWith('.'))
        host.chop(1);
    const QByteArray lower = host.toLower();
    if (lower == "localhost" || lower.endsWith(".localhost"))
        return Place::Loopback;
    if (host.contains(':')) {
        QHostAddress address;
        if (!address.setAddress(QString::fromLatin1(host)))
            return Place::Unreadable;
        bool mapped = false;
        const quint32 v4 = address.toIPv4Address(&mapped);
        if (mapped)
            return placeOfIPv4(v4);
        if (address.isLoopback())
            return Place::Loopback;
        if (address == QHostAddress(QHostAddress::AnyIPv6))
            return Place::Unspecified;
        if (address.isLinkLocal())
            return Place::LinkLocal;
        if (address.isMulticast())
            return Place::Multicast;
        if (address.isUniqueLocalUnicast())
            return Place::Private;
        return Place::Public;
    }
    quint32 v4 = 0;
    if (readIPv4(host, &v4))
        return placeOfIPv4(v4);
    return Place::Public;
}

// What the check needs to know besides the text.
struct Context
{
    // A development or in-house service lists its servers by loopback or
    // private addresses; its configurations may then name such addresses.
    bool localServer = false;
};

bool isAllowedRemote(const QList<QByteArray> &arguments, const Context &context)
{
    if (arguments.isEmpty() || arguments.size() > 3)
        return false;
    if (arguments.size() == 3 && !isClientProto(arguments.at(2)))
        return false;
    switch (placeOf(arguments.first())) {
    case Place::Public:
        return true;
    case Place::Loopback:
    case Place::Private:
        return context.localServer;
    default:
        return false;
    }
}

bool isDeviceName(const QList<QByteArray> &arguments)
{
    if (arguments.size() != 1)
        return false;
    const QByteArray &name = arguments.first();
    if (!name.startsWith("tun") && !name.startsWith("tap"))
        return false;
    for (int i = 3; i < name.size(); ++i) {
        if (name.at(i) < '0' || name.at(i) > '9')
            return false;
    }
    return true;
}

bool acceptsForm(Form form, const Directive &directive, const Context &context)
{
    const QList<QByteArray> &arguments = directive.arguments;
    if (directive.isInline)
        return form == Form::InlineOnly || form == Form::Connection || form == Form::Fingerprint;
    switch (form) {
    case Form::Any:
        return true;
    case Form::NoArguments:
        return arguments.isEmpty();
    case Form::InlineOnly:
    case Form::Connection:
    case Form::Removed:
        return false;
    case Form::Device:
        return isDeviceName(arguments);
    case Form::ScriptSecurity:
        return arguments.size() == 1;
    case Form::Management:
        return arguments.size() == 2 && (arguments.at(0) == "localhost" || arguments.at(0) == "127.0.0.1")
            && arguments.at(1) == "60505";
    case Form::Setenv:
        return (arguments.size() == 1 || arguments.size() == 2) && isHarmlessVariable(arguments.first());
    case Form::Remote:
        return isAllowedRemote(arguments, context);
    case Form::Proto:
        return arguments.size() == 1 && isClientProto(arguments.first());
    case Form::Verb:
        // From 7 on OpenVPN logs the data channel's keys, from 9 packets.
        return arguments.size() == 1 && isDigits(arguments.first()) && arguments.first().size() <= 2
            && arguments.first().toInt() <= 6;
    case Form::Digits:
        if (arguments.isEmpty() || arguments.size() > 2)
            return false;
        for (const QByteArray &argument : arguments) {
            if (!isDigits(argument))
                return false;
        }
        return true;
    case Form::OneDigits:
        return arguments.size() == 1 && isDigits(arguments.first());
    case Form::AuthRetry:
        return arguments.size() == 1
            && (arguments.first() == "none" || arguments.first() == "nointeract" || arguments.first() == "interact");
    case Form::RouteMethod:
        return arguments.size() == 1
            && (arguments.first() == "adaptive" || arguments.first() == "ipapi" || arguments.first() == "exe");
    case Form::Fingerprint:
        return arguments.size() == 1 && isHexPairs(arguments.first());
    }
    return false;
}

// A name fit for a message box: a served name could be anything, markup
// included.
QString displayName(const QByteArray &name)
{
    QString shown;
    for (const char c : name.left(40)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == ' ';
        shown += plain ? QLatin1Char(c) : QLatin1Char('?');
    }
    if (name.size() > 40)
        shown += QLatin1String("...");
    return shown;
}

Verdict checkReading(const Reading &reading, const Context &context, bool *isClient)
{
    Verdict verdict;
    bool client = false;
    bool tlsClient = false;
    bool pull = false;
    for (Directive directive : reading.directives) {
        // "setenv opt" in front of a directive only makes OpenVPN forgive it
        // when unknown; the directive itself still counts.
        if (!directive.isInline && directive.name == "setenv" && !directive.arguments.isEmpty()
            && directive.arguments.first() == "opt") {
            if (directive.arguments.size() == 1) {
                directive.name = "setenv opt";
                directive.arguments.clear();
            } else {
                directive.name = directive.arguments.at(1);
                directive.arguments = directive.arguments.mid(2);
            }
        }
        const Rule *rule = ruleFor(directive.name);
        if (!rule || !acceptsForm(rule->form, directive, context)) {
            verdict.kind = rule && rule->form == Form::Removed ? Verdict::Removed : Verdict::Refused;
            verdict.directive = displayName(directive.name);
            verdict.line = directive.line;
            return verdict;
        }
        if (rule->form == Form::Connection) {
            const Verdict inner
                = checkReading(readBlock(directive.arguments.first(), directive.line + 1), context, nullptr);
            if (!inner.allowed())
                return inner;
        }
        client = client || directive.name == "client";
        tlsClient = tlsClient || directive.name == "tls-client";
        pull = pull || directive.name == "pull";
    }
    if (reading.unreadableLine > 0) {
        verdict.kind = Verdict::Unreadable;
        verdict.line = reading.unreadableLine;
        return verdict;
    }
    if (isClient)
        *isClient = client || (tlsClient && pull);
    return verdict;
}

} // namespace

Reading read(const QByteArray &text)
{
    const int nul = text.indexOf('\0');
    return readLines(nul >= 0 ? text.left(nul) : text, true, 1);
}

Reading readBlock(const QByteArray &text, int firstLine)
{
    const int nul = text.indexOf('\0');
    return readLines(nul >= 0 ? text.left(nul) : text, false, firstLine);
}

Verdict check(const QByteArray &text, const QString &serverHost)
{
    Context context;
    const Place server = placeOf(serverHost.trimmed().toLatin1());
    context.localServer = !serverHost.trimmed().isEmpty() && (server == Place::Loopback || server == Place::Private);
    bool isClient = false;
    Verdict verdict = checkReading(read(text), context, &isClient);
    // Without the client role OpenVPN would listen as a server or run a
    // static tunnel with whoever answers.
    if (verdict.allowed() && !isClient)
        verdict.kind = Verdict::NotClient;
    return verdict;
}

QStringList commandLineOverrides()
{
    return {QStringLiteral("--script-security"), QStringLiteral("1")};
}

QByteArray servedText(const QByteArray &body)
{
    const int nul = body.indexOf('\0');
    // Decoded and encoded again, as the file gets it: a malformed sequence
    // becomes a replacement character here too.
    QByteArray text = QString::fromUtf8(nul >= 0 ? body.left(nul) : body).toUtf8();
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    return text;
}

QByteArray sessionText(const QByteArray &body)
{
    return servedText(body) + "log-append openvpn.log";
}

bool isUsableCredential(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && !text.contains(QChar(0));
}

} // namespace ProtocolConfig
