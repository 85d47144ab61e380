/*
 * Keeps a set of player windows in step with the current media session, all on the thread that
 * runs the message loop. A timer on the hidden control window calls Reconcile, which reads the
 * session once and lets Keep create or destroy the window of each served row. The same control
 * window receives the quit and status messages and the icon's clicks, and Handle sorts them. End
 * takes everything down and posts the quit message that stops the loop, so Start comes first and
 * nothing is served after End.
 */
#include "bridge.h"

#include <shellapi.h>

#include "session_transport.h"

namespace bridge {

namespace {

constexpr UINT_PTR kKeepTimer = 1;
// Often enough that a session's start or end, or a class let go, shows within a quarter second.
constexpr UINT kKeepMs = 100;
// Has to differ from kQuitMessage and kStatusMessage (WM_APP + 1 and + 2), since the same window
// procedure receives all three.
constexpr UINT kTrayMessage = WM_APP + 3;
constexpr UINT kTrayId = 1;
constexpr UINT kMenuQuit = 1;

// The window of the class that belongs to another process, and that process; null if none.
HWND OtherWindow(const char* windowClass, DWORD& process) {
    // Each search resumes behind the window found last, so the bridge's own window of the class is
    // passed over and cannot hide another process's window behind it.
    for (HWND w = FindWindowExA(nullptr, nullptr, windowClass, nullptr); w;
         w = FindWindowExA(nullptr, w, windowClass, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != GetCurrentProcessId()) {
            process = owner;
            return w;
        }
    }
    return nullptr;
}

struct SessionLine {
    bool current = false;
    tern::Status status = tern::Status::Closed;
    std::wstring title, app;
};

// Copies the text by its given length into the line's own strings, so the line does not depend on
// the snapshot after the callback. Without a current session both strings stay empty.
void TakeLine(const tern::Snapshot& s, void* sink) {
    auto* line = static_cast<SessionLine*>(sink);
    line->current = s.current;
    line->status = s.status;
    if (s.current) {
        line->title.assign(s.title, s.titleLength);
        line->app.assign(s.app, s.appLength);
    }
}

const char* StatusName(tern::Status s) {
    // Indexed by the enum's number, so the order here has to follow tern::Status; a number outside
    // 0 to 5 reads as "unknown".
    static const char* const kNames[] = {"closed", "opened", "changing", "stopped", "playing", "paused"};
    int i = static_cast<int>(s);
    return i >= 0 && i < 6 ? kNames[i] : "unknown";
}

}  // namespace

// The pointers refer to the table's own entries, and callers tell rows apart by address, so a
// copied DriverInfo would not match.
std::vector<const DriverInfo*> WindowRows() {
    std::vector<const DriverInfo*> rows;
    for (const DriverInfo& d : kDrivers)
        if (d.protocol != Protocol::MediaSession) rows.push_back(&d);
    return rows;
}

// The view is borrowed: the bridge never closes it, so it has to outlive the bridge.
Bridge::Bridge(tern::View* view, const std::vector<const DriverInfo*>& rows) : view_(view) {
    // The protocols' full volume: a session has none, and a set is taken and ignored.
    options_.volume = 255;
    options_.standIn = true;
    for (const DriverInfo* row : rows) served_.push_back(Served{row, nullptr, 0, {}});
}

// Harmless after an earlier End, because each step there checks and clears what it releases.
Bridge::~Bridge() {
    End();
}

bool Bridge::Start(HINSTANCE instance, bool tray) {
    instance_ = instance;
    tray_ = tray;
    WNDCLASSW wc{};
    wc.lpfnWndProc = ControlProc;
    wc.hInstance = instance;
    wc.lpszClassName = kControlClass;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    // An ordinary hidden top-level window, not a message-only one: FindWindowW would not find the
    // latter, and the shell's TaskbarCreated broadcast would not reach it. The last argument
    // carries this to ControlProc.
    control_ = CreateWindowExW(0, kControlClass, L"sessionbridge", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                               nullptr, instance, this);
    if (!control_) return false;
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    if (tray_) AddIcon();
    // Run once by hand, so the windows need not wait for the first timer tick.
    Reconcile();
    SetTimer(control_, kKeepTimer, kKeepMs, nullptr);
    return true;
}

void Bridge::End() {
    for (Served& s : served_) {
        // The window is destroyed while its object still exists, and only then is the object
        // released.
        if (s.window && s.window->hwnd()) DestroyWindow(s.window->hwnd());
        s.window.reset();
    }
    if (trayShown_) {
        NOTIFYICONDATAW icon{};
        icon.cbSize = sizeof icon;
        icon.hWnd = control_;
        icon.uID = kTrayId;
        // The icon is identified by window and id, so it is removed before the control window
        // goes.
        Shell_NotifyIconW(NIM_DELETE, &icon);
        trayShown_ = false;
    }
    if (control_) {
        HWND control = control_;
        // Cleared before the destruction, so a nested or later call finds no control window and
        // posts no second quit message.
        control_ = nullptr;
        DestroyWindow(control);
        PostQuitMessage(0);
    }
}

void Bridge::Reconcile() {
    SessionLine line;
    // The line starts out as not current, so if the callback brings nothing, that counts as no
    // session.
    tern::Read(view_, TakeLine, &line, 0);
    session_ = line.current;
    for (Served& s : served_) Keep(s, session_);
}

// One class: made when there is a session and no other process holds it; let go when the session
// ends, or when another process's window of it appears, since a real player's own window wins.
void Bridge::Keep(Served& s, bool session) {
    DWORD other = 0;
    bool held = OtherWindow(s.row->windowClass, other) != nullptr;
    s.heldBy = held ? other : 0;
    bool want = session && !held;
    if (!want) {
        if (s.window && s.window->hwnd()) DestroyWindow(s.window->hwnd());
        s.window.reset();
        return;
    }
    // An object whose window has gone does not count as serving; the code below then replaces it.
    if (s.window && s.window->hwnd()) return;
    // Preset so that there is a reason to show when Create fails too. A failed attempt is repeated
    // at the next tick while the window is still wanted.
    std::string why = "cannot create the window";
    s.window = sim::MakeWindow(*s.row, std::make_unique<SessionTransport>(view_), options_, why);
    if (s.window && !s.window->Create(instance_, SW_HIDE)) s.window.reset();
    s.failed = s.window ? std::string() : why;
}

std::string Bridge::Status() const {
    SessionLine line;
    tern::Read(view_, TakeLine, &line, 0);
    std::string text = "sessionbridge " + std::to_string(GetCurrentProcessId()) + "\n";
    if (line.current)
        text += std::string("session: ") + StatusName(line.status) + " \"" +
                Utf8(line.title.data(), static_cast<int>(line.title.size())) + "\" from " +
                (line.app.empty() ? std::string("an unnamed application")
                                  : Utf8(line.app.data(), static_cast<int>(line.app.size()))) +
                "\n";
    else text += "session: none\n";
    // The first reason that applies is shown, with a foreign holder ahead of a failed creation.
    // "Not yet" covers the gap where this fresh read sees a session that Keep has not acted on.
    for (const Served& s : served_) {
        std::string name = std::string(s.row->name) + " (" + s.row->windowClass + ")";
        if (s.window && s.window->hwnd()) text += "serves " + name + "\n";
        else if (s.heldBy)
            text += "not serving " + name + ": process " + std::to_string(s.heldBy) + " holds the class\n";
        else if (!s.failed.empty()) text += "not serving " + name + ": " + s.failed + "\n";
        else if (!line.current) text += "not serving " + name + ": no current session\n";
        else text += "not serving " + name + ": not yet\n";
    }
    std::string others;
    for (const DriverInfo* row : WindowRows()) {
        bool asked = false;
        for (const Served& s : served_) asked = asked || s.row == row;
        if (!asked) others += std::string(others.empty() ? "" : ", ") + row->name;
    }
    if (!others.empty()) text += "not asked for (--as): " + others + "\n";
    return text;
}

void Bridge::AddIcon() {
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = control_;
    icon.uID = kTrayId;
    icon.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    icon.uCallbackMessage = kTrayMessage;
    icon.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    lstrcpynW(icon.szTip, L"sessionbridge: the media session as the players' windows", ARRAYSIZE(icon.szTip));
    // No notification area (no shell, or Wine's null graphics driver): run on without the icon.
    trayShown_ = Shell_NotifyIconW(NIM_ADD, &icon) != FALSE;
}

void Bridge::ShowMenu() {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    // The grey lines count up from 100, well clear of kMenuQuit, which is 1.
    UINT id = 100;
    for (const Served& s : served_) {
        bool serving = s.window && s.window->hwnd();
        std::string item = std::string(serving ? "Serving " : "Not serving ") + s.row->name +
                           (s.heldBy ? " (another program holds it)" : "");
        AppendMenuA(menu, MF_STRING | MF_GRAYED, id++, item.c_str());
    }
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kMenuQuit, "Quit");
    POINT at;
    GetCursorPos(&at);
    // The menu goes away on a click elsewhere only when its window is in front.
    SetForegroundWindow(control_);
    // TPM_RETURNCMD returns the choice directly instead of posting WM_COMMAND; a menu dismissed
    // without a choice gives 0, and nothing happens.
    UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, control_, nullptr);
    DestroyMenu(menu);
    if (chosen == kMenuQuit) End();
}

