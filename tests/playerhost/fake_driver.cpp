// A stand-in driver for the host's tests: the twenty exports answer from environment variables that
// the test sets before it starts playerhost, so that every option form and odd answer can be shown
// to the host without a player.
//
//   FAKE_FORM      pointer (value stored, result 1), result (repeat as the result; setting an
//                  option flips it, as the companions do), none (0 for every id)
//   FAKE_REPEAT, FAKE_SHUFFLE   the options' values, as the player would answer them
//   FAKE_TITLE, FAKE_POSITION, FAKE_LENGTH, FAKE_VOLUME, FAKE_PAUSED, FAKE_RUNNING
//   FAKE_NOCONTEXT set: InitPlayer returns null
//   FAKE_LOG       a file that receives one line per export call
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Context {
    int magic;
};
constexpr int kMagic = 0x51DE;

struct State {
    std::string form = "pointer";
    int repeat = 0, shuffle = 0;
    std::string title = "Fake Artist - Fake Song";
    int position = 61, length = 200, volume = 128, paused = 0, running = 1;
    bool noContext = false;
    std::string log;
};

std::string Env(const char* name, const char* fallback) {
    char buffer[2048];
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return n && n < sizeof buffer ? std::string(buffer, n) : fallback;
}

int EnvInt(const char* name, int fallback) {
    std::string s = Env(name, "");
    return s.empty() ? fallback : std::atoi(s.c_str());
}

State& S() {
    static State s = [] {
        State s;
        s.form = Env("FAKE_FORM", "pointer");
        s.repeat = EnvInt("FAKE_REPEAT", 0);
        s.shuffle = EnvInt("FAKE_SHUFFLE", 0);
        s.title = Env("FAKE_TITLE", s.title.c_str());
        s.position = EnvInt("FAKE_POSITION", s.position);
        s.length = EnvInt("FAKE_LENGTH", s.length);
        s.volume = EnvInt("FAKE_VOLUME", s.volume);
        s.paused = EnvInt("FAKE_PAUSED", s.paused);
        s.running = EnvInt("FAKE_RUNNING", s.running);
        s.noContext = !Env("FAKE_NOCONTEXT", "").empty();
        s.log = Env("FAKE_LOG", "");
        return s;
    }();
    return s;
}

// One line per call; a context other than the one InitPlayer handed out is marked.
void Log(const char* name, Context* ctx = nullptr, bool takesContext = false, const std::string& extra = "") {
    if (S().log.empty()) return;
    FILE* f = std::fopen(S().log.c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%s%s%s\n", name, takesContext && (!ctx || ctx->magic != kMagic) ? " badctx" : "",
                 extra.c_str());
    std::fclose(f);
}

int* Option(int id) {
    return id == 1 ? &S().repeat : id == 2 ? &S().shuffle : nullptr;
}

void Copy(char* buffer, int capacity, const std::string& s) {
    if (!buffer || capacity < 1) return;
    size_t n = s.size() < static_cast<size_t>(capacity - 1) ? s.size() : capacity - 1;
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
}

}  // namespace

#define FAKE_API extern "C" int WINAPI

// One line per export where the body allows, as the table of the interface reads.
// clang-format off
FAKE_API ClosePlayer(Context* c) { Log("ClosePlayer", c, true); S().running = 0; return 0; }
FAKE_API DestroyPlayer(Context* c) {
    Log("DestroyPlayer", c, true);
    delete c;
    return 0;
}
FAKE_API Eject(Context* c) { Log("Eject", c, true); return 0; }
FAKE_API GetEXE(char* b, int) { Log("GetEXE"); Copy(b, 32, "fake.exe"); return 0; }
FAKE_API GetPlaybackPos(Context* c) { Log("GetPlaybackPos", c, true); return S().position; }
FAKE_API GetPlayerName(char* b, int) { Log("GetPlayerName"); Copy(b, 32, "Fake Player"); return 0; }
FAKE_API GetPlayerOptions(Context* c, int id, int* value) {
    Log("GetPlayerOptions", c, true, " " + std::to_string(id));
    int* option = Option(id);
    if (!option || S().form == "none") return 0;
    if (S().form == "result") return id == 1 ? *option : 0;
    *value = *option;
    return 1;
}
FAKE_API GetSongTitle(Context* c, char* b, int capacity) {
    Log("GetSongTitle", c, true, " " + std::to_string(capacity));
    Copy(b, capacity, S().title);
    return 0;
}
FAKE_API GetTrackLen(Context* c) { Log("GetTrackLen", c, true); return S().length; }
FAKE_API GetVolume(Context* c) { Log("GetVolume", c, true); return S().volume; }
extern "C" Context* WINAPI InitPlayer() {
    Log("InitPlayer");
    return S().noContext ? nullptr : new Context{kMagic};
}
FAKE_API NextTrack(Context* c) { Log("NextTrack", c, true); return 0; }
FAKE_API PlayPause(Context* c) { Log("PlayPause", c, true); S().paused = !S().paused; return 0; }
FAKE_API PrevTrack(Context* c) { Log("PrevTrack", c, true); return 0; }
FAKE_API SetPlayerOptions(Context* c, int id, int value) {
    Log("SetPlayerOptions", c, true, " " + std::to_string(id) + " " + std::to_string(value));
    int* option = Option(id);
    if (!option || S().form == "none") return 0;
    if (S().form == "result") *option = !*option;  // the value does not reach the player
    else *option = value;
    return 1;
}
FAKE_API SetVolume(Context* c, int v) {
    Log("SetVolume", c, true, " " + std::to_string(v));
    S().volume = v;
    return 0;
}
FAKE_API StartPlayer(Context* c, const char* path) {
    Log("StartPlayer", c, true, std::string(" ") + (path ? path : "(null)"));
    return 1;
}
FAKE_API Stop(Context* c) { Log("Stop", c, true); return 0; }
FAKE_API isPaused(Context* c) { Log("isPaused", c, true); return S().paused; }
FAKE_API isPlayerOpened(Context* c) { Log("isPlayerOpened", c, true); return S().running; }
// clang-format on
