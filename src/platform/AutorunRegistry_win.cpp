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

QString runCommand(const QString &programPath)
{
    QString path = programPath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QLatin1Char('"') + path + QLatin1Char('"');
}

bool write(const QVector<Place> &places, const QString &name, const QString &command)
{
    const std::wstring valueName = wide(name);
    const std::wstring data = wide(command);
    const DWORD bytes = DWORD((data.size() + 1) * sizeof(wchar_t));
    for (const Place &place : places) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(place.root, place.path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
            != ERROR_SUCCESS)
            continue;
        const LSTATUS status
            = RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()), bytes);
        RegCloseKey(key);
        if (status == ERROR_SUCCESS)
            return true;
    }
    return false;
}

bool remove(const QVector<Place> &places, const QString &name)
{
    const std::wstring valueName = wide(name);
    for (const Place &place : places) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(place.root, place.path, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, valueName.c_str());
            RegCloseKey(key);
        }
    }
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
