#include "Platform.h"

#include "AutorunRegistry_win.h"
#include "AutostartTask_win.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QSessionManager>

#include <windows.h>

namespace {

// QProcess::terminate() and similar tools ask a program to end by posting
// WM_CLOSE to its main thread. Such a thread message has no window, so it
// can never be the user closing one of ours (that WM_CLOSE goes to the
// window, which keeps its own meaning).
class ThreadCloseFilter : public QAbstractNativeEventFilter
{
public:
    explicit ThreadCloseFilter(std::function<void()> handler)
        : handler(std::move(handler))
    {
    }

    bool nativeEventFilter(const QByteArray &, void *message, long *) override
    {
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message != WM_CLOSE || msg->hwnd != nullptr)
            return false;
        handler();
        return true;
    }

private:
    std::function<void()> handler;
};

} // namespace

namespace Platform {

// A Task Scheduler task of this user's log-on: Windows skips Run values of
// programs that ask for elevation, so a Run value starts nothing and does
// not count.
bool autorunEntryExists(const QString &applicationName)
{
    return AutostartTask::isRegistered(applicationName);
}

void setAutorunEntry(const QString &applicationName, bool enabled)
{
    // Run values that older versions wrote (the machine-wide one started the
    // client for every account) go either way.
    AutorunRegistry::remove(AutorunRegistry::runPlaces(), applicationName);
    if (enabled)
        AutostartTask::registerTask(applicationName, QCoreApplication::applicationFilePath());
    else
        AutostartTask::remove(applicationName);
}

QString openVpnProgramPath()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1String("/openvpn/openvpn.exe"));
}

bool startInstallerProcess(const QString &filePath)
{
    // By absolute path, in its own folder, so neither the program nor the
    // DLLs it loads are looked up in the folder the client was started from.
    const QFileInfo info(filePath);
    return QProcess::startDetached(QDir::toNativeSeparators(info.absoluteFilePath()), {},
                                   QDir::toNativeSeparators(info.absolutePath()));
}

void onTerminationRequest(QObject *context, std::function<void()> handler)
{
    // Each request is acted on once; a second one while the client winds
    // down would start the same road again.
    auto once = [context = QPointer<QObject>(context), handler, done = std::make_shared<bool>(false)] {
        if (*done || !context)
            return;
        *done = true;
        QMetaObject::invokeMethod(context, handler, Qt::QueuedConnection);
    };

    // Log-off and shutdown: Windows asks every program with a window first
    // (WM_QUERYENDSESSION), which Qt hands on as commitDataRequest.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::commitDataRequest, context, [once](QSessionManager &) { once(); });
        auto *filter = new ThreadCloseFilter(once);
        app->installNativeEventFilter(filter);
        QObject::connect(context, &QObject::destroyed, app, [app, filter] {
            app->removeNativeEventFilter(filter);
            delete filter;
        });
    }
}

void releaseFreeMemory() { }

} // namespace Platform
