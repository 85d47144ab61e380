/*
 * Keeps a player's window and its Transport in step. Timer ticks go through Sync, which advances
 * the transport to the present and lets the derived class refresh what it shows; commands go
 * through Handle, which advances first, then calls OnMessage and refreshes afterwards. Proc ties
 * the window handle to the object through the window's user data, set during creation and cleared
 * at the end. MakeWindow picks the derived class by the row's protocol.
 */
#include "sim_window.h"

namespace sim {

namespace {

constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 200;  // often enough for captions to follow the end of a track
constexpr UINT_PTR kLifetimeTimer = 2;

}  // namespace

std::wstring Wide(const std::string& utf8) {
    // The first call only measures. With an explicit length the count includes no terminator, and
    // an empty string gives 0 and so an empty result.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

std::unique_ptr<Transport> ModelOf(const Options& options) {
    // Turns the options' units into the model's: track 1 becomes index 0 and 90 seconds become
    // 90000 ms. The start time must come from GetTickCount64, the clock that Sync and Handle
    // advance by.
    return std::make_unique<Model>(options.playlist, options.state, options.track - 1,
                                   options.position * 1000, options.repeat, options.shuffle, options.frozen,
                                   GetTickCount64());
}

// Keeps options by reference and windowClass as a pointer, so both must outlive the window. model_
// refers into transport_, which is declared, and so initialised, before it.
PlayerWindow::PlayerWindow(const char* windowClass, std::unique_ptr<Transport> transport,
                           const Options& options)
    : transport_(std::move(transport)), model_(*transport_), options_(options), windowClass_(windowClass) {}

bool PlayerWindow::RegisterClassOnce(HINSTANCE instance, const char* name, WNDPROC proc) {
    const std::wstring className = Wide(name);
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = className.c_str();
    // A class left by an earlier window of the same program is as good as a new one.
    return RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool PlayerWindow::Create(HINSTANCE instance, int show) {
    if (!RegisterClassOnce(instance, windowClass_, Proc)) return false;
    // Passes this along for Proc, which picks it up in WM_NCCREATE.
    hwnd_ = CreateWindowExW(0, Wide(windowClass_).c_str(), L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, 400, 120, nullptr, nullptr, instance, this);
    if (!hwnd_) return false;
    SetTimer(hwnd_, kTickTimer, kTickMs, nullptr);
    if (options_.lifetime > 0) SetTimer(hwnd_, kLifetimeTimer, options_.lifetime * 1000u, nullptr);
    // Sets the caption before the window is shown, without waiting for the first tick.
    Refresh();
    if (Visible()) ShowWindow(hwnd_, show);
    return true;
}

void PlayerWindow::Sync() {
    model_.Advance(GetTickCount64());
    Refresh();
}

void PlayerWindow::SetText(HWND window, const std::string& text) {
    SetWindowTextW(window, Wide(text).c_str());
}

void PlayerWindow::SetText(HWND window, std::string& shown, const std::string& text) {
    // A missing window leaves shown as it was, so the record holds only text that was handed to a
    // window.
    if (!window || text == shown) return;
    shown = text;
    SetText(window, text);
}

LRESULT CALLBACK PlayerWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // Messages arrive before CreateWindowExW returns, so hwnd_ is set here for handlers that
        // need it during creation.
        static_cast<PlayerWindow*>(create->lpCreateParams)->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<PlayerWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages come before WM_NCCREATE, when no object is attached yet.
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->Handle(hwnd, message, wParam, lParam);
}

LRESULT PlayerWindow::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kDiagEjectCount: return ejects_;
    case kDiagVolume: return NativeVolume();
    case WM_TIMER:
        if (wParam == kLifetimeTimer) DestroyWindow(hwnd);
        else Sync();
        return 0;
    case WM_DESTROY:
        OnDestroy();
        // A stand-in's windows come and go while its program runs on.
        if (!options_.standIn) PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // The last message a window gets. Clearing both ends tells Handle and the derived classes
        // that the window is gone; the object lives on until its owner frees it.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        return 0;
    default: break;
    }
    if (message == WM_COMMAND || (message >= WM_USER && message < WM_APP)) {
        // Brings the position up to the moment of the command, so that a pause holds the present
        // position and not that of the last tick.
        model_.Advance(GetTickCount64());
        LRESULT result = 0;
        bool handled = OnMessage(message, wParam, lParam, result);
        // A close command has destroyed the window by now.
        if (hwnd_) Refresh();
        if (handled) return result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::unique_ptr<PlayerWindow> MakeWindow(const DriverInfo& row, std::unique_ptr<Transport> transport,
                                         const Options& options, std::string& why) {
    switch (row.protocol) {
    case Protocol::WinampWindow: return MakeWinamp(row, std::move(transport), options);
    case Protocol::NerineWindow: return MakeNerine(row, std::move(transport), options);
    case Protocol::CompanionWindow: return MakeCompanion(row, std::move(transport), options, why);
    case Protocol::MediaSession: break;
    }
    // Reached only by a row whose protocol has no window here. The companion's maker fills in why
    // by itself.
    why = std::string("no window protocol for ") + row.name;
    return nullptr;
}

}  // namespace sim
