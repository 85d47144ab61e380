// The recorded-call layer: a shipped driver's imports of the window, shell, clock and heap calls are
// redirected to stand-ins that log every call and answer from a scripted world.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver.h"

// Handles the scripted world hands out; never real windows.
inline const HWND kPlayerWnd = reinterpret_cast<HWND>(0x1001);
inline const HWND kTitleWnd = reinterpret_cast<HWND>(0x2002);
inline const HWND kForegroundWnd = reinterpret_cast<HWND>(0x3003);
constexpr DWORD kSelfThread = 0x111;
constexpr DWORD kForegroundThread = 0x222;

struct Call {
    std::string fn;  // the platform call's name
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
    std::string text;      // class name, path or text argument (a wide path in UTF-8)
    UINT_PTR arg[6] = {};  // the raw arguments, in order
    UINT_PTR result = 0;   // what the stand-in answered (lookups, sends and the foreground query)
};

struct World {
    // Whether the target window exists, and for how many more lookups it survives (-1: for ever).
    bool present = true;
    int lookupsLeft = -1;
    std::string windowClass;  // when set, FindWindowA finds only this class
    // Answers to messages sent to the live player window.
    std::function<LRESULT(UINT msg, WPARAM wp, LPARAM lp)> reply = [](UINT, WPARAM, LPARAM) -> LRESULT {
        return 0;
    };
    std::string caption;    // the player window's text, as GetWindowTextA reads it
    std::string titleText;  // the text of kTitleWnd, as WM_GETTEXT reads it
    // The same two texts as the W calls read them (GetWindowTextW, WM_GETTEXT through SendMessageW),
    // cut by units as the window manager cuts them, a surrogate pair split as it comes.
    std::wstring captionW;
    std::wstring titleTextW;
    bool titleWindowAlive = true;
    HWND foreground = kForegroundWnd;
    DWORD foregroundThread = kForegroundThread;
    // Clock readings in seconds since 1970: consumed in order, then `now` for ever after.
    std::deque<LONGLONG> readings;
    LONGLONG now = 1700000000;
    bool heapFails = false;
    int blocksHeld = 0;  // heap blocks the driver has allocated and not freed
    // What a media-session driver finds of the Windows Runtime: combase missing (Windows 7), or
    // there but with the service's class not registered (its RoGetActivationFactory answers
    // REGDB_E_CLASSNOTREG), so that no recorded test meets a service registered in the prefix.
    enum class Runtime { Missing, Unregistered } runtime = Runtime::Unregistered;
    // Called as each platform call begins, before it is logged and answered: a world that changes
    // between any two calls of the driver.
    std::function<void()> beforeCall;
    std::vector<Call> log;

    // Sets an answer for one message (any wParam/lParam), keeping the others.
    void Answer(UINT msg, LRESULT value);
    // Sets an answer for one message with this wParam and lParam.
    void Answer(UINT msg, WPARAM wp, LPARAM lp, LRESULT value);

    // Names of the calls logged so far, in order.
    std::vector<std::string> Calls() const;
    int Count(const char* fn) const;
    void Clear() { log.clear(); }
};

// One message as the driver sent or posted it; wide when sent with SendMessageW.
struct Sent {
    HWND to;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    bool posted = false;
    bool wide = false;
};

// Redirects one import of a module to a replacement for its lifetime.
class ImportPatch {
  public:
    ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;
    bool patched() const { return slot_ != nullptr; }

  private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

// Loads a driver and routes its platform calls into `world` for the lifetime of the object. An
// import of the driver that has no stand-in fails the test.
class Recorder {
  public:
    explicit Recorder(const char* driver);
    // The file at `path` in place of the shipped one, as the driver `driver` (a stand-in driver).
    Recorder(const char* driver, const std::string& path);
    ~Recorder();
    Driver& driver() { return driver_; }
    World world;

  private:
    Driver driver_;
    std::vector<std::unique_ptr<ImportPatch>> patches_;
};

// The fixture of a driver's recorded-call suite: the driver under a recorder whose world finds only
// the driver's window class, and one context, created before and released after each test.
class RecordedDriverTest : public ::testing::Test {
  protected:
    RecordedDriverTest(const char* driver, const char* windowClass)
        : rec(driver), windowClass_(windowClass) {}
    void SetUp() override {
        ASSERT_TRUE(rec.driver().ok());
        rec.world.windowClass = windowClass_;
        ctx = d().InitPlayer();
        rec.world.Clear();
    }
    void TearDown() override {
        if (ctx) d().DestroyPlayer(ctx);
    }
    Driver& d() { return rec.driver(); }
    World& world() { return rec.world; }
    Recorder rec;
    PlayerContext* ctx = nullptr;

  private:
    const char* windowClass_;
};

// The messages in the log (sends and posts), compared with the expected table; prints the index and
// both sequences on a mismatch. Clears the log afterwards.
void ExpectMessages(World& world, const std::vector<Sent>& expected, const char* context);

// Sets the clock of the world to a FILETIME reading of this many seconds since 1970.
FILETIME FileTimeOf(LONGLONG seconds);
