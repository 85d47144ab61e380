// playerhost: the reference host. It does what a media-control plug-in does with a player driver:
// load the DLL, bind the twenty exports (by name, or by ordinal), create one context with
// InitPlayer, run one command, release the context with DestroyPlayer and unload. It knows nothing
// of the player behind the driver; everything it shows comes through the exports.
//
//   playerhost [OPTIONS] DRIVER COMMAND [ARGS]
//
// Exit codes: 0 done; 1 the player is not running (the command was not sent) or did not start;
// 2 a usage error, a driver that cannot be loaded or bound, or a context that cannot be created.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_api.h"

namespace {

constexpr int kOptionRepeat = 1;
constexpr int kOptionShuffle = 2;

using player_host::Api;
using player_host::kExportCount;
using player_host::kExportNames;

constexpr int kTitleCapacity = 1024;
// The longest name a driver hands out is 21 bytes; the rest is headroom for a foreign driver.
constexpr int kNameCapacity = 256;
constexpr int kDefaultStartWait = 10;  // seconds
constexpr DWORD kWatchInterval = 1000;  // ms

constexpr char kUsage[] =
    "usage: playerhost [OPTIONS] DRIVER COMMAND [ARGS]\n"
    "\n"
    "Loads a player driver DLL, binds its twenty exports, creates one context, runs one command,\n"
    "releases the context and unloads the driver.\n"
    "\n"
    "DRIVER   a path to the DLL, or a bare name (kestrel, kestrel.dll) looked up beside playerhost.exe\n"
    "\n"
    "Commands:\n"
    "  status            one status line: player, running, title, position/length, paused, volume,\n"
    "                    repeat, shuffle\n"
    "  watch             the status line once a second until interrupted (or --count N lines)\n"
    "  play-pause, stop, next, prev, eject\n"
    "  volume N          set the volume, N from 0 (silent) to 255 (full)\n"
    "  repeat on|off     set the repeat option\n"
    "  shuffle on|off    set the shuffle option\n"
    "  start PATH        launch PATH through the driver (StartPlayer) and wait for the player\n"
    "  close             ClosePlayer (some drivers leave the player running)\n"
    "Every command but watch ends with one status line.\n"
    "\n"
    "Options:\n"
    "  --by-ordinal      bind the exports by ordinal 1..20 instead of by name\n"
    "  --json            status as one JSON object per line\n"
    "  --count N         watch: stop after N lines\n"
    "  --wait S          start: wait up to S seconds for the player (default 10)\n"
    "  --help            this text\n"
    "\n"
    "Exit codes: 0 done; 1 the player is not running (nothing sent) or did not start;\n"
    "2 bad usage, a driver that cannot be loaded or lacks the exports.\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "playerhost: %s\n", message.c_str());
    std::fflush(stderr);
    return 2;
}

// ---- command line -------------------------------------------------------------------------------

enum class Command { Status, Watch, PlayPause, Stop, Next, Prev, Eject, Volume, Repeat, Shuffle,
                     Start, Close };

struct CommandInfo {
    const char* name;
    Command command;
    int args;  // arguments after the command word
};

constexpr CommandInfo kCommands[] = {
    {"status", Command::Status, 0},   {"watch", Command::Watch, 0},
    {"play-pause", Command::PlayPause, 0}, {"stop", Command::Stop, 0},
    {"next", Command::Next, 0},       {"prev", Command::Prev, 0},
    {"eject", Command::Eject, 0},     {"volume", Command::Volume, 1},
    {"repeat", Command::Repeat, 1},   {"shuffle", Command::Shuffle, 1},
    {"start", Command::Start, 1},     {"close", Command::Close, 0},
};

struct Invocation {
    bool byOrdinal = false;
    bool json = false;
    bool help = false;
    int count = 0;  // watch: 0 runs until interrupted
    int wait = kDefaultStartWait;
    std::string driver;
    const CommandInfo* command = nullptr;
    std::string argument;
    int number = 0;  // volume, or 1/0 for on/off
};

// A whole decimal number within [low, high]; nothing else.
bool ParseNumber(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 10) return false;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseSwitch(const std::string& text, int& out) {
    if (text == "on") out = 1;
    else if (text == "off") out = 0;
    else return false;
    return true;
}

