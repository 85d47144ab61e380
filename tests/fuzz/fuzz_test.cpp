// Every export of every driver against a seeded random world: answers from the whole 32-bit range
// and the special values, a window that appears and vanishes between any two platform calls,
// captions and titles of random bytes and lengths (and of random UTF-16 units with surrogate halves
// for the W form), random handles, a random clock and failing heap,
// with the hostile host's arguments (testkit/hostile.h: guarded buffers, any option id, any
// capacity). Checked in every round: no crash, no write outside a buffer, the answers the interface
// promises, messages only to a handle that a lookup returned or the player answered (the null
// handle only for the drivers that send without testing their lookup), the clock read only in
// StartPlayer and StartPlayerW, the heap used only in InitPlayer and DestroyPlayer, every context freed by
// DestroyPlayer (the fuzz frees every one it makes), no call that takes longer than FUZZ_STUCK_MS
// (default 10000; the watchdog then ends the run with the round's replay line).
//
// Each round draws from its own seed (seed, driver, export, round), so a failure names the round
// and replays alone: FUZZ_SEED=<seed> FUZZ_ROUND=<round> fuzz_test.exe --gtest_filter=*<driver>*.
// FUZZ_ROUNDS sets the rounds per export (default 10000). FUZZ_DLL loads that file in place of
// each shipped driver (run with a --gtest_filter for the profile it is to be held to): the faulty
// stand-in drivers of tests/detectors show that way that each detector fires.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver_table.h"
#include "hostile.h"
#include "paths.h"
#include "recorder.h"

namespace {

using hostile::Rng;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* v = getenv(name);
    return v && *v ? strtoull(v, nullptr, 0) : fallback;
}

// The round in progress, for the crash report.
struct Current {
    const char* driver = "";
    int which = -1;
    uint64_t seed = 0;
    long round = -1;
};
Current g_current;
// When the call of the round in progress began (tick count), 0 between rounds. Set after g_current,
// so that the watchdog reads a whole record.
std::atomic<ULONGLONG> g_since{0};

