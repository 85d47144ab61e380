#include "timing.h"

#include <algorithm>

#include "sim_player.h"

namespace bench {

using player_host::kExportCount;
using player_host::kExportNames;

namespace {

double g_ticksPerUs = 0;
volatile int g_sink = 0;  // keeps every result alive

}  // namespace

void StartClock() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_ticksPerUs = static_cast<double>(frequency.QuadPart) / 1e6;
}

double NowUs() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / g_ticksPerUs;
}

namespace {

// Microseconds per call over one block of calls.
double Block(Fn fn, Call& c, int calls) {
    int sink = 0;
    double start = NowUs();
    for (int i = 0; i < calls; ++i) sink += fn(c);
    double end = NowUs();
    g_sink = g_sink + sink;
    return (end - start) / calls;
}

}  // namespace

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    double at = q * static_cast<double>(v.size() - 1);
    size_t low = static_cast<size_t>(at);
    size_t high = std::min(low + 1, v.size() - 1);
    return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}

double Median(const std::vector<double>& v) {
    return Quantile(v, 0.5);
}
bool TimeLoad(const std::string& path, const Settings& s, LoadFigure& f, std::string& why) {
    std::vector<double> load, unload;
    constexpr int kWarmUp = 3;
    for (int i = -kWarmUp; i < s.cycles; ++i) {
        double t0 = NowUs();
        HMODULE m = LoadLibraryA(path.c_str());
        int bound = 0;
        if (m)
            for (const char* name : kExportNames) bound += GetProcAddress(m, name) != nullptr;
        double t1 = NowUs();
        if (m) FreeLibrary(m);
        double t2 = NowUs();
        if (!m || bound != kExportCount) {
            why = !m ? "cannot load " + path
                     : path + " lacks " + std::to_string(kExportCount - bound) + " of the twenty exports";
            return false;
        }
        if (i < 0) continue;
        load.push_back(t1 - t0);
        unload.push_back(t2 - t1);
    }
    f.loadBindUs = Median(load);
    f.freeUs = Median(unload);
    f.cycles = s.cycles;

    HMODULE m = LoadLibraryA(path.c_str());
    player_host::Api api{};
    if (!m || player_host::BindByName(m, api) != 0) {
        if (m) FreeLibrary(m);
        why = "cannot load and bind " + path + " again";
        return false;
    }
    std::vector<double> context;
    for (int i = -kWarmUp; i < s.cycles; ++i) {
        double t0 = NowUs();
        PlayerContext* x = api.InitPlayer();
        api.DestroyPlayer(x);
        double t1 = NowUs();
        if (i >= 0) context.push_back(t1 - t0);
    }
    FreeLibrary(m);
    f.contextUs = Median(context);
    return true;
}

namespace {

// A block length of calls, from a trial that grows until it lasts a millisecond, then once more at
// that size, the faster of the two counting: the first call of a command that changes the player's
// state (the first Stop) costs far more than the ones after it. made counts every call of the trial.
int CallsPerBlock(Fn fn, Call& c, double blockMs, int& made) {
    int calls = 1;
    double us = 0;
    made = 0;
    for (;;) {
        us = Block(fn, c, calls);
        made += calls;
        if (us * calls >= 1000 || calls >= (1 << 20)) break;
        calls *= 2;
    }
    us = std::min(us, Block(fn, c, calls));
    made += calls;
    double n = blockMs * 1000 / std::max(us, 1e-3);
    return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(1 << 22)));
}

}  // namespace

Figure Measure(const Case& k, Call& c, HWND window, const Settings& s) {
    Figure f{&k, 0, 0, 0, 0, 0, 0, {}};
    // Every eject posted so far, as the simulator will have counted it once its queue is empty.
    int ejects = k.posts ? EjectCount(window) : 0;
    bool drained = true;
    auto settle = [&](int calls) {
        if (!k.posts) return;
        ejects += calls;
        drained = Drain(window, ejects) && drained;
    };
    auto run = [&](Fn fn, int calls) {
        double us = Block(fn, c, calls);
        settle(calls);
        return us;
    };
    // The bare side sets the block length.
    int made = 0;
    f.calls = CallsPerBlock(k.bare, c, s.blockMs, made);
    settle(made);
    run(k.exp->call, f.calls);  // a warm-up pair, not counted
    run(k.bare, f.calls);
    std::vector<double> viaDriver, bare, pairs;
    for (int i = 0; i < s.blocks; ++i) {
        double d = run(k.exp->call, f.calls);
        double b = run(k.bare, f.calls);
        viaDriver.push_back(d);
        bare.push_back(b);
        pairs.push_back(d / b);
    }
    f.driverUs = Median(viaDriver);
    f.bareUs = Median(bare);
    f.ratio = f.driverUs / f.bareUs;
    f.pairLow = Quantile(pairs, 0.25);
    f.pairHigh = Quantile(pairs, 0.75);
    if (!drained) f.note = "not every posted eject reached the player in time";
    return f;
}

}  // namespace bench
