/*
 * Times the exports of each wanted media-session driver against a simulated session player,
 * without a bare side. For each driver the load cost is measured first, while the DLL is not held
 * here; then the player is started, the DLL loaded and bound, and a context made. Timing begins
 * once the driver reports the player's known position. A failure on the way adds a line to the
 * skipped list, and the loop goes on to the next driver.
 */
#include "session.h"

#include <windows.h>

#include <cstdio>

#include "cases.h"
#include "paths.h"
#include "report.h"
#include "session_protocol.h"
#include "sim_process.h"

namespace bench {

namespace {

// The name is more than a label: the report finds the matching kestrel figure by this text.
struct SessionExport {
    const char* name;
    Fn call;
};

// Queries first; then the commands, which the simulated player takes (PlayPause toggles between
// playing and paused, Next and Prev go round the playlist), and Stop last.
const SessionExport kSessionExports[] = {
    {"isPlayerOpened", [](Call& c) { return c.api.isPlayerOpened(c.ctx); }},
    {"GetSongTitle", [](Call& c) { return c.api.GetSongTitle(c.ctx, c.title, kTitleCapacity); }},
    {"GetSongTitleW", [](Call& c) { return c.api.GetSongTitleW(c.ctx, c.titleW, kTitleCapacity); }},
    {"GetPlaybackPos", [](Call& c) { return c.api.GetPlaybackPos(c.ctx); }},
    {"GetTrackLen", [](Call& c) { return c.api.GetTrackLen(c.ctx); }},
    {"isPaused", [](Call& c) { return c.api.isPaused(c.ctx); }},
    {"GetVolume", [](Call& c) { return c.api.GetVolume(c.ctx); }},
    {"GetPlayerOptions(repeat)",
     [](Call& c) {
         // The value read is added to the result, so the output parameter is used as well as the
         // return code.
         int value = 0;
         return c.api.GetPlayerOptions(c.ctx, 1, &value) + value;
     }},
    {"SetPlayerOptions(repeat, 0)", [](Call& c) { return c.api.SetPlayerOptions(c.ctx, 1, 0); }},
    {"PlayPause", [](Call& c) { return c.api.PlayPause(c.ctx); }},
    {"NextTrack", [](Call& c) { return c.api.NextTrack(c.ctx); }},
    {"PrevTrack", [](Call& c) { return c.api.PrevTrack(c.ctx); }},
    {"InitPlayer + DestroyPlayer",
     [](Call& c) {
         // This makes a second context while c.ctx stays alive, so the entries after it still have
         // their own context to work on.
         PlayerContext* x = c.api.InitPlayer();
         c.api.DestroyPlayer(x);
         return x != nullptr ? 1 : 0;
     }},
    {"Stop", [](Call& c) { return c.api.Stop(c.ctx); }},
};

// Writing the summed results to a volatile keeps the compiler from treating them as unused.
volatile int g_sink = 0;

// Blocks of calls, each about blockMs long (at least one call), the first few not counted.
SessionFigure Time(const char* driver, const SessionExport& e, Call& c, const Settings& s) {
    std::vector<double> perCall;
    // A fifth of the usual block count, but at least 20: the default 501 gives 100, and 60 would
    // give 12 and so becomes 20.
    int blocks = s.blocks / 5 > 20 ? s.blocks / 5 : 20;
    for (int b = -3; b < blocks; ++b) {
        int calls = 0, sink = 0;
        double start = NowUs();
        double now;
        // The clock is read after every call, so its cost is part of the figure. With blockMs at 2
        // the limit is 2000 µs: calls of 300 µs stop after the seventh, at 2100 µs, and 2100 / 7
        // gives 300.
        do {
            sink += e.call(c);
            ++calls;
            now = NowUs();
        } while (now - start < s.blockMs * 1000);
        g_sink = g_sink + sink;
        if (b >= 0) perCall.push_back((now - start) / calls);
    }
    return {driver, e.name, Median(perCall), Quantile(perCall, 0.25), Quantile(perCall, 0.75), blocks};
}

}  // namespace

void TimeSessionDrivers(const Settings& s, std::vector<SessionFigure>& figures,
                        std::vector<LoadFigure>& loads, std::vector<std::string>& skipped) {
    for (const DriverInfo& d : kDrivers) {
        if (d.protocol != Protocol::MediaSession || !s.Wanted(d.name)) continue;
        // Reports the reason on stderr and in the report's list. It does not leave the loop; the
        // caller has to do that.
        auto skip = [&](const std::string& why) {
            std::fprintf(stderr, "bench: %s skipped: %s\n", d.name, why.c_str());
            skipped.push_back(std::string("- ") + d.name + ": " + why);
        };
        std::string path = DistPath(std::string(d.name) + ".dll");
        if (!FileExists(path)) {
            skip("no " + std::string(d.name) + ".dll in the dist directory (not built yet)");
            continue;
        }
        LoadFigure load{d.name, 0, 0, 0, 0};
        std::string why;
        // This has to come before the LoadLibraryA below: with the DLL already held, the load
        // cycles would only raise and lower its reference count.
        if (!TimeLoad(path, s, load, why)) {
            skip(why);
            continue;
        }
        loads.push_back(load);
        // A window left by another player would satisfy the wait below, and that player might be
        // measured instead.
        if (FindWindowA(sim::kSessionClass, nullptr)) {
            skip("a simulated media session runs already");
            continue;
        }
        SimProcess player;
        if (!player.Start(DistPath("simplayer.exe"), "--player tern --frozen --position " +
                                                         std::to_string(kPosition) + " --lifetime 600") ||
            !player.WaitWindow(sim::kSessionClass)) {
            skip("the simulated session player did not start");
            continue;
        }
        HMODULE module = LoadLibraryA(path.c_str());
        Call c{};
        // The order matters: binding needs the module, and InitPlayer needs the bound table. Call
        // starts zeroed, so after an early failure c.ctx is still null and the cleanup skips it.
        if (!module || player_host::BindByName(module, c.api) != 0 || !(c.ctx = c.api.InitPlayer())) {
            skip("the driver does not load, bind or give a context");
        } else if (!WaitUntil([&] { return c.api.GetPlaybackPos(c.ctx) == kPosition; }, 10000)) {
            skip("the driver does not see the stand-in's session (is sessionstand registered?)");
        } else {
            for (const SessionExport& e : kSessionExports) {
                SessionFigure f = Time(d.name, e, c, s);
                std::fprintf(stderr, "bench: %-8s %-28s %9s us\n", d.name, e.name, Us(f.us).c_str());
                figures.push_back(f);
            }
        }
        // The context goes before the library, since DestroyPlayer's code lies in the DLL, and the
        // player is closed only after the driver has let go.
        if (c.ctx) c.api.DestroyPlayer(c.ctx);
        if (module) FreeLibrary(module);
        player.Close(FindWindowA(sim::kSessionClass, nullptr));
    }
}

}  // namespace bench