// Options may stand anywhere; "--" ends them (for a PATH that starts with dashes).
bool ParseArgs(int argc, char** argv, Invocation& inv, std::string& error) {
    std::vector<std::string> positional;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!options || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (options && (arg == "-h" || arg == "/?")) inv.help = true;
            else positional.push_back(arg);
            continue;
        }
        if (arg == "--") { options = false; continue; }
        std::string name = arg, value;
        bool hasValue = false;
        if (size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        auto takeValue = [&]() {
            if (hasValue) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        if (name == "--help") inv.help = true;
        else if (name == "--by-ordinal" && !hasValue) inv.byOrdinal = true;
        else if (name == "--json" && !hasValue) inv.json = true;
        else if (name == "--count") {
            if (!takeValue() || !ParseNumber(value, 1, 1000000000, inv.count)) {
                error = "--count needs a whole number of lines, 1 or more";
                return false;
            }
        } else if (name == "--wait") {
            if (!takeValue() || !ParseNumber(value, 0, 3600, inv.wait)) {
                error = "--wait needs a whole number of seconds, 0 to 3600";
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (inv.help) return true;
    if (positional.size() < 2) {
        error = positional.empty() ? "no driver and no command given" : "no command given";
        return false;
    }
    inv.driver = positional[0];
    for (const CommandInfo& c : kCommands)
        if (positional[1] == c.name) inv.command = &c;
    if (!inv.command) {
        error = "unknown command " + positional[1];
        return false;
    }
    const size_t given = positional.size() - 2;
    if (given != static_cast<size_t>(inv.command->args)) {
        error = std::string(inv.command->name) +
                (inv.command->args ? " takes one argument" : " takes no argument");
        return false;
    }
    if (given) inv.argument = positional[2];
    switch (inv.command->command) {
    case Command::Volume:
        if (!ParseNumber(inv.argument, 0, 255, inv.number)) {
            error = "volume must be a whole number from 0 to 255, not " + inv.argument;
            return false;
        }
        break;
    case Command::Repeat:
    case Command::Shuffle:
        if (!ParseSwitch(inv.argument, inv.number)) {
            error = std::string(inv.command->name) + " must be on or off, not " + inv.argument;
            return false;
        }
        break;
    case Command::Start:
        if (inv.argument.empty()) {
            error = "start needs the path of the player to launch";
            return false;
        }
        break;
    default:
        break;
    }
    return true;
}

// ---- loading and binding ------------------------------------------------------------------------

std::string ExeDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n < MAX_PATH ? n : 0);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

bool EndsWithDll(const std::string& s) {
    return s.size() >= 4 && !_stricmp(s.c_str() + s.size() - 4, ".dll");
}

// A bare name ("kestrel", "kestrel.dll") means the driver beside playerhost.exe, never one that the
// DLL search order would find in the system directory; anything with a directory is used as given.
std::string DriverPath(const std::string& arg) {
    std::string path = arg;
    if (arg.find_first_of("\\/:") == std::string::npos)
        path = ExeDir() + (EndsWithDll(arg) ? arg : arg + ".dll");
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return n && n < MAX_PATH ? std::string(full, n) : path;
}

std::string SystemMessage(DWORD code) {
    char text[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                             0, text, sizeof text, nullptr);
    while (n && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.'))
        text[--n] = 0;
    return n ? std::string(text) + " (error " + std::to_string(code) + ")"
             : "error " + std::to_string(code);
}

HMODULE LoadDriver(const std::string& path, std::string& error) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "no driver at " + path;
        return nullptr;
    }
    // Its own directory first for whatever it imports; no dialog box for a missing dependency.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        DWORD code = GetLastError();
        error = "cannot load " + path + ": " +
                (code == ERROR_BAD_EXE_FORMAT
                     ? "not a DLL for this " + std::to_string(sizeof(void*) * 8) + "-bit host"
                     : SystemMessage(code));
    }
    return module;
}

// By ordinal, each slot must also be the function that the export's name gives: a DLL that is not
// a driver may well have twenty ordinals, and calling one of them as an export would crash.
bool Bind(HMODULE module, bool byOrdinal, const std::string& path, Api& api, std::string& error) {
    player_host::Slots slots = {};
    std::string missing;
    int missed = 0;
    for (int i = 0; i < kExportCount; ++i) {
        FARPROC byName = GetProcAddress(module, kExportNames[i]);
        FARPROC p = byOrdinal ? GetProcAddress(module, MAKEINTRESOURCEA(i + 1)) : byName;
        if (p && p == byName) {
            slots[i] = p;
            continue;
        }
        if (missed++) missing += ", ";
        missing += byOrdinal ? std::to_string(i + 1) + " " + kExportNames[i] : kExportNames[i];
    }
    if (missed) {
        error = path + " is not a player driver: " + std::to_string(missed) + " of the " +
                std::to_string(kExportCount) + " exports " +
                (byOrdinal ? "are not at their ordinals: " : "are missing: ") + missing;
        return false;
    }
    api = player_host::ApiFrom(slots);
    return true;
}

// ---- reading the player -------------------------------------------------------------------------

