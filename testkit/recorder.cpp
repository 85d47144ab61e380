#include "recorder.h"

#include <gtest/gtest.h>
#include <hstring.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

World* g_world = nullptr;

void Log(Call call) {
    if (!g_world) return;
    if (g_world->beforeCall) g_world->beforeCall();
    g_world->log.push_back(std::move(call));
}

// Records the answer of the call logged last, and returns it.
LRESULT Answered(LRESULT result) {
    if (g_world && !g_world->log.empty()) g_world->log.back().result = static_cast<UINT_PTR>(result);
    return result;
}
HWND Answered(HWND result) {
    Answered(reinterpret_cast<LRESULT>(result));
    return result;
}

// One call for the log: its name and, for the window calls, the handle and the message; the text
// and the raw arguments are filled in by the stand-in.
Call Entry(const char* fn, HWND hwnd = nullptr, UINT msg = 0, WPARAM wp = 0, LPARAM lp = 0) {
    Call c;
    c.fn = fn;
    c.hwnd = hwnd;
    c.msg = msg;
    c.wp = wp;
    c.lp = lp;
    return c;
}

bool Alive(HWND hwnd) {
    return g_world->present && hwnd == kPlayerWnd;
}

HWND WINAPI FakeFindWindowA(LPCSTR cls, LPCSTR name) {
    Call c = Entry("FindWindowA");
    c.text = cls ? cls : "";
    c.arg[0] = reinterpret_cast<UINT_PTR>(cls);
    c.arg[1] = reinterpret_cast<UINT_PTR>(name);
    Log(c);
    World& w = *g_world;
    if (!w.present || (!w.windowClass.empty() && w.windowClass != c.text) || name) return nullptr;
    if (w.lookupsLeft > 0 && --w.lookupsLeft == 0) {
        // The window closes right after this lookup has returned its handle.
        w.present = false;
    }
    return Answered(kPlayerWnd);
}

// A text copied as the world answers it: honestly, at most capacity - 1 units and a terminator, as
// the window manager copies it; or as a hostile window does.
template <typename Unit>
LRESULT CopyText(const std::basic_string<Unit>& text, Unit* buffer, WPARAM capacity) {
    return static_cast<LRESULT>(hostile::WriteText(g_world->textAnswer, text, buffer, capacity));
}

// SendMessageA and SendMessageW: WM_GETTEXT to the title window copies its text in the form's units.
template <typename Unit>
LRESULT Send(const char* fn, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
             const std::basic_string<Unit>& title) {
    Log(Entry(fn, hwnd, msg, wp, lp));
    if (hwnd == kTitleWnd && msg == WM_GETTEXT && g_world->titleWindowAlive)
        return Answered(CopyText(title, reinterpret_cast<Unit*>(lp), wp));
    if (!Alive(hwnd)) return 0;
    return Answered(g_world->reply(msg, wp, lp));
}

LRESULT WINAPI FakeSendMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return Send("SendMessageA", hwnd, msg, wp, lp, g_world->titleText);
}

LRESULT WINAPI FakeSendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return Send("SendMessageW", hwnd, msg, wp, lp, g_world->titleTextW);
}

BOOL WINAPI FakePostMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Call c = Entry("PostMessageA", hwnd, msg, wp, lp);
    Log(c);
    return Alive(hwnd) ? TRUE : FALSE;
}

// GetWindowTextA and GetWindowTextW: the player window's text in the form's units.
template <typename Unit>
int WindowText(const char* fn, HWND hwnd, Unit* buffer, int capacity, const std::basic_string<Unit>& text) {
    Call c = Entry(fn, hwnd);
    c.arg[2] = static_cast<UINT_PTR>(capacity);
    Log(c);
    if (capacity <= 0) return 0;
    if (!Alive(hwnd)) {
        buffer[0] = 0;
        return 0;
    }
    return static_cast<int>(CopyText(text, buffer, static_cast<WPARAM>(capacity)));
}

int WINAPI FakeGetWindowTextA(HWND hwnd, LPSTR buffer, int capacity) {
    return WindowText("GetWindowTextA", hwnd, buffer, capacity, g_world->caption);
}

int WINAPI FakeGetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity) {
    return WindowText("GetWindowTextW", hwnd, buffer, capacity, g_world->captionW);
}

HWND WINAPI FakeGetForegroundWindow() {
    Log(Entry("GetForegroundWindow"));
    return Answered(g_world->foreground);
}

DWORD WINAPI FakeGetCurrentThreadId() {
    Log(Entry("GetCurrentThreadId"));
    return kSelfThread;
}

