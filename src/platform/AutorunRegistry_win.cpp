/*
 * Checks for and deletes a named autorun value under the Run key of the machine and current-user
 * hives. remove attempts the deletion in each place and ignores every failure. It then reports
 * success only if exists no longer finds the value anywhere.
 */
#include "AutorunRegistry_win.h"

namespace {

const wchar_t runKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

bool hasValue(const AutorunRegistry::Place &place, const QString &name)
{
    HKEY key = nullptr;
    // A key that cannot be opened counts as holding no value.
    if (RegOpenKeyExW(place.root, place.path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const LSTATUS status = RegQueryValueExW(key, wide(name).c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

namespace AutorunRegistry {

QVector<Place> runPlaces()
{
    return {{HKEY_LOCAL_MACHINE, runKeyPath}, {HKEY_CURRENT_USER, runKeyPath}};
}

bool remove(const QVector<Place> &places, const QString &name)
{
    const std::wstring valueName = wide(name);
    for (const Place &place : places) {
        HKEY key = nullptr;
        // A place that cannot be opened for writing is skipped; the final existence check shows
        // whether the value survived there.
        if (RegOpenKeyExW(place.root, place.path, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, valueName.c_str());
            RegCloseKey(key);
        }
    }
    // Success means the value is gone from every place, whether or not this call deleted it.
    return !exists(places, name);
}

bool exists(const QVector<Place> &places, const QString &name)
{
    for (const Place &place : places) {
        if (hasValue(place, name))
            return true;
    }
    return false;
}

} // namespace AutorunRegistry
