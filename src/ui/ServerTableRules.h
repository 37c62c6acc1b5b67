#pragma once

#include "ServerEntry.h"

#include <QSet>
#include <QString>
#include <QVector>

// How the server table filters and orders its rows: plain functions over
// the entries, free of widgets.
namespace ServerTableRules {

enum class SortKey { None = 0, Name = 1, Country = 2, RoundTrip = 3 };

// The text a search compares: case folded, accents and other combining
// marks removed ("Zürich" and "ZURICH" both become "zurich").
QString foldForSearch(const QString &text);

// One folded text per server holding its name, country and host name.
QString searchKey(const ServerEntry &entry);

// Milliseconds of a round-trip text like "23ms"; -1 for none, "999ms"
// (no answer) or anything unreadable, so those sort last.
int roundTripMs(const QString &ping);

// The indexes into `servers` of the rows to show, in order: favourites
// first, then the rest, each group ordered by `key` (the service's own order
// for None and between equal keys), reversed when `descending` except that
// unmeasured round-trip times stay last. Only servers whose key contains
// the folded `needle` are kept (all when it is empty).
QVector<int> rowOrder(const QVector<ServerEntry> &servers, const QStringList &keys, const QSet<QString> &favourites,
                      SortKey key, bool descending, const QString &needle);

} // namespace ServerTableRules
