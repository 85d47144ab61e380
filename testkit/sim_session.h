// One simulated player (tools/simplayer) launched the way a host launches the real one: through the
// driver's own StartPlayer, which opens the copy of simplayer named like the player's executable.
//
//   class KestrelRealWindow : public RealWindowTest {
//     protected:
//       KestrelRealWindow() : RealWindowTest("kestrel") {}
//   };
//   TEST_F(KestrelRealWindow, ...) { ASSERT_TRUE(sim.Launch("--frozen")); ... d.isPaused(sim.ctx()) ... }
//
// or, without the fixture:
//
//   Driver d("kestrel");
//   ASSERT_TRUE(d.ok());
//   SimSession sim(d, DriverRow("kestrel"));
//   ASSERT_TRUE(sim.Launch("--frozen --position 42"));  // simplayer options, as SIMPLAYER_OPTIONS
//   EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 42);
//   EXPECT_TRUE(WaitUntil([&] { return sim.EjectCount() == 1; }));
//
// The session owns one context of the driver (InitPlayer/DestroyPlayer). When it ends, the player is
// closed (the driver's ClosePlayer, then WM_CLOSE for drivers whose ClosePlayer does nothing) and
// waited for; a simulator that still runs is ended by its process handle. Every launch also carries
// a --lifetime, so that a crashed test cannot leave a player running for long.
// Give every test of one window class the same ctest LOCK: the driver finds the player by class alone.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>

#include "child_process.h"
#include "driver.h"
#include "driver_table.h"
#include "sim_process.h"
#include "sim_protocol.h"

class SimSession {
  public:
    // The driver's row names the copy of simplayer to launch and the window class the driver looks
    // for, which the test watches too.
    SimSession(Driver& driver, const DriverInfo& info);
    ~SimSession();
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;

    // Calls StartPlayer with the simulator's path and options in SIMPLAYER_OPTIONS, then waits up
    // to timeoutMs for isPlayerOpened. False if a window of the class existed before (a stray from
    // an earlier test) or none appeared.
    bool Launch(const std::string& options = "", DWORD timeoutMs = 10000);
    // The same through StartPlayerW, with the path of a copy anywhere.
    bool LaunchW(const std::wstring& path, const std::string& options = "", DWORD timeoutMs = 10000);

    // Null when the driver did not load or bind; Launch then fails.
    PlayerContext* ctx() const { return ctx_; }
    // The player's window as the test itself finds it, or null.
    HWND window() const;
    // The simulator's diagnostics: eject actions received; volume on the player's own scale.
    // kNoAnswer when the window is gone.
    static constexpr int kNoAnswer = ::kNoAnswer;
    int EjectCount() const;
    int NativeVolume() const;
    // The driver's GetSongTitle as a string.
    std::string Title() const;

    // Waits for the launched process to end; true if it did.
    bool WaitExit(DWORD timeoutMs = 10000);
    // Closes the player as the teardown does; true if the process ended.
    bool Close();

  private:
    bool Started(const std::string& options, DWORD timeoutMs, const std::function<void()>& start);

    Driver& driver_;
    const DriverInfo& info_;
    PlayerContext* ctx_ = nullptr;
    SimProcess process_;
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
    // The shipped driver of this name, with its row of the driver table.
    explicit RealWindowTest(const char* driver);
    void SetUp() override;
    // A further session of the same player, for tests that launch it once per case.
    SimSession NewSession();
    // Takes the launched player through the steps in turn; every set and read must answer 1.
    void ExpectOptionSteps(std::initializer_list<OptionStep> steps);

    const DriverInfo& info_;
    Driver d;
    SimSession sim;
};