LRESULT CALLBACK Bridge::ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is stored at the first message that carries it. Messages that arrive earlier, or
    // after WM_NCDESTROY has cleared it, go to the default procedure.
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(
            hwnd, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<Bridge*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->Handle(hwnd, message, wParam, lParam);
}

LRESULT Bridge::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER: Reconcile(); return 0;
    case kQuitMessage:
    case WM_CLOSE: End(); return 0;
    case kStatusMessage: {
        std::string text = Status();
        COPYDATASTRUCT data{kStatusData, static_cast<DWORD>(text.size()), text.data()};
        // Sent, not posted, because the text lives only in this block and the asker must have it
        // before its own send returns. The 2 second limit keeps a stuck asker from stalling the
        // bridge for longer, and is below the 5 seconds the asker waits.
        SendMessageTimeoutW(reinterpret_cast<HWND>(wParam), WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd),
                            reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 2000, nullptr);
        return 1;
    }
    case kTrayMessage:
        if (LOWORD(lParam) == WM_RBUTTONUP || LOWORD(lParam) == WM_CONTEXTMENU ||
            LOWORD(lParam) == WM_LBUTTONUP)
            ShowMenu();
        return 0;
    case WM_NCDESTROY: SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0); break;
    default:
        // The number is registered at run time, so it cannot be a case label. If the registration
        // failed it is 0, and the second test keeps WM_NULL from matching.
        if (message == taskbarCreated_ && taskbarCreated_ && tray_) {
            AddIcon();  // the shell restarted
            return 0;
        }
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace bridge
