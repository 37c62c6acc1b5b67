// A reply body of the service, read by the startup, login and server-list
// readers (whichever the body reached, every reader must cope with it).
#include "FuzzInput.h"
#include "ServiceData.h"

#include <QJsonArray>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument reply = ServiceData::parseReplyBody(fuzzBytes(data, size));
    if (reply.isNull())
        return 0;

    StartupData startup;
    ServiceData::readStartupReply(reply, startup);

    LoginData login;
    AccessFlags access;
    ServiceData::readLoginReply(reply, QStringLiteral("user@example.test"), QStringLiteral("secret"), login, access);
    // The credentials are the ones sent, whatever the reply says.
    fuzzCheck(login.value(QStringLiteral("account")) == QLatin1String("user@example.test"));
    fuzzCheck(login.value(QStringLiteral("password")) == QLatin1String("secret"));

    // A list left from an earlier reply is rewritten, not appended to.
    ServerList servers(3, ServerRecord {{QStringLiteral("name"), QStringLiteral("old")}});
    ServiceData::readServerListReply(reply, servers);
    fuzzCheck(servers.size() == reply.object().value(QStringLiteral("servers")).toArray().size());
    return 0;
}
