/*
 * Runs a window on its own thread and answers its text reads with a scripted reply. The
 * constructor starts Run, which registers the class, creates the window, signals the event and
 * pumps messages. Proc finds the object through the window's user data and hands WM_GETTEXT to
 * GetText, which loads the answer at each read, so SetAnswer works from another thread. The
 * destructor posts WM_QUIT, and Run then cleans up before the join returns.
 */
#include "hostile_window.h"

namespace hostile {

namespace {

constexpr UINT kNerineCommand = WM_USER + 3;
constexpr WPARAM kNerineTitleWindow = 25;

}  // namespace

HostileWindow::HostileWindow(const char* windowClass, bool unicode, std::wstring text, TextAnswer answer)
    : class_(windowClass), unicode_(unicode), text_(std::move(text)), answer_(answer) {
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready] { Run(ready); });
    // Run stores threadId_ and hwnd_ before it signals, so both can be read once this wait
    // succeeds.
    WaitForSingleObject(ready, 10000);
    CloseHandle(ready);
}

HostileWindow::~HostileWindow() {
    if (threadId_) PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    if (thread_.joinable()) thread_.join();
}

void HostileWindow::Run(HANDLE ready) {
    threadId_ = GetCurrentThreadId();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    std::wstring wideClass(class_.begin(), class_.end());
    bool registered = false;
    if (unicode_) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = instance;
        wc.lpszClassName = wideClass.c_str();
        registered = RegisterClassW(&wc) != 0;
        if (registered)
            hwnd_ = CreateWindowExW(0, wideClass.c_str(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    instance, this);
    } else {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = instance;
        wc.lpszClassName = class_.c_str();
        registered = RegisterClassA(&wc) != 0;
        if (registered)
            hwnd_ = CreateWindowExA(0, class_.c_str(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance,
                                    this);
    }
    // The message queue exists once a window does; a quit posted before it would be lost.
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(ready);
    if (hwnd_) {
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        // Only the thread that created a window can destroy it, and its class cannot be
        // unregistered while the window exists.
        DestroyWindow(hwnd_);
    }
    if (registered) {
        if (unicode_) UnregisterClassW(wideClass.c_str(), instance);
        else UnregisterClassA(class_.c_str(), instance);
    }
}

LRESULT HostileWindow::GetText(WPARAM capacity, LPARAM buffer) const {
    TextAnswer answer = answer_;
    if (unicode_)
        return static_cast<LRESULT>(WriteText(answer, text_, reinterpret_cast<wchar_t*>(buffer), capacity));
    std::string narrow;
    // Keeps the low byte of each unit: 0x0142 becomes 0x42, 'B'.
    for (wchar_t c : text_) narrow += static_cast<char>(c);
    return static_cast<LRESULT>(WriteText(answer, narrow, reinterpret_cast<char*>(buffer), capacity));
}

LRESULT CALLBACK HostileWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // The A and W structures differ only in their string pointer types, so lpCreateParams is
        // read correctly for either form.
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<HostileWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && message == WM_GETTEXT) return self->GetText(wParam, lParam);
    if (message == kNerineCommand && wParam == kNerineTitleWindow) return reinterpret_cast<LRESULT>(hwnd);
    // WM_CLOSE stops here because the default procedure would destroy the window.
    if (message >= WM_USER || message == WM_COMMAND || message == WM_CLOSE) return 0;
    return IsWindowUnicode(hwnd) ? DefWindowProcW(hwnd, message, wParam, lParam)
                                 : DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace hostile
