#pragma once

#include <QString>
#include <QVector>

#include <windows.h>

// The Run values that start a program with Windows. Writing tries each
// place in order and keeps the first that takes the value (the machine-wide
// key needs administrator rights, the current user's does not); reading and
// removing look at every place.
namespace AutorunRegistry {

struct Place
{
    HKEY root;
    const wchar_t *path;
};

// HKEY_LOCAL_MACHINE's Run key, then HKEY_CURRENT_USER's.
QVector<Place> runPlaces();

// The Run value for a program: its path in quotes, so a path with blanks
// never starts a shorter one ("C:\Program.exe").
QString runCommand(const QString &programPath);

// Writes name=command into the first place that takes it; false when none did.
bool write(const QVector<Place> &places, const QString &name, const QString &command);

// Removes the value from every place that has it; false when one is left.
bool remove(const QVector<Place> &places, const QString &name);

// Whether any place holds the value.
bool exists(const QVector<Place> &places, const QString &name);

} // namespace AutorunRegistry