// Drivers come in three option forms that a host cannot tell apart up front: the value stored
// through the pointer with result 1; the repeat value returned as the result with the pointer left
// alone (shuffle then reads 0); or 0 for every id. So the pointer is pre-set to a sentinel that no
// player answers with: if it changed, the value is what was stored; if not, the result itself is
// the value. Either way nonzero means on, and a driver that cannot read an option reports it off.
constexpr int kUnwritten = static_cast<int>(0x8BADF00Du);

bool ReadOption(const Api& api, PlayerContext* ctx, int option) {
    int value = kUnwritten;
    int result = api.GetPlayerOptions(ctx, option, &value);
    return (value != kUnwritten ? value : result) != 0;
}

struct Status {
    std::string player;
    std::string exe;
    bool running = false;
    std::string title;
    int position = 0;
    int length = 0;
    bool paused = false;
    int volume = -1;  // -1: the driver cannot read it
    bool repeat = false;
    bool shuffle = false;
};

std::string ReadName(int(WINAPI* get)(char*, int)) {
    char buffer[kNameCapacity] = {};
    get(buffer, kNameCapacity);
    buffer[kNameCapacity - 1] = 0;
    return buffer;
}

Status ReadStatus(const Api& api, PlayerContext* ctx) {
    Status s;
    s.player = ReadName(api.GetPlayerName);
    s.exe = ReadName(api.GetEXE);
    s.running = api.isPlayerOpened(ctx) != 0;
    char title[kTitleCapacity];
    title[0] = 0;
    api.GetSongTitle(ctx, title, kTitleCapacity);
    title[kTitleCapacity - 1] = 0;
    s.title = title;
    s.position = api.GetPlaybackPos(ctx);
    s.length = api.GetTrackLen(ctx);
    s.paused = api.isPaused(ctx) != 0;
    s.volume = api.GetVolume(ctx);
    s.repeat = ReadOption(api, ctx, kOptionRepeat);
    s.shuffle = ReadOption(api, ctx, kOptionShuffle);
    return s;
}

// m:ss, minutes unbounded; a negative time (a stopped Winamp answers -1) shows as -:--.
std::string Clock(int seconds) {
    if (seconds < 0) return "-:--";
    char text[24];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }
const char* OnOff(bool b) { return b ? "on" : "off"; }

std::string StatusLine(const Status& s) {
    std::string volume = s.volume == -1 ? "n/a" : std::to_string(s.volume);
    return s.player + ": running " + YesNo(s.running) + ", title \"" + s.title + "\", " +
           Clock(s.position) + "/" + Clock(s.length) + ", paused " + YesNo(s.paused) + ", volume " +
           volume + ", repeat " + OnOff(s.repeat) + ", shuffle " + OnOff(s.shuffle);
}

// The strings come in the ANSI code page; the JSON is plain ASCII, everything else as \u escapes
// of the UTF-16 text, so that it reads the same whatever code page the console has.
std::string JsonString(const std::string& ansi) {
    std::wstring wide;
    if (!ansi.empty()) {
        int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
        wide.resize(n > 0 ? n : 0);
        if (n > 0)
            MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
    }
    std::string out = "\"";
    for (wchar_t c : wide) {
        switch (c) {
        case L'"': out += "\\\""; break;
        case L'\\': out += "\\\\"; break;
        case L'\b': out += "\\b"; break;
        case L'\f': out += "\\f"; break;
        case L'\n': out += "\\n"; break;
        case L'\r': out += "\\r"; break;
        case L'\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c) & 0xffffu);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string StatusJson(const Status& s) {
    auto flag = [](bool b) { return b ? "true" : "false"; };
    return std::string("{\"player\":") + JsonString(s.player) + ",\"exe\":" + JsonString(s.exe) +
           ",\"running\":" + flag(s.running) + ",\"title\":" + JsonString(s.title) +
           ",\"position\":" + std::to_string(s.position) + ",\"length\":" + std::to_string(s.length) +
           ",\"paused\":" + flag(s.paused) +
           ",\"volume\":" + (s.volume == -1 ? std::string("null") : std::to_string(s.volume)) +
           ",\"repeat\":" + flag(s.repeat) + ",\"shuffle\":" + flag(s.shuffle) + "}";
}

std::string Format(const Status& s, bool json) {
    return json ? StatusJson(s) : StatusLine(s);
}

void PrintStatus(const Api& api, PlayerContext* ctx, bool json) {
    std::printf("%s\n", Format(ReadStatus(api, ctx), json).c_str());
    std::fflush(stdout);
}

// ---- watch --------------------------------------------------------------------------------------

HANDLE g_interrupted = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    // Let the loop end on its own, so that the context is released and the driver unloaded.
    SetEvent(g_interrupted);
    return TRUE;
}

// The console's width, or 0 when stdout is not a console (a pipe or a file gets plain lines).
int ConsoleWidth() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetFileType(out) != FILE_TYPE_CHAR || !GetConsoleMode(out, &mode) ||
        !GetConsoleScreenBufferInfo(out, &info))
        return 0;
    return info.dwSize.X > 1 ? info.dwSize.X : 80;
}

