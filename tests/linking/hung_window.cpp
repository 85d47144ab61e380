// A player that has stopped answering: a top-level window of the class given on the command line
// whose window procedure never returns from a player's message (WM_USER and above, WM_COMMAND).
// The window manager's own messages are answered, so the window exists and is found. It ends by
// itself after the lifetime given (seconds, default 60), so a failed test cannot leave it behind.
#include <windows.h>

#include <cwchar>

namespace {

LRESULT CALLBACK Hung(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER || message == WM_COMMAND) Sleep(INFINITE);
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI EndAfter(void* seconds) {
    Sleep(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(seconds)) * 1000);
    ExitProcess(3);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    UINT_PTR lifetime = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 60;
    CloseHandle(CreateThread(nullptr, 0, EndAfter, reinterpret_cast<void*>(lifetime), 0, nullptr));
    WNDCLASSW wc{};
    wc.lpfnWndProc = Hung;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = argv[1];
    if (!RegisterClassW(&wc)) return 1;
    if (!CreateWindowExW(0, argv[1], L"hung", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                         wc.hInstance, nullptr))
        return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
