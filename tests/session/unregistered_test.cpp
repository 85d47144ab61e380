// A media-session driver where the service's class is not registered (Windows 7, or a Wine prefix
// without the stand-in): it loads, answers "not running" to every query and leaks nothing, and the
// reference host's status says so with the exit code it gives for any driver without its player.
// The class is unregistered for this test alone (its ctest lock keeps the other session tests
// out) and registered again when it ends.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <string>

#include "child_process.h"
#include "driver.h"
#include "paths.h"
#include "session_protocol.h"
#include "sim_process.h"

#ifndef SESSION_DRIVER
#error "SESSION_DRIVER names the driver under test"
#endif

namespace {

int Registrar(const std::vector<std::string>& args) {
    ChildRun run = RunChild(BuildPath("sessionstand/sessionstand_reg.exe"), args);
    return run.ended ? static_cast<int>(run.code) : -1;
}

SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    return counters.PrivateUsage;
}

class Unregistered : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Registrar({"--unregister"}), 0); }
    void TearDown() override { EXPECT_EQ(Registrar({}), 0) << "the stand-in is not registered again"; }
};

TEST_F(Unregistered, NothingRunsAndNothingLeaks) {
    // A session player runs, but no service reaches it.
    SimProcess player;
    ASSERT_TRUE(player.Start(DistPath("simplayer.exe"), "--player tern --lifetime 120 --frozen"));
    ASSERT_NE(player.WaitWindow(sim::kSessionClass), nullptr);

    Driver d(SESSION_DRIVER);
    ASSERT_TRUE(d.ok());
    auto cycle = [&] {
        PlayerContext* ctx = d.InitPlayer();
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(d.isPlayerOpened(ctx), 0);
        char title[64] = "x";
        d.GetSongTitle(ctx, title, sizeof title);
        EXPECT_STREQ(title, "");
        EXPECT_EQ(d.GetPlaybackPos(ctx), 0);
        EXPECT_EQ(d.GetTrackLen(ctx), 0);
        EXPECT_EQ(d.isPaused(ctx), 0);
        EXPECT_EQ(d.GetVolume(ctx), -1);
        int value = -7;
        EXPECT_EQ(d.GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value), 0);
        d.PlayPause(ctx);
        d.NextTrack(ctx);
        d.DestroyPlayer(ctx);
    };
    for (int i = 0; i < 50; ++i) cycle();  // the heaps and Wine's caches reach their size
    SIZE_T before = PrivateBytes();
    for (int i = 0; i < 500; ++i) cycle();
    long long growth = static_cast<long long>(PrivateBytes()) - static_cast<long long>(before);
    EXPECT_LT(growth, 256 * 1024) << "private bytes grew by " << growth << " over 500 contexts";

    // The host's status: not running, with the exit code of a driver without its player.
    ChildRun tern = RunChild(DistPath("playerhost.exe"), {SESSION_DRIVER, "status"});
    ChildRun kestrel = RunChild(DistPath("playerhost.exe"), {"kestrel", "status"});
    ASSERT_TRUE(tern.ended && kestrel.ended);
    EXPECT_NE(tern.out.find("running no"), std::string::npos) << tern.out;
    EXPECT_EQ(tern.code, kestrel.code) << tern.out << tern.err;
    player.Close(player.WaitWindow(sim::kSessionClass, 0));
}

}  // namespace
