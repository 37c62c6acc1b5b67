#include "SessionFacts.h"

#include "GuardRules.h"
#include "ProtocolConfig.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace SessionFacts {

namespace {

// An address in its usual text form, as the helper will accept it; a
// scoped or bracketed address or a name is no DNS server for us.
QString plainAddress(const QString &text)
{
    if (GuardRules::addressFamily(text.toStdString()) == 0)
        return QString();
    QHostAddress address(text);
    if (address.isNull() || !address.scopeId().isEmpty())
        return QString();
    return address.toString();
}

void applyProto(const QByteArray &proto, Endpoint *endpoint)
{
    endpoint->tcp = proto.startsWith("tcp");
}

} // namespace

Endpoint firstRemote(const QByteArray &configText)
{
    const ProtocolConfig::Reading reading = ProtocolConfig::read(configText);
    Endpoint endpoint;
    if (reading.unreadableLine != 0)
        return endpoint;
    int port = 1194;
    QByteArray proto = "udp";
    bool found = false;
    QByteArray host;
    int remotePort = 0; // 0: none given
    QByteArray remoteProto;
    for (const ProtocolConfig::Directive &directive : reading.directives) {
        if (directive.isInline)
            continue;
        if (directive.name == "port" && directive.arguments.size() == 1) {
            port = GuardRules::parsePort(directive.arguments.first().toStdString());
        } else if (directive.name == "proto" && directive.arguments.size() == 1) {
            proto = directive.arguments.first();
        } else if (directive.name == "remote" && !found && !directive.arguments.isEmpty()) {
            found = true;
            host = directive.arguments.value(0);
            if (directive.arguments.size() >= 2)
                remotePort = GuardRules::parsePort(directive.arguments.value(1).toStdString());
            if (directive.arguments.size() >= 3)
                remoteProto = directive.arguments.value(2);
        }
    }
    if (!found || host.isEmpty())
        return endpoint;
    endpoint.port = remotePort != 0 ? remotePort : port;
    if (endpoint.port < 1)
        return Endpoint();
    applyProto(remoteProto.isEmpty() ? proto : remoteProto, &endpoint);
    endpoint.host = QString::fromLatin1(host);
    return endpoint;
}

namespace {

// What may stand before OpenVPN's own message in a line: the date of its
// console or log file, or the time and flags of a management log line
// (">LOG:" in real time, bare in the history "log on all" sends first).
const QString linePrefix = QStringLiteral("^(?:\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d |(?:>LOG:)?\\d+,[A-Z]*,)?");

} // namespace

bool readPushedDns(const QString &line, QStringList *servers)
{
    static const QRegularExpression pattern(linePrefix
                                            + QStringLiteral("PUSH: Received control message: '(PUSH_REPLY,.*)'$"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return false;
    const QString body = match.captured(1);
    QStringList found;
    const QStringList options = body.mid(11).split(QLatin1Char(','));
    for (const QString &option : options) {
        const QStringList words = option.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() == 3 && words[0] == QLatin1String("dhcp-option")
            && (words[1] == QLatin1String("DNS") || words[1] == QLatin1String("DNS6"))) {
            const QString address = plainAddress(words[2]);
            if (!address.isEmpty())
                found.append(address);
        } else if (words.size() >= 5 && words[0] == QLatin1String("dns") && words[1] == QLatin1String("server")
                   && words[3] == QLatin1String("address")) {
            for (int i = 4; i < words.size(); ++i) {
                // "address" takes addresses with an optional port; only
                // plain ones are used.
                const QString address = plainAddress(words[i]);
                if (!address.isEmpty())
                    found.append(address);
            }
        }
    }
    addDnsServers(servers, found);
    return true;
}

void addDnsServers(QStringList *list, const QStringList &more)
{
    for (const QString &server : more) {
        if (list->size() >= maxDnsServers)
            return;
        if (!list->contains(server))
            list->append(server);
    }
}

QString openedDevice(const QString &line)
{
    // The whole line, so that text quoted in another message (a server's
    // reason for refusing, say) is never taken for the device.
    static const QRegularExpression pattern(linePrefix + QStringLiteral("(?:TUN/TAP|DCO) device (\\S+) opened$"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (match.hasMatch()) {
        const QString device = match.captured(1);
        return GuardRules::validDevice(device.toStdString()) ? device : QString();
    }
    // Windows names the adapter by its alias, which may hold spaces; the
    // client looks it up as an alias and lets through only an interface
    // that is no hardware.
    static const QRegularExpression windowsPattern(
        linePrefix
        + QStringLiteral("(?:tap-windows6|wintun|ovpn-dco) device \\[([^\\]\\x00-\\x1f\\x7f]{1,255})\\] opened$"));
    const QRegularExpressionMatch windowsMatch = windowsPattern.match(line);
    if (!windowsMatch.hasMatch())
        return QString();
    const QString alias = windowsMatch.captured(1);
    return alias.trimmed() == alias ? alias : QString();
}

} // namespace SessionFacts
