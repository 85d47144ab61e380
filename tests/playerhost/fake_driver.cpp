// A stand-in driver for the host's tests: the exports answer from environment variables that the
// test sets before it starts playerhost, so that every option form and odd answer can be shown to
// the host without a player. Built with the Unicode pair (fake_driver) and without it (fake_ansi,
// twenty exports, as a driver from before 1.1).
//
//   FAKE_FORM      pointer (value stored, result 1), result (repeat as the result; setting an
//                  option flips it, as the companions do), none (0 for every id)
//   FAKE_REPEAT, FAKE_SHUFFLE   the options' values, as the player would answer them
//   FAKE_UNKNOWN   the ids (1, 2, 12) whose value the player does not tell: the pointer form then
//                  stores 0 and answers 0
//   FAKE_TITLE, FAKE_POSITION, FAKE_LENGTH, FAKE_VOLUME, FAKE_PAUSED, FAKE_RUNNING
//   FAKE_CLOSES    0: ClosePlayer leaves the player running
//   FAKE_HANG      an export's name: that export never returns, as a send to a hung player
//   FAKE_SLOW      an export's name: that export takes a second, as a send to a slow player
//   FAKE_VANISH    an export's name: the player closes during that call
//   FAKE_NOCONTEXT set: InitPlayer returns null
//   FAKE_LOG       a file that receives one line per export call, in UTF-8
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Context {
    int magic;
};
constexpr int kMagic = 0x51DE;

std::wstring Env(const wchar_t* name, const wchar_t* fallback) {
    wchar_t buffer[2048];
    DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
    return n && n < 2048 ? std::wstring(buffer, n) : fallback;
}

int EnvInt(const wchar_t* name, int fallback) {
    std::wstring s = Env(name, L"");
    return s.empty() ? fallback : _wtoi(s.c_str());
}

std::string Encode(UINT codePage, const std::wstring& s) {
    int n =
        WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

std::wstring Decode(UINT codePage, const std::string& s) {
    int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// UTF-8, with each lone surrogate written as \u and its four hex digits, which UTF-8 cannot carry.
std::string Logged(const std::wstring& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool pair = IS_HIGH_SURROGATE(s[i]) && i + 1 < s.size() && IS_LOW_SURROGATE(s[i + 1]);
        if (pair || (!IS_HIGH_SURROGATE(s[i]) && !IS_LOW_SURROGATE(s[i]))) {
            out += Encode(CP_UTF8, s.substr(i, pair ? 2 : 1));
            i += pair;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(s[i]));
        out += hex;
    }
    return out;
}

struct State {
    std::wstring form, title, hang, slow, log, unknown, vanish;
    int repeat, shuffle, position, length, volume, paused, running, closes;
    bool noContext;
};

State& S() {
    static State s = [] {
        State s;
        s.form = Env(L"FAKE_FORM", L"pointer");
        s.repeat = EnvInt(L"FAKE_REPEAT", 0);
        s.shuffle = EnvInt(L"FAKE_SHUFFLE", 0);
        s.title = Env(L"FAKE_TITLE", L"Fake Artist - Fake Song");
        s.position = EnvInt(L"FAKE_POSITION", 61);
        s.length = EnvInt(L"FAKE_LENGTH", 200);
        s.volume = EnvInt(L"FAKE_VOLUME", 128);
        s.paused = EnvInt(L"FAKE_PAUSED", 0);
        s.running = EnvInt(L"FAKE_RUNNING", 1);
        s.closes = EnvInt(L"FAKE_CLOSES", 1);
        s.hang = Env(L"FAKE_HANG", L"");
        s.slow = Env(L"FAKE_SLOW", L"");
        s.noContext = !Env(L"FAKE_NOCONTEXT", L"").empty();
        s.log = Env(L"FAKE_LOG", L"");
        s.unknown = Env(L"FAKE_UNKNOWN", L"");
        s.vanish = Env(L"FAKE_VANISH", L"");
        return s;
    }();
    return s;
}

// One line per call; a context other than the one InitPlayer handed out is marked. The export
// named in FAKE_HANG then blocks for good, the one in FAKE_SLOW for a second.
void Log(const char* name, Context* ctx = nullptr, bool takesContext = false, const std::string& extra = "") {
    if (!S().log.empty()) {
        if (FILE* f = _wfopen(S().log.c_str(), L"ab")) {
            std::fprintf(f, "%s%s%s\n", name, takesContext && (!ctx || ctx->magic != kMagic) ? " badctx" : "",
                         extra.c_str());
            std::fclose(f);
        }
    }
    if (S().hang == Decode(CP_ACP, name)) Sleep(INFINITE);
    if (S().slow == Decode(CP_ACP, name)) Sleep(1000);
    if (S().vanish == Decode(CP_ACP, name)) S().running = 0;
}

int* Option(int id) {
    return id == 1 ? &S().repeat : id == 2 ? &S().shuffle : nullptr;
}

template <typename Char>
void Copy(Char* buffer, int capacity, const std::basic_string<Char>& s) {
    if (!buffer || capacity < 1) return;
    size_t n = s.size() < static_cast<size_t>(capacity - 1) ? s.size() : capacity - 1;
    s.copy(buffer, n);
    buffer[n] = 0;
}

}  // namespace

