/*
 * Times a window driver's exports against the session bridge and sets the results beside simplayer
 * figures taken before and after. TimeBridge starts a simulated session, puts the bridge on top of
 * it, repeats the target's measured cases, shuts both down and measures a fresh simplayer. Results
 * wait in a local list until that last phase, so a target skipped on the way leaves a note but no
 * figures. BridgeReport turns the collected figures into a Markdown section.
 */
#include "bridge.h"

#include <cstdio>

#include "paths.h"
#include "report.h"
#include "session_protocol.h"
#include "sim_player.h"
#include "sim_process.h"

namespace bench {

void TimeBridge(const Target& t, Call& c, const Settings& s, const std::vector<Figure>& measured,
                std::vector<BridgeFigure>& figures, std::vector<std::string>& skipped) {
    auto skip = [&](const std::string& why) {
        std::fprintf(stderr, "bench: %s against the bridge skipped: %s\n", t.name, why.c_str());
        skipped.push_back(std::string("- ") + t.name + " against the bridge: " + why);
    };
    if (!FileExists(DistPath("sessionbridge.exe"))) return skip("no sessionbridge.exe in the dist directory");
    // Windows are found by class name alone, so one that is already open could be measured in
    // place of the bridge's.
    if (FindWindowA(sim::kSessionClass, nullptr) || FindWindowA(t.windowClass, nullptr))
        return skip("a simulated session or a window of the class runs already");
    std::vector<BridgeFigure> ours;
    SimProcess session, bridge;
    if (!session.Start(DistPath("simplayer.exe"), "--player tern --frozen --state playing --position " +
                                                      std::to_string(kPosition) + " --lifetime 600") ||
        !session.WaitWindow(sim::kSessionClass))
        return skip("the simulated session player did not start");
    HWND window = nullptr;
    // The window is looked for only if the process started. From here on a failure calls skip
    // without returning, so that the shutdown below still runs.
    if (!bridge.Start(DistPath("sessionbridge.exe"), std::string("--no-tray --as ") + t.name) ||
        !(window = bridge.WaitWindow(t.windowClass, 10000))) {
        skip("the bridge showed no window (is sessionstand registered?)");
    } else if (!WaitUntil([&] { return c.api.GetPlaybackPos(c.ctx) == kPosition; }, 10000)) {
        skip("the bridge does not answer as the bench assumes (playing at " + std::to_string(kPosition) +
             " s)");
    } else {
        for (const Figure& f : measured) {
            // The list may hold other targets' figures; the match is by address, so t must be the
            // very object the cases point to.
            if (f.c->target != &t) continue;
            Figure b = Measure(*f.c, c, window, s);
            std::fprintf(stderr, "bench: %-8s %-26s %9s us against the bridge, %9s us against simplayer\n",
                         t.name, f.c->exp->name, Us(b.driverUs).c_str(), Us(f.driverUs).c_str());
            // The two zeros are the later simplayer time and the ratio, filled in by the last
            // loop.
            ours.push_back({t.name, f.c->exp->name, f.c, f.driverUs, b.driverUs, 0, 0});
        }
    }
    if (HWND control = FindWindowW(L"sessionbridge control", nullptr)) PostMessageW(control, WM_CLOSE, 0, 0);
    bridge.WaitExit(5000);
    bridge.End();
    session.Close(FindWindowA(sim::kSessionClass, nullptr));
    // Empty after a failed start, whose reason skip has already noted, or when no measured case
    // belongs to this target.
    if (ours.empty()) return;

    // simplayer again, fresh as the first time, so that a drift of the machine's speed over the
    // phases shows in the two simplayer figures and not as the bridge's cost.
    Sim again;
    std::string why;
    // The bridge's window must be gone first, because the new simplayer uses the same class and a
    // lookup could still find the old one.
    if (!WaitUntil([&] { return FindWindowA(t.windowClass, nullptr) == nullptr; }, 5000) ||
        !again.Start(t, why) || !WaitUntil([&] { return c.api.GetPlaybackPos(c.ctx) == kPosition; }, 10000))
        return skip("simplayer did not start again after the bridge" + (why.empty() ? "" : ": " + why));
    for (BridgeFigure& b : ours) {
        b.simAfterUs = Measure(*b.c, c, again.window(), s).driverUs;
        // With 10 us before, 12 us after and 12.1 us for the bridge, the mean is 11 and the ratio
        // 1.1. A mean of 0 gives ratio 0 instead of a division by zero.
        double sim = (b.simUs + b.simAfterUs) / 2;
        b.ratio = sim > 0 ? b.bridgeUs / sim : 0;
        std::fprintf(stderr, "bench: %-8s %-26s %9s us against simplayer again, bridge / simplayer %.3f\n",
                     t.name, b.exp, Us(b.simAfterUs).c_str(), b.ratio);
        figures.push_back(b);
    }
}

std::string BridgeReport(const std::vector<BridgeFigure>& figures) {
    // Without figures the section is left out altogether, heading included.
    if (figures.empty()) return {};
    std::string out =
        "\n## The window drivers against the session bridge\n\n"
        "Each window driver's export through the driver, against `sessionbridge.exe --as <driver>` "
        "serving its class over the simulated media session, between the same export against simplayer "
        "before it (the table above) and against a fresh simplayer after it (median per call). The two "
        "windows have one class, so their blocks cannot alternate: the ratio is to the mean of the two "
        "simplayer figures, whose difference shows how far the machine drifted. Goal: at most 1.1 times.\n\n"
        "| Driver | Export | simplayer | bridge | simplayer after | bridge / simplayer |\n"
        "|---|---|---:|---:|---:|---:|\n";
    for (const BridgeFigure& f : figures) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f", f.ratio);
        out += "| " + f.driver + " | " + f.exp + " | " + Us(f.simUs) + " us | " + Us(f.bridgeUs) + " us | " +
               Us(f.simAfterUs) + " us | " + ratio + " |\n";
    }
    return out;
}

}  // namespace bench
