// sessionstand_reg: registers the stand-in of the media session service (sessionstand.dll beside
// this program, or the DLL given) as the provider of the session manager's class, the way Wine's
// RoGetActivationFactory looks it up: the key
// HKLM\Software\Microsoft\WindowsRuntime\ActivatableClassId\<class>, value DllPath, a Windows path. Each build writes the registry view of its own width, so
// the 32-bit and the 64-bit stand-ins are registered side by side.
//
//   sessionstand_reg [--unregister] [DLL]
//
// Exit code 0 done, 1 the registry refused, 2 a usage error.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "media_session.h"

namespace {

#ifdef _WIN64
constexpr REGSAM kView = KEY_WOW64_64KEY;
#else
constexpr REGSAM kView = KEY_WOW64_32KEY;
#endif

std::wstring ClassKey() {
    return std::wstring(L"Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\") + msc::kManagerClass;
}

std::wstring Beside(const wchar_t* file) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + file;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    bool unregister = false;
    std::wstring dll;
    for (int i = 1; i < argc; ++i) {
        if (!wcscmp(argv[i], L"--unregister")) unregister = true;
        else if (argv[i][0] == L'-' || !dll.empty()) {
            fwprintf(stderr, L"usage: sessionstand_reg [--unregister] [DLL]\n");
            return 2;
        } else dll = argv[i];
    }
    if (unregister) {
        LSTATUS rc = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, ClassKey().c_str(), kView, 0);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? 0 : 1;
    }
    if (dll.empty()) dll = Beside(L"sessionstand.dll");
    wchar_t full[MAX_PATH];
    DWORD n = GetFullPathNameW(dll.c_str(), MAX_PATH, full, nullptr);
    if (!n || n >= MAX_PATH || GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES) {
        fwprintf(stderr, L"sessionstand_reg: no file %ls\n", dll.c_str());
        return 2;
    }
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ClassKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE | kView,
                                 nullptr, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
        const size_t bytes = (wcslen(full) + 1) * sizeof(wchar_t);
        rc = RegSetValueExW(key, L"DllPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(full),
                            static_cast<DWORD>(bytes));
        RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS) {
        fwprintf(stderr, L"sessionstand_reg: the registry refused (%ld)\n", static_cast<long>(rc));
        return 1;
    }
    return 0;
}
