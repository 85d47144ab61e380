// What every simulated player's main window shares: the window procedure, the clock tick, the
// lifetime limit and the diagnostic messages that tests use to look inside the player. The protocol
// windows play a Transport: simplayer's model, or the session bridge's media session
// (tools/sessionbridge), which runs them with Options::standIn.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "driver_table.h"
#include "model.h"
#include "options.h"
// The diagnostics answered on the main window of every simulated player, as the tests ask them.
#include "sim_protocol.h"

namespace sim {

// UTF-8, as the model and the options hold text, to the UTF-16 of the windows.
std::wstring Wide(const std::string& utf8);

class PlayerWindow {
  public:
    PlayerWindow(const char* windowClass, std::unique_ptr<Transport> transport, const Options& options);
    virtual ~PlayerWindow() = default;
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // Registers the class and creates the top-level main window; false if either fails.
    virtual bool Create(HINSTANCE instance, int show);
    HWND hwnd() const { return hwnd_; }

  protected:
    // A protocol message (WM_COMMAND or WM_USER..WM_APP-1), after the model has been brought up to
    // date. Returns false to leave it to DefWindowProc.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    // Called after every clock tick and protocol message, to show what changed (caption, title).
    virtual void Refresh() {}
    virtual void OnDestroy() {}
    virtual int NativeVolume() const = 0;
    // Visible players show their main window; companions keep theirs hidden, as plug-ins do.
    virtual bool Visible() const { return false; }

    void Sync();
    void CountEject() { ++ejects_; }
    // Sets a window's text (UTF-8) in Unicode, as a Unicode player holds it.
    static void SetText(HWND window, const std::string& text);
    // The same, only when it changed.
    static void SetText(HWND window, std::string& shown, const std::string& text);
    // Registers a Unicode window class: the window manager then keeps the windows' text in UTF-16
    // and converts it only for an ANSI reader.
    static bool RegisterClassOnce(HINSTANCE instance, const char* name, WNDPROC proc);

    std::unique_ptr<Transport> transport_;
    Transport& model_;  // *transport_
    const Options& options_;
    HWND hwnd_ = nullptr;

  private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    const char* windowClass_;
    int ejects_ = 0;
};

// The simulator's model as the options set it up.
std::unique_ptr<Transport> ModelOf(const Options& options);

// The window of a row that speaks a window protocol, under the row's own window class, playing
// transport; null, with the reason in why, for a row that speaks none (or a companion without its
// row in companion.cpp).
std::unique_ptr<PlayerWindow> MakeWindow(const DriverInfo& row, std::unique_ptr<Transport> transport,
                                         const Options& options, std::string& why);

// One window per protocol.
std::unique_ptr<PlayerWindow> MakeCompanion(const DriverInfo& row, std::unique_ptr<Transport> transport,
                                            const Options& options, std::string& why);
std::unique_ptr<PlayerWindow> MakeWinamp(const DriverInfo& row, std::unique_ptr<Transport> transport,
                                         const Options& options);
std::unique_ptr<PlayerWindow> MakeNerine(const DriverInfo& row, std::unique_ptr<Transport> transport,
                                         const Options& options);
// A player with a system media session; null with the reason in error when its script is bad.
std::unique_ptr<PlayerWindow> MakeTern(const Options& options, std::string& error);

}  // namespace sim
