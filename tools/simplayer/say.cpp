/*
 * Tries the process's own output handle first, and attaches to the parent's console only when that
 * handle is missing or of unknown type.
 */
#include "say.h"

namespace sim {

bool Say(DWORD stream, const std::string& text) {
    HANDLE h = GetStdHandle(stream);
    DWORD written, mode;
    if (h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN) {
        // Succeeds only for a console, which tells it from a file or a pipe.
        if (GetConsoleMode(h, &mode))
            WriteConsoleA(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        else WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return true;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    // Names the attached console's screen buffer directly, whatever the standard handles hold.
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    bool said = console != INVALID_HANDLE_VALUE;
    if (said) {
        WriteConsoleA(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(console);
    }
    // Lets go of the console again, since a later AttachConsole would fail while one is attached.
    FreeConsole();
    return said;
}

}  // namespace sim
