// A media-session driver's every export with the hostile host's arguments (testkit/hostile.h checks
// each answer against the driver's row) while the service answers as each script says, from many
// threads with contexts made and destroyed; at the end of some scripts the session player is killed
// while the calls go on. Seeded: FUZZ_SEED replays a run, FUZZ_CALLS sets the calls per thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "driver_table.h"
#include "hostile.h"
#include "paths.h"
#include "session_protocol.h"
#include "sim_process.h"

#ifndef SESSION_DRIVER
#error "SESSION_DRIVER names the driver under test"
#endif

namespace {

uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* text = getenv(name);
    return text && *text ? strtoull(text, nullptr, 0) : fallback;
}

// The service's scripts; the player is killed mid-call at the end of the ones marked.
struct Script {
    const char* options;
    bool killed;
};
constexpr Script kScripts[] = {
    {"", false},
    {"--session-answer sync --session-title surrogate", true},
    {"--session-answer late --session-delay 300", false},
    {"--session-answer late --session-delay 3000 --session-scope properties", true},
    {"--session-answer never", false},
    {"--session-answer never --session-scope commands", true},
    {"--session-answer error --session-title huge", false},
    {"--session-answer fail --session-nulls 1", true},
    {"--session-block 1500 --session-title empty", false},
    {"--session-vanish 1 --playlist unicode", true},
};

TEST(SessionFuzz, EveryExportWhateverTheServiceAnswers) {
    const DriverInfo* profile = FindDriver(SESSION_DRIVER);
    ASSERT_NE(profile, nullptr);
    Driver d(SESSION_DRIVER);
    ASSERT_TRUE(d.ok());
    const uint64_t seed = EnvNumber("FUZZ_SEED", 1);
    const int calls = static_cast<int>(EnvNumber("FUZZ_CALLS", 40));
    constexpr int kThreads = 6;
    long long total = 0;
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.options);
        ASSERT_EQ(FindWindowA(sim::kSessionClass, nullptr), nullptr);
        SimProcess player;
        ASSERT_TRUE(player.Start(DistPath("simplayer.exe"),
                                 std::string("--player tern --lifetime 120 ") + script.options));
        ASSERT_NE(player.WaitWindow(sim::kSessionClass), nullptr);
        std::atomic<int> done{0};
        std::vector<std::string> failures(kThreads);
        std::vector<std::thread> threads;
        threads.reserve(kThreads);
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                hostile::Rng rng(
                    hostile::MixSeed(hostile::MixSeed(seed, hostile::NameHash(script.options)), t));
                hostile::GuardedArea area;
                if (!area.ok()) {
                    failures[t] = "no guarded area";
                    return;
                }
                PlayerContext* ctx = d.InitPlayer();
                for (int i = 0; i < calls && failures[t].empty(); ++i) {
                    if (rng.OneIn(15)) {  // a fresh context now and then
                        d.DestroyPlayer(ctx);
                        ctx = d.InitPlayer();
                    }
                    // ClosePlayer is the first callable; StartPlayer is given no real path.
                    int which = hostile::kCallable[rng.Below(std::size(hostile::kCallable))];
                    std::string v =
                        hostile::Call(d, *profile, rng.OneIn(10) ? nullptr : ctx, which, rng, area);
                    if (!v.empty())
                        failures[t] =
                            v + " (thread " + std::to_string(t) + ", call " + std::to_string(i) + ")";
                    ++done;
                }
                d.DestroyPlayer(ctx);
            });
        if (script.killed) {
            WaitUntil([&] { return done.load() >= kThreads * calls / 2; }, 60000, 5);
            player.Kill();
        }
        for (auto& t : threads) t.join();
        for (const std::string& f : failures) EXPECT_EQ(f, "");
        total += done.load();
        player.Close(FindWindowA(sim::kSessionClass, nullptr));
        WaitUntil([] { return !FindWindowA(sim::kSessionClass, nullptr); });
    }
    RecordProperty("calls", static_cast<int>(total));
    printf("%s: %lld calls over %zu scripts, seed %llu\n", SESSION_DRIVER, total, std::size(kScripts),
           static_cast<unsigned long long>(seed));
}

}  // namespace
