// bench: what a driver export costs beside the window calls it stands for.
//
// For each driver whose DLL is in the dist directory, one simulated player (simplayer --frozen, in
// its own process, so that every send crosses processes as it does with a real player) is started,
// and every export that talks to the player is timed twice in the same run: through the driver, and
// as the bare FindWindowA / SendMessageA / PostMessageA / GetWindowTextA sequence made here directly
// (GetWindowTextW or SendMessageW's WM_GETTEXT for GetSongTitleW).
// Blocks of calls alternate (driver, bare, driver, ...) so that a change in the machine's load falls
// on both sides alike; each side's figure is the median of its per-block times per call, and the
// ratio is driver over bare. Also timed: LoadLibrary plus binding the twenty exports by name.
//
//   bench [--quick] [--blocks N] [--block-ms MS] [--cycles N] [--driver NAME]... [--machine TEXT]
//
// The report goes to stdout as Markdown, progress to stderr. Exit code 2 only for a usage error or
// a missing simulator; slow exports are reported, never failed.
//
// Each window driver's cases are then timed again against the session bridge (bridge), beside its
// figures against simplayer.
//
// The rooms: cases (the table), timing (the method), sim_player (the simulated player), report
// (the Markdown), command_line (the settings); main only runs the cases in turn.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bridge.h"
#include "cases.h"
#include "paths.h"
#include "report.h"
#include "session.h"
#include "settings.h"
#include "sim_player.h"
#include "timing.h"

int main(int argc, char** argv) {
    using namespace bench;
    // The report is UTF-8 Markdown with plain line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    Settings s;
    int code = 0;
    if (!ParseCommandLine(argc, argv, s, code)) return code;
    if (!FileExists(DistPath("simplayer.exe"))) {
        std::fprintf(stderr, "bench: no simulator at %s\n", DistPath("simplayer.exe").c_str());
        return 2;
    }
    StartClock();
    // The simulator takes its options from the command line alone.
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", nullptr);

    Results r;
    auto skip = [&](const char* driver, const std::string& why) {
        std::fprintf(stderr, "bench: %s skipped: %s\n", driver, why.c_str());
        r.skipped.push_back(std::string("- ") + driver + ": " + why);
    };

    Call c{};
    std::vector<BridgeFigure> bridged;
    for (const Target& row : kTargets) {
        const Target* t = &row;
        // A media-session driver has no window calls to be held to: it is timed alone, below.
        if (!s.Wanted(t->name) || t->protocol == Protocol::MediaSession) continue;
        if (std::none_of(Cases().begin(), Cases().end(), [&](const Case& k) { return k.target == t; })) {
            skip(t->name, "tools/bench/cases.cpp has no cases for its protocol");
            continue;
        }
        std::string path = DistPath(std::string(t->name) + ".dll");
        if (!FileExists(path)) {
            skip(t->name, "no " + std::string(t->name) + ".dll in the dist directory (not built yet)");
            continue;
        }
        LoadFigure load{t->name, 0, 0, 0, 0};
        std::string why;
        std::fprintf(stderr, "bench: %s: load and bind, %d cycles\n", t->name, s.cycles);
        if (!TimeLoad(path, s, load, why)) {
            skip(t->name, why);
            continue;
        }
        r.loads.push_back(load);

        HMODULE module = LoadLibraryA(path.c_str());
        c.api = Api{};
        // TimeLoad has just loaded and bound this file; should it fail now all the same, skip it.
        if (!module || player_host::BindByName(module, c.api) != 0) {
            if (module) FreeLibrary(module);
            skip(t->name, "the driver no longer loads or binds");
            continue;
        }
        c.windowClass = t->windowClass;
        c.ctx = c.api.InitPlayer();
        Sim sim;
        if (!c.ctx) {
            skip(t->name, "InitPlayer returned no context");
        } else if (!sim.Start(*t, why)) {
            skip(t->name, why);
        } else if (c.api.isPlayerOpened(c.ctx) != 1 || c.api.GetPlaybackPos(c.ctx) != kPosition) {
            // A state-gated query that stops short would time the wrong path.
            skip(t->name, "the player does not answer as the bench assumes (playing at " +
                              std::to_string(kPosition) + " s)");
        } else {
            for (const Case& k : Cases()) {
                if (k.target != t) continue;
                if (k.exp->unicode && !c.api.GetSongTitleW) {
                    skip(t->name, std::string("no ") + k.exp->name + " (a driver from before 1.1)");
                    continue;
                }
                Figure f = Measure(k, c, sim.window(), s);
                std::fprintf(stderr, "bench: %-8s %-26s %9s us %9s us  ratio %.3f\n", t->name, k.exp->name,
                             Us(f.driverUs).c_str(), Us(f.bareUs).c_str(), f.ratio);
                r.figures.push_back(f);
                if (k.exp != &kIsPaused) continue;
                // The method's own scatter: the same bare calls on both sides, where the true ratio is 1.
                const Export self{"bare against bare", k.bare};
                const Case control{t, &self, k.calls, k.bare, false};
                Figure a = Measure(control, c, sim.window(), s);
                std::fprintf(stderr, "bench: %-8s %-26s %9s us %9s us  ratio %.3f\n", t->name,
                             "(isPaused bare/bare)", Us(a.driverUs).c_str(), Us(a.bareUs).c_str(), a.ratio);
                r.controls.push_back({t->name, a.ratio, a.pairLow, a.pairHigh});
            }
        }
        bool measured = sim.window() != nullptr;
        sim.Stop();
        if (measured) TimeBridge(*t, c, s, r.figures, bridged, r.skipped);
        if (c.ctx) c.api.DestroyPlayer(c.ctx);
        c.ctx = nullptr;
        if (module) FreeLibrary(module);
    }

    TimeSessionDrivers(s, r.session, r.loads, r.skipped);

    // Every driver of the table, measured or not: its file against its target.
    for (const DriverInfo& d : kDrivers) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(DistPath(std::string(d.name) + ".dll").c_str(), GetFileExInfoStandard,
                                  &data))
            continue;
        const bool session = d.protocol == Protocol::MediaSession;
        r.sizes.push_back({d.name, static_cast<long long>(data.nFileSizeLow),
                           session ? PLAYER_SESSION_SIZE_TARGET : PLAYER_SIZE_TARGET});
    }

    const std::string out = Report(s, r) + BridgeReport(bridged);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return 0;
}
