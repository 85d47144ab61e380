// One simulated player (tools/simplayer) launched the way a host launches the real one: through the
// driver's own StartPlayer, which opens the copy of simplayer named like the player's executable.
//
//   constexpr SimPlayer kKestrel{"kestrel", "winamp.exe", "Winamp v1.x"};
//   class KestrelRealWindow : public RealWindowTest {
//     protected:
//       KestrelRealWindow() : RealWindowTest(kKestrel) {}
//   };
//   TEST_F(KestrelRealWindow, ...) { ASSERT_TRUE(sim.Launch("--frozen")); ... d.isPaused(sim.ctx()) ... }
//
// or, without the fixture:
//
//   Driver d("kestrel");
//   ASSERT_TRUE(d.ok());
//   SimSession sim(d, "winamp.exe", "Winamp v1.x");
//   ASSERT_TRUE(sim.Launch("--frozen --position 42"));  // simplayer options, as SIMPLAYER_OPTIONS
//   EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 42);
//   EXPECT_TRUE(WaitUntil([&] { return sim.EjectCount() == 1; }));
//
// The session owns one context of the driver (InitPlayer/DestroyPlayer). When it ends, the player is
// closed (the driver's ClosePlayer, then WM_CLOSE for drivers whose ClosePlayer does nothing) and
// waited for; a simulator that still runs is ended by its process id. Every launch also carries
// a --lifetime, so that a crashed test cannot leave a player running for long.
// Give every test of one window class the same ctest LOCK: the driver finds the player by class alone.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <functional>
#include <initializer_list>
#include <string>

#include "driver.h"

// Polls until done() holds or timeoutMs passes; true if it held.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);

// The Windows path of a simulator copy in the sim directory of the build.
std::string SimPath(const std::string& exe);

// UTF-8 (the simulator's playlists) as UTF-16, the form a Unicode window holds it in.
std::wstring Utf16(const std::string& utf8);

class SimSession {
  public:
    // exe: the copy of simplayer to launch (the real player's executable name); windowClass: the
    // window the driver looks for, which the test watches too.
    SimSession(Driver& driver, const char* exe, const char* windowClass);
    ~SimSession();
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;

    // Calls StartPlayer with the simulator's path and options in SIMPLAYER_OPTIONS, then waits up
    // to timeoutMs for isPlayerOpened. False if a window of the class existed before (a stray from
    // an earlier test) or none appeared.
    bool Launch(const std::string& options = "", DWORD timeoutMs = 10000);

    // Null when the driver did not load or bind; Launch then fails.
    PlayerContext* ctx() const { return ctx_; }
    // The player's window as the test itself finds it, or null.
    HWND window() const;
    // The simulator's diagnostics: eject actions received; volume on the player's own scale.
    // kNoAnswer when the window is gone.
    static constexpr int kNoAnswer = INT_MIN;
    int EjectCount() const;
    int NativeVolume() const;
    // The driver's GetSongTitle as a string.
    std::string Title() const;

    // Waits for the launched process to end; true if it did.
    bool WaitExit(DWORD timeoutMs = 10000);
    // Closes the player as the teardown does; true if the process ended.
    bool Close();

  private:
    int Diagnostic(UINT message) const;

    Driver& driver_;
    std::string exe_;
    std::string windowClass_;
    PlayerContext* ctx_ = nullptr;
    HANDLE process_ = nullptr;
};

// Which simulated player a test drives: the driver, the copy of simplayer its StartPlayer opens and
// the window class both look for.
struct SimPlayer {
    const char* driver;
    const char* exe;
    const char* windowClass;
};

// One step through the options of a player whose driver sets them to the value given and reads them
// through the pointer: the option set (0: none, just read), then both as read back afterwards.
struct OptionStep {
    int option;
    int value;
    int repeat, shuffle;
};

// The fixture of the real-window tests: the shipped driver and one session of its player, which
// the test launches with the options it needs; the player is closed when the test ends.
class RealWindowTest : public ::testing::Test {
  protected:
    explicit RealWindowTest(const SimPlayer& player);
    void SetUp() override;
    // A further session of the same player, for tests that launch it once per case.
    SimSession NewSession();
    // Takes the launched player through the steps in turn; every set and read must answer 1.
    void ExpectOptionSteps(std::initializer_list<OptionStep> steps);

    const SimPlayer player_;
    Driver d;
    SimSession sim;
};