LONG WINAPI CrashReport(EXCEPTION_POINTERS* info) {
    fprintf(stderr, "CRASH in %s, export %s: exception %08lx at %p", g_current.driver,
            g_current.which >= 0 ? hostile::ExportName(g_current.which) : "?",
            info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress);
    // Which access faulted, and where: a write to the first byte of a page is one past a guarded buffer.
    if (info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION &&
        info->ExceptionRecord->NumberParameters >= 2)
        fprintf(stderr, ", %s %p", info->ExceptionRecord->ExceptionInformation[0] ? "writing" : "reading",
                reinterpret_cast<void*>(info->ExceptionRecord->ExceptionInformation[1]));
    fprintf(stderr, "; replay with FUZZ_SEED=%llu FUZZ_ROUND=%ld\n",
            static_cast<unsigned long long>(g_current.seed), g_current.round);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Ends the run when a round has not returned within the bound: a driver call that never returns
// would otherwise hold the test until ctest's timeout, with nothing said.
class Watchdog {
  public:
    Watchdog()
        : bound_(EnvNumber("FUZZ_STUCK_MS", 10000)), thread_([this] {
              while (!stop_) {
                  Sleep(50);
                  ULONGLONG since = g_since.load();
                  if (!since || GetTickCount64() - since <= bound_) continue;
                  fprintf(stderr,
                          "STUCK in %s, export %s: no return after %llu ms; replay with FUZZ_SEED=%llu "
                          "FUZZ_ROUND=%ld\n",
                          g_current.driver, hostile::ExportName(g_current.which), GetTickCount64() - since,
                          static_cast<unsigned long long>(g_current.seed), g_current.round);
                  fflush(stderr);
                  TerminateProcess(GetCurrentProcess(), 3);
              }
          }) {}
    ~Watchdog() {
        stop_ = true;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    ULONGLONG bound_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The file the fuzz loads for a driver: FUZZ_DLL when it is set, else the shipped DLL.
std::string DllUnderTest(const char* driver) {
    const char* file = getenv("FUZZ_DLL");
    return file && *file ? FullPath(file) : DistPath(std::string(driver) + ".dll");
}

HWND RandomHandle(Rng& rng) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(rng.Next()));
}

// Any answer a player might give: the state codes and edges, the handles the world knows, noise.
LRESULT Answer(Rng& rng) {
    static constexpr int kStates[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    switch (rng.Below(8)) {
    case 0: return kStates[rng.Below(std::size(kStates))];
    case 1: return rng.AnyInt();
    case 2: return reinterpret_cast<LRESULT>(kTitleWnd);
    case 3: return reinterpret_cast<LRESULT>(kPlayerWnd);
    case 4: return reinterpret_cast<LRESULT>(RandomHandle(rng));
    case 5: return static_cast<LRESULT>(rng.Next());  // every bit of the result, on x64 all 64
    default: return static_cast<int>(static_cast<uint32_t>(rng.Next()));
    }
}

// Random bytes (zero bytes included) or printable text, 0 to a few thousand long, with and without
// Winamp's marker in any case, sometimes several times.
std::string RandomText(Rng& rng) {
    static constexpr uint32_t kLengths[] = {0, 1, 8, 64, 600, 3000};
    uint32_t length = rng.Below(kLengths[rng.Below(std::size(kLengths))] + 1);
    bool printable = rng.OneIn(2);
    std::string text(length, '\0');
    for (char& c : text) c = static_cast<char>(printable ? ' ' + rng.Below(95) : rng.Below(256));
    for (int markers = static_cast<int>(rng.Below(4)); markers > 0; --markers) {
        std::string marker = "- Winamp";
        for (char& c : marker)
            if (rng.OneIn(3)) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (rng.OneIn(2)) marker = " " + marker;
        if (rng.OneIn(3)) marker += " [Paused]";
        text.insert(rng.Below(static_cast<uint32_t>(text.size()) + 1), marker);
    }
    return text;
}

// The same kind of text in UTF-16 units, with characters beyond the BMP and lone halves of a pair
// put in, so that cuts fall between, before and after the halves.
std::wstring RandomWideText(Rng& rng) {
    std::string narrow = RandomText(rng);
    std::wstring text;
    for (char c : narrow) text += static_cast<wchar_t>(static_cast<unsigned char>(c));
    for (int n = static_cast<int>(rng.Below(8)); n > 0; --n) {
        size_t at = rng.Below(static_cast<uint32_t>(text.size()) + 1);
        switch (rng.Below(3)) {
        case 0: text.insert(at, L"\xD83C\xDFB5"); break;  // U+1F3B5, whole
        case 1: text.insert(at, 1, static_cast<wchar_t>(0xD800 + rng.Below(0x400))); break;
        default: text.insert(at, 1, static_cast<wchar_t>(0xDC00 + rng.Below(0x400))); break;
        }
    }
    return text;
}

LONGLONG ClockReading(Rng& rng) {
    static constexpr LONGLONG kReadings[] = {0, 1, -1, 1700000000, INT_MAX, 2147483648LL, 4102444800LL};
    return rng.OneIn(3) ? static_cast<LONGLONG>(rng.Next()) : kReadings[rng.Below(std::size(kReadings))];
}

class Fuzz : public ::testing::TestWithParam<DriverInfo> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(rec.driver().ok()) << "cannot load " << GetParam().name;
        ASSERT_NE(profile, nullptr);
        ASSERT_TRUE(area.ok());
        SetUnhandledExceptionFilter(CrashReport);
    }

    // One round: a fresh context (with an earlier launch behind it, for some StartPlayer rounds), a
    // random world, one call of the export, the checks. Returns what went wrong, or "".
    std::string Round(int which, uint64_t seed, long round) {
        g_current = {GetParam().name, which, seed, round};
        g_since = GetTickCount64();
        Rng rng(hostile::MixSeed(hostile::MixSeed(seed, hostile::NameHash(GetParam().name)),
                                 which * 1000003ull + round));
        World& w = rec.world;
        Driver& d = rec.driver();
        w = World{};
        w.windowClass = GetParam().windowClass;
        PlayerContext* ctx = d.InitPlayer();
        PlayerContext* destroyed = nullptr;  // the context that the export under test destroyed
        if (!ctx) return "InitPlayer failed with a working heap";
        const bool launch = which == hostile::kStartPlayer || which == hostile::kStartPlayerW;
        if (launch && rng.OneIn(2)) {
            // The earlier launch through either form: the two share one guard.
            w.present = false;
            w.now = ClockReading(rng);
            if (rng.OneIn(2)) {
                d.StartPlayer(ctx, "C:\\player.exe");
            } else {
                d.StartPlayerW(ctx, L"C:\\player.exe");
            }
        }

        w.present = rng.OneIn(2);
        uint32_t flipOneIn = std::array<uint32_t, 3>{0, 8, 2}[rng.Below(3)];
        w.beforeCall = [&w, &rng, flipOneIn] {
            if (flipOneIn && rng.OneIn(flipOneIn)) w.present = !w.present;
        };
        w.reply = [&rng](UINT, WPARAM, LPARAM) { return Answer(rng); };
        if (which == hostile::kGetSongTitle) {
            w.caption = RandomText(rng);
            w.titleText = RandomText(rng);
        } else if (which == hostile::kGetSongTitleW) {
            w.captionW = RandomWideText(rng);
            w.titleTextW = RandomWideText(rng);
        }
        w.titleWindowAlive = !rng.OneIn(4);
        HWND foregrounds[] = {nullptr, kPlayerWnd, kForegroundWnd, RandomHandle(rng)};
        w.foreground = foregrounds[rng.Below(4)];
        DWORD threads[] = {0, kSelfThread, kForegroundThread, static_cast<DWORD>(rng.Next())};
        w.foregroundThread = threads[rng.Below(4)];
        w.now = ClockReading(rng);
        for (int n = static_cast<int>(rng.Below(3)); n > 0; --n) w.readings.push_back(ClockReading(rng));
        w.log.clear();

        std::string failure;
        if (which == hostile::kInitPlayer) {
            w.heapFails = rng.OneIn(3);
            PlayerContext* extra = d.InitPlayer();
            if ((extra == nullptr) != w.heapFails) failure = "InitPlayer's result does not follow the heap";
            failure = failure.empty() ? LogRule(which) : failure;
            w.heapFails = false;
            d.DestroyPlayer(extra);
        } else if (which == hostile::kDestroyPlayer) {
            destroyed = rng.OneIn(4) ? nullptr : ctx;
            d.DestroyPlayer(destroyed);
            failure = LogRule(which);
        } else {
            failure = hostile::Call(d, *profile, rng.OneIn(10) ? nullptr : ctx, which, rng, area);
            if (failure.empty()) failure = LogRule(which);
        }
        w.beforeCall = nullptr;
        w.reply = [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
        if (destroyed != ctx) d.DestroyPlayer(ctx);
        // Every context of this round has gone through DestroyPlayer by now.
        if (failure.empty() && w.blocksHeld != 0)
            failure = std::to_string(w.blocksHeld) + " heap block(s) never freed after DestroyPlayer";
        return failure;
    }

    // The rules over the platform calls of one export call.
    std::string LogRule(int which) const {
        std::set<HWND> handed;       // returned by a lookup, or answered by the player
        std::set<HWND> foregrounds;  // returned by the foreground query
        for (const Call& c : rec.world.log) {
            if (c.fn == "GetSystemTimeAsFileTime" && which != hostile::kStartPlayer &&
                which != hostile::kStartPlayerW)
                return "read the clock";
            if ((c.fn == "HeapAlloc" || c.fn == "HeapFree") && which != hostile::kInitPlayer &&
                which != hostile::kDestroyPlayer)
                return "used the heap: " + c.fn;
            if (c.fn == "SendMessageA" || c.fn == "SendMessageW" || c.fn == "PostMessageA" ||
                c.fn == "GetWindowTextA" || c.fn == "GetWindowTextW" || c.fn == "SetForegroundWindow") {
                bool allowed = c.hwnd ? handed.count(c.hwnd) > 0 : profile->sendsWithoutLookup;
                if (!allowed) {
                    char line[120];
                    snprintf(line, sizeof line, "%s to %p (msg %u), a handle nobody handed out", c.fn.c_str(),
                             static_cast<void*>(c.hwnd), c.msg);
                    return line;
                }
            }
            if (c.fn == "GetWindowThreadProcessId" && !foregrounds.count(c.hwnd))
                return "asked for the thread of a window that is not the foreground window";
            if ((c.fn == "FindWindowA" || c.fn == "SendMessageA") && c.result)
                handed.insert(reinterpret_cast<HWND>(c.result));
            if (c.fn == "GetForegroundWindow") foregrounds.insert(reinterpret_cast<HWND>(c.result));
        }
        return "";
    }

    Recorder rec{GetParam().name, DllUnderTest(GetParam().name)};
    const DriverInfo* profile = FindDriver(GetParam().name);
    hostile::GuardedArea area;
    Watchdog watchdog;
};

TEST_P(Fuzz, EveryExportAgainstARandomWorld) {
    const uint64_t seed = EnvNumber("FUZZ_SEED", 1);
    const long rounds = static_cast<long>(EnvNumber("FUZZ_ROUNDS", 10000));
    const long only = getenv("FUZZ_ROUND") ? static_cast<long>(EnvNumber("FUZZ_ROUND", 0)) : -1;
    long total = 0;
    for (int which = 0; which < player_host::kAllExportCount; ++which) {
        for (long round = only >= 0 ? only : 0; round < (only >= 0 ? only + 1 : rounds); ++round) {
            std::string failure = Round(which, seed, round);
            g_since = 0;
            ++total;
            if (failure.empty()) continue;
            ADD_FAILURE() << GetParam().name << " " << hostile::ExportName(which) << ": " << failure
                          << "\n  replay: FUZZ_SEED=" << seed << " FUZZ_ROUND=" << round
                          << " fuzz_test.exe --gtest_filter=*" << GetParam().name << "*";
            break;  // one report per export; the next export goes on
        }
    }
    RecordProperty("rounds", static_cast<int>(total));
    printf("%s: %ld rounds (%ld per export), seed %llu\n", GetParam().name, total,
           total / player_host::kAllExportCount, static_cast<unsigned long long>(seed));
}

// The drivers that talk to windows: a media-session driver's service is another process's COM
// objects, which no recorded world stands in for; its fuzz runs against the service's stand-in
// (tests/session).
std::vector<DriverInfo> WindowDrivers() {
    std::vector<DriverInfo> rows;
    for (const DriverInfo& d : kDrivers)
        if (d.protocol != Protocol::MediaSession) rows.push_back(d);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Drivers, Fuzz, ::testing::ValuesIn(WindowDrivers()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
