// One simulated player's process (tools/simplayer), as the tests and the test tools handle it: started
// directly, or taken over from the window of one that a driver's StartPlayer launched through the
// shell; its window waited for; its diagnostics read; closed, and ended by its own handle if it will
// not close. Nothing else is ever ended: only the process this object started or took over.
#pragma once

#include <windows.h>

#include <climits>
#include <functional>
#include <string>

// Polls until done() holds or timeoutMs passes; true if it held.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000, DWORD pollMs = 20);

// One of the simulator's diagnostics (sim_protocol.h) asked of a window, or kNoAnswer.
constexpr int kNoAnswer = INT_MIN;
int SimDiagnostic(HWND window, UINT message);

class SimProcess {
  public:
    SimProcess() = default;
    ~SimProcess() { End(); }
    SimProcess(SimProcess&& other) noexcept;
    SimProcess& operator=(SimProcess&& other) noexcept;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the program at path with the arguments; SIMPLAYER_OPTIONS is set to envOptions for the
    // start (and removed again), or removed when it is null. False if the process did not start.
    bool Start(const std::string& path, const std::string& args, const char* envOptions = nullptr);
    // Takes over the process that owns the window. False if it cannot be opened.
    bool Adopt(HWND window);

    // Waits for a window of the class that belongs to this process; null when the time is up or the
    // process has ended first.
    HWND WaitWindow(const char* windowClass, DWORD timeoutMs = 10000) const;

    bool started() const { return process_ != nullptr; }
    HANDLE handle() const { return process_; }
    // Waits for the process to end; true if it has (or none was started).
    bool WaitExit(DWORD timeoutMs) const;
    // The exit code once the process has ended within the time, else -1.
    int ExitCode(DWORD timeoutMs) const;

    // Closes the player: WM_CLOSE to its window when there is one, then waits for the process. One
    // that does not end within the time is ended by its handle. True if it ended by itself.
    bool Close(HWND window, DWORD timeoutMs = 10000);
    // Ends the process by its handle now (a kill, as a crash would end it), and waits for it.
    void Kill();
    // Ends it if it still runs and lets go of the handle.
    void End();

  private:
    HANDLE process_ = nullptr;
};