int Watch(const Api& api, PlayerContext* ctx, const Invocation& inv) {
    g_interrupted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    const int width = inv.json ? 0 : ConsoleWidth();
    size_t shown = 0;
    for (int n = 1;; ++n) {
        std::string line = Format(ReadStatus(api, ctx), inv.json);
        if (width) {
            // Redrawn in place: a line that wrapped could not be returned to, so it is cut to the
            // width, and blanks cover what is left of a longer previous line.
            if (line.size() > static_cast<size_t>(width - 1)) line.resize(width - 1);
            size_t length = line.size();
            if (length < shown) line.append(shown - length, ' ');
            shown = length;
            std::printf("\r%s", line.c_str());
        } else {
            std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
        if (inv.count && n >= inv.count) break;
        if (WaitForSingleObject(g_interrupted, kWatchInterval) == WAIT_OBJECT_0) break;
    }
    if (width) std::printf("\n");
    std::fflush(stdout);
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    CloseHandle(g_interrupted);
    return 0;
}

// ---- commands -----------------------------------------------------------------------------------

// Value-as-result drivers do not pass the new value on: their player flips the option. So an option
// is set only when the read shows it differs, which is right for every driver that can read it.
void SetOption(const Api& api, PlayerContext* ctx, int option, bool on) {
    if (ReadOption(api, ctx, option) != on) api.SetPlayerOptions(ctx, option, on ? 1 : 0);
}

int Start(const Api& api, PlayerContext* ctx, const Invocation& inv, const std::string& player) {
    api.StartPlayer(ctx, inv.argument.c_str());
    // The shell returns before the player's window exists.
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(inv.wait) * 1000;
    while (!api.isPlayerOpened(ctx) && GetTickCount64() < end) Sleep(100);
    PrintStatus(api, ctx, inv.json);
    if (api.isPlayerOpened(ctx)) return 0;
    std::fprintf(stderr, "playerhost: %s did not start within %d s\n", player.c_str(), inv.wait);
    return 1;
}

int Run(const Api& api, PlayerContext* ctx, const Invocation& inv) {
    const Command command = inv.command->command;
    if (command == Command::Status) {
        PrintStatus(api, ctx, inv.json);
        return 0;
    }
    if (command == Command::Watch) return Watch(api, ctx, inv);
    const std::string player = ReadName(api.GetPlayerName);
    if (command == Command::Start) return Start(api, ctx, inv, player);

    // A host steers only a running player; without the window a driver would send nothing anyway.
    if (!api.isPlayerOpened(ctx)) {
        std::fprintf(stderr, "playerhost: %s is not running\n", player.c_str());
        return 1;
    }
    switch (command) {
    case Command::PlayPause: api.PlayPause(ctx); break;
    case Command::Stop: api.Stop(ctx); break;
    case Command::Next: api.NextTrack(ctx); break;
    case Command::Prev: api.PrevTrack(ctx); break;
    case Command::Eject: api.Eject(ctx); break;
    case Command::Volume: api.SetVolume(ctx, inv.number); break;
    case Command::Repeat: SetOption(api, ctx, kOptionRepeat, inv.number != 0); break;
    case Command::Shuffle: SetOption(api, ctx, kOptionShuffle, inv.number != 0); break;
    case Command::Close: api.ClosePlayer(ctx); break;
    default: break;
    }
    PrintStatus(api, ctx, inv.json);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Invocation inv;
    std::string error;
    if (!ParseArgs(argc, argv, inv, error)) {
        Fail(error);
        std::fputs("try: playerhost --help\n", stderr);
        return 2;
    }
    if (inv.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    const std::string path = DriverPath(inv.driver);
    HMODULE module = LoadDriver(path, error);
    if (!module) return Fail(error);
    Api api{};
    if (!Bind(module, inv.byOrdinal, path, api, error)) {
        FreeLibrary(module);
        return Fail(error);
    }
    PlayerContext* ctx = api.InitPlayer();
    if (!ctx) {
        FreeLibrary(module);
        return Fail("InitPlayer of " + path + " returned no context");
    }
    int code = Run(api, ctx, inv);
    // The context lives in the driver's heap, which goes away with the driver.
    api.DestroyPlayer(ctx);
    FreeLibrary(module);
    return code;
}
