// The development installer of Windows builds: when started it leaves
// "velmora_installer.ran" beside itself, as the shell-script installer does
// on Linux, so a test sees that the client started the file it verified.
// No C runtime: it stays a few kilobytes and needs no DLL beside it.
#include <windows.h>

extern "C" void installerMain()
{
    static const char marker[] = "velmora_installer.ran";
    char path[MAX_PATH + sizeof marker];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        ExitProcess(1);
    DWORD folderEnd = length;
    while (folderEnd > 0 && path[folderEnd - 1] != '\\' && path[folderEnd - 1] != '/')
        --folderEnd;
    for (DWORD i = 0; i < sizeof marker; ++i)
        path[folderEnd + i] = marker[i];
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        ExitProcess(1);
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, "ran\r\n", 5, &written, nullptr);
    CloseHandle(file);
    ExitProcess(wrote && written == 5 ? 0 : 1);
}
