// A host that crashes inside a driver on purpose and reports it the way a host's crash report does:
// the module with the offset of the faulting instruction in it, and the absolute address with the
// base the module was loaded at. It calls GetSongTitle of the driver given (the stand-in driver whose
// copy writes one byte past the capacity) with a buffer that ends where an inaccessible page starts.
// The driver is loaded away from its preferred base when it can be relocated, so that the absolute
// address differs from the one in its debug file.
//
//   crash_host DRIVER.dll   (exit code 3 after the report; 1 when no crash came)
#include <windows.h>

#include <cstdio>

#include "player_api.h"

namespace {

LONG WINAPI Report(EXCEPTION_POINTERS* info) {
    auto* address = static_cast<char*>(info->ExceptionRecord->ExceptionAddress);
    HMODULE module = nullptr;
    char path[MAX_PATH] = "?";
    if (GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, address,
            &module))
        GetModuleFileNameA(module, path, sizeof path);
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    auto offset = static_cast<unsigned long long>(address - reinterpret_cast<char*>(module));
    printf("exception %08lx in %s+0x%llx\n", info->ExceptionRecord->ExceptionCode, name, offset);
    printf("at 0x%llx, %s loaded at 0x%llx\n",
           static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(address)), name,
           static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(module)));
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The linker's default preferred base of a DLL.
void* PreferredBase() {
    return reinterpret_cast<void*>(sizeof(void*) == 4 ? 0x10000000ULL : 0x180000000ULL);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: crash_host DRIVER.dll\n");
        return 2;
    }
    // Taken, so that the loader must relocate the driver; a driver without relocations loads at its
    // base after all.
    void* taken = VirtualAlloc(PreferredBase(), 0x10000, MEM_RESERVE, PAGE_NOACCESS);
    HMODULE dll = LoadLibraryA(argv[1]);
    if (!dll && taken) {
        VirtualFree(taken, 0, MEM_RELEASE);
        dll = LoadLibraryA(argv[1]);
    }
    if (!dll) {
        fprintf(stderr, "crash_host: cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    auto init =
        reinterpret_cast<InitPlayerFn>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "InitPlayer")));
    auto title =
        reinterpret_cast<GetSongTitleFn>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "GetSongTitle")));
    if (!init || !title) {
        fprintf(stderr, "crash_host: %s is not a player driver\n", argv[1]);
        return 2;
    }
    SetUnhandledExceptionFilter(Report);
    // Two pages: the buffer's 8 bytes end the first, the second cannot be touched.
    auto* pages = static_cast<char*>(VirtualAlloc(nullptr, 0x2000, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(pages + 0x1000, 0x1000, PAGE_NOACCESS, &old);
    title(init(), pages + 0x1000 - 8, 8);
    printf("no crash\n");
    return 1;
}
