// The bridge: one window of each served row's class, alive exactly while the view has a current
// session and no other process holds the class; a hidden control window that keeps them so on a
// timer, answers the other instances (--quit, --status) and carries the notification-area icon.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "driver_table.h"
#include "options.h"
#include "sim_window.h"
#include "view.h"

namespace bridge {

// The control window's class, which a second start, --quit and --status find the first one by.
constexpr wchar_t kControlClass[] = L"sessionbridge control";
// To the control window: ends the bridge (its windows go at once). Posted by --quit.
constexpr UINT kQuitMessage = WM_APP + 1;
// To the control window, sent: wParam the asker's window, which gets the status text (UTF-8) back
// as WM_COPYDATA before the send returns.
constexpr UINT kStatusMessage = WM_APP + 2;
constexpr ULONG_PTR kStatusData = 0x53425354;  // COPYDATASTRUCT::dwData of the status text

// The rows the bridge can serve: those of a window protocol, in table order.
std::vector<const DriverInfo*> WindowRows();

class Bridge {
  public:
    Bridge(tern::View* view, const std::vector<const DriverInfo*>& rows);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Creates the control window and starts keeping the windows; with tray, adds the icon where
    // there is a notification area. False if the control window cannot be made.
    bool Start(HINSTANCE instance, bool tray);
    // Brings the windows in line with the session and the other processes' windows, at once.
    void Reconcile();
    // Ends every window, the icon and the control window; the message loop then ends.
    void End();
    // What it serves, what not and why, and the session it reflects; one item a line.
    std::string Status() const;
    bool trayShown() const { return trayShown_; }

  private:
    struct Served {
        const DriverInfo* row;
        std::unique_ptr<sim::PlayerWindow> window;
        DWORD heldBy = 0;  // the process whose window of the class keeps this one from being made
        std::string failed;
    };

    static LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Keep(Served& s, bool session);
    void AddIcon();
    void ShowMenu();

    tern::View* view_;
    sim::Options options_;
    std::vector<Served> served_;
    HINSTANCE instance_ = nullptr;
    HWND control_ = nullptr;
    bool tray_ = false, trayShown_ = false;
    UINT taskbarCreated_ = 0;
    bool session_ = false;
};

}  // namespace bridge
