// sessionbridge: keeps the window drivers' windows (the companions', Winamp's, the Nerine player's)
// and answers them from the system's current media session, so that a host that knows only those
// drivers steers whatever player publishes a session. One per desktop session.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge.h"
#include "driver_table.h"
#include "say.h"
#include "view.h"

namespace {

constexpr wchar_t kInstanceMutex[] = L"Local\\sessionbridge";  // Local: one per desktop session
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"sessionbridge";

// The defaults describe a plain start: all window rows, with the icon. The list is kept as typed
// beside the parsed rows because Autostart writes it back into a command line.
struct Args {
    std::vector<const DriverInfo*> rows = bridge::WindowRows();
    std::string as;  // the --as list as given, for the Run line
    bool tray = true, quit = false, status = false, help = false;
    std::string autostart;  // "on", "off" or empty
};

// Joined by commas without spaces, the form that --as itself accepts.
std::string Names() {
    std::string names;
    for (const DriverInfo* row : bridge::WindowRows())
        names += std::string(names.empty() ? "" : ",") + row->name;
    return names;
}

std::string Help() {
    return "sessionbridge: the system's current media session as the players' windows that the window\n"
           "drivers talk to, so that a host that knows only those drivers steers any player that\n"
           "publishes a session. The windows exist while there is a session; a class that a running\n"
           "player's own window holds is left to it.\n\n"
           "  sessionbridge [--as DRIVER[,DRIVER...]] [--no-tray]\n"
           "                      run (one per desktop session): serve the drivers named, default all of\n"
           "                      " +
           Names() +
           "\n"
           "  --no-tray           no notification-area icon, and no message box\n"
           "  --quit              end the running bridge\n"
           "  --status            what the running bridge serves, what not and why, and its session\n"
           "  --autostart on|off  start at logon (the user's Run key) with the options given, or not\n"
           "  --help              this text\n\n"
           "A session has no volume: the windows answer full volume and ignore a set.\n";
}

// Replaces the default rows with the named ones, in the order given and without regard to case. On
// an unknown name it stops with the error set and the rows only partly filled, so the caller must
// not go on with them.
bool ParseAs(const std::string& list, Args& a, std::string& error) {
    a.rows.clear();
    size_t start = 0;
    // The <= lets an empty last piece be looked up as well, so "a," is refused for its empty name.
    // After the last piece, start is set to size + 1, which ends the loop.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const DriverInfo* found = nullptr;
        for (const DriverInfo* row : bridge::WindowRows())
            if (!_stricmp(row->name, name.c_str())) found = row;
        if (!found) {
            error = "--as: '" + name + "' is no window driver (" + Names() + ")";
            return false;
        }
        bool twice = false;
        for (const DriverInfo* row : a.rows) twice = twice || row == found;
        // The bridge keeps one window for each entry, so a driver named twice would otherwise get
        // two windows of the same class.
        if (!twice) a.rows.push_back(found);
        start = comma == std::string::npos ? list.size() + 1 : comma + 1;
    }
    return true;
}

// Reads all the words before anything is acted on, so the order of options does not matter. If
// --as is repeated, the last list counts.
bool Parse(int argc, char** argv, Args& a, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--as" && hasValue) {
            a.as = argv[++i];
            if (!ParseAs(a.as, a, error)) return false;
        } else if (arg == "--autostart" && hasValue &&
                   (!std::strcmp(argv[i + 1], "on") || !std::strcmp(argv[i + 1], "off"))) {
            a.autostart = argv[++i];
        } else if (arg == "--no-tray") a.tray = false;
        else if (arg == "--quit") a.quit = true;
        else if (arg == "--status") a.status = true;
        else if (arg == "--help" || arg == "-h" || arg == "/?") a.help = true;
        else {
            error =
                "unknown option " + arg + (arg == "--as" || arg == "--autostart" ? " without its value" : "");
            return false;
        }
    }
    return true;
}

// Code 2 stands for a bad command line; failures while running pass 1.
int Fail(const std::string& message, int code = 2) {
    sim::Say(STD_ERROR_HANDLE, "sessionbridge: " + message + "\n");
    return code;
}

// Finds the bridge by its window class alone, so it gives null while a starting bridge has not yet
// made its control window.
HWND Running() {
    return FindWindowW(bridge::kControlClass, nullptr);
}

std::wstring OwnPath() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

// Writes or removes one value under the current user's Run key, then exits without starting a
// bridge.
int Autostart(const Args& a) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr))
        return Fail("cannot open the user's Run key", 1);
    LONG result;
    if (a.autostart == "on") {
        // The path is quoted because it may contain spaces. With --as a,b --no-tray the line ends
        // in: --as a,b --no-tray, so the logon start repeats the same choices.
        std::wstring line = L"\"" + OwnPath() + L"\"";
        // Widening char by char is enough here, since ParseAs has already matched each name in the
        // list against the driver table.
        if (!a.as.empty()) line += L" --as " + std::wstring(a.as.begin(), a.as.end());
        if (!a.tray) line += L" --no-tray";
        // The size is in bytes and includes the terminator, as REG_SZ requires: a line of 40
        // characters is stored as 82 bytes.
        result = RegSetValueExW(key, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()),
                                static_cast<DWORD>(line.size() + 1) * sizeof(wchar_t));
    } else {
        result = RegDeleteValueW(key, kRunValue);
        // Switching off what was never on counts as success.
        if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    if (result) return Fail("cannot change the user's Run key", 1);
    sim::Say(STD_OUTPUT_HANDLE, a.autostart == "on" ? "sessionbridge starts at logon\n"
                                                    : "sessionbridge no longer starts at logon\n");
    return 0;
}

