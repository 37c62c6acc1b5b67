/*
 * Turns OpenVPN's log and management lines into reasons by substring matching against knownLines,
 * whose Problem picks the text in problemTexts; failures to start or load the program get a text
 * from programTexts with the path filled in. Every reason is kept in English source form, and
 * inWords() recognises it again by comparing with those same strings before handing back the tr()
 * translation.
 */
#include "DriverReason.h"

#include <QDir>

namespace {

// Each enumerator's int value is its index into problemTexts, with None at 0 pairing with that
// array's nullptr, so a new problem needs its text at the same position.
enum class Problem { None, NoAdapter, InUse, WintunNeedsService, DriverTooOld, DriverRefused, DcoRefused };

// Fragments of OpenVPN's own messages (its tun.c and dco_win.c); none of
// them changes with the adapter's name or the system's error text.
struct Known
{
    const char *fragment;
    Problem problem;
};

// Searched in order and the first fragment found anywhere in the line decides, so time stamps or a
// ">FATAL:" prefix around it do not matter; matching is case-sensitive.
const Known knownLines[] = {
    {"There are no TAP-Windows, Wintun or ovpn-dco adapters on this system", Problem::NoAdapter},
    {"Error opening registry key: SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972", Problem::NoAdapter},
    {"adapters on this system are currently in use or disabled", Problem::InUse},
    {"is already in use", Problem::InUse},
    {"Wintun requires SYSTEM privileges", Problem::WintunNeedsService},
    {"requires a TAP-Windows driver that is at least version", Problem::DriverTooOld},
    {"is buggy regarding small IPv4 packets in TUN mode", Problem::DriverTooOld},
    {"The TAP-Windows driver rejected a", Problem::DriverRefused},
    {"CreateFile failed on TAP device", Problem::DriverRefused},
    {"Failed to open tap-windows6 adapter", Problem::DriverRefused},
    {"Failed to open wintun adapter", Problem::DriverRefused},
    {"Failed to open ovpn-dco adapter", Problem::DriverRefused},
    {"DeviceIoControl(OVPN_IOCTL_", Problem::DcoRefused},
};

// What Windows reports for a program it could not load: a DLL missing
// (STATUS_DLL_NOT_FOUND), an entry point missing from one
// (STATUS_ENTRYPOINT_NOT_FOUND), a damaged or wrong image
// (STATUS_INVALID_IMAGE_FORMAT) and a DLL that failed to start
// (STATUS_DLL_INIT_FAILED).
const quint32 loadFailures[] = {0xC0000135u, 0xC0000139u, 0xC000007Bu, 0xC0000142u};

// What the user is told for each problem, in English here; inWords()
// gives the translation when the session's end is shown.
const char *const problemTexts[] = {
    nullptr,
    QT_TRANSLATE_NOOP("DriverReason",
                      "No network adapter for the VPN is installed on this computer. Install the TAP-Windows, "
                      "Wintun or ovpn-dco adapter driver (OpenVPN's installer from openvpn.net brings them), "
                      "then connect again."),
    QT_TRANSLATE_NOOP("DriverReason",
                      "The VPN network adapter is in use by another program or switched off. Close the other VPN "
                      "program or switch the adapter on in the network settings, then connect again."),
    QT_TRANSLATE_NOOP("DriverReason",
                      "The Wintun adapter driver only works with OpenVPN's own system service. Install the "
                      "TAP-Windows or ovpn-dco adapter driver instead, then connect again."),
    QT_TRANSLATE_NOOP("DriverReason",
                      "The TAP-Windows adapter driver on this computer is too old. Install a newer one (OpenVPN's "
                      "installer from openvpn.net brings it), restart Windows and connect again."),
    QT_TRANSLATE_NOOP("DriverReason",
                      "The VPN network adapter could not be opened: its driver refused. Reinstall the adapter "
                      "driver or restart Windows, then connect again."),
    QT_TRANSLATE_NOOP("DriverReason",
                      "The ovpn-dco adapter driver refused the connection. Reinstall the driver or restart Windows, "
                      "then connect again."),
};

// Both name the program's file in place of %1.
const char *const programTexts[] = {
    QT_TRANSLATE_NOOP("DriverReason", "The OpenVPN program %1 is missing or damaged. Reinstall velmora."),
    QT_TRANSLATE_NOOP("DriverReason",
                      "The OpenVPN program %1 or a library beside it is missing or damaged. Reinstall velmora."),
};

} // namespace

// A line with no known fragment, including an empty one, gives an empty string, which release()
// treats as no driver problem and keeps the reason it was given.
QString DriverReason::fromOpenVpnLine(const QString &line)
{
    for (const Known &known : knownLines) {
        if (line.contains(QLatin1String(known.fragment)))
            return QString::fromLatin1(problemTexts[int(known.problem)]);
    }
    return QString();
}

QString DriverReason::programUnusable(const QString &path)
{
    // The English source text is filled in, not tr(), so that inWords() can find the path again;
    // on Windows a path like C:/x/openvpn.exe appears as C:\x\openvpn.exe.
    return QString::fromLatin1(programTexts[0]).arg(QDir::toNativeSeparators(path));
}

QString DriverReason::inWords(const QString &reason)
{
    for (const char *text : problemTexts) {
        // The nullptr entry for None is skipped, so an empty reason never matches it.
        if (text && reason == QLatin1String(text))
            return tr(text);
    }
    for (const char *text : programTexts) {
        const QString source = QString::fromLatin1(text);
        // Each program text is split at %1: the reason must start with the part before and end
        // with the part after, and be longer than both together, so the path between them is never
        // empty. That middle part goes into the translated text.
        const int at = source.indexOf(QLatin1String("%1"));
        const QString before = source.left(at);
        const QString after = source.mid(at + 2);
        if (reason.size() > before.size() + after.size() && reason.startsWith(before) && reason.endsWith(after))
            return tr(text).arg(reason.mid(before.size(), reason.size() - before.size() - after.size()));
    }
    return QString();
}

bool DriverReason::isLoadFailure(int exitCode)
{
    // Compared as unsigned 32-bit values because Windows reports these status codes as negative
    // ints, for example 0xC0000135 arrives as -1073741515.
    for (const quint32 code : loadFailures) {
        if (quint32(exitCode) == code)
            return true;
    }
    // Any other code, zero included, is not a load failure.
    return false;
}

QString DriverReason::programDamaged(const QString &path)
{
    // Same as programUnusable() but with the second text, which also names a library beside the
    // program.
    return QString::fromLatin1(programTexts[1]).arg(QDir::toNativeSeparators(path));
}
