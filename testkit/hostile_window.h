// A player's window in the caller's own process, on a thread of its own, that answers text reads
// with one of the hostile answers of hostile_text.h. For a window of the caller's process
// GetWindowText does not read the window manager's copy of the text, as it does for another
// process's window: it sends WM_GETTEXT and passes the window's answer on, so a player window kept
// beside the host (as a Winamp-compatible shim does) reaches every driver's title read unfiltered.
//
// It answers what the drivers ask of a title and nothing more: WM_GETTEXT as told; Nerine's request
// for its title window with its own handle; every other message with 0.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "hostile_text.h"

namespace hostile {

class HostileWindow {
  public:
    // A window of `windowClass` whose text is `text` (UTF-16; an ANSI window gets its low bytes),
    // registered with RegisterClassW when `unicode` is set, else with RegisterClassA, so that the
    // driver's read of the same form reaches the window procedure without the window manager's
    // conversion. A read of the other form is converted, and a hostile answer can make the
    // conversion itself write outside the reader's buffer (Wine terminates at the claimed length).
    HostileWindow(const char* windowClass, bool unicode, std::wstring text, TextAnswer answer);
    ~HostileWindow();
    HostileWindow(const HostileWindow&) = delete;
    HostileWindow& operator=(const HostileWindow&) = delete;

    bool ok() const { return hwnd_ != nullptr; }
    HWND hwnd() const { return hwnd_; }
    void SetAnswer(TextAnswer answer) { answer_ = answer; }

  private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT GetText(WPARAM capacity, LPARAM buffer) const;
    void Run(HANDLE ready);

    std::string class_;
    bool unicode_;
    std::wstring text_;
    std::atomic<TextAnswer> answer_;
    HWND hwnd_ = nullptr;
    DWORD threadId_ = 0;
    std::thread thread_;
};

}  // namespace hostile
