/*
 * Builds the server table's rows: searchKey folds each entry into one text, and rowOrder keeps the
 * indexes whose prebuilt key contains the needle, then stable-sorts them. keys must line up with
 * servers by index and the needle must be folded the same way; while a needle is set, a server
 * without a key at its index is dropped.
 */
#include "ServerTableRules.h"

#include <algorithm>

namespace ServerTableRules {

QString foldForSearch(const QString &text)
{
    // Compatibility decomposition splits an accented letter into its base letter plus combining
    // marks, e.g. "ü" into "u" and a mark, so dropping the marks below leaves "u".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        folded.append(c);
    }
    // "ß" folds to "ss", like every other case difference.
    return folded.toCaseFolded().replace(QChar(0xdf), QLatin1String("ss"));
}

QString searchKey(const ServerEntry &entry)
{
    // A character no search text folds to keeps the fields apart.
    return foldForSearch(entry.name) + QChar(0x1f) + foldForSearch(entry.country) + QChar(0x1f)
        + foldForSearch(entry.hostname);
}

int roundTripMs(const QString &ping)
{
    if (!ping.endsWith(QLatin1String("ms")))
        return -1;
    bool ok = false;
    const int ms = ping.chopped(2).toInt(&ok);
    // 999 counts as no answer, so "999ms" gives -1 like a text without a number; "23ms" chops to
    // "23" and returns 23.
    if (!ok || ms < 0 || ms >= 999)
        return -1;
    return ms;
}

QVector<int> rowOrder(const QVector<ServerEntry> &servers, const QStringList &keys, const QSet<QString> &favourites,
                      SortKey key, bool descending, const QString &needle)
{
    QVector<int> rows;
    rows.reserve(servers.size());
    const bool filtering = !needle.isEmpty();
    for (int i = 0; i < servers.size(); ++i) {
        if (!filtering || (i < keys.size() && keys.at(i).contains(needle)))
            rows.append(i);
    }

    QVector<int> rtt;
    if (key == SortKey::RoundTrip) {
        rtt.resize(servers.size());
        // Times are parsed once per kept row and stored by server index, so comparisons never
        // reparse the text; slots of filtered-out rows stay 0 and are never read.
        for (int i : qAsConst(rows))
            rtt[i] = roundTripMs(servers.at(i).ping);
    }
    auto compareKey = [&](int a, int b) -> int {
        switch (key) {
        case SortKey::Name:
            return servers.at(a).name.localeAwareCompare(servers.at(b).name);
        case SortKey::Country:
            return servers.at(a).country.localeAwareCompare(servers.at(b).country);
        case SortKey::RoundTrip:
            if (rtt.at(a) < 0 || rtt.at(b) < 0)
                return 0; // handled before the direction applies
            return rtt.at(a) - rtt.at(b);
        case SortKey::None:
            break;
        }
        return 0;
    };
    auto before = [&](int a, int b) {
        const bool favA = favourites.contains(servers.at(a).hostname);
        const bool favB = favourites.contains(servers.at(b).hostname);
        if (favA != favB)
            return favA;
        if (key == SortKey::RoundTrip) {
            const bool unmeasuredA = rtt.at(a) < 0;
            const bool unmeasuredB = rtt.at(b) < 0;
            // Unmeasured times are settled here, before descending is applied, so -1 sorts after
            // every measured time in both directions.
            if (unmeasuredA != unmeasuredB)
                return unmeasuredB;
        }
        const int c = compareKey(a, b);
        return descending ? c > 0 : c < 0;
    };
    std::stable_sort(rows.begin(), rows.end(), before);
    return rows;
}

} // namespace ServerTableRules