DWORD WINAPI FakeGetWindowThreadProcessId(
    HWND hwnd, LPDWORD pid) {  // NOLINT(readability-non-const-parameter): the import's own signature
    Call c = Entry("GetWindowThreadProcessId", hwnd);
    c.arg[1] = reinterpret_cast<UINT_PTR>(pid);
    Log(c);
    return hwnd ? g_world->foregroundThread : 0;
}

BOOL WINAPI FakeAttachThreadInput(DWORD self, DWORD other, BOOL attach) {
    Call c = Entry("AttachThreadInput");
    c.arg[0] = self;
    c.arg[1] = other;
    c.arg[2] = static_cast<UINT_PTR>(attach);
    Log(c);
    // Windows refuses to attach a thread to itself or to no thread.
    return other != 0 && other != self;
}

BOOL WINAPI FakeSetForegroundWindow(HWND hwnd) {
    Log(Entry("SetForegroundWindow", hwnd));
    return Alive(hwnd);
}

// ShellExecuteA and ShellExecuteW, with the path as text (a wide one in UTF-8) and every argument.
template <typename Unit>
HINSTANCE Shell(const char* fn, HWND owner, const Unit* verb, const Unit* file, const Unit* params,
                const Unit* dir, INT show, std::string text) {
    Call c = Entry(fn, owner);
    c.text = std::move(text);
    c.arg[0] = reinterpret_cast<UINT_PTR>(owner);
    c.arg[1] = reinterpret_cast<UINT_PTR>(verb);
    c.arg[2] = reinterpret_cast<UINT_PTR>(file);
    c.arg[3] = reinterpret_cast<UINT_PTR>(params);
    c.arg[4] = reinterpret_cast<UINT_PTR>(dir);
    c.arg[5] = static_cast<UINT_PTR>(show);
    Log(c);
    return reinterpret_cast<HINSTANCE>(42);
}

HINSTANCE WINAPI FakeShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir,
                                   INT show) {
    return Shell("ShellExecuteA", owner, verb, file, params, dir, show, file ? file : "");
}

HINSTANCE WINAPI FakeShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir,
                                   INT show) {
    char utf8[1024] = {};
    if (file) WideCharToMultiByte(CP_UTF8, 0, file, -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
    return Shell("ShellExecuteW", owner, verb, file, params, dir, show, utf8);
}

void WINAPI FakeGetSystemTimeAsFileTime(LPFILETIME ft) {
    Log(Entry("GetSystemTimeAsFileTime"));
    LONGLONG seconds = g_world->now;
    if (!g_world->readings.empty()) {
        seconds = g_world->readings.front();
        g_world->readings.pop_front();
    }
    *ft = FileTimeOf(seconds);
}

LPVOID WINAPI FakeHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    Call c = Entry("HeapAlloc");
    c.arg[2] = size;
    Log(c);
    LPVOID block = g_world->heapFails ? nullptr : HeapAlloc(heap, flags, size);
    if (block) ++g_world->blocksHeld;
    return block;
}

BOOL WINAPI FakeHeapFree(HANDLE heap, DWORD flags, LPVOID mem) {
    Call c = Entry("HeapFree");
    c.arg[2] = reinterpret_cast<UINT_PTR>(mem);
    Log(c);
    BOOL freed = HeapFree(heap, flags, mem);
    if (freed && mem) --g_world->blocksHeld;
    return freed;
}

// combase as a media-session driver binds it: the module by name from the system directory, its
// calls by GetProcAddress. The activation is the one call answered here; the driver's worker makes
// it, on its own thread, so it logs nothing.
HRESULT WINAPI FakeRoGetActivationFactory(HSTRING, REFIID, void** factory) {
    if (factory) *factory = nullptr;
    return REGDB_E_CLASSNOTREG;
}

HMODULE WINAPI FakeLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
    Call c = Entry("LoadLibraryExW");
    char utf8[MAX_PATH] = {};
    if (name) WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
    c.text = utf8;
    c.arg[1] = reinterpret_cast<UINT_PTR>(file);
    c.arg[2] = flags;
    Log(c);
    if (g_world->runtime == World::Runtime::Missing) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return LoadLibraryExW(name, file, flags);
}

FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name) {
    Call c = Entry("GetProcAddress");
    bool byName = reinterpret_cast<UINT_PTR>(name) > 0xFFFF;
    c.text = byName ? name : "";
    Log(c);
    if (byName && strcmp(name, "RoGetActivationFactory") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FakeRoGetActivationFactory));
    return GetProcAddress(module, name);
}

struct Stand {
    const char* dll;
    const char* fn;
    void* fake;
};

