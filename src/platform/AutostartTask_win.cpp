/*
 * Registers, checks and removes the current user's log-on task in the Task Scheduler's root folder
 * through its COM interface. Each public call first gets the user's SAM-compatible name.
 * inRootFolder then initialises COM, connects, and hands the root folder and that name to the
 * work. The name decides both the task's name and the user inside its definition. ComScope, ComPtr
 * and Bstr tie COM initialisation, interface references and BSTRs to scope, so every early return
 * releases them.
 */
#include "AutostartTask_win.h"

#include <QDir>

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <taskschd.h>
#define SECURITY_WIN32
#include <security.h>
// clang-format on

namespace {

// COM for the length of one call: the GUI thread usually has it already
// (the windows platform plugin initialises OLE), tests may not.
class ComScope
{
public:
    // S_FALSE, returned when the thread already has COM, also counts as success and is balanced by
    // the destructor; a failure such as a different apartment mode is not.
    ComScope()
        : result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
    {
    }
    ~ComScope()
    {
        if (SUCCEEDED(result))
            ::CoUninitialize();
    }
    ComScope(const ComScope &) = delete;
    ComScope &operator=(const ComScope &) = delete;

private:
    HRESULT result;
};

template<typename T> class ComPtr
{
public:
    ComPtr() = default;
    ~ComPtr()
    {
        if (pointer)
            pointer->Release();
    }
    ComPtr(const ComPtr &) = delete;
    ComPtr &operator=(const ComPtr &) = delete;
    // Hands the slot to a COM call that fills it; it is only used here on an empty pointer, since
    // an earlier reference in the slot would not be released.
    T **out() { return &pointer; }
    T *get() const { return pointer; }
    T *operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }

private:
    T *pointer = nullptr;
};

class Bstr
{
public:
    explicit Bstr(const QString &text)
        : value(::SysAllocString(reinterpret_cast<const OLECHAR *>(text.utf16())))
    {
    }
    ~Bstr() { ::SysFreeString(value); }
    Bstr(const Bstr &) = delete;
    Bstr &operator=(const Bstr &) = delete;
    operator BSTR() const { return value; }

private:
    BSTR value;
};

// The scheduler's root folder, connected as the current user.
bool rootFolder(ComPtr<ITaskService> &service, ComPtr<ITaskFolder> &folder)
{
    if (FAILED(::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                  reinterpret_cast<void **>(service.out()))))
        return false;
    // VariantInit leaves it VT_EMPTY, which Connect reads as "not given".
    VARIANT empty;
    ::VariantInit(&empty);
    // Empty arguments connect to the local machine with the caller's own credentials.
    if (FAILED(service->Connect(empty, empty, empty, empty)))
        return false;
    const Bstr root(QStringLiteral("\\"));
    return SUCCEEDED(service->GetFolder(root, folder.out()));
}

} // namespace

namespace AutostartTask {

QString taskName(const QString &applicationName, const QString &userId)
{
    // A backslash would make a sub-folder of the name.
    QString user = userId;
    // For example "App" and "DOMAIN\bob" give "App at log-on of DOMAIN-bob".
    user.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return applicationName + QLatin1String(" at log-on of ") + user;
}

QString definition(const QString &programPath, const QString &userId)
{
    // Both values sit inside XML elements, so they are escaped; %1 appears twice and arg() fills
    // both places with the same user.
    const QString user = userId.toHtmlEscaped();
    const QString program = QDir::toNativeSeparators(programPath).toHtmlEscaped();
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                          "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
                          "  <Triggers>\n"
                          "    <LogonTrigger><Enabled>true</Enabled><UserId>%1</UserId></LogonTrigger>\n"
                          "  </Triggers>\n"
                          "  <Principals>\n"
                          "    <Principal id=\"Author\"><UserId>%1</UserId><LogonType>InteractiveToken</LogonType>"
                          "<RunLevel>HighestAvailable</RunLevel></Principal>\n"
                          "  </Principals>\n"
                          "  <Settings>\n"
                          "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
                          "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
                          "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
                          "    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\n"
                          "    <Enabled>true</Enabled>\n"
                          "  </Settings>\n"
                          "  <Actions Context=\"Author\">\n"
                          "    <Exec><Command>%2</Command></Exec>\n"
                          "  </Actions>\n"
                          "</Task>\n")
        .arg(user, program);
}

QString currentUserId()
{
    wchar_t name[512];
    ULONG size = ULONG(sizeof name / sizeof name[0]);
    if (!::GetUserNameExW(NameSamCompatible, name, &size))
        return QString();
    // On success size holds the number of characters written, without the terminating null.
    return QString::fromWCharArray(name, int(size));
}

namespace {

// Runs work on the scheduler's root folder, connected as the current user,
// with that user's account name; false when either cannot be had.
template<typename Work> bool inRootFolder(Work work)
{
    const QString user = currentUserId();
    if (user.isEmpty())
        return false;
    // Declared before the pointers, so they are released before COM is uninitialised.
    ComScope com;
    ComPtr<ITaskService> service;
    ComPtr<ITaskFolder> folder;
    return rootFolder(service, folder) && work(folder.get(), user);
}

} // namespace

bool registerTask(const QString &applicationName, const QString &programPath)
{
    // The lambda runs only when the user name and the root folder were both obtained; otherwise
    // the result is false.
    return inRootFolder([&](ITaskFolder *folder, const QString &user) {
        const Bstr name(taskName(applicationName, user));
        const Bstr xml(definition(programPath, user));
        VARIANT userId;
        ::VariantInit(&userId);
        userId.vt = VT_BSTR;
        userId.bstrVal = ::SysAllocString(reinterpret_cast<const OLECHAR *>(user.utf16()));
        VARIANT empty;
        ::VariantInit(&empty);
        ComPtr<IRegisteredTask> registered;
        // TASK_CREATE_OR_UPDATE replaces a task of the same name, so registering again rewrites
        // the program path.
        const HRESULT result = folder->RegisterTask(name, xml, TASK_CREATE_OR_UPDATE, userId, empty,
                                                    TASK_LOGON_INTERACTIVE_TOKEN, empty, registered.out());
        ::VariantClear(&userId);
        return SUCCEEDED(result);
    });
}

bool isRegistered(const QString &applicationName)
{
    return inRootFolder([&](ITaskFolder *folder, const QString &user) {
        const Bstr name(taskName(applicationName, user));
        ComPtr<IRegisteredTask> task;
        // GetTask fails when no task has this name, which reads as not registered.
        if (FAILED(folder->GetTask(name, task.out())) || !task)
            return false;
        VARIANT_BOOL enabled = VARIANT_FALSE;
        return SUCCEEDED(task->get_Enabled(&enabled)) && enabled != VARIANT_FALSE;
    });
}

bool remove(const QString &applicationName)
{
    // The result of DeleteTask is not used; the answer comes from checking again afterwards, so an
    // absent or disabled task counts as removed.
    inRootFolder([&](ITaskFolder *folder, const QString &user) {
        const Bstr name(taskName(applicationName, user));
        folder->DeleteTask(name, 0);
        return true;
    });
    return !isRegistered(applicationName);
}

} // namespace AutostartTask