int Quit() {
    HWND running = Running();
    if (!running) {
        sim::Say(STD_OUTPUT_HANDLE, "sessionbridge is not running\n");
        return 0;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(running, &pid);
    // Opened before the message is posted, because afterwards the process may be gone and its id
    // no longer usable. SYNCHRONIZE is all the right that waiting needs.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(running, bridge::kQuitMessage, 0, 0);
    // Waits for the process and not just its window, so that on success the mutex is released too
    // and a new start can follow at once.
    bool ended = !process || WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    if (process) CloseHandle(process);
    if (!ended) return Fail("the running bridge (process " + std::to_string(pid) + ") did not end", 1);
    sim::Say(STD_OUTPUT_HANDLE, "sessionbridge " + std::to_string(pid) + " ended\n");
    return 0;
}

// Runs inside the SendMessageTimeoutW call in Status, since a thread waiting there still handles
// messages sent to it. Adding SMTO_BLOCK to that call would shut the answer out.
LRESULT CALLBACK StatusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        auto* text = reinterpret_cast<std::string*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (data->dwData == bridge::kStatusData && text)
            text->assign(static_cast<const char*>(data->lpData), data->cbData);
        return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int Status() {
    HWND running = Running();
    if (!running) {
        sim::Say(STD_OUTPUT_HANDLE, "sessionbridge is not running\n");
        // Not running is an exit code of 1 here but 0 in Quit, where it is already the wanted
        // state.
        return 1;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = StatusProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"sessionbridge status";
    RegisterClassW(&wc);
    // A message-only window will do, because the bridge answers to the handle it is given and
    // never searches for it.
    HWND mine = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                nullptr);
    if (!mine) return Fail("cannot create a window to ask", 1);
    std::string text;
    // Set before the question is sent, because the answer arrives during the send. The window is
    // destroyed before text goes out of scope, so the pointer never dangles.
    SetWindowLongPtrW(mine, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&text));
    DWORD_PTR answered = 0;
    SendMessageTimeoutW(running, bridge::kStatusMessage, reinterpret_cast<WPARAM>(mine), 0, SMTO_ABORTIFHUNG,
                        5000, &answered);
    DestroyWindow(mine);
    // Every real answer starts with the line naming the bridge's process, so an empty text means
    // that none came.
    if (text.empty()) return Fail("the running bridge did not answer", 1);
    sim::Say(STD_OUTPUT_HANDLE, text);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    std::string error;
    if (!Parse(argc, argv, a, error)) return Fail(error + " (sessionbridge --help lists the options)");
    if (a.help) {
        sim::Say(STD_OUTPUT_HANDLE, Help());
        return 0;
    }
    // When several of these are given, help wins, then autostart, quit and status. All return
    // before the mutex is created, so they work beside a running bridge and never count as one.
    if (!a.autostart.empty()) return Autostart(a);
    if (a.quit) return Quit();
    if (a.status) return Status();

    // The mutex stays held until the process ends: the next start finds it, and the running one.
    HANDLE instance = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    // The last error must be read straight after CreateMutexW, which returns a valid handle even
    // when the mutex already existed.
    if (instance && GetLastError() == ERROR_ALREADY_EXISTS) {
        // Stays 0 when the other instance holds the mutex but has no control window at this
        // moment; the text then leaves the process out.
        DWORD pid = 0;
        if (HWND running = Running()) GetWindowThreadProcessId(running, &pid);
        std::string text = "sessionbridge is already running" +
                           (pid ? " (process " + std::to_string(pid) + ")" : std::string()) +
                           "; sessionbridge --quit ends it";
        // Started without a console (a shortcut, the Startup folder): tell the user in a box.
        if (!sim::Say(STD_OUTPUT_HANDLE, text + "\n") && a.tray)
            MessageBoxA(nullptr, text.c_str(), "sessionbridge", MB_OK | MB_ICONINFORMATION);
        return 0;
    }

    tern::View* view = tern::OpenView();
    if (!view) return Fail("cannot open the view of the media session", 1);
    int code = 0;
    {
        // The inner block destroys the bridge, and with it the windows that read from the view,
        // before CloseView runs.
        bridge::Bridge b(view, a.rows);
        if (!b.Start(GetModuleHandleW(nullptr), a.tray)) {
            code = Fail("cannot create the control window", 1);
        } else {
            MSG msg;
            // Ends on WM_QUIT, which End posts, and also on the -1 that GetMessageW returns for an
            // error. The keep timer is dispatched here too, so a blocked loop would stop the
            // windows from following the session.
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    tern::CloseView(view);
    if (instance) CloseHandle(instance);
    return code;
}