#define FAKE_API extern "C" int WINAPI

// One line per export where the body allows, as the table of the interface reads.
// clang-format off
FAKE_API ClosePlayer(Context* c) { Log("ClosePlayer", c, true); if (S().closes) S().running = 0; return 0; }
FAKE_API DestroyPlayer(Context* c) {
    Log("DestroyPlayer", c, true);
    delete c;
    return 0;
}
FAKE_API Eject(Context* c) { Log("Eject", c, true); return 0; }
FAKE_API GetEXE(char* b, int) { Log("GetEXE"); Copy(b, 32, std::string("fake.exe")); return 0; }
FAKE_API GetPlaybackPos(Context* c) { Log("GetPlaybackPos", c, true); return S().position; }
FAKE_API GetPlayerName(char* b, int) { Log("GetPlayerName"); Copy(b, 32, std::string("Fake Player")); return 0; }
FAKE_API GetPlayerOptions(Context* c, int id, int* value) {
    Log("GetPlayerOptions", c, true, " " + std::to_string(id));
    int* option = Option(id);
    if (!option || S().form == L"none") return 0;
    if (S().form == L"result") return id == 1 ? *option : 0;
    const bool unknown = S().unknown.find(static_cast<wchar_t>(L'0' + id)) != std::wstring::npos;
    *value = unknown ? 0 : *option;
    return unknown ? 0 : 1;
}
// The A form gets what the window manager's ANSI conversion of the Unicode title gives.
FAKE_API GetSongTitle(Context* c, char* b, int capacity) {
    Log("GetSongTitle", c, true, " " + std::to_string(capacity));
    Copy(b, capacity, Encode(CP_ACP, S().title));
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
    if (!option || S().form == L"none") return 0;
    if (S().form == L"result") *option = !*option;  // the value does not reach the player
    else *option = value;
    return 1;
}
FAKE_API SetVolume(Context* c, int v) {
    Log("SetVolume", c, true, " " + std::to_string(v));
    S().volume = v;
    return 0;
}
FAKE_API StartPlayer(Context* c, const char* path) {
    Log("StartPlayer", c, true, " " + (path ? Encode(CP_UTF8, Decode(CP_ACP, path)) : "(null)"));
    return 1;
}
FAKE_API Stop(Context* c) { Log("Stop", c, true); return 0; }
FAKE_API isPaused(Context* c) { Log("isPaused", c, true); return S().paused; }
FAKE_API isPlayerOpened(Context* c) { Log("isPlayerOpened", c, true); return S().running; }
// The Unicode pair, ordinals 21 and 22 where the .def exports them.
FAKE_API GetSongTitleW(Context* c, wchar_t* b, int capacity) {
    Log("GetSongTitleW", c, true, " " + std::to_string(capacity));
    Copy(b, capacity, S().title);
    return 0;
}
FAKE_API StartPlayerW(Context* c, const wchar_t* path) {
    Log("StartPlayerW", c, true, " " + (path ? Logged(path) : std::string("(null)")));
    return 1;
}
// clang-format on
