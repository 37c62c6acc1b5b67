#pragma once

#include <QString>
#include <QVector>

#include <windows.h>

// The Run values through which older versions started the client with
// Windows (now a Task Scheduler task does, AutostartTask_win.h): found and
// removed in every place they may have been written.
namespace AutorunRegistry {

struct Place
{
    HKEY root;
    const wchar_t *path;
};

// HKEY_LOCAL_MACHINE's Run key, then HKEY_CURRENT_USER's.
QVector<Place> runPlaces();

// Removes the value from every place that has it; false when one is left.
bool remove(const QVector<Place> &places, const QString &name);

// Whether any place holds the value.
bool exists(const QVector<Place> &places, const QString &name);

} // namespace AutorunRegistry
