#include "bridge.h"

#include <cstdio>

#include "paths.h"
#include "report.h"
#include "session_protocol.h"
#include "sim_process.h"

namespace bench {

void TimeBridge(const Target& t, Call& c, const Settings& s, const std::vector<Figure>& measured,
                std::vector<BridgeFigure>& figures, std::vector<std::string>& skipped) {
    auto skip = [&](const std::string& why) {
        std::fprintf(stderr, "bench: %s against the bridge skipped: %s\n", t.name, why.c_str());
        skipped.push_back(std::string("- ") + t.name + " against the bridge: " + why);
    };
    if (!FileExists(DistPath("sessionbridge.exe"))) return skip("no sessionbridge.exe in the dist directory");
    if (FindWindowA(sim::kSessionClass, nullptr) || FindWindowA(t.windowClass, nullptr))
        return skip("a simulated session or a window of the class runs already");
    SimProcess session, bridge;
    if (!session.Start(DistPath("simplayer.exe"), "--player tern --frozen --state playing --position " +
                                                      std::to_string(kPosition) + " --lifetime 600") ||
        !session.WaitWindow(sim::kSessionClass))
        return skip("the simulated session player did not start");
    HWND window = nullptr;
    if (!bridge.Start(DistPath("sessionbridge.exe"), std::string("--no-tray --as ") + t.name) ||
        !(window = bridge.WaitWindow(t.windowClass, 10000))) {
        skip("the bridge showed no window (is sessionstand registered?)");
    } else if (!WaitUntil([&] { return c.api.GetPlaybackPos(c.ctx) == kPosition; }, 10000)) {
        skip("the bridge does not answer as the bench assumes (playing at " + std::to_string(kPosition) +
             " s)");
    } else {
        for (const Figure& f : measured) {
            if (f.c->target != &t) continue;
            Figure b = Measure(*f.c, c, window, s);
            double ratio = f.driverUs > 0 ? b.driverUs / f.driverUs : 0;
            std::fprintf(stderr,
                         "bench: %-8s %-26s %9s us against the bridge, %9s us against simplayer, %.3f\n",
                         t.name, f.c->exp->name, Us(b.driverUs).c_str(), Us(f.driverUs).c_str(), ratio);
            figures.push_back({t.name, f.c->exp->name, f.driverUs, b.driverUs, ratio});
        }
    }
    if (HWND control = FindWindowW(L"sessionbridge control", nullptr)) PostMessageW(control, WM_CLOSE, 0, 0);
    bridge.WaitExit(5000);
    bridge.End();
    session.Close(FindWindowA(sim::kSessionClass, nullptr));
}

std::string BridgeReport(const std::vector<BridgeFigure>& figures) {
    if (figures.empty()) return {};
    std::string out =
        "\n## The window drivers against the session bridge\n\n"
        "Each window driver's export through the driver, against `sessionbridge.exe --as <driver>` "
        "serving its class over the simulated media session, beside the same export against simplayer "
        "earlier in the run (median per call). Goal: at most 1.1 times.\n\n"
        "| Driver | Export | simplayer | bridge | bridge / simplayer |\n|---|---|---:|---:|---:|\n";
    for (const BridgeFigure& f : figures) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f", f.ratio);
        out += "| " + f.driver + " | " + f.exp + " | " + Us(f.simUs) + " us | " + Us(f.bridgeUs) + " us | " +
               ratio + " |\n";
    }
    return out;
}

}  // namespace bench
