/*
 * Works out, in translated words, why the current account cannot start the bundled OpenVPN. It
 * checks three things in order: whether the file is missing, whether the account lacks execute
 * permission, and whether there is no way to get cap_net_admin. Each check returns as soon as it
 * has an answer, and an empty text means no known obstacle.
 */
#include "Platform.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdint>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const int capNetAdmin = 12;

QString text(const char *source)
{
    return QCoreApplication::translate("Platform", source);
}

// Whether the file's capabilities give cap_net_admin to whoever runs it
// (permitted, with the effective flag set).
bool fileGrantsNetAdmin(const QByteArray &path)
{
    // Room for the largest capability record; fewer than 12 bytes cannot hold the header word and
    // the low permitted word.
    unsigned char data[24] = {};
    const ssize_t size = ::getxattr(path.constData(), "security.capability", data, sizeof data);
    if (size < 12)
        return false;
    auto le32 = [&data](int offset) {
        return std::uint32_t(data[offset]) | std::uint32_t(data[offset + 1]) << 8
            | std::uint32_t(data[offset + 2]) << 16 | std::uint32_t(data[offset + 3]) << 24;
    };
    // The first word carries the effective flag in its low bit; the second is the low 32 bits of
    // the permitted set, so 0x1000 there means bit 12 is set.
    const bool effective = le32(0) & 0x1;
    return effective && (le32(4) & (1u << capNetAdmin));
}

// Whether this process hands cap_net_admin on to the programs it starts.
bool processPassesNetAdmin()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Ambient capabilities survive execve; the mask is hexadecimal, so 0000000000001000 has
        // bit 12 set.
        if (line.startsWith("CapAmb:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << capNetAdmin);
    }
    return false;
}

QString groupName(gid_t gid)
{
    const struct group *entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

QString userName()
{
    const struct passwd *entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::getuid());
}

} // namespace

namespace Platform {

QString openVpnStartProblem()
{
    const QString program = openVpnProgramPath();
    const QByteArray path = QFile::encodeName(program);
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return text("OpenVPN was not found at %1, so no connection can be made. Reinstall the client.").arg(program);
    if (::access(path.constData(), X_OK) != 0) {
        // Only a denied permission is blamed on group membership; any other error yields no
        // message.
        if (errno != EACCES)
            return QString();
        return text("Only members of the group \"%1\" may connect with this client, and your account is not one of "
                    "them.\n\nAn administrator can add you with:\n    adduser %2 %1\nthen log out and in again.")
            .arg(groupName(info.st_gid), userName());
    }
    // root needs nothing more; anyone else needs the program's capability.
    if (::geteuid() == 0 || processPassesNetAdmin() || fileGrantsNetAdmin(path))
        return QString();
    return text("The OpenVPN program at %1 lacks the network capability it needs to make a tunnel, so no connection "
                "can be made. An administrator can restore it by reinstalling the client.")
        .arg(program);
}

} // namespace Platform