const Stand kStandIns[] = {
    {"user32.dll", "FindWindowA", reinterpret_cast<void*>(&FakeFindWindowA)},
    {"user32.dll", "SendMessageA", reinterpret_cast<void*>(&FakeSendMessageA)},
    {"user32.dll", "SendMessageW", reinterpret_cast<void*>(&FakeSendMessageW)},
    {"user32.dll", "PostMessageA", reinterpret_cast<void*>(&FakePostMessageA)},
    {"user32.dll", "GetWindowTextA", reinterpret_cast<void*>(&FakeGetWindowTextA)},
    {"user32.dll", "GetWindowTextW", reinterpret_cast<void*>(&FakeGetWindowTextW)},
    {"user32.dll", "GetForegroundWindow", reinterpret_cast<void*>(&FakeGetForegroundWindow)},
    {"user32.dll", "GetWindowThreadProcessId", reinterpret_cast<void*>(&FakeGetWindowThreadProcessId)},
    {"user32.dll", "AttachThreadInput", reinterpret_cast<void*>(&FakeAttachThreadInput)},
    {"user32.dll", "SetForegroundWindow", reinterpret_cast<void*>(&FakeSetForegroundWindow)},
    {"kernel32.dll", "GetCurrentThreadId", reinterpret_cast<void*>(&FakeGetCurrentThreadId)},
    {"kernel32.dll", "GetSystemTimeAsFileTime", reinterpret_cast<void*>(&FakeGetSystemTimeAsFileTime)},
    {"kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(&FakeHeapAlloc)},
    {"kernel32.dll", "HeapFree", reinterpret_cast<void*>(&FakeHeapFree)},
    {"shell32.dll", "ShellExecuteA", reinterpret_cast<void*>(&FakeShellExecuteA)},
    {"shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&FakeShellExecuteW)},
    {"kernel32.dll", "LoadLibraryExW", reinterpret_cast<void*>(&FakeLoadLibraryExW)},
    {"kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(&FakeGetProcAddress)},
};

// Imports that may reach the real call: they answer the same in any world. The process heap goes
// only to the heap calls, which have stand-ins.
const Stand kPassThrough[] = {
    {"kernel32.dll", "GetProcessHeap", nullptr},
    // A media-session driver's worker thread, its events, its lock and its clock for deadlines, and
    // the ANSI conversion of a title: none of them reads or changes the scripted world.
    {"kernel32.dll", "CloseHandle", nullptr},
    {"kernel32.dll", "CreateEventW", nullptr},
    {"kernel32.dll", "CreateThread", nullptr},
    {"kernel32.dll", "DeleteCriticalSection", nullptr},
    {"kernel32.dll", "EnterCriticalSection", nullptr},
    {"kernel32.dll", "FreeLibrary", nullptr},
    {"kernel32.dll", "FreeLibraryAndExitThread", nullptr},
    {"kernel32.dll", "GetModuleHandleExW", nullptr},
    {"kernel32.dll", "GetTickCount", nullptr},
    {"kernel32.dll", "InitializeCriticalSection", nullptr},
    {"kernel32.dll", "LeaveCriticalSection", nullptr},
    {"kernel32.dll", "ResetEvent", nullptr},
    {"kernel32.dll", "SetEvent", nullptr},
    {"kernel32.dll", "Sleep", nullptr},
    {"kernel32.dll", "WaitForMultipleObjects", nullptr},
    {"kernel32.dll", "WaitForSingleObject", nullptr},
    {"kernel32.dll", "WideCharToMultiByte", nullptr},
    // The A title's cut asks which bytes lead a double-byte character: the process's code page, which
    // no world scripts.
    {"kernel32.dll", "IsDBCSLeadByte", nullptr},
};

// A constant rather than a preprocessor branch, so that both configurations compile all of this file.
#ifdef PLAYER_COVERAGE
constexpr bool kCoverage = true;
#else
constexpr bool kCoverage = false;
#endif

bool Listed(const Stand* table, size_t count, const char* dll, const char* fn) {
    for (size_t i = 0; i < count; ++i)
        if (_stricmp(table[i].dll, dll) == 0 && strcmp(table[i].fn, fn) == 0) return true;
    return false;
}

// Every import of a module by name, with its DLL and the slot the loader filled; imports by
// ordinal come with a null name.
template <typename F>
void ForEachImport(HMODULE module, F&& visit) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return;
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name;
         ++desc) {
        const char* dll = reinterpret_cast<char*>(base + desc->Name);
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            const char* fn = nullptr;
            if (!IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                fn = reinterpret_cast<char*>(
                    reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            if (visit(dll, fn, reinterpret_cast<void**>(&slots->u1.Function))) return;
        }
    }
}

std::string Describe(const Sent& s) {
    char line[160];
    const char* to = s.to == kPlayerWnd ? "player" : s.to == kTitleWnd ? "title" : s.to ? "other" : "null";
    snprintf(line, sizeof line, "%s %s msg=%u wp=%lld lp=%lld",
             s.posted ? "post"
             : s.wide ? "sendW"
                      : "send",
             to, s.msg, static_cast<long long>(static_cast<LONG_PTR>(s.wp)), static_cast<long long>(s.lp));
    return line;
}

}  // namespace

FILETIME FileTimeOf(LONGLONG seconds) {
    ULONGLONG ticks = static_cast<ULONGLONG>(seconds) * 10000000ULL + 116444736000000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

void World::Answer(UINT msg, LRESULT value) {
    auto previous = reply;
    reply = [=](UINT m, WPARAM w, LPARAM l) { return m == msg ? value : previous(m, w, l); };
}

void World::Answer(UINT msg, WPARAM wp, LPARAM lp, LRESULT value) {
    auto previous = reply;
    reply = [=](UINT m, WPARAM w, LPARAM l) {
        return m == msg && w == wp && l == lp ? value : previous(m, w, l);
    };
}

std::vector<std::string> World::Calls() const {
    std::vector<std::string> names;
    for (const Call& c : log) names.push_back(c.fn);
    return names;
}

int World::Count(const char* fn) const {
    int n = 0;
    for (const Call& c : log) n += c.fn == fn;
    return n;
}

ImportPatch::ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement) {
    ForEachImport(module, [&](const char* from, const char* fn, void** slot) {
        if (!fn || _stricmp(from, dll) != 0 || strcmp(fn, function) != 0) return false;
        slot_ = slot;
        DWORD old;
        VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
        original_ = *slot_;
        *slot_ = replacement;
        VirtualProtect(slot_, sizeof(void*), old, &old);
        return true;
    });
}

ImportPatch::~ImportPatch() {
    if (!slot_) return;
    DWORD old;
    VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
    *slot_ = original_;
    VirtualProtect(slot_, sizeof(void*), old, &old);
}

Recorder::Recorder(const char* driver) : Recorder(driver, DistPath(std::string(driver) + ".dll")) {}

Recorder::Recorder(const char* driver, const std::string& path) : driver_(driver, path) {
    g_world = &world;
    if (!driver_.module()) return;
    for (const Stand& s : kStandIns) {
        auto patch = std::make_unique<ImportPatch>(driver_.module(), s.dll, s.fn, s.fake);
        if (patch->patched()) patches_.push_back(std::move(patch));
    }
    // A call without a stand-in would reach the real one, unlogged and outside the scripted world.
    // The shipped drivers import nothing else; an instrumented one (scripts/coverage) imports the C
    // runtime and gcov's own calls besides, which record nothing of the world.
    if (!kCoverage)
        ForEachImport(driver_.module(), [&](const char* dll, const char* fn, void**) {
            if (!fn)
                ADD_FAILURE() << driver << " imports a call from " << dll
                              << " by ordinal, which has no stand-in";
            else if (!Listed(kStandIns, std::size(kStandIns), dll, fn) &&
                     !Listed(kPassThrough, std::size(kPassThrough), dll, fn))
                ADD_FAILURE() << driver << " imports " << fn << " from " << dll
                              << ", which has no stand-in: the call would reach the real one unrecorded";
            return false;
        });
}

Recorder::~Recorder() {
    patches_.clear();
    g_world = nullptr;
}

void ExpectMessages(World& world, const std::vector<Sent>& expected, const char* context) {
    std::vector<Sent> actual;
    for (const Call& c : world.log) {
        if (c.fn == "SendMessageA" || c.fn == "SendMessageW" || c.fn == "PostMessageA")
            actual.push_back(Sent{c.hwnd, c.msg, c.wp, c.lp, c.fn == "PostMessageA", c.fn == "SendMessageW"});
    }
    world.Clear();
    size_t n = actual.size() > expected.size() ? actual.size() : expected.size();
    for (size_t i = 0; i < n; ++i) {
        bool same = i < actual.size() && i < expected.size() && actual[i].to == expected[i].to &&
                    actual[i].msg == expected[i].msg && actual[i].wp == expected[i].wp &&
                    actual[i].lp == expected[i].lp && actual[i].posted == expected[i].posted &&
                    actual[i].wide == expected[i].wide;
        if (same) continue;
        std::string report;
        report += "expected:\n";
        for (const Sent& s : expected) report += "  " + Describe(s) + "\n";
        report += "actual:\n";
        for (const Sent& s : actual) report += "  " + Describe(s) + "\n";
        ADD_FAILURE() << context << ": message " << i << " differs\n" << report;
        return;
    }
}
