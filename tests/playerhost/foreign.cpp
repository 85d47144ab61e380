// A DLL of no driver family, whose DllMain leaves a file beside itself when it runs: a host that
// only reads the DLLs of its folder to find the drivers among them leaves no such file.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH + 8];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n && n < MAX_PATH) {
        lstrcatW(path, L".ran");
        HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    }
    return TRUE;
}

extern "C" __declspec(dllexport) int Foreign() {
    return 17;
}
