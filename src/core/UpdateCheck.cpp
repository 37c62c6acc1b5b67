#include "UpdateCheck.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVector>

namespace {

const int domainPrefixLength = 13; // "https://www2."

// The parts of a dotted number, or nothing when the text is not one.
bool splitVersion(const QString &text, QVector<QString> &parts)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]+(\\.[0-9]+)*\\z"));
    if (!pattern.match(text).hasMatch())
        return false;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        // Compared as digit strings, so no part is too long to read.
        int firstNonZero = 0;
        while (firstNonZero < part.size() - 1 && part.at(firstNonZero) == QLatin1Char('0'))
            ++firstNonZero;
        parts.append(part.mid(firstNonZero));
    }
    return true;
}

int compareNumber(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

namespace UpdateCheck {

bool isNewerVersion(const QString &offered, const QString &own)
{
    QVector<QString> offeredParts;
    QVector<QString> ownParts;
    if (!splitVersion(offered, offeredParts) || !splitVersion(own, ownParts))
        return false;
    const int count = qMax(offeredParts.size(), ownParts.size());
    for (int i = 0; i < count; ++i) {
        const QString a = i < offeredParts.size() ? offeredParts.at(i) : QStringLiteral("0");
        const QString b = i < ownParts.size() ? ownParts.at(i) : QStringLiteral("0");
        const int order = compareNumber(a, b);
        if (order != 0)
            return order > 0;
    }
    return false;
}

QString installerSiteName(const QString &domain)
{
    // Labels of up to 63 characters, no empty label, so neither dot
    // segments nor escapes nor slashes can reach another path.
    static const QRegularExpression hostName(
        QStringLiteral("\\A[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\z"));
    const QString site = domain.mid(domainPrefixLength);
    if (site.size() > 253 || !hostName.match(site).hasMatch())
        return QString();
    return site;
}

QString installerAddress(const QString &baseUrl, const QString &domain)
{
    const QString site = installerSiteName(domain);
    if (site.isEmpty())
        return QString();
    return baseUrl + QStringLiteral("/%1/%2_installer.exe").arg(site, site);
}

} // namespace UpdateCheck
